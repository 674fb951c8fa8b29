#include "app/chat/klv_chat_room_wireframe.h"

#include "platform/ui/navigation_controller.h"

namespace kelvra {

KLVChatRoomViewController::KLVChatRoomViewController(KLVChatRoomRef room) : room_(std::move(room)) {
    setTitle(room_.title);
}

void KLVChatRoomWireframe::showChatFromNavigationController(NavigationController* navigationController,
                                                            const KLVChatRoomRef& room) {
    if (!navigationController) return;
    navigationController->pushViewController(std::make_shared<KLVChatRoomViewController>(room), true);
}

// Filled in with the room screen.
void KLVChatRoomWireframe::presentProfileScreenForUser(const std::string&) {}
void KLVChatRoomWireframe::presentAddReportVcForSpotId(const std::string&) {}
void KLVChatRoomWireframe::presentForecastForSpotId(const std::string&) {}

}  // namespace kelvra
