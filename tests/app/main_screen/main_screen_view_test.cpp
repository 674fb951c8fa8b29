// The home screen hosted in a navigation stack: rows from the presenter, visibility under a pushed
// screen, the bar buttons of the search-icon variant, how the search screen rises from its row, and the
// theme change without animation while covered.
#include "app/main_screen/klv_main_assembly.h"
#include "home_test_environment.h"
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

using ViewEnv = HomeTestEnvironment;

// Gives each test a new home screen as the root of a navigation stack in a window of 375 by 812
// points, with the search-icon variant on. Time is driven by the tests through the virtual clock,
// so an animation or a tip's delay can be stopped halfway and looked at.
class MainScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the assembly builds the home, so that its first bar buttons already follow
        // the variant. A test that flips the flag later has to call updateRightBarButtonItem
        // itself.
        env->searchIcon = true;
        // The closure keeps the screen it makes in search, which stays null until a search is
        // presented. Routers that tests build from the same screens run this closure too, so
        // search holds the latest screen made by either.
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
    // Lets pending work and animations run, then forces a layout, so that frames read afterwards
    // are up to date.
    void settle() {
        advanceAndPump(clock);
        window->layoutIfNeeded();
    }
    // Declared first, so it is in place before the window and the controllers are built and goes
    // away after them, since members are destroyed in reverse order.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<ViewEnv> env = std::make_shared<ViewEnv>();
    KLVMainRouterScreens screens = KLVMainRouterScreens::ownScreens();
    std::shared_ptr<ViewController> search;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<KLVMainViewController> main;
    std::shared_ptr<YQNavigationController> nav;
};

TEST_F(MainScreen, SearchVariantKeepsOneSearchButtonAndGrowsFromTheStatusBar) {
    ASSERT_TRUE(main->searchButton());
    auto first = main->searchButton();
    // Repeated updates must keep the same button object and must not pile up items. The count
    // stays at two, the search button and one more; with the variant off the same call leaves one.
    main->updateRightBarButtonItem();
    main->updateRightBarButtonItem();
    EXPECT_EQ(main->searchButton(), first);
    EXPECT_EQ(main->navigationItem().rightBarButtonItems().size(), 2u);

    // The action is sent straight to the control, so this checks the button's wiring and not the
    // hit testing of a touch.
    first->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(nav->topViewController(), search);
    EXPECT_FALSE(main->isVisible());
}

// The search screen rises from a row's offset below its place while the row's snapshot rises to
// the status bar, and sinks back on the pop; other moves keep the default slide.
TEST_F(MainScreen, SearchScreenRisesFromTheRowAndSinksBackOnThePop) {
    // A router of the test's own gives access to the animator. It pushes from main, its transition
    // handler, and takes the search screen from the fixture's closure.
    auto router = std::make_shared<KLVMainRouter>(screens);
    router->transitionHandler = main;
    auto row = View::create<View>(Rect(0, 120, 375, 50));
    main->view()->addSubview(row);
    window->layoutIfNeeded();
    // Measured in window coordinates and not taken as 120, because the home's view may itself lie
    // lower in the window.
    const double rowTop = row->convertRectToView(row->bounds(), nullptr).origin.y;

    router->presentSearchFromView(row.get());
    ASSERT_TRUE(router->animator());
    EXPECT_TRUE(router->animator()->appearing);
    // The offset is the row's top plus 44: a row whose top is at 120 in the window gives 164.
    EXPECT_DOUBLE_EQ(router->animator()->windowYOffset, rowTop + 44);
    EXPECT_EQ(router->animator()->fromView.lock(), row);
    // Pumps without moving the clock, so the presentation values read next belong to the very
    // start of the push.
    pump();
    View* searchView = search->view().get();
    ASSERT_TRUE(searchView->superview());
    const Rect start = searchView->presentationFrame();
    EXPECT_DOUBLE_EQ(searchView->presentationAlpha(), 0);
    EXPECT_DOUBLE_EQ(row->alpha(), 0) << "the row hides behind its snapshot";
    const auto snapshot = router->animator()->snapshotView;
    ASSERT_TRUE(snapshot && snapshot->superview());
    EXPECT_EQ(router->animator()->fromInWindow, Rect(0, rowTop, 375, 50));
    const double snapshotStart = snapshot->presentationFrame().origin.y;
    // At half time the checks ask just for the direction of the movement, so they hold for any
    // easing curve that rises steadily.
    clock.advance(KLVSearchNavPushPopAnimator::kDuration / 2);
    pump();
    EXPECT_LT(searchView->presentationFrame().origin.y, start.origin.y);
    EXPECT_LT(snapshot->presentationFrame().origin.y, snapshotStart) << "the snapshot rises to the status bar";
    settle();
    EXPECT_EQ(nav->topViewController(), search);
    // The whole distance travelled must equal the offset handed to the animator: with a row top of
    // 120 the screen starts 164 below its final place.
    EXPECT_DOUBLE_EQ(start.origin.y - searchView->frame().origin.y, rowTop + 44);
    EXPECT_EQ(searchView->frame().size.height, window->bounds().size.height);
    // The end of the push has to undo what its start did. A row left at alpha 0 would be missing
    // when the home comes back, and a snapshot left in place would lie over the screen.
    EXPECT_DOUBLE_EQ(row->alpha(), 1);
    EXPECT_FALSE(snapshot->superview());
    const Rect pushed = searchView->frame();

    nav->popViewControllerAnimated(true);
    // The pop reuses the push's animator and turns its direction round within the call, before
    // anything is pumped.
    EXPECT_FALSE(router->animator()->appearing);
    pump();
    clock.advance(KLVSearchNavPushPopAnimator::kPopDuration / 2);
    pump();
    // Compared with the resting frame saved after the push: halfway through the pop the screen is
    // already below it.
    EXPECT_GT(searchView->presentationFrame().origin.y, pushed.origin.y);
    EXPECT_DOUBLE_EQ(row->alpha(), 0) << "the row's content waits for the end of the pop";
    settle();
    EXPECT_EQ(nav->topViewController(), main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_DOUBLE_EQ(row->alpha(), 1);

    // A spot screen is pushed with the default animation.
    auto animator = router->animator();
    // Set to true by hand because a search pop turns it to false. If the pop of the spot screen
    // below took the search path, the last check would notice the change.
    animator->appearing = true;
    auto spot = std::make_shared<ViewController>();
    // No animation controller means that the navigation stack uses its default slide. Both
    // directions are asked, with the spot screen first as the target and then as the source.
    EXPECT_FALSE(router->animationControllerForOperation(*nav, NavigationOperation::Push, *main, *spot));
    EXPECT_FALSE(router->animationControllerForOperation(*nav, NavigationOperation::Pop, *spot, *main));
    EXPECT_TRUE(animator->appearing);
}

// In the search-icon variant the search row's tip gives way to the search button's tip a second
// after the screen starts to appear.
TEST_F(MainScreen, SearchButtonTipFollowsOneSecondAfterAppearing) {
    // The home is covered first, so that the new queue is in place before the pop makes it appear
    // again and starts the tip's second.
    nav->pushViewController(std::make_shared<ViewController>(), false);
    settle();
    auto queue = std::make_shared<KLVTipsQueue>(testing::tipsEnvironmentShowingTips());
    main->tipsQueue = queue;
    (void)UserDefaults::standard().remove(KLVTipsQueue::displayedKey("main_search_button"));
    (void)UserDefaults::standard().remove(KLVTipsQueue::displayedKey("main_search_bar"));
    // The displayed keys removed above live in the shared user defaults, so marks left by an
    // earlier test can't decide this one. The row's tip is scheduled by hand to give the appearing
    // home something to clear.
    ASSERT_TRUE(queue->scheduleTip(KLVTip::klv_mainSearchBar(), main->view(), nullptr));

    nav->popViewControllerAnimated(false);
    pump();
    EXPECT_FALSE(queue->activeTip());
    // Tests both sides of the limit: nothing shows at 0.9 seconds, and the further 0.1 completes
    // the second and brings the tip.
    clock.advance(0.9);
    pump();
    EXPECT_FALSE(queue->activeTip());
    clock.advance(0.1);
    pump();
    ASSERT_TRUE(queue->activeTip());
    EXPECT_EQ(queue->activeTip()->tipId(), "main_search_button");
}

// While a screen is presented over the home (the first-run tutorial), the search button's bubble
// waits until the home appears again.
TEST_F(MainScreen, SearchButtonTipWaitsWhileAScreenCoversTheHome) {
    nav->pushViewController(std::make_shared<ViewController>(), false);
    settle();
    auto queue = std::make_shared<KLVTipsQueue>(testing::tipsEnvironmentShowingTips());
    main->tipsQueue = queue;
    (void)UserDefaults::standard().remove(KLVTipsQueue::displayedKey("main_search_button"));
    nav->popViewControllerAnimated(false);
    pump();

    auto tutorial = std::make_shared<ViewController>();
    // Full screen takes the home out of view, so that the dismissal counts as a new appearance and
    // the tip gets its chance again.
    tutorial->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    nav->presentViewController(tutorial, false);
    settle();
    // Two settles are enough to bring the tip up after the dismissal below, so its absence here
    // means that it waits and not that it is too early.
    settle();
    EXPECT_FALSE(queue->activeTip());

    nav->dismissViewControllerAnimated(false);
    settle();
    settle();
    ASSERT_TRUE(queue->activeTip());
    EXPECT_EQ(queue->activeTip()->tipId(), "main_search_button");
}

// A screen pushed over the home takes the search button's bubble away with the home, and one pushed
// before the bubble's second has passed keeps it from showing at all.
TEST_F(MainScreen, SearchButtonTipLeavesWithTheHome) {
    auto queue = std::make_shared<KLVTipsQueue>(testing::tipsEnvironmentShowingTips());
    main->tipsQueue = queue;
    (void)UserDefaults::standard().remove(KLVTipsQueue::displayedKey("main_search_button"));
    // SetUp already showed the home with its former queue. Pushing and popping gives it a new
    // appearance with this one.
    nav->pushViewController(std::make_shared<ViewController>(), false);
    nav->popViewControllerAnimated(false);
    settle();
    settle();
    ASSERT_TRUE(queue->activeTip());

    nav->pushViewController(std::make_shared<ViewController>(), false);
    settle();
    EXPECT_FALSE(queue->activeTip()) << "the bubble stayed over the pushed screen";

    (void)UserDefaults::standard().remove(KLVTipsQueue::displayedKey("main_search_button"));
    // The first half has shown the tip, so its displayed key is removed again above. Otherwise the
    // missing bubble could be due to that key and not to the push.
    nav->popViewControllerAnimated(false);
    pump();
    // Only a pump lies between the pop and this push and the clock has not moved, so the tip's
    // second is still running when the home is covered.
    nav->pushViewController(std::make_shared<ViewController>(), false);
    settle();
    settle();
    EXPECT_FALSE(queue->activeTip()) << "the bubble came over the pushed screen";
}

// The search row's bubble ("Find your spot...") leaves with the home too.
TEST_F(MainScreen, SearchRowTipLeavesWithTheHome) {
    auto queue = std::make_shared<KLVTipsQueue>(testing::tipsEnvironmentShowingTips());
    main->tipsQueue = queue;
    (void)UserDefaults::standard().remove(KLVTipsQueue::displayedKey("main_search_bar"));
    ASSERT_TRUE(queue->scheduleTip(KLVTip::klv_mainSearchBar(), main->view(), nullptr));
    nav->pushViewController(std::make_shared<ViewController>(), false);
    settle();
    EXPECT_FALSE(queue->activeTip()) << "the bubble stayed over the pushed screen";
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
    // Without a row its top counts as zero, which leaves the bare 44 as the offset.
    router->presentSearchFromView(nullptr);
    EXPECT_DOUBLE_EQ(router->animationYOffset(), 44);

    settle();
    ASSERT_FALSE(main->isVisible());
    NotificationCenter::defaultCenter().post(kKLVAppColorThemeDidChangeNotification);
    EXPECT_EQ(main->lastThemeTransitionDuration(), 0);
    // Search was presented twice above, so the stack is popped to its root and not by a single
    // screen.
    nav->popToRootViewControllerAnimated(false);
    settle();
    ASSERT_TRUE(main->isVisible());
    // The same notification as before, with nothing changed but the home's visibility, which
    // therefore accounts for the step from 0 to 0.5 seconds.
    NotificationCenter::defaultCenter().post(kKLVAppColorThemeDidChangeNotification);
    EXPECT_EQ(main->lastThemeTransitionDuration(), 0.5);
}

TEST_F(MainScreen, WithoutTheSearchVariantTheListStartsWithTheSearchRows) {
    env->searchIcon = false;
    main->updateRightBarButtonItem();
    EXPECT_EQ(main->navigationItem().rightBarButtonItems().size(), 1u);
    // Makes the home rebuild its rows under the changed flag. The rows are read without a pump in
    // between, so the rebuild has to happen within the post.
    NotificationCenter::defaultCenter().post("auth_state_changed");
    auto rows = main->viewModels();
    ASSERT_TRUE(rows);
    // Stops the test before the two index accesses below could run past the end of a shorter list.
    ASSERT_GE(rows->size(), 2u);
    EXPECT_EQ((*rows)[0]->identifier(), "search-header");
    EXPECT_EQ((*rows)[1]->identifier(), "search");
}

}  // namespace
}  // namespace kelvra
