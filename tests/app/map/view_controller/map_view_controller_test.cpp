// The full-screen map on a phone window (safe insets 44 and 34): where the camera starts, how the
// panels are laid out, what the wind overlay, the buttons and the settings change, the tips, and
// the assembly's wiring hook.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/yq_location_manager.h"
#include "app/core/yq_session.h"
#include "app/forecast/gfs_map_data.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/cells/segments/klv_grouped_segment_cell.h"
#include "app/map/klv_map_view_controller.h"
#include "app/map/klv_new_map_assembly.h"
#include "app/map/views/klv_map_legend_cell.h"
#include "app/map/views/klv_map_status_views.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/wind_animation/klv_forecast_animation_manager.h"
#include "map_view_controller_fixture.h"
#include "platform/foundation/user_defaults.h"
#include "platform/map/map_style.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/tip_bubble_view.h"

namespace kelvra::formtest {
namespace {

// The sources are tried from the weakest to the strongest: the built-in default, then the device
// position, then the spot the map was opened for.
TEST_F(MapViewControllerTest, TheCameraStartsOnTheSpotThePositionOrTarifa) {
    // The process has no position yet: Tarifa at zoom 6 (no zoom stored).
    if (!YQLocationManager::manager()->location()) {
        auto map = show();
        EXPECT_EQ(map->mapViewView()->camera().target,
                  (LocationCoordinate2D{KLVMapViewController::kDefaultLatitude, KLVMapViewController::kDefaultLongitude}));
        EXPECT_FLOAT_EQ(map->mapViewView()->camera().zoom, 6);
        EXPECT_EQ(map->cameraCurrentCenterCoordinates(), map->mapViewView()->camera().target);
    }

    // Both values must be in place before show(), because the camera is chosen as the screen
    // opens. The stored zoom 9 now replaces the default 6.
    moveDevice(at(47.5, 8.5));
    YQSession::session()->setLastMapZoom(9);
    auto map = show();
    EXPECT_EQ(map->mapViewView()->camera().target, (LocationCoordinate2D{47.5, 8.5}));
    EXPECT_FLOAT_EQ(map->mapViewView()->camera().zoom, 9);

    // The device position from the step above is still known, so this also proves that the spot
    // takes precedence over it.
    KLVSpotViewModel spot;
    spot.ID = "42";
    spot.lat = 28.5;
    spot.lon = -16.2;
    map = show(spot);
    EXPECT_EQ(map->mapViewView()->camera().target, (LocationCoordinate2D{28.5, -16.2}));
}

// The permission must be undecided before the screen opens. That is the case in which a position
// arriving later may still move the camera.
TEST_F(MapViewControllerTest, UndecidedLocationJumpsOnceToTheFirstPosition) {
    authorise(LocationAuthorizationStatus::NotDetermined);
    auto map = show();
    // Kept to show that the jump changes only the target and leaves the zoom as it was.
    const float zoom = map->mapViewView()->camera().zoom;
    moveDevice(at(-33.9, 18.4));
    EXPECT_EQ(map->mapViewView()->camera().target, (LocationCoordinate2D{-33.9, 18.4}));
    EXPECT_FLOAT_EQ(map->mapViewView()->camera().zoom, zoom);
    EXPECT_TRUE(map->isCenteringOnLocation());

    // The second position must be ignored, otherwise the map would slide away from under a user
    // who is already looking around.
    moveDevice(at(-34.5, 20.0));
    EXPECT_EQ(map->mapViewView()->camera().target, (LocationCoordinate2D{-33.9, 18.4}));

    // Opened for a spot, the map never follows the position.
    KLVSpotViewModel spot;
    spot.lat = 10;
    spot.lon = 10;
    map = show(spot);
    moveDevice(at(40, 40));
    EXPECT_EQ(map->mapViewView()->camera().target, (LocationCoordinate2D{10, 10}));
}

TEST_F(MapViewControllerTest, TheBottomPanelKeepsTheSafeInsetFree) {
    auto map = show();
    // A date selector that fits 80: no groups, no detail, 80 of insets.
    auto dates = std::make_shared<KLVGroupedSegmentViewModel>();
    dates->style = std::make_shared<KLVGroupedSegmentCellStyle>();
    // With no groups and no detail gap, the height is the top and bottom insets alone: 40 + 40 =
    // 80.
    dates->style->contentInsets = {40, 0, 40, 0};
    dates->style->detailGap = 0;
    map->setDatesViewModel(dates);
    // Checks the premise of the frames below. If the cell measured its content differently, they
    // would fail for a misleading reason.
    ASSERT_DOUBLE_EQ(map->datesSegmentView()->sizeThatFits(Size(375, 1e9)).height, 80);

    // The selector gets 91 although it needs only 80. It starts at 812 - 125 = 687 and ends at
    // 778, which is 34 above the window's bottom edge, the safe inset.
    EXPECT_EQ(map->datesSegmentView()->frame(), Rect(0, 812 - 125, 375, 91));
    EXPECT_EQ(map->bottomThrobberView()->frame(), map->datesSegmentView()->frame());
    EXPECT_EQ(map->legendView()->frame(), Rect(0, 44, 375, 27));
    // The map fills what is left between the legend, which ends at 44 + 27 = 71, and the selector
    // at 687, so it is 616 high.
    EXPECT_EQ(map->mapViewView()->frame(), Rect(0, 71, 375, 812 - 71 - 125));
    EXPECT_EQ(map->overlayView()->frame(), map->mapViewView()->frame());
    // The buttons keep a margin inside the map: they start 10 below the legend, at 81, and end 5
    // above the selector, at 682.
    EXPECT_EQ(map->buttonsOverlayView()->frame(), Rect(0, 81, 375, 812 - 81 - 125 - 5));
    // The bottom panel stays below the visible area.
    EXPECT_DOUBLE_EQ(map->mapSettingsView()->frame().origin.y, 812);

    // A taller selector keeps its whole height above the inset.
    dates = std::make_shared<KLVGroupedSegmentViewModel>(*dates);
    // The copied view model would still point to the first one's style, so it gets a style of its
    // own before the insets change. The view model must be a new object too, because setting the
    // same one again does nothing.
    dates->style = std::make_shared<KLVGroupedSegmentCellStyle>(*dates->style);
    dates->style->contentInsets = {60, 0, 60, 0};
    map->setDatesViewModel(dates);
    // The insets now add up to 120, more than 91, so the full height is used: 812 - 120 - 34 = 658
    // for the top edge.
    EXPECT_EQ(map->datesSegmentView()->frame(), Rect(0, 812 - 154, 375, 120));
}

TEST_F(MapViewControllerTest, LandscapeLeftNarrowsTheButtonsByTheRightInset) {
    for (auto orientation : {InterfaceOrientation::LandscapeLeft, InterfaceOrientation::LandscapeRight}) {
        Application::shared().setStatusBarOrientation(orientation);
        Screen::mainScreen().setSafeAreaInsets(EdgeInsets{0, 44, 21, 44});
        window->setFrame(Rect(0, 0, 812, 375));
        auto map = show();
        // The side insets are 44 in both orientations, yet only LandscapeLeft takes the right one
        // off, giving 768 instead of 812. The legend is inset on both sides either way, which
        // leaves it 724 wide.
        const double expected = orientation == InterfaceOrientation::LandscapeLeft ? 812 - 44 : 812;
        EXPECT_DOUBLE_EQ(map->buttonsOverlayView()->frame().size.width, expected);
        EXPECT_EQ(map->legendView()->frame(), Rect(44, 0, 812 - 88, 27));
    }
}

TEST_F(MapViewControllerTest, TheSameDatesViewModelTwiceDoesNothing) {
    auto map = show();
    auto dates = std::make_shared<KLVGroupedSegmentViewModel>();
    map->setDatesViewModel(dates);
    // The view changes size without a layout pass: only a new view model lays out at once.
    map->view()->setFrame(Rect(0, 0, 375, 700));
    // Passing the same object leaves the cached size at the old height of 812, which shows that no
    // layout ran.
    map->setDatesViewModel(dates);
    EXPECT_EQ(map->cachedViewSize(), Size(375, 812));
    // This view model is built just like the first, so it is the identity of the object that
    // counts, not its contents. Now the height of 700 is picked up.
    map->setDatesViewModel(std::make_shared<KLVGroupedSegmentViewModel>());
    EXPECT_EQ(map->cachedViewSize(), Size(375, 700));
}

TEST_F(MapViewControllerTest, MapTypesSetTheMapAndLogOnBothLoggers) {
    struct Case {
        long type;
        map::MapType kitType;
        const char* value;  // nullptr: no event
    };
    // The order matters at the end. Type 1 is repeated so that the unknown type 7 starts from a
    // satellite map: staying on Satellite then proves that the kit type was left alone, which a
    // preceding Normal could not tell from a fallback. Type 7 is still stored and reported to the
    // output, but it is not logged.
    const std::vector<Case> cases = {
        {1, map::MapType::Satellite, "map_settings_selected_satellite"},
        {3, map::MapType::Normal, "map_settings_selected_basic"},
        {2, map::MapType::Hybrid, "map_settings_selected_hybrid"},
        {0, map::MapType::Normal, "map_settings_selected_map"},
        {1, map::MapType::Satellite, "map_settings_selected_satellite"},
        {7, map::MapType::Satellite, nullptr},
    };
    // There is no imagery: the satellite and hybrid maps draw the normal base map.
    const std::string normalTiles = "http://tiles.invalid/{z}/{x}/{y}.png";
    // Only the normal style is registered, so the template check in the loop passes for satellite
    // and hybrid only if they fall back to it.
    map::BaseMapCatalog::registerStyle("normal", normalTiles);
    auto map = show();
    for (const auto& c : cases) {
        // Both records are emptied for each case, so the comparisons below see exactly one change,
        // without the events from opening the screen.
        log->lines.clear();
        output->events.clear();
        map->didMapTypeChangedWithMapType(c.type);
        EXPECT_EQ(YQSession::session()->mapType(), c.type);
        EXPECT_EQ(output->events, std::vector<std::string>{"mapType " + std::to_string(c.type)});
        EXPECT_EQ(map->mapViewView()->mapType(), c.kitType) << c.type;
        EXPECT_TRUE(map->mapViewView()->baseLayer()) << c.type;
        EXPECT_EQ(map::BaseMapCatalog::templateForStyle(map->mapViewView()->baseStyleName()), normalTiles);
        if (c.value) {
            // For type 2 the line reads map_settings_change_map_type
            // {"mapType":"map_settings_selected_hybrid"}. Both loggers must hold it exactly once.
            const std::string line = std::string("map_settings_change_map_type {\"mapType\":\"") + c.value + "\"}";
            EXPECT_EQ(log->events("product"), std::vector<std::string>{line});
            EXPECT_EQ(log->events("backend"), std::vector<std::string>{line});
        } else {
            EXPECT_TRUE(log->lines.empty());
        }
    }
    // The catalogue is static, so styles left in it would still be there for later tests.
    for (const char* style : {"normal", "satellite", "hybrid"}) map::BaseMapCatalog::removeStyle(style);
}

TEST_F(MapViewControllerTest, AStoredBasicMapOpensOnTheNormalType) {
    // Stored before show(), the type is applied while the screen opens, not through the change
    // callback that the test above uses.
    YQSession::session()->setMapType(3);
    auto map = show();
    EXPECT_EQ(map->mapViewView()->mapType(), map::MapType::Normal);
}

TEST_F(MapViewControllerTest, OpacityStopsOrRestartsTheOverlay) {
    auto map = show();
    auto manager = map->forecastAnimationManager();
    ASSERT_TRUE(manager);
    // The two callbacks are separate entry points to the same opacity. Zero is stored and switches
    // the overlay's animation off, and any leftover off state would show in the second call, which
    // must switch it on again.
    map->didSliderValueChangedWithValue(0);
    EXPECT_FALSE(manager->isAnimationEnabled());
    EXPECT_DOUBLE_EQ(YQSession::session()->mapSliderOpacity(), 0);
    map->didOpacityChangedWithOpacity(0.5);
    EXPECT_TRUE(manager->isAnimationEnabled());
    EXPECT_DOUBLE_EQ(manager->forcedAlpha(), 0.5);
}

TEST_F(MapViewControllerTest, PrecipitationTurnsTheWindAnimationOffWhateverBarbsSays) {
    // The value 1 selects barbs, and the stored choice has to survive the precipitation layer,
    // which cannot show them.
    YQSession::session()->setWindVisualizationType(1);
    auto map = show();
    auto manager = map->forecastAnimationManager();
    // The screen counts as loading from its opening until the first frame is set.
    EXPECT_TRUE(map->isMapDataLoading());

    map->setMapData(frameOfLayer(KLVMapForecastLayerPrate));
    EXPECT_FALSE(map->isMapDataLoading());
    // The manager falls back to type 0 with the animation off, while the button still shows barbs
    // as enabled. Only the overlay is overridden, not the user's choice.
    EXPECT_FALSE(manager->windAnimationEnabled());
    EXPECT_EQ(manager->visualizationType(), 0);
    EXPECT_TRUE(map->buttonsOverlayView()->burbsEnabled());

    // A layer with wind brings the stored type 1 back without another press of the button.
    map->setMapData(frameOfLayer(KLVMapForecastLayerGust));
    EXPECT_TRUE(manager->windAnimationEnabled());
    EXPECT_EQ(manager->visualizationType(), 1);
    EXPECT_EQ(manager->mapData(), map->mapData());

    // The barbs button flips the stored choice and the overlay with it.
    map->buttonOverlayDidPressOnBurbs(*map->buttonsOverlayView());
    EXPECT_EQ(YQSession::session()->windVisualizationType(), 0u);
    EXPECT_FALSE(map->buttonsOverlayView()->burbsEnabled());
    EXPECT_EQ(manager->visualizationType(), 0);
}

TEST_F(MapViewControllerTest, TheHDButtonStepsTheResolution) {
    // Set below the fixture's value of 1, so that the first press shows the step from 0 to 1.
    YQSession::session()->setMapResolution(0);
    auto map = show();
    struct Step {
        std::int64_t resolution;
        bool hd;
    };
    // The presses go 0 to 1, 1 to 2 and 2 back to 1, so 0 is not reached again. The button is lit
    // only at 2.
    for (const auto& step : {Step{1, false}, Step{2, true}, Step{1, false}}) {
        map->buttonOverlayDidPressOnHDButton(*map->buttonsOverlayView());
        EXPECT_EQ(YQSession::session()->mapResolution(), step.resolution);
        EXPECT_EQ(map->buttonsOverlayView()->hdEnabled(), step.hd);
    }
    EXPECT_EQ(std::count(output->events.begin(), output->events.end(), "resolution"), 3);
}

TEST_F(MapViewControllerTest, TheSettingsTipNeedsTheFlagAndASecondAppearanceOrAnUpdate) {
    struct Case {
        bool flag;
        int appears;
        bool afterUpdate;
        std::vector<std::string> tips;
    };
    // The search tip is there in each case. The settings tip needs the flag together with either
    // two appearances or an update: the first row has both of these but no flag, the second has
    // the flag but a single appearance, and the last has an update with no appearance at all.
    const std::vector<Case> cases = {
        {false, 5, true, {"map_search_bar"}},
        {true, 1, false, {"map_search_bar"}},
        {true, 2, false, {"map_search_bar", "map_settings_button"}},
        {true, 0, true, {"map_search_bar", "map_settings_button"}},
    };
    // One screen serves all the cases, since p_showTips() is called directly and reads the flag
    // and the defaults anew. Each case sets the appearance count itself, whatever opening the
    // screen did to it.
    auto map = show();
    for (const auto& c : cases) {
        setFlags(c.flag ? std::set<std::string>{"ab_tips_on_sport_filter"} : std::set<std::string>{});
        (void)UserDefaults::standard().setInteger("kNumberOfMapAppears", c.appears);
        if (c.afterUpdate) {
            (void)UserDefaults::standard().setString("prevLaunchedVersionKey", "kelvra_0.0.1-old");
        } else {
            // Replaces the old version that an earlier case left in the defaults. Without this,
            // the case would still look like the first launch after an update.
            YQSession::session()->updatePrevLaunchedVersion();
        }
        std::vector<std::string> ids;
        for (const auto& tip : map->p_showTips()) ids.push_back(tip->tipId());
        EXPECT_EQ(ids, c.tips) << c.flag << " " << c.appears << " " << c.afterUpdate;
    }
}

TEST_F(MapViewControllerTest, TheTipBubblesLeaveTheSpeedLegendUncovered) {
    auto map = show();
    const auto root = map->view();
    const Rect legend = map->legendView()->frame();
    for (const auto& anchor : {map->buttonsOverlayView()->searchButton(), map->buttonsOverlayView()->settingsButton()}) {
        auto bubble = View::create<TipBubbleView>();
        bubble->showAnimated("Search for a spot or a place by its name", anchor, map->tipsContainer());
        pump();
        bubble->layoutIfNeeded();
        // The bubble has a side only once it has been placed, so this makes sure that the frame
        // below is a real one.
        ASSERT_TRUE(bubble->side());
        // The bubble's frame is in its container's coordinates and the legend's is in the root
        // view's, so it is converted before the two are compared.
        const Rect shown = bubble->superview()->convertRectToView(bubble->frame(), root.get());
        EXPECT_GE(shown.minY(), legend.maxY()) << "the bubble lies over the legend";
        // Takes the bubble away so that the one for the next button is placed on its own.
        bubble->removeFromSuperview();
    }
}

TEST_F(MapViewControllerTest, TheTipsWaitThreeSecondsAndDoNotKeepTheScreen) {
    std::weak_ptr<KLVMapViewController> weak;
    {
        // The screen is neither put on a window nor given an output. The local pointer is its only
        // outside owner, so anything that outlives the block must come from the screen's own
        // pending work.
        auto map = std::make_shared<KLVMapViewController>();
        weak = map;
        map->loadViewIfNeeded();
    }
    // The waiting tips must not hold a strong reference, or the screen would stay alive until they
    // fire.
    EXPECT_TRUE(weak.expired());
    // Moves past the three seconds, so that the delayed tips come due after the screen is gone and
    // must cope with that.
    step(3.1);
}

TEST_F(MapViewControllerTest, CameraFramesStoreTheZoomOnlyWhenItChanged) {
    auto map = show();
    auto& mapView = *map->mapViewView();
    const std::filesystem::path file = UserDefaults::standard().file();
    // The target stays the same and only the zoom changes, so the stored 8 can only come from the
    // zoom.
    mapView.setCamera(map::CameraPosition::cameraWithTarget(mapView.camera().target, 8));
    pump();
    EXPECT_DOUBLE_EQ(YQSession::session()->lastMapZoom(), 8);

    // The deleted file serves as a detector: any write to the defaults would create it again, even
    // one that stores the same zoom.
    std::filesystem::remove(file);
    // Calls the delegate method directly with the current camera, as for a frame in which only the
    // zoom could matter and it has not changed.
    map->mapViewDidChangeCameraPosition(mapView, mapView.camera());
    EXPECT_FALSE(std::filesystem::exists(file));
    mapView.setCamera(map::CameraPosition::cameraWithTarget(mapView.camera().target, 11));
    pump();
    EXPECT_DOUBLE_EQ(YQSession::session()->lastMapZoom(), 11);
}

TEST_F(MapViewControllerTest, ButtonsAndSheetRowsReachTheOutput) {
    auto map = show();
    auto& overlay = *map->buttonsOverlayView();
    map->buttonOverlayDidPressOnSearchButton(overlay);
    map->buttonOverlayDidPressOnOffline(overlay);
    map->buttonOverlayDidPressOnSettings(overlay);
    // The dummy item must not be reported. The expected list holds a single model event, the one
    // for 14.
    map->buttonOverlayDidSelectForecastModelViewModel(overlay, KLVSegmentItemViewModel::itemWithIdentifier("", "dummy"));
    map->buttonOverlayDidSelectForecastModelViewModel(overlay, KLVSegmentItemViewModel::itemWithIdentifier("14", "ICON"));
    map->buttonOverlayDidSelectParameterModelViewModel(overlay, KLVSegmentItemViewModel::itemWithIdentifier("1", "Rain"));
    // The rows of the settings sheet end in the same output calls as other controls: the spots row
    // asks for the layer settings, while the colour profile row and the legend itself both give
    // "legend".
    map->didSpotsOnMapLabelTapped();
    map->didColorProfileLabelTapped();
    map->p_didPressOnLegendView();
    // The whole list is compared, so the events of opening come first, and an extra or misplaced
    // call fails the test.
    EXPECT_EQ(output->events, (std::vector<std::string>{"ready", "appear", "search", "offline", "settings", "model 14",
                                                        "layer 1", "layers", "legend", "legend"}));
}

TEST_F(MapViewControllerTest, OfflineDatesShowTheBadgeLater) {
    auto map = show();
    // The flag changes at once, but the badge follows only when the queue runs. The checks before
    // and after pump() tell the two apart.
    map->setDatesFromOffline(true);
    EXPECT_TRUE(map->datesFromOffline());
    EXPECT_TRUE(map->offlineStatusView()->isHidden());
    pump();
    EXPECT_FALSE(map->offlineStatusView()->isHidden());
    map->setDatesFromOffline(false);
    pump();
    EXPECT_TRUE(map->offlineStatusView()->isHidden());
}

TEST_F(MapViewControllerTest, TheOverlayManagerLivesWhileTheScreenIsShown) {
    auto map = show();
    auto nav = std::dynamic_pointer_cast<NavigationController>(window->rootViewController());
    ASSERT_TRUE(map->forecastAnimationManager());
    // Covering the map drops its overlay manager and the map view's delegate, although the stack
    // and the local pointer keep the controller itself alive.
    nav->pushViewController(std::make_shared<ViewController>(), false);
    settle();
    EXPECT_FALSE(map->forecastAnimationManager());
    EXPECT_FALSE(map->mapViewView()->delegate());
    nav->popViewControllerAnimated(false);
    settle();
    // Coming back creates a manager again. It must be running, because the fixture stored an
    // opacity of 0.8, not zero.
    ASSERT_TRUE(map->forecastAnimationManager());
    EXPECT_TRUE(map->forecastAnimationManager()->isAnimationEnabled());
}

TEST_F(MapViewControllerTest, TheAssemblyWiresTheModuleThroughTheHook) {
    // Stands in for the real module and only keeps its arguments, so whatever reaches the view
    // below was not put there by it.
    struct Module final : KLVNewMapModuleInput {
        std::optional<Date> date;
        std::uint64_t model = 0;
        void configureSelectedDate(std::optional<Date> d, std::uint64_t m) override {
            date = d;
            model = m;
        }
    };
    auto module = std::make_shared<Module>();
    // The counter is process-wide, so the checks compare against its value here instead of against
    // zero.
    const int before = KLVMapViewControllerCounter::count();
    KLVNewMapAssembly::setModuleWiring([module](const std::shared_ptr<KLVMapViewController>& view) {
        view->setModuleInput(module);
    });
    {
        KLVNewMapAssembly assembly;
        auto view = assembly.viewNewMap();
        EXPECT_EQ(KLVMapViewControllerCounter::count(), before + 1);
        // The call goes through the assembly's input to the module set in the hook. The view must
        // end up with model 14 as well.
        assembly.moduleInput()->configureSelectedDate(Date(100), 14);
        EXPECT_EQ(module->date, Date(100));
        EXPECT_EQ(module->model, 14u);
        EXPECT_EQ(view->forecastModel, 14u);
    }
    // The hook is static and its lambda holds the module, so it is cleared for the tests that
    // follow.
    KLVNewMapAssembly::setModuleWiring(nullptr);
    // The view and the assembly went with the block. A count that stayed higher would mean that
    // something still holds the screen, for instance a cycle between the view and its module.
    EXPECT_EQ(KLVMapViewControllerCounter::count(), before);
    EXPECT_EQ(log->events("product"), (std::vector<std::string>{"screen_map"}));
}

}  // namespace
}  // namespace kelvra::formtest
