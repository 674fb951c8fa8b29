// The application's navigation controller inside a side-menu container: the menu's pan only with
// one screen on the stack, back buttons without text, an outside delegate that takes a message
// over, and tips dismissed outside presented stacks only.
#include "app/styles/app_theme.h"
#include "app/ui_foundation/base_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"
#include "pump.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

class SideMenu : public ViewController, public KLVSideMenuPanContainer {
public:
    SideMenu() : pan(std::make_shared<PanGestureRecognizer>()) {}
    GestureRecognizer* sideMenuPanGestureRecognizer() override { return pan.get(); }
    std::shared_ptr<PanGestureRecognizer> pan;
};

struct TakeOver : YQNavigationDelegate {
    int calls = 0;
    std::optional<bool> willShowViewController(NavigationController&, ViewController&, bool) override {
        ++calls;
        return true;
    }
};

class YQNavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        YQNavigationController::setHideAllTipsHandler([this] { ++tipsHidden; });
        nav = YQNavigationController::create(std::make_shared<ViewController>());
        menu->addChildViewController(nav);
        menu->view()->addSubview(nav->view());
        nav->didMoveToParentViewController(menu.get());
        window->setRootViewController(menu);
        window->makeKeyAndVisible();
        settle();
    }
    void TearDown() override { YQNavigationController::setHideAllTipsHandler({}); }
    void settle() {
        advanceAndPump(clock);
        window->layoutIfNeeded();
    }
    testing::ScopedVirtualClock clock;
    int tipsHidden = 0;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<SideMenu> menu = std::make_shared<SideMenu>();
    std::shared_ptr<YQNavigationController> nav;
};

TEST_F(YQNavigationTest, SideMenuPanOnlyWithOneScreenAndBackWithoutText) {
    EXPECT_FALSE(nav->interactivePopGestureRecognizer()->isEnabled());
    auto root = nav->topViewController();
    nav->pushViewController(std::make_shared<ViewController>(), false);
    settle();
    EXPECT_FALSE(menu->pan->isEnabled());
    ASSERT_TRUE(root->navigationItem().backBarButtonItem());
    EXPECT_EQ(root->navigationItem().backBarButtonItem()->title(), " ");
    int before = tipsHidden;
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(menu->pan->isEnabled());
    EXPECT_GT(tipsHidden, before);  // not presented: tips go on every screen change
}

TEST_F(YQNavigationTest, WithoutARootTheStackIsEmptyButTheProxyIsThere) {
    auto empty = YQNavigationController::create();
    EXPECT_TRUE(empty->viewControllers().empty());
    ASSERT_TRUE(empty->delegateProxy());
    EXPECT_EQ(empty->delegateProxy()->target().get(), static_cast<YQNavigationDelegate*>(empty.get()));
}

TEST_F(YQNavigationTest, OutsideDelegateTakesTheMessageOver) {
    auto outside = std::make_shared<TakeOver>();
    nav->setDelegate(outside);
    nav->pushViewController(std::make_shared<ViewController>(), false);
    settle();
    EXPECT_GE(outside->calls, 1);
    EXPECT_TRUE(menu->pan->isEnabled());  // the controller's own handling did not run
    outside.reset();  // gone: the controller answers again
    nav->popViewControllerAnimated(false);
    settle();
    nav->pushViewController(std::make_shared<ViewController>(), false);
    settle();
    EXPECT_FALSE(menu->pan->isEnabled());
}

// The stack's view (and so its first screen) loads only once presented: that screen gets the close
// button. The bar takes the theme's paddings.
TEST_F(YQNavigationTest, PresentedStackLeavesTheTipAndItsFirstScreenCloses) {
    auto first = std::make_shared<KLVBaseViewController>();
    auto modal = YQNavigationController::create(first);
    EXPECT_FALSE(first->isViewLoaded());
    nav->presentViewController(modal, false);
    settle();
    EXPECT_TRUE(first->canUseCloseButton());
    ASSERT_TRUE(first->navigationItem().leftBarButtonItem());
    EXPECT_TRUE(first->navigationItem().leftBarButtonItem()->customView());
    auto theme = KLVAppTheme::defaultTheme();
    EXPECT_EQ(modal->navigationBar().leftMargin(), theme->screenLeftPadding());
    EXPECT_EQ(modal->navigationBar().rightMargin(), theme->screenRightPadding());
    int before = tipsHidden;
    modal->pushViewController(std::make_shared<ViewController>(), false);
    settle();
    EXPECT_EQ(tipsHidden, before);
}

}  // namespace
}  // namespace kelvra
