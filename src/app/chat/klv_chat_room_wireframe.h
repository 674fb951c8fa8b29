#pragma once
// Opens a chat room screen. So far the screen is a plain titled page; the conversation itself is
// still to come. Main thread only.

#include <memory>
#include <string>

#include "app/core/klv_chat_room_ref.h"
#include "app/ui_foundation/base_view_controller.h"

namespace kelvra {

class NavigationController;
class ViewController;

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
    virtual ~KLVChatRoomWireframe() = default;

    // Pushes the room's screen, animated; nothing without a navigation controller.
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
