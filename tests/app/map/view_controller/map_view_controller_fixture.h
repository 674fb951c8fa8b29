/*
 * Gives map screen tests a known starting state, a live screen and a record of what that screen
 * reports. A test adjusts the session or the device first, calls show(), and then drives the
 * controller directly or through authorise(), moveDevice() and frameOfLayer(). Reports arrive in
 * the recorder as short strings in call order, so comparing one vector checks both their content
 * and their sequence. The session, the screen and the location manager are reached through
 * process-wide accessors, so SetUp overwrites what an earlier test may have stored.
 */
#pragma once
// The full-screen map on a phone window (safe insets 44 and 34), with a recording output, the
// stored map settings reset and the location authorised.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../map_frame_bytes.h"
#include "../settings/settings_fixture.h"
#include "app/core/yq_location_manager.h"
#include "app/core/yq_session.h"
#include "app/forecast/gfs_map_data.h"
#include "app/map/klv_map_view_controller.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"

namespace kelvra::formtest {

// An event is a word, followed by the identifier or number where there is one, as in "model 14".
// Methods with empty bodies leave no trace, so an unchanged list says nothing about spot taps,
// added spots or the detail view.
class RecordingOutput final : public KLVNewMapViewOutput {
public:
    std::vector<std::string> events;
    void didTriggerViewReadyEvent() override { events.push_back("ready"); }
    void viewWillAppear() override { events.push_back("appear"); }
    void didSelectForecastModel(const KLVSegmentItemViewModel& item) override { events.push_back("model " + item.identifier()); }
    void didSelectParameterModel(const KLVSegmentItemViewModel& item) override { events.push_back("layer " + item.identifier()); }
    void didPressOnNoInternetError() override { events.push_back("noInternet"); }
    void didChangeResolution() override { events.push_back("resolution"); }
    void didTapOnSpot(const KLVSpotViewModel&) override {}
    void didTapOnCoordinate(LocationCoordinate2D) override {}
    void didCloseDetailedInfo() override {}
    void didPressOnDetailView() override {}
    void didPressOnFavoriteButtonInDetailView() override {}
    void didPressOnOffline() override { events.push_back("offline"); }
    void didPressOnSearch() override { events.push_back("search"); }
    void didPressOnLegendView() override { events.push_back("legend"); }
    void didAddSpot(const KLVSpotViewModel&) override {}
    void showMapSettings() override { events.push_back("settings"); }
    void showMapLayersSettings() override { events.push_back("layers"); }
    void didChangeMapType(std::int64_t mapType) override { events.push_back("mapType " + std::to_string(mapType)); }
};

inline Location at(double lat, double lon) { return Location(lat, lon); }

class MapViewControllerTest : public MapSettingsFixture {
protected:
    void SetUp() override {
        MapSettingsFixture::SetUp();
        // The keys are removed before the session setters below write their values. The zoom gets
        // no new value, so a test that needs one must store it before show().
        for (const char* key : {"kLastMapZoomKey", "kMapResolutionKey", "kWindVisualizationTypeKey"}) {
            (void)UserDefaults::standard().remove(key);
        }
        auto session = YQSession::session();
        session->setMapSliderOpacity(0.8);
        session->setMapResolution(1);
        session->setWindVisualizationType(0);
        Screen::mainScreen().setSafeAreaInsets(EdgeInsets{44, 0, 34, 0});
        authorise(LocationAuthorizationStatus::AuthorizedWhenInUse);
    }
    void TearDown() override {
        // The screen leaves the window first, while the base fixture is still set up, and the pump
        // lets its pending work run before the globals are reset.
        window->setRootViewController(nullptr);
        pump();
        Application::shared().setStatusBarOrientation(std::nullopt);
        Screen::mainScreen().reset();
        MapSettingsFixture::TearDown();
    }
    // Calls the manager's own delegate method, so the change takes the app's normal path without a
    // system prompt. The pump then runs what it queued.
    static void authorise(LocationAuthorizationStatus status) {
        auto manager = YQLocationManager::manager();
        manager->locationManagerDidChangeAuthorizationStatus(*manager->locationManager(), status);
        pump();
    }
    // Delivers a position in the same way. This fixture's TearDown does not take it back, so a
    // later test in the process may find a position already known.
    static void moveDevice(Location location) {
        auto manager = YQLocationManager::manager();
        manager->locationManagerDidUpdateLocations(*manager->locationManager(), {location});
        pump();
    }
    // A new map screen in a navigation stack on the window, appeared.
    std::shared_ptr<KLVMapViewController> show(std::optional<KLVSpotViewModel> spot = std::nullopt) {
        auto map = std::make_shared<KLVMapViewController>();
        // The spot and the output are set before the window shows the controller. Set later, the
        // spot would miss the choice of the starting camera, and the "ready" and "appear" events
        // would be lost.
        map->spot = std::move(spot);
        map->setOutput(output);
        window->setRootViewController(std::make_shared<NavigationController>(map));
        window->makeKeyAndVisible();
        settle();
        return map;
    }
    static GFSMapDataPtr frameOfLayer(int layer) {
        const auto bytes = testing::devBackendWindFrame(1.7e9, layer);
        return *GFSMapData::initWithPNGData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }

    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
};

}  // namespace kelvra::formtest
