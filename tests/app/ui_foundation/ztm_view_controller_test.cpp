// The map screens' base: the title label sized to its text with a height of at least 40 and reused,
// the opaque solid bar of type 3, the class-wide content identifier empty by default.
#include "app/ui_foundation/ztm_view_controller.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

TEST(ZTMViewController, TitleLabelSizedAndReused) {
    auto screen = std::make_shared<ZTMViewController>();
    screen->setTitle("Map");
    auto label = screen->titleNavBarLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Map");  // own case
    EXPECT_EQ(label->frame().size.height, 40);
    EXPECT_EQ(screen->navigationItem().titleView(), label);
    screen->setTitle("A much longer title for the offline region selection map screen");
    EXPECT_EQ(screen->titleNavBarLabel(), label);
    EXPECT_GE(label->frame().size.height, 40);
    EXPECT_EQ(screen->title(), "A much longer title for the offline region selection map screen");
}

TEST(ZTMViewController, OpaqueSolidBarAndContentIdentifier) {
    auto screen = std::make_shared<ZTMViewController>();
    auto nav = std::make_shared<NavigationController>(screen);
    nav->view();  // loads the screen, which applies type 0
    ASSERT_EQ(screen->navigationController(), nav.get());
    screen->setNavBarType(3);
    EXPECT_FALSE(nav->navigationBar().isTranslucent());
    screen->setNavBarType(1);
    EXPECT_TRUE(nav->navigationBar().isTranslucent());

    EXPECT_FALSE(ZTMViewController::currentViewControllerID());
    ZTMViewController::setCurrentViewControllerID("room-7");
    EXPECT_EQ(ZTMViewController::currentViewControllerID(), "room-7");
    ZTMViewController::setCurrentViewControllerID(std::nullopt);
}

}  // namespace
}  // namespace kelvra
