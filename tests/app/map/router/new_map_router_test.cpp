// The map router: each route opens its screen the way it should (pushed, modal, modal in its own
// navigation controller, slide-up sheet), the sheet's height follows the A/B flag, the editor's
// confirmation stores and announces the profiles, and the offline route is logged.

#include <gtest/gtest.h>

#include "../../form/form_fixture.h"
#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_analytics.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/map/router/klv_new_map_router.h"
#include "app/offline/klv_offline_settings_assembly.h"
#include "app/search/klv_search_assembly.h"
#include "app/settings/editor/klv_select_color_profiles_view_controller.h"
#include "app/spot/detail/klv_spot_presenter.h"
#include "app/spot/detail/klv_spot_view_controller.h"
#include "app/stations/klv_meteostation_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/transitions/slideup_animator.h"
#include "platform/foundation/notification_center.h"

namespace kelvra::formtest {
namespace {

// Drives the map router with a host in a real window and checks where each screen lands. The host
// is both the root of the navigation controller and the router's transition handler, and its
// callbacks are empty because only the routing matters. Each test calls a route, lets it settle,
// then looks at the top of the stack or at the presented controller, and reads the module's input
// to see that the arguments arrived. The flag reader, loggers and notification center are shared
// by the process, so what a test installs there is taken out again.
struct MapHost : KLVNewMapTransitionHandler {
    void didMapTypeChangedWithMapType(long) override {}
    void didSpotsOnMapLabelTapped() override {}
    void didColorProfileLabelTapped() override {}
    void didSliderValueChangedWithValue(double) override {}
    void didSpotTypeToggle() override {}
    void didMeteostationsToggle() override {}
};

// Keeps the event names in the order they arrive, so a test can compare the whole sequence at
// once.
struct RouterEvents : KLVAnalyticsWorkerInterface {
    void setUserID(const std::optional<std::string>&) override {}
    void sendEvent(const KLVAnalyticsEventPtr& event) override { names.push_back(event->eventName()); }
    std::vector<std::string> names;
};

// Needs no behaviour, since the search test only checks that this very object reaches the module.
struct SearchOutput : KLVSearchModuleOutput {};

class NewMapRouterTest : public FormFixture {
protected:
    // The host must be inside the navigation controller, and that in the window, before a route
    // runs, because routes push onto or present from them.
    void SetUp() override {
        host = std::make_shared<MapHost>();
        nav = YQNavigationController::create(host);
        window->setRootViewController(nav);
        router->transitionHandler = host;
        settle();
    }
    // Done here and not at the end of the sheet test, so the reader is cleared even when an
    // assertion leaves that test early.
    void TearDown() override { KLVABTestingService::setConfigValueReader(nullptr); }

    std::shared_ptr<MapHost> host;
    std::shared_ptr<YQNavigationController> nav;
    std::shared_ptr<KLVNewMapRouter> router = std::make_shared<KLVNewMapRouter>();
};

// Both routes push onto the same stack, the second above the first, so the top controller is read
// after each one.
TEST_F(NewMapRouterTest, PushedRoutesLandOnTheMapsStack) {
    KLVSpotViewModel station;
    station.ID = "st-1";
    station.name = "Tarifa station";
    router->showMeteostaion(station);
    settle();
    auto shown = std::dynamic_pointer_cast<KLVMeteostationViewController>(nav->topViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->station().ID, "st-1");

    router->showMapLayersSettings();
    settle();
    auto filter = std::dynamic_pointer_cast<KlvMapSettingsLayersSelectionViewController>(nav->topViewController());
    ASSERT_TRUE(filter);
    // The delegate is the host itself seen through the module's interface. The cast gives both
    // sides the same pointer type.
    EXPECT_EQ(filter->moduleInput->delegate().get(), static_cast<KlvMapSettingsLayersSelectionModuleDelegate*>(host.get()));
}

// The point has no ID, so the screen must be configured by coordinate alone: no spot id, and the
// latitude and longitude exactly as given.
TEST_F(NewMapRouterTest, AFreePointsForecastOpensWithItsPlaceAndKindOnly) {
    KLVSpotViewModel point;
    point.name = "new_spot_name";
    point.type = KLVSpotViewModelTypeSpot;
    point.lat = 36.01;
    point.lon = -5.6;
    router->showForecastForSpot(point);
    settle();
    auto screen = std::dynamic_pointer_cast<KlvSpotViewController>(nav->topViewController());
    ASSERT_TRUE(screen);
    // The screen exposes only its module input, so it is cast to the concrete presenter to reach
    // the config the router built.
    auto presenter = std::dynamic_pointer_cast<KlvSpotPresenter>(screen->moduleInput);
    ASSERT_TRUE(presenter && presenter->config);
    EXPECT_FALSE(presenter->config->spotId());
    ASSERT_TRUE(presenter->config->coordinate());
    EXPECT_DOUBLE_EQ(presenter->config->coordinate()->latitude, 36.01);
    EXPECT_DOUBLE_EQ(presenter->config->coordinate()->longitude, -5.6);
    // The pin's working name is not the place's name.
    EXPECT_EQ(presenter->config->name().value_or(""), "");
}

TEST_F(NewMapRouterTest, TheSheetSlidesUpToTheHeightTheFlagAsksForOrMoreSoThatEveryRowShows) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        // Answers 1 for the one key under test, and only in the first pass. Other keys read as 0,
        // so no other flag can affect the height.
        KLVABTestingService::setConfigValueReader([on](std::string_view key) -> std::int64_t {
            return on && key == "ab_select_color_profile_in_settings" ? 1 : 0;
        });
        router->showMapSettings();
        settle();
        auto sheet = std::dynamic_pointer_cast<KlvMapSettingsViewController>(host->presentedViewController());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->modalPresentationStyle(), ModalPresentationStyle::Custom);
        // With the custom style the transition is asked of this delegate, so the router has to
        // stay alive while the sheet is shown.
        EXPECT_EQ(sheet->transitioningDelegate(), router);
        EXPECT_EQ(sheet->moduleInput->delegate().get(), static_cast<KlvMapSettingsModuleDelegate*>(host.get()));
        ASSERT_TRUE(router->animator);
        // The whole list fits above the screen's bottom inset, the opacity slider last.
        const double height = router->animator->maxHeight();
        // A lower bound only: 335 with the flag on, 260 with it off. The sheet may be taller when
        // its rows need the room.
        EXPECT_GE(height, on ? 335 : 260);
        const double bottomInset = host->view()->safeAreaInsets().bottom;
        auto list = sheet->collectionView();
        ASSERT_TRUE(list);
        // Without this, the loop below would pass on an empty list.
        ASSERT_FALSE(list->visibleCells().empty());
        for (const auto& cell : list->visibleCells()) {
            // Cell frames are in the list's coordinates, while the height is the sheet's, so they
            // are converted before being compared.
            const Rect inSheet = list->convertRectToView(cell->frame(), sheet->view().get());
            // The half point allows for rounding in the layout.
            EXPECT_LE(inSheet.maxY(), height - bottomInset + 0.5) << cell->debugName();
        }
        // The upper bound, so the sheet cannot pass simply by being too tall: content height at
        // width 375, plus the inset and one point of slack.
        EXPECT_LE(height, sheet->contentHeightForWidth(375) + bottomInset + 1) << "no more than it needs";
        // One animator serves both directions. The flag is true once the sheet is shown and must
        // be false after the dismissal below.
        EXPECT_TRUE(router->animator->appearing);
        host->dismissViewControllerAnimated(true);
        settle();
        EXPECT_FALSE(router->animator->appearing);
        // Also what the next pass relies on, since it presents a new sheet from the same host.
        EXPECT_FALSE(host->presentedViewController());
    }
}

TEST_F(NewMapRouterTest, ModalRoutesComeInTheirOwnNavigationControllers) {
    auto events = std::make_shared<RouterEvents>();
    // Registered before the route runs, because the screen logs while it is opening.
    KLVEventLogger::logger()->analyticsManager()->addWorker(events);
    std::vector<std::string> backend;
    (void)KLVEventLoggerNew::logger();
    KLVEventLoggerNew::setEventSink([&](const std::string& name, Date, const nlohmann::json&) { backend.push_back(name); });

    router->showOfflineSettingsFromSpot(std::nullopt);
    settle();
    // The offline screen is presented from the navigation controller, whereas search, further
    // down, is found on the host.
    auto offlineNav = std::dynamic_pointer_cast<YQNavigationController>(nav->presentedViewController());
    ASSERT_TRUE(offlineNav);
    auto offline = std::dynamic_pointer_cast<KLVOfflineSettingsViewController>(offlineNav->viewControllers().front());
    ASSERT_TRUE(offline);
    EXPECT_FALSE(offline->spot());
    // The screen reports its own opening as it loads.
    const std::vector<std::string> logged{"offline_settings_presented", "map_offline_mode_click"};
    // Equality of the vectors fixes the order too: the screen's own event comes before the
    // router's click event.
    EXPECT_EQ(events->names, logged);
    EXPECT_EQ(backend, logged);
    // Clears the first modal before the search route presents its own.
    nav->dismissViewControllerAnimated(false);
    settle();

    auto output = std::make_shared<SearchOutput>();
    router->presentSearchWithModuleOutput(output);
    settle();
    auto searchNav = std::dynamic_pointer_cast<YQNavigationController>(host->presentedViewController());
    ASSERT_TRUE(searchNav);
    auto search = std::dynamic_pointer_cast<KLVSearchViewController>(searchNav->viewControllers().front());
    ASSERT_TRUE(search);
    EXPECT_EQ(search->moduleInput()->moduleOutput(), output);

    KLVEventLogger::logger()->analyticsManager()->removeWorker(events);
    // The sink refers to the local backend vector, so it must be removed before the test returns.
    KLVEventLoggerNew::setEventSink(nullptr);
}

TEST_F(NewMapRouterTest, ConfirmedProfilesAreStoredAndAnnouncedOnce) {
    int announced = 0;
    // The token is kept because the observer refers to the local counter and has to be removed by
    // hand at the end.
    const void* token = NotificationCenter::defaultCenter().addObserverForName(
        KLVColorProfileManagerDidUpdateNotification, nullptr, nullptr, [&](const Notification&) { ++announced; });
    router->showColorProfileEdit();
    settle();
    auto sheetNav = std::dynamic_pointer_cast<NavigationController>(host->presentedViewController());
    ASSERT_TRUE(sheetNav);
    auto editor = std::dynamic_pointer_cast<KLVSelectColorProfilesViewController>(sheetNav->viewControllers().front());
    ASSERT_TRUE(editor);
    auto profile = std::make_shared<KLVForecastTableProfile>();
    editor->setProfiles({profile});
    editor->didDoneButtonPressed();
    // A second press before anything settles, like a quick double tap. It must neither store nor
    // announce again.
    editor->didDoneButtonPressed();
    settle();
    const auto stored = KLVColorProfileManager::sharedManager().colorProfiles();
    ASSERT_EQ(stored.size(), 1u);
    // Compares shared pointers, so the stored profile is the same object the editor was given, not
    // an equal copy.
    EXPECT_EQ(stored.front(), profile);
    EXPECT_EQ(announced, 1);
    NotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
}  // namespace kelvra::formtest
