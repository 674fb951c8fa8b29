// The root router: which entity screen a link opens, the stack left by opening a stored spot, the
// report presented whether or not its spot is stored, a link over a presented screen, links with
// unusable spot ids; and the home screen's menu button toggling the side menu of the container it
// lives in.
#include "app/analytics/klv_log.h"
#include "app/main_screen/klv_main_router.h"
#include "app/root/klv_root_router.h"
#include "app/root/ztm_reveal_view_controller.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"
#include "pump.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace kelvra {
namespace {

std::shared_ptr<ViewController> named(const std::string& name) {
    auto c = std::make_shared<ViewController>();
    c->setTitle(name);
    return c;
}

class RootRouter : public ::testing::Test {
protected:
    void SetUp() override {
        nav = YQNavigationController::create(mainScreen);
        reveal = std::make_shared<ZTMRevealViewController>(std::make_shared<ViewController>(), nav);
        reveal->setYqNavigationController(nav);
        window->setRootViewController(reveal);
        window->makeKeyAndVisible();
        settle();
    }
    void settle() {
        advanceAndPump(clock);
        window->layoutIfNeeded();
    }
    KLVRootRouter router() {
        KLVRootRouterScreens s;
        s.storedStation = [this](const std::string& id) {
            return storedStations.count(id) ? named("station " + id) : nullptr;
        };
        s.spotForecast = [](const std::string& id) { return named("forecast " + id); };
        s.storedSpot = [this](long long id) {
            return storedSpots.count(id) ? named("spot " + std::to_string(id)) : nullptr;
        };
        s.report = [](const std::string& id) { return named("report " + id); };
        return KLVRootRouter([this] { return reveal.get(); }, s);
    }
    std::vector<std::string> stack() {
        std::vector<std::string> names;
        for (const auto& c : nav->viewControllers()) names.push_back(c->title());
        return names;
    }
    // The top screen of what the container presents ("" for nothing).
    std::string presentedTitle() {
        auto presented = reveal->presentedViewController();
        if (auto stack = std::dynamic_pointer_cast<NavigationController>(presented)) return stack->topViewController()->title();
        return presented ? presented->title() : "";
    }
    testing::ScopedVirtualClock clock;
    std::set<std::string> storedStations;
    std::set<long long> storedSpots;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<ViewController> mainScreen = named("main");
    std::shared_ptr<YQNavigationController> nav;
    std::shared_ptr<ZTMRevealViewController> reveal;
};

using Names = std::vector<std::string>;

TEST_F(RootRouter, PushEntityDetailsPrefersTheStation) {
    struct Case {
        KLVAppLink link;
        bool stationStored;
        Names stack;
    } cases[] = {
        {{"5", "st1"}, false, {"main"}},  // the spot id is not tried
        {{"5", "st1"}, true, {"main", "station st1"}},
        {{"5", std::nullopt}, false, {"main", "forecast 5"}},  // spot not stored: still the forecast
        {{std::nullopt, std::nullopt}, false, {"main"}},
    };
    for (const auto& c : cases) {
        storedStations.clear();
        if (c.stationStored) storedStations.insert("st1");
        router().pushEntityDetails(c.link);
        settle();
        EXPECT_EQ(stack(), c.stack);
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(RootRouter, OpenSpotLeavesMainAndSpotOnly) {
    nav->pushViewController(named("a"), false);
    nav->pushViewController(named("b"), false);
    settle();
    router().openSpotWithAppLink({"7", std::nullopt});
    settle();
    EXPECT_EQ(stack(), (Names{"main", "a", "b"}));  // not stored: nothing
    storedSpots.insert(7);
    router().openSpotWithAppLink({"7", std::nullopt});
    settle();
    EXPECT_EQ(stack(), (Names{"main", "spot 7"}));
}

TEST_F(RootRouter, ReportOpensOverTheCurrentScreenWhenItsSpotIsNotStored) {
    nav->pushViewController(named("a"), false);
    settle();
    router().openReportWithParameters({"9", "r1"});
    settle();
    EXPECT_EQ(stack(), (Names{"main", "a"}));
    auto presented = std::dynamic_pointer_cast<NavigationController>(nav->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->topViewController()->title(), "report r1");
}

// A link routed while a screen is presented over the container (a report, here) ends on top:
// what was presented goes first, also when its presentation is still under way.
TEST_F(RootRouter, ALinkOverAPresentedScreenIsTheScreenOnTop) {
    storedStations.insert("st1");
    storedSpots.insert(7);
    struct Case {
        const char* what;
        std::function<void(KLVRootRouter&)> route;
        std::string top;        // of the front stack
        std::string presented;  // over the container; "" for nothing
    } cases[] = {
        {"spot", [](KLVRootRouter& r) { r.pushEntityDetails({"5", std::nullopt}); }, "forecast 5", ""},
        {"station", [](KLVRootRouter& r) { r.pushEntityDetails({std::nullopt, "st1"}); }, "station st1", ""},
        {"stored spot", [](KLVRootRouter& r) { r.openSpotWithAppLink({"7", std::nullopt}); }, "spot 7", ""},
        {"report", [](KLVRootRouter& r) { r.openReportWithParameters({"7", "r2"}); }, "spot 7", "report r2"},
        {"report, spot not stored", [](KLVRootRouter& r) { r.openReportWithParameters({"8", "r2"}); }, "a",
         "report r2"},
    };
    for (const bool underWay : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (underWay ? ", presentation under way" : ""));
            nav->pushViewController(named("a"), false);
            nav->presentViewController(YQNavigationController::create(named("report r1")), true);
            if (!underWay) settle();
            auto r = router();
            c.route(r);
            settle();
            EXPECT_EQ(stack().back(), c.top);
            EXPECT_EQ(presentedTitle(), c.presented);
            reveal->dismissViewControllerAnimated(false);
            nav->popToRootViewControllerAnimated(false);
            settle();
        }
    }
}

// A spot id that is not a whole number opens nothing, though a prefix of it names a stored spot,
// and leaves one line.
TEST_F(RootRouter, ALinkWithAnUnusableSpotIDOpensNothing) {
    storedSpots = {1, 12};
    auto log = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    struct Case {
        std::function<void(KLVRootRouter&)> route;
        const char* line;
    } cases[] = {
        {[](KLVRootRouter& r) { r.pushEntityDetails({"1' OR '1'='1", std::nullopt}); },
         "Ignored link: spot is not a whole number"},
        {[](KLVRootRouter& r) { r.openSpotWithAppLink({"12abc", std::nullopt}); },
         "Ignored link: spot is not a whole number"},
        {[](KLVRootRouter& r) { r.openSpotWithAppLink({"99999999999999999999", std::nullopt}); },
         "Ignored link: spot is not a whole number"},
        {[](KLVRootRouter& r) { r.openReportWithParameters({"1 ", "r1"}); },
         "Ignored report link: spot is not a whole number"},
    };
    for (const auto& c : cases) {
        log->clear();
        auto r = router();
        c.route(r);
        settle();
        EXPECT_EQ(stack(), Names{"main"}) << c.line;
        EXPECT_EQ(presentedTitle(), "");
        EXPECT_EQ(log->records(), (std::vector<KlgMemoryLog::Record>{{KlgLogLevel::info, c.line}}));
    }
    KlvLog::setDefault(nullptr);
}

TEST_F(RootRouter, MainScreenMenuTogglesTheContainer) {
    KLVMainRouter mainRouter;
    mainRouter.transitionHandler = mainScreen;
    mainRouter.presentMenu();
    settle();
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Open);
    mainRouter.presentMenu();
    settle();
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Closed);
}

}  // namespace
}  // namespace kelvra
