// Headless pictures of the home screen in the side-menu container, closed and with the menu open.
#include "host/catalogue/home_page.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "screens.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

TEST(HomeScreens, ClosedAndWithTheMenuOpen) {
    testing::ScopedVirtualClock clock;
    // Time moves first, so that running animations reach their end, and the layout then places the
    // views for the picture.
    const auto settle = [&](Window& w) {
        advanceAndPump(clock);
        w.layoutIfNeeded();
    };
    auto window = View::create<Window>(Rect(0, 0, 375, 812));
    auto reveal = catalogue::makeHomeDemo();
    window->setRootViewController(reveal);
    window->makeKeyAndVisible();
    settle(*window);
    ASSERT_TRUE(reveal->yqNavigationController());
    // Drawn at scale 2, so the 375 by 812 window gives a picture of 750 by 1624 pixels.
    EXPECT_TRUE(testing::saveScreen("home.png", renderViewToImage(*window, 2).pngData()));
    reveal->revealToggleAnimated(true);
    // The toggle is animated, so the menu reaches its place only after this.
    settle(*window);
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Open);
    EXPECT_TRUE(testing::saveScreen("home_menu_open.png", renderViewToImage(*window, 2).pngData()));
}

}  // namespace
}  // namespace kelvra
