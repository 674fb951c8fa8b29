// The application's events at the window's root, with the program's screens: "kEventShouldShowChat"
// pushes the wired room screen (its presenter configured with the room), and the same room again,
// now on screen, pushes nothing; "EventShouldOpenWeb" presents the web page screen in its own stack.

#include <memory>

#include <gtest/gtest.h>

#include "app/chat/room/chat_room_view.h"
#include "app/chat/room/klv_chat_room_presenter.h"
#include "app/core/klv_chat_room_ref.h"
#include "app/core/klv_push_open_web_context.h"
#include "app/entry/klv_application_screens.h"
#include "app/root/ztm_reveal_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "app/ui_foundation/ztm_view_controller.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Puts the reveal controller, with the program's root screens, into a real window so that posted
// notifications travel the whole way to a pushed or presented screen. Tests post an event, call
// settle(), and only then look at the controllers.
class ProgramRoot : public ::testing::Test {
protected:
    void SetUp() override {
        reveal->setYqNavigationController(nav);
        window->setRootViewController(reveal);
        window->makeKeyAndVisible();
        settle();
    }
    // Detaches the controller from the window before the fixture's members are destroyed.
    void TearDown() override { window->setRootViewController(nullptr); }
    void settle() {
        advanceAndPump(clock);
    }

    // Members are built in this order and destroyed in reverse, so the virtual clock is in place
    // before any controller exists and outlives them all; nav must likewise precede reveal, which
    // takes it as an argument.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    // The stack starts with one plain controller, so a count of 2 means one push and a count of 1
    // means none.
    std::shared_ptr<YQNavigationController> nav = YQNavigationController::create(std::make_shared<ViewController>());
    std::shared_ptr<ZTMRevealViewController> reveal =
        std::make_shared<ZTMRevealViewController>(std::make_shared<ViewController>(), nav, KLVApplicationRootScreens());
};

TEST_F(ProgramRoot, TheChatEventPushesTheRoomOnceWhileItIsOnScreen) {
    // The three values are the room's identifier, its title and its spot; each is checked below at
    // the place where it ends up.
    const auto room = std::make_shared<KLVChatRoomRef>(KLVChatRoomRef{"chat-spot-1", "Spot 1 riders", "1"});
    NotificationCenter::defaultCenter().post(kEventShouldShowChat, room);
    settle();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    auto screen = std::dynamic_pointer_cast<ChatRoomView>(nav->viewControllers().back());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->chatName(), "Spot 1 riders");
    auto presenter = std::dynamic_pointer_cast<KLVChatRoomPresenter>(screen->presenter());
    ASSERT_TRUE(presenter);
    EXPECT_EQ(presenter->spotId(), "1");
    // View and presenter must point at each other, and the module input must be that same
    // presenter, or the room would be configured on an object the screen does not use.
    EXPECT_EQ(presenter->view(), screen);
    EXPECT_EQ(screen->moduleInput(), presenter);
    // The screen on display publishes the room's identifier, the same value the event carries.
    EXPECT_EQ(ZTMViewController::currentViewControllerID(), "chat-spot-1");

    NotificationCenter::defaultCenter().post(kEventShouldShowChat, room);
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 2u);

    // Leaving the room clears the identifier, so the room opens again.
    nav->popViewControllerAnimated(false);
    // The identifier is checked only after the pop has been settled, since leaving the screen is
    // what clears it.
    settle();
    EXPECT_FALSE(ZTMViewController::currentViewControllerID());
}

TEST_F(ProgramRoot, TheWebEventPresentsTheWebPageScreenInItsOwnStack) {
    NotificationCenter::defaultCenter().post(
        kEventShouldOpenWeb, std::make_shared<KLVPushOpenWebContext>(KLVPushOpenWebContext{"https://example.org/guide", "Guide"}));
    settle();
    auto stack = std::dynamic_pointer_cast<NavigationController>(reveal->presentedViewController());
    ASSERT_TRUE(stack);
    auto page = std::dynamic_pointer_cast<WebViewViewController>(stack->topViewController());
    ASSERT_TRUE(page);
    // The page shows its title in capitals, so "Guide" comes back as "GUIDE".
    EXPECT_EQ(page->title(), "GUIDE");
    // The page is presented over the root, so the navigation stack keeps its single controller.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    reveal->dismissViewControllerAnimated(false);
    settle();
}

}  // namespace
}  // namespace kelvra
