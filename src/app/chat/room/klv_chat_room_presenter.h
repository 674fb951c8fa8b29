#pragma once
// The middle of the chat room module: turns the room's messages into rows, fills the two title
// lines (the chat's name; its users with an online figure, or who is typing), asks for older
// history when the oldest row comes into view, shows and hides the error banner, sends texts and
// photos, passes typing notices and abuse reports on, opens profiles, the spot, the add-report
// screen and the photo viewer, and logs the chat's analytics events.
//
// Threads: screen-delegate calls arrive on the main thread. Interactor reports may come from any
// thread: rows are built on the calling thread and handed to the screen on the main thread; the
// typing names, a failure and `loadEvents` also hop there. A chat-info update sets the title
// lines on the main thread as well (the screen is a view and is touched only there).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/klv_chat_room_wireframe.h"
#include "app/chat/room/chat_room_view_io.h"
#include "app/chat/room/klv_chat_room_interactor.h"
#include "app/chat/room/klv_chat_room_view_model_builder.h"
#include "app/ui_foundation/viper_bases.h"

namespace kelvra {

class KLVImagePickerRouterInput;

class KLVChatRoomPresenter final : public Presenter,
                                   public KLVChatRoomModuleInput,
                                   public ChatRoomViewDelegate,
                                   public KLVChatRoomInteractorOutput,
                                   public std::enable_shared_from_this<KLVChatRoomPresenter> {
public:
    static constexpr const char* kUsersInChatFormatKey = "chat_users_in_chat_total__d_online__d";
    static constexpr const char* kMessageNotSentKey = "chat_message_not_sent";
    static constexpr const char* kMessageRefusedFormatKey = "chat_message_refused__s";

    // What the presenter takes from the program; tests give their own.
    struct Environment {
        KLVChatRoomSessionSource session;
        // Uniformly random 32-bit values (the online figure); called from any thread.
        std::function<std::uint32_t()> random;
        // Logs to both event loggers.
        std::function<void(const std::string& event)> logEvent;
        // Runs a block on the main thread (at once when already there).
        std::function<void(std::function<void()>)> runOnMainThread;

        static Environment standard();
    };

    // Logs "screen_chat".
    explicit KLVChatRoomPresenter(Environment environment = Environment::standard());

    void setInteractor(std::shared_ptr<KLVChatRoomInteractorInput> interactor) { interactor_ = std::move(interactor); }
    const std::shared_ptr<KLVChatRoomInteractorInput>& interactor() const { return interactor_; }
    void setImagePickerRouter(std::shared_ptr<KLVImagePickerRouterInput> router) { imagePickerRouter_ = std::move(router); }
    void setView(std::weak_ptr<ChatRoomViewInput> view) { view_ = std::move(view); }
    std::shared_ptr<ChatRoomViewInput> view() const { return view_.lock(); }
    void setWireframe(std::shared_ptr<KLVChatRoomWireframe> wireframe) { wireframe_ = std::move(wireframe); }
    const std::shared_ptr<KLVChatRoomWireframe>& wireframe() const { return wireframe_; }

    const std::string& spotId() const { return spotId_; }
    std::optional<long> triggerIndexForLoad() const;
    std::vector<KLVChatMessagePtr> ananasMessages() const;
    const ChatViewModels& viewModels() const { return viewModels_; }

    // The online figure for a room of `totalUsers`: 3 to 5, or for rooms that small 0 (empty
    // room), 0 or 1 (one user), 1 or 2 (up to 5 users).
    static std::uint64_t onlineUsersFigure(std::uint64_t totalUsers, const std::function<std::uint32_t()>& random);

    // KLVChatRoomModuleInput
    void configureWithChatId(const std::string& chatId, const std::string& spotId) override;

    // ChatRoomViewDelegate
    void viewDidLoad() override { loadEvents(); }
    void chatRoomViewDidSendMessageButtonPressedWithText(const std::string& text) override;
    void chatRoomViewDidStartEditingMessage() override;
    void chatRoomViewDidEndEditingMessage() override;
    void chatRoomViewDidEnterNickname(const std::string& nickname) override;
    void chatRoomViewDidLeaveChatButtonPressed() override;
    void chatRoomViewDidChangeNotificationButtonPressed() override;
    void chatRoomViewDidSpotButtonPressed() override;
    bool isChatMuted() const override;
    void chatRoomViewSelectedImageFromModel(const std::shared_ptr<ChatRoomMessageViewModel>& model,
                                            const std::optional<Image>& previewImage,
                                            const Rect& previewImageFrame) override;
    void chatRoomViewDidTapAbuseOnMessageViewModel(const std::shared_ptr<ChatRoomMessageViewModel>& model) override;
    void chatRoomViewDidTapOnAuthorInMessageViewModel(const std::shared_ptr<ChatRoomMessageViewModel>& model) override;
    void chatRoomViewdDidTapOnAddReportButton() override;
    void chatRoomViewDidTapOnAddPhotoButton() override;
    void viewWillDisplayCellAtIndex(const IndexPath& indexPath) override;
    void viewDidPressOnRetryButton() override;

    // KLVChatRoomInteractorOutput
    void didLoadMessages(const std::vector<KLVChatMessagePtr>& messages) override;
    void didUpdateChatInfo(const KLVChatInfo& chatInfo) override;
    void didUpdateTypingUsers(const std::vector<KLVChatUser>& users) override;
    void didFailLoadingMessagesWithError(const Error& error) override;
    // Tells the user on the error banner, whose retry button then sends the failed messages
    // again; a text the server refused for good goes back to the message field instead.
    void didFailSendingMessage(const KLVChatMessage& message, const Error& error, bool refused) override;

    // The interactor's `leave`, for owners of the module.
    void leaveChat();
    // On the main thread: hides the banner and asks for the previous page.
    void loadEvents();

private:
    void p_reloadMessages(const std::vector<KLVChatMessagePtr>& messages);
    void p_sendMessageWithText(const std::string& text);
    void p_sendMessageWithImage(const std::optional<Image>& image);
    void p_presentImagesFromModel(const std::shared_ptr<ChatRoomMessageViewModel>& model);
    void p_onMain(std::function<void(KLVChatRoomPresenter& self, ChatRoomViewInput* view)> block);

    Environment environment_;
    std::shared_ptr<KLVChatRoomInteractorInput> interactor_;
    std::shared_ptr<KLVImagePickerRouterInput> imagePickerRouter_;
    std::weak_ptr<ChatRoomViewInput> view_;
    std::shared_ptr<KLVChatRoomWireframe> wireframe_;
    KLVChatRoomViewModelBuilder messageRowBuilder_;
    std::string spotId_;
    // Written by interactor reports on any thread.
    mutable std::mutex mutex_;
    std::vector<KLVChatMessagePtr> ananasMessages_;
    std::optional<long> triggerIndexForLoad_;
    // Main thread only.
    ChatViewModels viewModels_;
    // The banner tells of a failed send (a new list does not hide it; its retry sends again).
    bool bannerShowsSendFailure_ = false;
};

}  // namespace kelvra
