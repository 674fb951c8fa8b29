// The home screen hosted in a navigation stack: rows from the presenter, visibility under a pushed
// screen, the bar buttons of the search-icon variant, where the search screen grows from, and the
// theme change without animation while covered.
#include "app/main_screen/klv_main_assembly.h"
#include "app/onboarding/klv_tips_queue.h"
#include "../onboarding/tips_test_environment.h"
#include "app/styles/app_theme.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"
#include "pump.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

struct ViewEnv : KLVMainEnvironment {
    bool searchIcon = false;
    bool abMainLiteVersionEnabled() const override { return false; }
    bool abPopularSpotFirstLaunch() const override { return false; }
    bool abSearchIconMain() const override { return searchIcon; }
    bool abBannerOnMain() const override { return false; }
    bool abMapUnderWeatherWidgetEnabled() const override { return false; }
    bool abPopularFirstLaunch() const override { return false; }
    bool kelvraCommunityDisabled() const override { return true; }
    bool abPopularFirstLaunchForced() const override { return false; }
    std::int64_t numberOfLaunches() const override { return 3; }
    bool showWeatherWidgetOnMain() const override { return false; }
    int locationStatus() const override { return 0; }
    std::int64_t favoritedSpotsCount() const override { return 0; }
    bool mapOnMainDisabled() const override { return false; }
    bool isPad() const override { return false; }
    void setIdentity(const std::string&, const std::string&) override {}
    void logEvent(const std::string&) override {}
    std::string whatIsGuideURL() const override { return {}; }
};

class MainScreen : public ::testing::Test {
protected:
    void SetUp() override {
        env->searchIcon = true;
        screens.search = [this] {
            search = std::make_shared<ViewController>();
            return search;
        };
        main = KLVMainAssembly::viewMain(env, nullptr, screens);
        nav = YQNavigationController::create(main);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        settle();
    }
    void settle() {
        for (int i = 0; i < 20; ++i) {
            clock.advance(0.05);
            pump();
        }
        window->layoutIfNeeded();
    }
    testing::ScopedVirtualClock clock;
    std::shared_ptr<ViewEnv> env = std::make_shared<ViewEnv>();
    KLVMainRouterScreens screens = KLVMainRouterScreens::standIns();
    std::shared_ptr<ViewController> search;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<KLVMainViewController> main;
    std::shared_ptr<YQNavigationController> nav;
};

TEST_F(MainScreen, SearchVariantKeepsOneSearchButtonAndGrowsFromTheStatusBar) {
    ASSERT_TRUE(main->searchButton());
    auto first = main->searchButton();
    main->updateRightBarButtonItem();
    main->updateRightBarButtonItem();
    EXPECT_EQ(main->searchButton(), first);
    EXPECT_EQ(main->navigationItem().rightBarButtonItems().size(), 2u);

    first->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(nav->topViewController(), search);
    EXPECT_FALSE(main->isVisible());
}

// The search screen grows out of a strip at the pressed row and shrinks back into it; other moves
// keep the default slide.
TEST_F(MainScreen, SearchScreenGrowsFromTheRowAndShrinksBackIntoIt) {
    auto router = std::make_shared<KLVMainRouter>(screens);
    router->transitionHandler = main;
    auto row = View::create<View>(Rect(0, 120, 375, 50));
    main->view()->addSubview(row);
    window->layoutIfNeeded();
    const double rowTop = row->convertRectToView(row->bounds(), nullptr).origin.y;

    router->presentSearchFromView(row.get());
    ASSERT_TRUE(router->animator());
    EXPECT_TRUE(router->animator()->appearing);
    EXPECT_DOUBLE_EQ(router->animator()->windowYOffset, rowTop + 44);
    EXPECT_EQ(router->animator()->fromView.lock(), row);
    pump();
    View* searchView = search->view().get();
    ASSERT_TRUE(searchView->superview());
    const Rect start = searchView->presentationFrame();
    EXPECT_DOUBLE_EQ(start.origin.y, searchView->superview()->convertPointFromView(Point(0, rowTop + 44), nullptr).y);
    EXPECT_DOUBLE_EQ(start.size.height, 50);
    clock.advance(KLVSearchNavPushPopAnimator::kDuration / 2);
    pump();
    const Rect halfway = searchView->presentationFrame();
    EXPECT_GT(halfway.size.height, 50);
    EXPECT_LT(halfway.size.height, 812);
    settle();
    EXPECT_EQ(nav->topViewController(), search);
    EXPECT_EQ(searchView->frame().size.height, window->bounds().size.height);

    nav->popViewControllerAnimated(true);
    EXPECT_FALSE(router->animator()->appearing);
    settle();
    EXPECT_EQ(nav->topViewController(), main);
    EXPECT_TRUE(main->isVisible());

    // A spot screen is pushed with the default animation.
    auto animator = router->animator();
    animator->appearing = true;
    auto spot = std::make_shared<ViewController>();
    EXPECT_FALSE(router->animationControllerForOperation(*nav, NavigationOperation::Push, *main, *spot));
    EXPECT_FALSE(router->animationControllerForOperation(*nav, NavigationOperation::Pop, *spot, *main));
    EXPECT_TRUE(animator->appearing);
}

// In the search-icon variant the search row's tip gives way to the search button's tip a second
// after the screen starts to appear.
TEST_F(MainScreen, SearchButtonTipFollowsOneSecondAfterAppearing) {
    nav->pushViewController(std::make_shared<ViewController>(), false);
    settle();
    auto queue = std::make_shared<KLVTipsQueue>(testing::tipsEnvironmentShowingTips());
    main->tipsQueue = queue;
    (void)UserDefaults::standard().remove(KLVTipsQueue::displayedKey("main_search_button"));
    (void)UserDefaults::standard().remove(KLVTipsQueue::displayedKey("main_search_bar"));
    ASSERT_TRUE(queue->scheduleTip(KLVTip::klv_mainSearchBar(), main->view(), nullptr));

    nav->popViewControllerAnimated(false);
    pump();
    EXPECT_FALSE(queue->activeTip());
    clock.advance(0.9);
    pump();
    EXPECT_FALSE(queue->activeTip());
    clock.advance(0.1);
    pump();
    ASSERT_TRUE(queue->activeTip());
    EXPECT_EQ(queue->activeTip()->tipId(), "main_search_button");
}

TEST_F(MainScreen, SearchFromARowStartsAtTheRowAndThemeChangeWhileCoveredIsImmediate) {
    auto router = std::make_shared<KLVMainRouter>(screens);
    router->transitionHandler = main;
    auto row = View::create<View>(Rect(0, 120, 375, 50));
    main->view()->addSubview(row);
    window->layoutIfNeeded();
    router->presentSearchFromView(row.get());
    EXPECT_DOUBLE_EQ(router->animationYOffset(), row->convertRectToView(row->bounds(), nullptr).origin.y + 44);
    EXPECT_EQ(router->fromCell(), row.get());
    router->presentSearchFromView(nullptr);
    EXPECT_DOUBLE_EQ(router->animationYOffset(), 44);

    settle();
    ASSERT_FALSE(main->isVisible());
    NotificationCenter::defaultCenter().post(kKLVAppColorThemeDidChangeNotification);
    EXPECT_EQ(main->lastThemeTransitionDuration(), 0);
    nav->popToRootViewControllerAnimated(false);
    settle();
    ASSERT_TRUE(main->isVisible());
    NotificationCenter::defaultCenter().post(kKLVAppColorThemeDidChangeNotification);
    EXPECT_EQ(main->lastThemeTransitionDuration(), 0.5);
}

TEST_F(MainScreen, WithoutTheSearchVariantTheListStartsWithTheSearchRows) {
    env->searchIcon = false;
    main->updateRightBarButtonItem();
    EXPECT_EQ(main->navigationItem().rightBarButtonItems().size(), 1u);
    NotificationCenter::defaultCenter().post("auth_state_changed");
    auto rows = main->viewModels();
    ASSERT_TRUE(rows);
    ASSERT_GE(rows->size(), 2u);
    EXPECT_EQ((*rows)[0]->identifier(), "search-header");
    EXPECT_EQ((*rows)[1]->identifier(), "search");
}

}  // namespace
}  // namespace kelvra
