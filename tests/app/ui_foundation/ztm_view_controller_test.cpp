// The map screens' base: the title label sized to its text with a height of at least 40 and reused,
// the opaque solid bar of type 3, the class-wide content identifier empty by default.
#include "app/ui_foundation/ztm_view_controller.h"
#include "platform/services/crash_reporter.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"
#include "platform/ui/navigation_controller.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

// Exercises the map screens' base class at three levels: alone for its title label, inside a
// navigation controller for its bar types, and in a window for its appearance hooks. The bar and
// the pop gesture belong to the navigation controller, so those checks need the screen on its
// stack. The content identifier and the crash reporter are shared beyond one screen, so the tests
// that set them put them back at the end.
TEST(ZTMViewController, TitleLabelSizedAndReused) {
    auto screen = std::make_shared<ZTMViewController>();
    screen->setTitle("Map");
    auto label = screen->titleNavBarLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Map");  // own case
    EXPECT_EQ(label->frame().size.height, 40);
    EXPECT_EQ(screen->navigationItem().titleView(), label);
    screen->setTitle("A much longer title for the offline region selection map screen");
    // A new title updates the existing label, so the pointer taken earlier stays the one in the
    // bar.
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
    // Leaving type 3 must make the bar translucent again, so the opaque state does not stick.
    screen->setNavBarType(1);
    EXPECT_TRUE(nav->navigationBar().isTranslucent());

    EXPECT_FALSE(ZTMViewController::currentViewControllerID());
    ZTMViewController::setCurrentViewControllerID("room-7");
    EXPECT_EQ(ZTMViewController::currentViewControllerID(), "room-7");
    // The identifier belongs to the class and outlives this screen, so a value left here would
    // reach later tests.
    ZTMViewController::setCurrentViewControllerID(std::nullopt);
}

TEST(ZTMViewController, EveryHookLeavesABreadcrumbAndThePopGestureIsOff) {
    testing::ScopedVirtualClock clock;
    auto reporter = std::make_shared<RecordingCrashReporter>();
    // Installed before the screen is made, so that its first hook is recorded too.
    CrashReporter::install(reporter);
    auto settle = [&] {
        advanceAndPump(clock);
    };
    auto window = View::create<Window>(Rect(0, 0, 375, 812));
    auto root = std::make_shared<ViewController>();
    auto nav = std::make_shared<NavigationController>(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
    auto screen = std::make_shared<ZTMViewController>();
    nav->pushViewController(screen, false);
    settle();
    // Read while the screen is on top, before the pop.
    EXPECT_FALSE(nav->interactivePopGestureRecognizer()->isEnabled());
    nav->popViewControllerAnimated(false);
    settle();
    std::vector<std::string> lines;
    for (const auto& call : reporter->calls("log")) lines.push_back(call.arguments["line"]);
    // Order, number and exact text all count, including the two trailing spaces. The root is a
    // plain ViewController and adds no lines of its own.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "-[ZTMViewController viewDidLoad] line 41 $  ",
                         "-[ZTMViewController viewWillAppear:] line 87 $  ",
                         "-[ZTMViewController viewDidAppear:] line 109 $  ",
                         "-[ZTMViewController viewWillDisappear:] line 102 $  ",
                         "-[ZTMViewController viewDidDisappear:] line 95 $  ",
                     }));
    CrashReporter::install(nullptr);
}

}  // namespace
}  // namespace kelvra
