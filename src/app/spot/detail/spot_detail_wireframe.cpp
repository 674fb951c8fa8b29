/*
 * Opens spot screens and the map by pushing them onto a navigation controller. showSpot first
 * looks for the same spot one screen down and goes back to it if found; otherwise it chooses a
 * config by what the spot offers, and presentSpotWithConfig builds and pushes the screen.
 * showSpotID skips that look and pushes directly. The map route uses the stored weak navController
 * instead of one passed in.
 */
#include "app/spot/detail/spot_detail_wireframe.h"

#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_log.h"
#include "app/map/klv_map_view_controller.h"
#include "app/map/klv_new_map_assembly.h"
#include "app/spot/detail/klv_spot_view_controller.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

SpotDetailWireframe::~SpotDetailWireframe() {
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "%s", "-[SpotDetailWireframe dealloc]");
}

void SpotDetailWireframe::showSpot(const KLVSpotViewModel& spot, NavigationController& navigationController,
                                   bool animated) {
    const auto& stack = navigationController.viewControllers();
    if (stack.size() >= 3) {
        // With three screens this is index 1, the one under the top. The size test above keeps the
        // index in range and leaves shorter stacks to the normal push.
        const auto& below = stack[stack.size() - 2];
        const auto spotID = below ? KlvSpotForecastScreenSpotID(*below) : std::nullopt;
        if (spotID && *spotID == spot.ID) {
            // Going back is animated even when the caller passed false for `animated`, and no
            // config is built.
            navigationController.popViewControllerAnimated(true);
            return;
        }
    }
    KlvSpotModuleConfigPtr config;
    // The id wins over the name. A named place without an id is opened by its coordinate and is
    // the only case that logs an event; with neither, the coordinate goes in with an empty name.
    if (!spot.ID.empty()) {
        config = KlvSpotModuleConfig::initWithSpotId(spot.ID);
    } else if (!spot.name.empty()) {
        config = KlvSpotModuleConfig::initWithCoordinate(spot.coordinate(), spot.name);
        // A set logEvent replaces the shared logger rather than adding to it.
        if (logEvent) {
            logEvent(kApplePlaceEvent);
        } else if (auto logger = KLVEventLogger::logger()) {
            logger->logEvent(kApplePlaceEvent);
        }
    } else {
        config = KlvSpotModuleConfig::initWithCoordinate(spot.coordinate(), "");
    }
    presentSpotWithConfig(std::move(config), navigationController, animated);
}

void SpotDetailWireframe::showSpotID(const std::string& spotID, NavigationController& navigationController,
                                     bool animated) {
    presentSpotWithConfig(KlvSpotModuleConfig::initWithSpotId(spotID), navigationController, animated);
}

void SpotDetailWireframe::presentSpotWithConfig(KlvSpotModuleConfigPtr config,
                                                NavigationController& navigationController, bool animated) {
    navigationController.pushViewController(assembly.viewKlvSpotModuleWithConfig(std::move(config)), animated);
}

void SpotDetailWireframe::openMapWithSpotViewModel(const KLVSpotViewModel& spot, const std::vector<Date>& dates,
                                                   std::int64_t selectedColumnIndex) {
    auto navigation = navController.lock();
    // Without a live navigation controller the request is dropped before any map is built.
    if (!navigation) return;
    auto map = KLVNewMapAssembly().viewNewMap();
    map->spot = spot;
    map->selectedTimeColumnIndex = selectedColumnIndex;
    map->dates = dates;
    navigation->pushViewController(map, true);
}

}  // namespace kelvra
