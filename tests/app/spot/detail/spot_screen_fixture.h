#pragma once
// A spot screen built by the assembly over test doubles: a plain forecast screen that records how
// it was configured, a favourite store in memory that announces its changes like the real one,
// recorded events, and its own A/B flags, user defaults, tips queue and notification centre.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../../onboarding/tips_test_environment.h"
#include "../forecast_form/fake_ab_testing.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/search/klv_favorite_manager.h"
#include "app/spot/detail/klv_spot_assembly.h"
#include "app/spot/detail/klv_spot_presenter.h"
#include "app/spot/detail/klv_spot_view_controller.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/navigation_controller.h"
#include "temp_dir.h"

namespace kelvra::testing {

inline KLVSpotViewModel makeSpot(std::string id, std::string name = "Tarifa", double lat = 36.01, double lon = -5.6) {
    KLVSpotViewModel spot;
    spot.ID = std::move(id);
    spot.name = name;
    spot.simplifiedName = name;
    spot.lat = lat;
    spot.lon = lon;
    return spot;
}

class SpotScreenFixture {
public:
    SpotScreenFixture() {
        assembly.environment.abTesting = &ab;
        assembly.environment.defaults = &defaults;
        assembly.environment.notificationCenter = &center;
        assembly.environment.tipsQueue = tips;
        assembly.environment.logEvent = [this](const std::string& name) { events.push_back(name); };
        assembly.environment.setIdentity = [this](const std::string& name, const std::string& value) {
            identities.push_back(name + "=" + value);
        };
        assembly.environment.isFavorited = [this](const KLVSpotViewModel& s) { return favorites.count(s.ID) > 0; };
        assembly.environment.toggleFavorite = [this](const KLVSpotViewModel& s) { return toggleInStore(s.ID); };
        // A forecast module that asks the lookup it is handed for its spot, as the real one does.
        assembly.makeForecastSubmodule = [this](const KlvSpotForecastSubmodule::Services& services) {
            KlvSpotForecastSubmodule module;
            module.viewController = forecastScreen = std::make_shared<ViewController>();
            module.configureWithSpotID = [this, lookUp = services.lookUpSpot](const std::string& id) {
                forecastCalls.push_back("spot " + id);
                if (!lookUp) return;
                lookUp(
                    id, [this](const KLVSpotViewModel& spot) { forecastSpots.push_back(spot.ID + " " + spot.name); },
                    [this](const Error& error) { forecastSpots.push_back("failed " + error.description); });
            };
            module.configureWithCoordinate = [this](KLVCoordinate2D, const std::string& name) {
                forecastCalls.push_back("point '" + name + "'");
            };
            module.routeToSpotInfo = [this] { forecastCalls.push_back("spot info"); };
            module.routeToMap = [this] { forecastCalls.push_back("map"); };
            module.routeToChangeProfile = [this] { forecastCalls.push_back("profile"); };
            return module;
        };
        // The one lookup: the stored spots, else the backend, whose answer the test gives.
        assembly.services.lookUpSpot = [this](const std::string& id, KLVSpotFoundBlock found,
                                              KLVSpotLookupFailedBlock failed) {
            ++lookups;
            if (auto it = stored.find(id); it != stored.end()) return found(it->second);
            backendAsked.push_back(id);
            pendingBackendAnswer = std::move(found);
            pendingBackendFailure = std::move(failed);
        };
    }

    // A change of the store, announced as the favourite manager does.
    bool toggleInStore(const std::string& id) {
        const bool now = favorites.erase(id) == 0;
        if (now) favorites.insert(id);
        center.post(Notification{KLVFavoriteManager::kEventFavoriteChanged, {}, nullptr,
                                 nlohmann::json{{"itemID", id}, {"favorited", now}}});
        return now;
    }

    // The screen of the configuration inside a navigation stack, loaded and appeared.
    std::shared_ptr<KlvSpotViewController> open(KlvSpotModuleConfigPtr config) {
        screen = assembly.viewKlvSpotModuleWithConfig(std::move(config));
        navigation = std::make_shared<NavigationController>(screen);
        screen->loadViewIfNeeded();
        screen->view()->setFrame(Rect(0, 0, 375, 667));
        screen->viewDidAppear(false);
        return screen;
    }
    std::shared_ptr<KlvSpotPresenter> presenter() const {
        return std::dynamic_pointer_cast<KlvSpotPresenter>(screen->moduleInput);
    }
    std::size_t rightItems() const { return screen->navigationItem().rightBarButtonItems().size(); }

    TempDir dir{"kelvra-spot-screen"};
    UserDefaults defaults{dir / "defaults.json"};
    NotificationCenter center;
    FakeABTesting ab;
    std::shared_ptr<KLVTipsQueue> tips = std::make_shared<KLVTipsQueue>(testing::tipsEnvironmentShowingTips());
    KlvSpotAssembly assembly;

    std::vector<std::string> events;
    std::vector<std::string> identities;
    std::set<std::string> favorites;
    std::map<std::string, KLVSpotViewModel> stored;
    int lookups = 0;
    std::vector<std::string> backendAsked;
    KLVSpotFoundBlock pendingBackendAnswer;
    KLVSpotLookupFailedBlock pendingBackendFailure;
    std::vector<std::string> forecastCalls;
    // The spots the forecast module got ("id name"), or its lookup's failures.
    std::vector<std::string> forecastSpots;
    std::shared_ptr<ViewController> forecastScreen;

    std::shared_ptr<KlvSpotViewController> screen;
    std::shared_ptr<NavigationController> navigation;
};

}  // namespace kelvra::testing
