#pragma once
// The screen of one chat room: a two-line title (the chat's name; users in the room or who is
// typing), a drop-down menu behind the right bar button (leave, mute or unmute, open the spot), the
// table of message rows, a growing input bar at the bottom with photo, report and send buttons, a
// round button that scrolls to the newest message and a full-screen error banner with a retry
// button. It owns no chat logic: every user action goes to the presenter (ChatRoomViewDelegate) and
// it shows what the presenter hands it (ChatRoomViewInput). Before the first send it makes sure the
// user has a chat nickname, asking for one with the nickname prompt.
//
// A long message shows its start and a "show more" link; how much of it shows is kept across new
// row lists (rows of the same eventID).
//
// Scrolling of new rows: the first list scrolls to the end without animation; later lists scroll
// to the end, animated, while the user is within kNearEndDistance of the end (or was at the end
// when the last drag ended); otherwise the distance from the content's end is kept, so older
// history loaded above leaves the rows on screen in place.
//
// While on screen the room's id is the class-wide current screen identifier (ZTMViewController),
// so that a push or "openChat" link for this room opens nothing more. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/room/cells/chat_room_cell_sizer.h"
#include "app/chat/room/chat_room_view_io.h"
#include "app/ui_foundation/base_view_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_view.h"

namespace kelvra {

class Button;
class EditMenuTarget;
class ChatNicknameInputView;
class ChatTitleView;
class GrowingInputBar;
class KLVInfoBannerCell;
class KLVNewButton;
struct Notification;
class Timer;
class YQDropdownMenuView;

class ChatRoomView : public KLVBaseViewController,
                     public ChatRoomViewInput,
                     public TableViewDataSource,
                     public TableViewDelegate,
                     public TextViewDelegate,
                     public ChatRoomCellDelegate {
public:
    static constexpr double kNearEndDistance = 10;
    static constexpr double kMenuCloseDragDistance = 40;
    static constexpr double kChatDownButtonSide = 40;
    static constexpr double kChatDownButtonMargin = 8;
    static constexpr double kTypingTimeout = 3;
    static constexpr double kMenuAnimationDuration = 0.25;
    static constexpr double kMenuButtonOpenRotation = -1.5705;
    static constexpr double kFadeDuration = 0.2;
    static constexpr double kBannerFadeDuration = 0.3;

    ChatRoomView();
    ~ChatRoomView() override;

    // --- Module wiring.
    const std::shared_ptr<ChatRoomViewDelegate>& presenter() const { return presenter_; }
    void setPresenter(std::shared_ptr<ChatRoomViewDelegate> presenter) { presenter_ = std::move(presenter); }
    std::shared_ptr<KLVChatRoomModuleInput> moduleInput() const { return moduleInput_.lock(); }
    void setModuleInput(const std::shared_ptr<KLVChatRoomModuleInput>& input) { moduleInput_ = input; }
    // The room shown; recorded as the current screen identifier while the screen is on screen.
    const std::string& roomID() const { return roomID_; }
    void setRoomID(std::string roomID) { roomID_ = std::move(roomID); }
    // The device user's chat name (the session's by default); empty means the prompt asks first.
    void setChatNameSource(std::function<std::string()> source) { chatNameSource_ = std::move(source); }

    const std::string& chatName() const { return chatName_; }

    // --- ChatRoomViewInput.
    void setViewModels(const ChatViewModels& viewModels) override;
    void showGlobalError(const std::string& text) override;
    void hideGlobalError() override;
    void restoreMessageText(const std::string& text) override;
    void setChatName(const std::optional<std::string>& name) override;
    void setUsersInChatTitle(const std::string& text) override;
    void setTypingUserNames(const std::optional<std::vector<std::string>>& names) override;
    void scrollToBottom() override { scrollTableToBottomAnimated(true); }
    void presentPhotosViewer(const std::shared_ptr<KLVPhotosViewerViewController>& viewer) override;
    void popChatRoomScreen() override;

    // The last row at the bottom of the table; nothing for an empty table.
    void scrollTableToBottomAnimated(bool animated);

    // --- Parts, for the owner and tests.
    const ChatViewModels& messages() const { return messages_; }
    const std::shared_ptr<TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<GrowingInputBar>& textInputView() const { return textInputView_; }
    const std::shared_ptr<ChatTitleView>& titleView() const { return titleView_; }
    const std::shared_ptr<KLVNewButton>& rightBarButton() const { return rightBarButton_; }
    const std::shared_ptr<YQDropdownMenuView>& dropdownMenu() const { return dropdownMenu_; }
    const std::shared_ptr<Button>& chatDownButton() const { return chatDownButton_; }
    const std::shared_ptr<KLVInfoBannerCell>& globalErrorView() const { return globalErrorView_; }
    const std::shared_ptr<ChatNicknameInputView>& nicknamePrompt() const { return nicknamePrompt_; }
    bool shouldScrollToBottom() const { return shouldScrollToBottom_; }
    const Rect& keyboardRect() const { return keyboardRect_; }

    // --- User actions (buttons and menu).
    void didDropdownMenuButtonPressed();
    void showDropdownMenu();
    void hideDropdownMenu();
    void showChatDownButton();
    void hideChatDownButton();
    void didTapChatDownButton();
    void didCommitTextEditing();
    void didSelectChatSheet();
    void didPressOnReportButton();
    // Whether the bar's text, trimmed of white space and line breaks, is not empty.
    bool canPressRightButton() const;
    // The shared edit menu over the row (a long press): the cell's report item and Copy, which puts
    // the row's image address, else its text, on the general pasteboard. Whether it shows.
    bool showEditMenuForRowAtIndexPath(const IndexPath& indexPath);
    static void copyRow(const ChatViewModel& row);

    // --- View controller.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    std::string debugName() const override { return "ChatRoomView"; }

    // --- Table.
    long numberOfRowsInSection(TableView& tableView, long section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(TableView&, const IndexPath&) override { return false; }
    std::optional<double> heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    void willDisplayCell(TableView& tableView, TableViewCell& cell, const IndexPath& indexPath) override;
    void scrollViewDidScroll(ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ScrollView& scrollView) override;

    // --- Text view.
    void textViewDidBeginEditing(TextView& textView) override;
    void textViewDidEndEditing(TextView& textView) override;

    // --- Message cells.
    void chatRoomCellDidRequestAbuse(const std::shared_ptr<ChatRoomMessageViewModel>& row) override;
    void chatRoomCellDidTapAuthor(const std::shared_ptr<ChatRoomMessageViewModel>& row) override;
    // Shows the next part of the row's long text: the row is measured and drawn again where it is.
    void chatRoomCellDidTapShowMore(const std::shared_ptr<ChatRoomMessageViewModel>& row) override;

private:
    void setupTitleview();
    void setupNavBar();
    void setupTableView();
    void setupTextComposer();
    void setupChatDownButton();
    void p_setupGlobalErrorView();
    void layoutForKeyboard();
    void keyboardWillChangeFrame(const Notification& notification);
    void chatImageSelected(const Notification& notification);
    void textDidUpdate(bool animated);
    void p_didEndTypingByTimer();
    void p_didSendMessageButtonPressedWithText(const std::string& text);
    void p_didTapOnAddPhotoButton();
    void showNicknamePromptViewWithCompletion(std::function<void()> completion);
    void fadeChatDownButton(double alpha);
    ChatViewModelRef viewModelForIndexPath(const IndexPath& indexPath) const;
    std::shared_ptr<ChatRoomView> self();
    std::shared_ptr<const KLVColorTheme> lightColorTheme();

    std::shared_ptr<ChatRoomViewDelegate> presenter_;
    std::weak_ptr<KLVChatRoomModuleInput> moduleInput_;
    std::function<std::string()> chatNameSource_;
    std::string roomID_;
    std::string chatName_;
    std::string usersInChatTitle_;
    ChatViewModels messages_;
    ChatRoomCellSizer sizer_;
    std::shared_ptr<TableView> tableView_;
    EdgeInsets tableInsets_;
    std::shared_ptr<GrowingInputBar> textInputView_;
    std::shared_ptr<ChatTitleView> titleView_;
    std::shared_ptr<KLVNewButton> rightBarButton_;
    std::shared_ptr<YQDropdownMenuView> dropdownMenu_;
    std::shared_ptr<Button> chatDownButton_;
    bool isChatDownButtonAnimating_ = false;
    std::shared_ptr<KLVInfoBannerCell> globalErrorView_;
    std::shared_ptr<ChatNicknameInputView> nicknamePrompt_;
    Rect keyboardRect_;
    bool shouldScrollToBottom_ = false;
    bool isDragging_ = false;
    Point startDraggindPoint_;
    std::shared_ptr<Timer> typingTimer_;
    std::shared_ptr<EditMenuTarget> copyTarget_;
};

}  // namespace kelvra
