#pragma once
// The chat room module's seams: what the room screen tells its presenter (`ChatRoomViewDelegate`),
// what the presenter asks of the screen (`ChatRoomViewInput`) and how the opener of the module
// names the room (`KLVChatRoomModuleInput`).
// Threads: main thread on both sides (the presenter hops there before calling the screen, except
// for the two title lines set from a chat-info update).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/room/chat_room_view_models.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/image.h"
#include "platform/ui/index_path.h"

namespace kelvra {

class KLVPhotosViewerViewController;

// Screen -> presenter, in the order the screen's life brings them.
class ChatRoomViewDelegate {
public:
    virtual ~ChatRoomViewDelegate() = default;

    virtual void viewDidLoad() = 0;
    // The send button with the text, trimmed of white space and line breaks.
    virtual void chatRoomViewDidSendMessageButtonPressedWithText(const std::string& text) = 0;
    virtual void chatRoomViewDidStartEditingMessage() = 0;
    virtual void chatRoomViewDidEndEditingMessage() = 0;
    // The nickname prompt's name, trimmed.
    virtual void chatRoomViewDidEnterNickname(const std::string& nickname) = 0;
    // Menu items.
    virtual void chatRoomViewDidLeaveChatButtonPressed() = 0;
    virtual void chatRoomViewDidChangeNotificationButtonPressed() = 0;
    virtual void chatRoomViewDidSpotButtonPressed() = 0;
    // Whether the room's chat is muted (NO while the room has no chat information).
    virtual bool isChatMuted() const = 0;
    // A tap on a row's picture; the preview image and frame are passed along but not needed.
    virtual void chatRoomViewSelectedImageFromModel(const std::shared_ptr<ChatRoomMessageViewModel>& model,
                                                    const std::optional<Image>& previewImage,
                                                    const Rect& previewImageFrame) = 0;
    virtual void chatRoomViewDidTapAbuseOnMessageViewModel(const std::shared_ptr<ChatRoomMessageViewModel>& model) = 0;
    virtual void chatRoomViewDidTapOnAuthorInMessageViewModel(const std::shared_ptr<ChatRoomMessageViewModel>& model) = 0;
    virtual void chatRoomViewdDidTapOnAddReportButton() = 0;
    virtual void chatRoomViewDidTapOnAddPhotoButton() = 0;
    // Declared for a screen that sends a picture itself; the room screen never does.
    virtual void chatRoomViewSendImageFrom(const Image&) {}
    // Before the row at the index path is displayed.
    virtual void viewWillDisplayCellAtIndex(const IndexPath& indexPath) = 0;
    // The error banner's retry button.
    virtual void viewDidPressOnRetryButton() = 0;
};

// Presenter -> screen.
class ChatRoomViewInput {
public:
    virtual ~ChatRoomViewInput() = default;

    // The rows to show, oldest first; the screen decides about scrolling.
    virtual void setViewModels(const ChatViewModels& viewModels) = 0;
    // The error banner with the text and a retry button; hiding it.
    virtual void showGlobalError(const std::string& text) = 0;
    virtual void hideGlobalError() = 0;
    // The title's first line (the chat's name) and second line (users in the chat).
    virtual void setChatName(const std::optional<std::string>& name) = 0;
    virtual void setUsersInChatTitle(const std::string& text) = 0;
    // The names of the users typing now, or none when nobody types (the second line shows again).
    virtual void setTypingUserNames(const std::optional<std::vector<std::string>>& names) = 0;
    // Gives a text that could not be sent back to the message field, before what the field holds.
    virtual void restoreMessageText(const std::string& /*text*/) {}
    // Scrolls to the last row, animated.
    virtual void scrollToBottom() = 0;
    // Presents the photo viewer modally, animated.
    virtual void presentPhotosViewer(const std::shared_ptr<KLVPhotosViewerViewController>& viewer) = 0;
    // Pops the room screen from its navigation controller, animated.
    virtual void popChatRoomScreen() = 0;
};

// What the opener of the module gives right after it was built.
class KLVChatRoomModuleInput {
public:
    virtual ~KLVChatRoomModuleInput() = default;
    virtual void configureWithChatId(const std::string& chatId, const std::string& spotId) = 0;
};

}  // namespace kelvra
