// The catalogue's demo stack of base screens: upper-case titles, back or close by how a screen was
// shown, the pop gesture off and the side-menu pan on only with one screen, a theme switch that
// keeps the background at its place, pings that reach every live screen; headless PNGs of a pushed
// and a presented screen.
#include "app/styles/app_theme.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/screen_bases_page.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include "screens.h"
#include "pump.h"

namespace kelvra::catalogue {
namespace {

class ScreenBasesPageTest : public ::testing::Test {
protected:
    // The theme is shared by all tests in the process, so it is set back to dark here. The pump
    // lets work started by the switch finish while the virtual clock, a member of the fixture,
    // still exists.
    void TearDown() override {
        KLVAppTheme::setLightColorThemeEnabled(false);
        pump();
    }
    // The window of a spec and its side-menu container.
    std::pair<std::shared_ptr<Window>, ScreenBasesSideMenu*> open(const std::string& spec) {
        auto window = makeWindow(spec, Size(375, 812));
        // EXPECT is used because gtest's ASSERT macros return without a value, which does not
        // compile in a function that returns one.
        EXPECT_TRUE(window) << window.error();
        auto outer = std::dynamic_pointer_cast<NavigationController>((*window)->rootViewController());
        auto* menu = dynamic_cast<ScreenBasesSideMenu*>(outer->viewControllers().front().get());
        pump();
        (*window)->layoutIfNeeded();
        // The menu comes back as a bare pointer to an object held by the window's controllers. A
        // caller must keep the window of the pair for as long as it uses the menu.
        return {*window, menu};
    }
    static ScreenBasesDemoScreen& top(NavigationController& nav) {
        // A cast to a reference throws when the top screen has another type, so a wrong screen
        // ends the test here and never yields a null.
        return dynamic_cast<ScreenBasesDemoScreen&>(*nav.topViewController());
    }
    static void save(Window& window, const std::string& name) {
        window.layoutIfNeeded();
        EXPECT_TRUE(kelvra::testing::saveScreen(name, renderViewToImage(window, 2).pngData()));
    }
    kelvra::testing::ScopedVirtualClock clock;
};

TEST_F(ScreenBasesPageTest, PushedScreenGetsTheBackButtonAndTheMenuPanGoesOff) {
    auto [window, menu] = open("screen-bases");
    ASSERT_TRUE(menu);
    auto& nav = *menu->navigation();
    ScreenBasesDemoScreen& root = top(nav);
    EXPECT_EQ(root.title(), "SCREEN BASES");
    EXPECT_FALSE(root.canUseCloseButton());
    EXPECT_TRUE(menu->sideMenuPanGestureRecognizer()->isEnabled());
    EXPECT_FALSE(nav.interactivePopGestureRecognizer()->isEnabled());

    root.pushScreen(false, false);
    pump();
    window->layoutIfNeeded();
    ScreenBasesDemoScreen& pushed = top(nav);
    EXPECT_EQ(pushed.title(), "LEVEL 1");
    EXPECT_FALSE(pushed.canUseCloseButton());
    ASSERT_TRUE(pushed.navigationItem().leftBarButtonItem());
    EXPECT_FALSE(pushed.navigationItem().leftBarButtonItem()->customView());  // the back arrow
    // The side-menu pan follows the number of screens: on with the root alone, off as soon as a
    // second is pushed. The pop gesture is off in both cases.
    EXPECT_FALSE(menu->sideMenuPanGestureRecognizer()->isEnabled());
    EXPECT_FALSE(nav.interactivePopGestureRecognizer()->isEnabled());
    EXPECT_NE(pushed.status()->text().find("Button: back"), std::string::npos);

    pushed.pushScreen(true, false);
    pump();
    // The same stack gave the screen below a back button, so here the flag passed to pushScreen
    // decides, not the position in the stack.
    EXPECT_TRUE(top(nav).canUseCloseButton());  // pushed with a forced close button
}

TEST_F(ScreenBasesPageTest, PingsReachEveryLiveScreenAndThemeSwitchKeepsTheLayerIndex) {
    auto [window, menu] = open("screen-bases:push");
    auto& nav = *menu->navigation();
    ASSERT_EQ(nav.viewControllers().size(), 2u);
    auto root = std::dynamic_pointer_cast<ScreenBasesDemoScreen>(nav.viewControllers()[0]);
    auto pushed = std::dynamic_pointer_cast<ScreenBasesDemoScreen>(nav.viewControllers()[1]);
    // The listener list is shared, and both screens of the stack are in it, so one round raises
    // each counter by one, whether the screen is on top or covered.
    screenBasesPingListeners().forEach([](ScreenBasesPingListener& l) { l.ping(); });
    EXPECT_EQ(root->pings(), 1);
    EXPECT_EQ(pushed->pings(), 1);

    ASSERT_EQ(root->backgroundIndex(), 1u);
    auto before = root->bgGradientLayer();
    KLVAppTheme::setLightColorThemeEnabled(true);
    pump();
    // A theme switch replaces the gradient layer with a new one. The new layer has to go in at the
    // old index, because appended at the end it would lie over the content.
    EXPECT_NE(root->bgGradientLayer(), before);
    EXPECT_EQ(root->backgroundIndex(), 1u);
    EXPECT_EQ(pushed->backgroundIndex(), 1u);

    std::weak_ptr<ScreenBasesDemoScreen> gone = pushed;
    // This local pointer would keep the screen alive after the pop. With it gone, the weak pointer
    // expires only if nothing else, the ping list included, still owns the screen.
    pushed.reset();
    nav.popViewControllerAnimated(false);
    pump();
    ASSERT_TRUE(gone.expired());
    screenBasesPingListeners().forEach([](ScreenBasesPingListener& l) { l.ping(); });
    // The second round runs after a listener has died. It must pass over the dead screen and still
    // reach the root, whose count goes from 1 to 2.
    EXPECT_EQ(root->pings(), 2);
    // With one screen left after the pop, the menu pan is switched on again.
    EXPECT_TRUE(menu->sideMenuPanGestureRecognizer()->isEnabled());
}

TEST_F(ScreenBasesPageTest, PushedAndPresentedScreensRender) {
    {
        // The inner blocks end the life of one window before the next is opened, so the pictures
        // do not share any screens.
        auto [window, menu] = open("screen-bases");
        save(*window, "screen-bases.png");
    }
    {
        auto [window, menu] = open("screen-bases:push");
        save(*window, "screen-bases-push.png");
    }
    auto [window, menu] = open("screen-bases:present");
    // The presented screen sits in a navigation controller of its own, reached through the top
    // screen of the menu's navigation. Its first screen is therefore looked up in that second
    // controller.
    auto presented = std::dynamic_pointer_cast<NavigationController>(
        menu->navigation()->topViewController()->presentedViewController());
    ASSERT_TRUE(presented);
    auto& first = top(*presented);
    EXPECT_TRUE(first.canUseCloseButton());
    ASSERT_TRUE(first.navigationItem().leftBarButtonItem());
    EXPECT_TRUE(first.navigationItem().leftBarButtonItem()->customView());  // the close icon button
    save(*window, "screen-bases-present.png");
}

}  // namespace
}  // namespace kelvra::catalogue
