#pragma once
// Opens a chat room screen. So far the screen is a plain titled page; the conversation itself is
// still to come. Main thread only.

#include <memory>

#include "app/core/klv_chat_room_ref.h"
#include "app/ui_foundation/base_view_controller.h"

namespace kelvra {

class NavigationController;

class KLVChatRoomViewController : public KLVBaseViewController {
public:
    explicit KLVChatRoomViewController(KLVChatRoomRef room);
    const KLVChatRoomRef& chatRoom() const { return room_; }
    std::string debugName() const override { return "KLVChatRoomViewController"; }

private:
    KLVChatRoomRef room_;
};

class KLVChatRoomWireframe {
public:
    // Pushes the room's screen, animated; nothing without a navigation controller.
    static void showChatFromNavigationController(NavigationController* navigationController, const KLVChatRoomRef& room);
};

}  // namespace kelvra
