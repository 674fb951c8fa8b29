#pragma once
// Navigation into and out of a chat room: builds and pushes the room screen, and opens from it the
// author's profile, the add-report screen and the spot's forecast. Main thread only.

#include <memory>
#include <string>

#include "app/core/klv_chat_room_ref.h"
#include "app/ui_foundation/viper_bases.h"

namespace kelvra {

class ChatRoomView;
class NavigationController;
class ViewController;

class KLVChatRoomWireframe : public Wireframe {
public:
    // The room module's screen, configured with the room's id and spot and titled with its title.
    static std::shared_ptr<ChatRoomView> chatRoomScreen(const KLVChatRoomRef& room);
    // Pushes that screen, animated; nothing without a navigation controller.
    static void showChatFromNavigationController(NavigationController* navigationController, const KLVChatRoomRef& room);

    // The screen other screens are presented from (held weakly).
    void setTransitionHandler(const std::shared_ptr<ViewController>& handler) { transitionHandler_ = handler; }
    std::shared_ptr<ViewController> transitionHandler() const { return transitionHandler_.lock(); }

    // The user's profile as root of a new navigation controller, over full screen, animated.
    virtual void presentProfileScreenForUser(const std::string& userID);
    // Logs "add_report_chat"; the add-report screen for a spot the spot store holds, else nothing.
    virtual void presentAddReportVcForSpotId(const std::string& spotID);
    // The spot's forecast screen pushed on the transition handler's navigation controller.
    virtual void presentForecastForSpotId(const std::string& spotID);

private:
    std::weak_ptr<ViewController> transitionHandler_;
};

}  // namespace kelvra
