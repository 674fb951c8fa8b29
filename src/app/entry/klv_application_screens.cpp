/*
 * Supplies the root and home routers with tables of functions that build screens on demand, so the
 * routers need not know the modules behind them. Each call assembles a new screen, and nothing is
 * cached here. Both tables build maps through the same helper and its assembly, so the map wiring
 * has to be installed before the first map is opened.
 */
#include "app/entry/klv_application_screens.h"

#include "app/chat/klv_chat_room_wireframe.h"
#include "app/chat/room/chat_room_view.h"
#include "app/map/klv_map_view_controller.h"
#include "app/map/klv_new_map_assembly.h"
#include "app/map/module/klv_new_map_module.h"
#include "app/spot/detail/klv_spot_assembly.h"
#include "app/spot/detail/klv_spot_view_controller.h"
#include "app/spot/forecast/klv_spot_forecast_assembly.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"

namespace kelvra {

namespace {
// The map, on a point when there is one (as the spot it was opened for), else where it last was.
std::shared_ptr<ViewController> makeMapScreen(std::optional<std::pair<double, double>> latLon) {
    KLVNewMapAssembly assembly;
    auto map = assembly.viewNewMap();
    if (latLon) {
        // Only the position is filled in and the other fields keep their defaults. The pair is
        // latitude first: (54.7, 20.5) gives lat 54.7 and lon 20.5. Presence decides, not the
        // value, so (0, 0) is still a point.
        KLVSpotViewModel point;
        point.lat = latLon->first;
        point.lon = latLon->second;
        assembly.setSpotViewModel(point);
    }
    return map;
}
}  // namespace

void KLVInstallMapModuleWiring() {
    KLVNewMapAssembly::setModuleWiring([](const std::shared_ptr<KLVMapViewController>& view) {
        KLVNewMapModuleWiring::wireAroundView(view, KLVNewMapServices::shared());
    });
}

KLVRootScreens KLVApplicationRootScreens() {
    KLVRootScreens screens;
    screens.spot = [](const std::string& spotID) -> std::shared_ptr<ViewController> {
        return KlvSpotAssembly().viewKlvSpotModuleWithConfig(KlvSpotModuleConfig::initWithSpotId(spotID));
    };
    screens.spotForecast = [](const std::string& spotID) -> std::shared_ptr<ViewController> {
        auto screen = KLVSpotForecastAssembly().viewSpotForecast();
        // The screen's input is a weak reference. It is given the spot before the screen is
        // returned, so the caller gets a configured screen; if the input has expired, the screen
        // is returned without a spot.
        if (auto input = screen->moduleInput.lock()) input->configureWithSpotID(spotID);
        return screen;
    };
    // The helper's signature fits this entry directly, so a point passed by the root router, or
    // none, goes straight through.
    screens.map = makeMapScreen;
    screens.chat = [](const KLVChatRoomRef& room) -> std::shared_ptr<ViewController> {
        return KLVChatRoomWireframe::chatRoomScreen(room);
    };
    screens.web = [](const std::string& url, const std::string& title) -> std::shared_ptr<ViewController> {
        return std::make_shared<WebViewViewController>(url, title);
    };
    return screens;
}

KLVMainRouterScreens KLVApplicationMainScreens() {
    // Starts from the router's own set and replaces just the spot, place and map entries; any
    // other entry keeps the router's version.
    KLVMainRouterScreens screens = KLVMainRouterScreens::ownScreens();
    screens.spot = [](const std::string& spotID) -> std::shared_ptr<ViewController> {
        return KlvSpotAssembly().viewKlvSpotModuleWithConfig(KlvSpotModuleConfig::initWithSpotId(spotID));
    };
    screens.place = [](KLVCoordinate2D coordinate, const std::string& name) -> std::shared_ptr<ViewController> {
        return KlvSpotAssembly().viewKlvSpotModuleWithConfig(KlvSpotModuleConfig::initWithCoordinate(coordinate, name));
    };
    // The home map button has no point to pass, so the map opens where it last was.
    screens.map = [] { return makeMapScreen(std::nullopt); };
    return screens;
}

}  // namespace kelvra
