// "kEventShouldShowChat" at the window's root: the wired room screen (its presenter configured with
// the room) is pushed, and the same room again, now on screen, pushes nothing.

#include <memory>

#include <gtest/gtest.h>

#include "app/chat/room/chat_room_view.h"
#include "app/chat/room/klv_chat_room_presenter.h"
#include "app/core/klv_chat_room_ref.h"
#include "app/entry/klv_application_screens.h"
#include "app/root/ztm_reveal_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/ztm_view_controller.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

TEST(ChatRoomRoot, TheEventPushesTheRoomOnceWhileItIsOnScreen) {
    testing::ScopedVirtualClock clock;
    auto window = View::create<Window>(Rect(0, 0, 375, 812));
    auto nav = YQNavigationController::create(std::make_shared<ViewController>());
    auto reveal = std::make_shared<ZTMRevealViewController>(std::make_shared<ViewController>(), nav,
                                                            KLVApplicationRootScreens());
    reveal->setYqNavigationController(nav);
    window->setRootViewController(reveal);
    window->makeKeyAndVisible();
    const auto settle = [&] {
        for (int i = 0; i < 20; ++i) {
            clock.advance(0.05);
            while (RunLoop::runPending() > 0) {
            }
        }
    };
    settle();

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
    EXPECT_EQ(presenter->view(), screen);
    EXPECT_EQ(screen->moduleInput(), presenter);
    EXPECT_EQ(ZTMViewController::currentViewControllerID(), "chat-spot-1");

    NotificationCenter::defaultCenter().post(kEventShouldShowChat, room);
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 2u);

    // Leaving the room clears the identifier, so the room opens again.
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_FALSE(ZTMViewController::currentViewControllerID());
    reveal.reset();
}

}  // namespace
}  // namespace kelvra
