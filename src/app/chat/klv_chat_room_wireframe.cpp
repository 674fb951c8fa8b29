/*
 * Builds the chat room screen and moves between it and the screens around it. The static methods
 * lead into a room; the others start from the transition handler and do nothing visible once it
 * has gone. Profile and report screens are presented in a navigation stack of their own, while the
 * forecast joins the existing one.
 */
#include "app/chat/klv_chat_room_wireframe.h"

#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/chat/room/chat_room_view.h"
#include "app/chat/room/klv_chat_room_assembly.h"
#include "app/core/klv_screen_routes.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

namespace {
void presentInOwnStack(const std::shared_ptr<ViewController>& parent, std::shared_ptr<ViewController> root) {
    auto navigation = YQNavigationController::create(std::move(root));
    navigation->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    parent->presentViewController(navigation, true);
}
}  // namespace

std::shared_ptr<ChatRoomView> KLVChatRoomWireframe::chatRoomScreen(const KLVChatRoomRef& room) {
    auto screen = KLVChatRoomAssembly().viewForChatRoom();
    screen->setRoomID(room.roomID);
    // Without a module input the screen is not configured but is still returned with its room id
    // and title.
    if (auto input = screen->moduleInput()) input->configureWithChatId(room.roomID, room.spotID);
    screen->setChatName(room.title);
    return screen;
}

void KLVChatRoomWireframe::showChatFromNavigationController(NavigationController* navigationController,
                                                            const KLVChatRoomRef& room) {
    if (!navigationController) return;
    navigationController->pushViewController(chatRoomScreen(room), true);
}

void KLVChatRoomWireframe::presentProfileScreenForUser(const std::string& userID) {
    auto parent = transitionHandler();
    if (!parent) return;
    // A null profile screen presents nothing.
    if (auto profile = KLVScreenRoutes::makeProfileScreen(userID)) presentInOwnStack(parent, profile);
}

void KLVChatRoomWireframe::presentAddReportVcForSpotId(const std::string& spotID) {
    // Logged before the checks, so the press counts even when no screen opens.
    KLVLogEventOnBothLoggers(KLVAnalyticEventsReports::pressedAddReportInChat());
    auto parent = transitionHandler();
    if (!parent) return;
    if (auto screen = KLVScreenRoutes::makeAddReportScreen(spotID)) presentInOwnStack(parent, screen);
}

void KLVChatRoomWireframe::presentForecastForSpotId(const std::string& spotID) {
    auto parent = transitionHandler();
    // The local `parent` keeps the handler alive during the call below.
    if (!parent || !parent->navigationController()) return;
    KLVScreenRoutes::openSpot(spotID, *parent->navigationController(), true);
}

}  // namespace kelvra
