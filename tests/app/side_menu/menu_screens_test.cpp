// Headless pictures of the open side menu (main and light theme), and the bar's colours and shading
// strip following a change of the colour theme.
#include "app/side_menu/klv_menu_view_controller.h"
#include "app/styles/app_theme.h"
#include "host/catalogue/side_menu_page.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "screens.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

// Puts the catalogue's demo menu into a phone-sized window and switches the theme while the menu
// is on screen, first to light and then back. The same menu object is checked after each switch,
// so the bar has to restyle itself in place. settle() must follow a switch before anything is
// read. The theme is shared by the process, which is why TearDown turns light off even after a
// failed check.
class MenuScreens : public ::testing::Test {
protected:
    void TearDown() override { KLVAppTheme::setLightColorThemeEnabled(false); }
    void settle() {
        advanceAndPump(clock);
        window->layoutIfNeeded();
    }
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
};

TEST_F(MenuScreens, OpenMenuInBothThemes) {
    auto reveal = catalogue::makeSideMenuDemo();
    window->setRootViewController(reveal);
    window->makeKeyAndVisible();
    settle();
    auto menu = std::dynamic_pointer_cast<KLVMenuViewController>(reveal->rear());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->viewModels()->size(), 5u);
    EXPECT_FALSE(menu->socialGradientView());
    EXPECT_EQ(menu->socialButtonsView()->backgroundColor(), Color::blackColor().withAlpha(0.25));
    const Rect bar = menu->socialButtonsView()->frame();
    EXPECT_DOUBLE_EQ(bar.size.width, 325);
    EXPECT_DOUBLE_EQ(bar.maxY(), 812);
    // The 56 points of the buttons plus the bottom safe area, which lets the bar reach the
    // window's lower edge at 812.
    EXPECT_DOUBLE_EQ(bar.size.height, 56 + menu->view()->safeAreaInsets().bottom);
    EXPECT_TRUE(testing::saveScreen("side_menu_open.png", renderViewToImage(*window, 2).pngData()));

    KLVAppTheme::setLightColorThemeEnabled(true);
    settle();
    ASSERT_TRUE(menu->socialGradientView());
    // The strip is 10 points high, ends where the bar begins and spans the whole view, not just
    // the bar's 325 points.
    EXPECT_EQ(menu->socialGradientView()->frame(),
              Rect(0, menu->socialButtonsView()->frame().origin.y - 10, menu->view()->bounds().size.width, 10));
    EXPECT_EQ(menu->socialButtonsView()->backgroundColor(), *KLVAppTheme::colorTheme()->substrateColor);
    EXPECT_TRUE(testing::saveScreen("side_menu_open_light.png", renderViewToImage(*window, 2).pngData()));

    KLVAppTheme::setLightColorThemeEnabled(false);
    settle();
    // Going back must remove the strip again, not merely hide it behind the bar.
    EXPECT_FALSE(menu->socialGradientView());
    EXPECT_EQ(menu->socialButtonsView()->backgroundColor(), Color::blackColor().withAlpha(0.25));
}

}  // namespace
}  // namespace kelvra
