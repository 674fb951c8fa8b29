// The spot widget router on a real navigation stack: the search screen's animator, the default
// transition elsewhere, and the routes out of a search.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/reports/klv_view_report_assembly.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/widgets/spots_list/klv_spot_widget_router.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "spots_list_support.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// The fixture gives the router closures that record what they were asked for, so a test reads the
// vectors and `search` instead of real spot screens. `host` is both the router's transition
// handler and the root of `nav`, which lets pushes and pops run on a live stack.
class SpotWidgetRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        KLVSpotWidgetRouter::Screens screens;
        screens.showSpot = [this](const KLVSpotViewModel& spot, NavigationController&) { shown.push_back(spot); };
        screens.showSpotID = [this](const std::string& id, NavigationController&) { shownIDs.push_back(id); };
        // Only "7" resolves to a station. Any other ID gives nullopt, which is how
        // SearchChoicesOpenTheirScreens reaches the error path with "404".
        screens.stationByID = [](const std::string& id) -> std::optional<KLVSpotViewModel> {
            if (id != "7") return std::nullopt;
            return spots_list_test::makeSpot(7, 1, KLVSpotViewModelTypeMeteostation);
        };
        screens.station = [this](const KLVSpotViewModel& station) {
            stations.push_back(station.ID);
            return std::make_shared<ViewController>();
        };
        // The controller is kept so that tests can reach its module input. `search` stays null
        // until the router asks for the search screen, so it has to be asserted before use.
        screens.search = [this] {
            search = std::make_shared<KLVSearchViewController>();
            return search;
        };
        screens.logError = [this](const std::string& message) { errors.push_back(message); };
        router = std::make_shared<KLVSpotsWidgetRouter>(screens);
        router->transitionHandler = host;
        nav = YQNavigationController::create(host);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        settle();
    }
    // Transitions still running would hold up those of the next test.
    void TearDown() override { settle(); }
    // Runs pending transitions on the virtual clock, then forces a layout so that frames and the
    // top controller can be compared. Checks of a transition's starting state belong before this
    // call.
    void settle() {
        advanceAndPump(clock);
        window->layoutIfNeeded();
    }

    // Declared first, so the clock is in place before the window and controllers are built and is
    // destroyed after them.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<ViewController> host = std::make_shared<ViewController>();
    std::shared_ptr<YQNavigationController> nav;
    std::shared_ptr<KLVSpotsWidgetRouter> router;
    std::shared_ptr<KLVSearchViewController> search;
    std::vector<KLVSpotViewModel> shown;
    std::vector<std::string> shownIDs;
    std::vector<std::string> stations;
    std::vector<std::string> errors;
};

TEST_F(SpotWidgetRouterTest, SearchFromARowAndBackUsesOneAnimator) {
    auto row = View::create<View>(Rect(0, 120, 375, 50));
    host->view()->addSubview(row);
    window->layoutIfNeeded();
    // Measured before the push, while the row is still laid out in the host. With a row top of 120
    // and a status bar ending at 20, the animator's offset below would have to be 140.
    const double rowTop = row->convertRectToView(row->bounds(), nullptr).origin.y;

    router->presentSearchFromView(row.get());
    // The copy keeps this animator for the comparison after the pop, which expects the very same
    // object and not just an equal one.
    const auto animator = router->animator();
    ASSERT_TRUE(animator);
    EXPECT_TRUE(animator->appearing);
    EXPECT_DOUBLE_EQ(animator->windowYOffset, rowTop + Screen::mainScreen().statusBarFrame().maxY());
    EXPECT_EQ(animator->fromView.lock(), row);
    ASSERT_TRUE(search);
    // The cast turns the router pointer into the interface type that the module holds, so the two
    // can be compared as the same object.
    EXPECT_EQ(search->moduleInput()->moduleOutput(), std::static_pointer_cast<KLVSearchModuleOutput>(router));
    settle();
    EXPECT_EQ(nav->topViewController(), search);

    // Popping makes the router supply an animator again. `appearing` is read before settle(), so
    // the flag must already have flipped when the transition begins.
    nav->popViewControllerAnimated(true);
    EXPECT_EQ(router->animator(), animator);
    EXPECT_FALSE(animator->appearing);
    settle();
    EXPECT_EQ(nav->topViewController(), host);

    // Any other screen: the default transition, even while the router listens.
    auto other = std::make_shared<ViewController>();
    // The method is called directly, without a transition. Neither controller in either pair is
    // the search screen, so no animator may come back.
    EXPECT_FALSE(router->animationControllerForOperation(*nav, NavigationOperation::Push, *host, *other));
    EXPECT_FALSE(router->animationControllerForOperation(*nav, NavigationOperation::Pop, *other, *host));
}

// With no source view the row's top drops out of the sum and the offset is the bottom of the
// status bar alone. The animator is still created, but its `fromView` refers to nothing.
TEST_F(SpotWidgetRouterTest, SearchWithoutAViewGrowsFromTheStatusBar) {
    router->presentSearchFromView(nullptr);
    ASSERT_TRUE(router->animator());
    EXPECT_DOUBLE_EQ(router->animator()->windowYOffset, Screen::mainScreen().statusBarFrame().maxY());
    EXPECT_TRUE(router->animator()->fromView.expired());
}

TEST_F(SpotWidgetRouterTest, SearchChoicesOpenTheirScreens) {
    router->presentSearchFromView(nullptr);
    settle();
    // The choices are sent through the module's output, the way the search screen reports them,
    // rather than by calling the router's own methods.
    auto& module = *search->moduleInput();
    auto output = module.moduleOutput();
    ASSERT_TRUE(output);
    // A place has no spot ID, so it goes through `showSpot` with a view model holding only its
    // coordinate, and not through `showSpotID`.
    output->searchModuleDidSelectLocation(module, 38.7, -9.1, "Lisbon");
    output->searchModuleDidSelectSpotID(module, "12");
    output->searchModuleDidSelectMeteostationID(module, "7");
    // The lookup returns nullopt for this ID, so `station` is not called and one message naming
    // the ID is logged.
    output->searchModuleDidSelectMeteostationID(module, "404");

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].ID.empty()) << "a place opens the forecast of its coordinate";
    EXPECT_DOUBLE_EQ(shown[0].lat, 38.7);
    EXPECT_DOUBLE_EQ(shown[0].lon, -9.1);
    EXPECT_EQ(shownIDs, std::vector<std::string>{"12"});
    EXPECT_EQ(stations, std::vector<std::string>{"7"}) << "a missing station opens nothing";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("404"), std::string::npos);
}

// What the router asks of the report screen's module.
class RecordedReportInput final : public KLVViewReportModuleInput {
public:
    void configureForReport(const KLVWeatherReportPtr&) override {}
    void configureForReportID(const std::string& id) override { reportID = id; }
    bool sharingEnabled() const override { return sharing; }
    void setSharingEnabled(bool enabled) override { sharing = enabled; }
    bool profileViewDisabled() const override { return noProfile; }
    void setProfileViewDisabled(bool disabled) override { noProfile = disabled; }
    const KLVViewReportImageBlock& onShare() const override { return none; }
    void setOnShare(KLVViewReportImageBlock) override {}
    const KLVViewReportImageBlock& onShareDidComplete() const override { return none; }
    void setOnShareDidComplete(KLVViewReportImageBlock) override {}

    // Optional, so that a report never configured differs from one configured with an empty ID.
    std::optional<std::string> reportID;
    bool sharing = false;
    bool noProfile = false;
    // The block getters return references, so they need a member that lives as long as this
    // object.
    KLVViewReportImageBlock none;
};

TEST_F(SpotWidgetRouterTest, ReportOpensModallyWithSharingAndNoProfile) {
    std::shared_ptr<KLVViewReportViewController> report;
    auto recorded = std::make_shared<RecordedReportInput>();
    KLVSpotWidgetRouter::Screens screens;
    // The recorder is attached before the controller is returned, so whatever the router sets on
    // the module input lands in `recorded`.
    screens.report = [&] {
        report = std::make_shared<KLVViewReportViewController>();
        report->setModuleInput(recorded);
        return report;
    };
    auto reportRouter = std::make_shared<KLVSpotWidgetRouter>(screens);
    reportRouter->transitionHandler = host;
    reportRouter->presentReport("55");
    settle();
    ASSERT_TRUE(report);
    // Both flags start as false in the recorder, so true here can only have come from the router.
    EXPECT_TRUE(report->moduleInput()->sharingEnabled());
    EXPECT_TRUE(report->moduleInput()->profileViewDisabled());
    EXPECT_EQ(recorded->reportID, "55");
    EXPECT_TRUE(host->presentedViewController());
}

// Two ways to have nowhere to go: a handler that has been destroyed, and one that lives but sits
// in no navigation stack. Both closures raise the same counter, so creating either screen fails
// the test.
TEST(SpotWidgetRouterWithoutHost, EveryRouteDoesNothing) {
    int made = 0;
    KLVSpotWidgetRouter::Screens screens;
    screens.showSpotID = [&](const std::string&, NavigationController&) { ++made; };
    screens.map = [&] {
        ++made;
        return std::make_shared<ViewController>();
    };
    auto router = std::make_shared<KLVSpotWidgetRouter>(screens);
    {
        // The block drops the test's only strong reference, so the router is left with a handler
        // that has gone.
        auto gone = std::make_shared<ViewController>();
        router->transitionHandler = gone;
    }
    router->presentSpotDetailsForSpotID("1");
    router->presentMap();
    auto outside = std::make_shared<ViewController>();
    router->transitionHandler = outside;
    router->presentMap();
    EXPECT_EQ(made, 0);
}

}  // namespace
}  // namespace kelvra
