/*
 * Stands between the chat room's screen and its interactor. A user's action becomes a call on the
 * interactor, wireframe or image picker, while an interactor report is turned into rows or text on
 * the reporting thread and then handed to the screen through p_onMain. Two pieces of state tie
 * these paths together: the last message list, guarded by a mutex, decides whether a load failure
 * is shown and whether retry loads again, and the banner flag tells a failed send from a failed
 * load. Set the interactor and the view before the screen loads, since calls on absent ones are
 * silently skipped.
 */
#include "app/chat/room/klv_chat_room_presenter.h"

#include <random>

#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/form/cells/components/klv_form_components.h"
#include "app/ui_foundation/screens/klv_photos_viewer_view_controller.h"
#include "app/ui_foundation/screens/klv_routers.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {

KLVChatRoomPresenter::Environment KLVChatRoomPresenter::Environment::standard() {
    Environment environment;
    environment.session = KLVChatRoomSessionSource::shared();
    environment.random = [] {
        static std::mutex mutex;
        static std::mt19937 generator{std::random_device{}()};
        // One generator serves every caller of this function, possibly on different threads, and
        // mt19937 does no locking of its own.
        std::lock_guard lock(mutex);
        return static_cast<std::uint32_t>(generator());
    };
    environment.logEvent = [](const std::string& event) {
        KLVLogEventOnBothLoggers(event);
    };
    environment.runOnMainThread = [](std::function<void()> block) { KLVRunOnMainThread(std::move(block)); };
    return environment;
}

// The builder takes the session from the member, since the parameter has been moved from by then.
// This relies on environment_ being declared before messageRowBuilder_.
KLVChatRoomPresenter::KLVChatRoomPresenter(Environment environment)
    : environment_(std::move(environment)), messageRowBuilder_(environment_.session) {
    if (environment_.logEvent) environment_.logEvent("screen_chat");
}

std::optional<long> KLVChatRoomPresenter::triggerIndexForLoad() const {
    std::lock_guard lock(mutex_);
    return triggerIndexForLoad_;
}

std::vector<KLVChatMessagePtr> KLVChatRoomPresenter::ananasMessages() const {
    std::lock_guard lock(mutex_);
    return ananasMessages_;
}

// The figure is drawn at random and never exceeds the total. With 4 users, a draw of 7 gives 7 % 3
// + 3 = 4, which is not below the total, so a second draw of 9 gives 9 % 2 + 1 = 2; a first draw
// of 6 gives 3, which stays. Without a random source each draw is 0.
std::uint64_t KLVChatRoomPresenter::onlineUsersFigure(std::uint64_t totalUsers,
                                                      const std::function<std::uint32_t()>& random) {
    const auto draw = [&random] { return random ? random() : 0u; };
    std::uint64_t online = draw() % 3 + 3;
    if (totalUsers <= online) {
        if (totalUsers == 0) online = 0;
        else if (totalUsers == 1) online = draw() % 2;
        else online = draw() % 2 + 1;
    }
    return online;
}

// A block whose presenter is gone is dropped, but one whose screen is gone still runs with a null
// view, so each block must check for it. The presenter has to be held by a shared pointer: in its
// constructor the weak pointer would be empty and the block would never run.
void KLVChatRoomPresenter::p_onMain(std::function<void(KLVChatRoomPresenter& self, ChatRoomViewInput* view)> block) {
    std::weak_ptr<KLVChatRoomPresenter> weak = weak_from_this();
    auto run = [weak, block = std::move(block)] {
        auto self = weak.lock();
        if (!self) return;
        auto view = self->view_.lock();
        block(*self, view.get());
    };
    if (environment_.runOnMainThread) environment_.runOnMainThread(std::move(run));
    else run();
}

// --- Module input

void KLVChatRoomPresenter::configureWithChatId(const std::string& chatId, const std::string& spotId) {
    spotId_ = spotId;
    // Can call didLoadMessages before it returns, when the room already holds unsent messages.
    if (interactor_) interactor_->configureWithChatId(chatId);
}

// --- Screen delegate

void KLVChatRoomPresenter::chatRoomViewDidSendMessageButtonPressedWithText(const std::string& text) {
    p_sendMessageWithText(text);
    if (interactor_) interactor_->didEndTyping();
}

void KLVChatRoomPresenter::chatRoomViewDidStartEditingMessage() {
    if (interactor_) interactor_->didStartTyping();
}

void KLVChatRoomPresenter::chatRoomViewDidEndEditingMessage() {
    if (interactor_) interactor_->didEndTyping();
}

void KLVChatRoomPresenter::chatRoomViewDidEnterNickname(const std::string& nickname) {
    if (environment_.session.setChatNickname) environment_.session.setChatNickname(nickname);
    loadEvents();
}

void KLVChatRoomPresenter::chatRoomViewDidLeaveChatButtonPressed() {
    if (interactor_) interactor_->leave();
    if (auto view = view_.lock()) view->popChatRoomScreen();
}

void KLVChatRoomPresenter::chatRoomViewDidChangeNotificationButtonPressed() {
    if (interactor_) interactor_->toggleMute();
}

void KLVChatRoomPresenter::chatRoomViewDidSpotButtonPressed() {
    if (wireframe_) wireframe_->presentForecastForSpotId(spotId_);
}

bool KLVChatRoomPresenter::isChatMuted() const {
    // While the room has no chat info, the chat counts as not muted.
    const auto info = interactor_ ? interactor_->chatInfo() : std::nullopt;
    return info && info->isMuted;
}

void KLVChatRoomPresenter::chatRoomViewSelectedImageFromModel(const std::shared_ptr<ChatRoomMessageViewModel>& model,
                                                              const std::optional<Image>&, const Rect&) {
    if (model && model->originalImageRef) p_presentImagesFromModel(model);
}

void KLVChatRoomPresenter::chatRoomViewDidTapAbuseOnMessageViewModel(const std::shared_ptr<ChatRoomMessageViewModel>& model) {
    if (!model) return;
    if (interactor_) interactor_->abuseMessage(model->eventID);
    if (environment_.logEvent) environment_.logEvent(KLVAnalyticsEventsChat::abuse());
}

void KLVChatRoomPresenter::chatRoomViewDidTapOnAuthorInMessageViewModel(
    const std::shared_ptr<ChatRoomMessageViewModel>& model) {
    if (model && wireframe_) wireframe_->presentProfileScreenForUser(model->authorID);
}

void KLVChatRoomPresenter::chatRoomViewdDidTapOnAddReportButton() {
    if (wireframe_) wireframe_->presentAddReportVcForSpotId(spotId_);
}

void KLVChatRoomPresenter::chatRoomViewDidTapOnAddPhotoButton() {
    if (!imagePickerRouter_) return;
    // The presenter owns the router, so a strong capture in the router's callback could keep both
    // alive.
    std::weak_ptr<KLVChatRoomPresenter> weak = weak_from_this();
    imagePickerRouter_->presentPhotoSelectorWithDeleteAction(
        false, std::string(KLVImagePickerRouter::kOriginalImageKey),
        [weak](const std::optional<Image>& image, const std::optional<nlohmann::json>&) {
            if (auto self = weak.lock()) self->p_sendMessageWithImage(image);
        });
}

void KLVChatRoomPresenter::viewWillDisplayCellAtIndex(const IndexPath& indexPath) {
    const auto trigger = triggerIndexForLoad();
    // There is no trigger until a non-empty list has arrived. After that it is 0, so showing item
    // 0 asks for a page and item 1 does not.
    if (trigger && *trigger >= indexPath.item && interactor_) interactor_->loadPrevPage();
}

void KLVChatRoomPresenter::viewDidPressOnRetryButton() {
    if (bannerShowsSendFailure_) {
        // Lowered before the resend, so that a new failure can raise it again.
        bannerShowsSendFailure_ = false;
        if (auto view = view_.lock()) view->hideGlobalError();
        if (interactor_) interactor_->resendFailedMessages();
    }
    // A load failure is shown only while the list is empty, so this is the case in which retry has
    // to load.
    if (ananasMessages().empty()) loadEvents();
}

// --- Interactor output

void KLVChatRoomPresenter::didLoadMessages(const std::vector<KLVChatMessagePtr>& messages) {
    {
        std::lock_guard lock(mutex_);
        ananasMessages_ = messages;
        // An empty report leaves an earlier trigger in place.
        if (!messages.empty()) triggerIndexForLoad_ = 0;
    }
    // Runs after the lock is released: on the main thread the screen may be updated at once, and a
    // cell displayed then takes the same non-recursive mutex through viewWillDisplayCellAtIndex.
    p_reloadMessages(messages);
}

void KLVChatRoomPresenter::didUpdateChatInfo(const KLVChatInfo& chatInfo) {
    const auto format = localizedString(kUsersInChatFormatKey);
    // Drawn anew for each report, so the online figure can change while the total does not.
    const auto online = onlineUsersFigure(chatInfo.totalUsers, environment_.random);
    const auto usersText = stringWithFormat(format, {FormatArg(chatInfo.totalUsers), FormatArg(online)});
    p_onMain([title = chatInfo.title, usersText](KLVChatRoomPresenter&, ChatRoomViewInput* view) {
        if (!view) return;
        view->setChatName(title);
        view->setUsersInChatTitle(usersText);
    });
}

void KLVChatRoomPresenter::didUpdateTypingUsers(const std::vector<KLVChatUser>& users) {
    std::vector<std::string> names;
    names.reserve(users.size());
    for (const auto& user : users) names.push_back(user.name.value_or(std::string()));
    p_onMain([names = std::move(names)](KLVChatRoomPresenter&, ChatRoomViewInput* view) {
        if (!view) return;
        // No value, rather than an empty list, means that nobody is typing. A user without a name
        // still counts, as an empty string.
        if (names.empty()) view->setTypingUserNames(std::nullopt);
        else view->setTypingUserNames(names);
    });
}

void KLVChatRoomPresenter::didFailLoadingMessagesWithError(const Error& error) {
    p_onMain([description = KLVFormUserTextForError(error)](KLVChatRoomPresenter& self, ChatRoomViewInput* view) {
        // The list is checked when the block runs, not when the error came, so messages that
        // arrived in between keep the banner away.
        if (view && self.ananasMessages().empty()) view->showGlobalError(description);
    });
}

void KLVChatRoomPresenter::didFailSendingMessage(const KLVChatMessage& message, const Error& error, bool refused) {
    const auto reason = refused ? KLVFormUserTextForError(error) : std::string();
    // A refusal without a readable reason falls back to the plain "not sent" text.
    const auto text = reason.empty() ? localizedString(kMessageNotSentKey)
                                     : stringWithFormat(localizedString(kMessageRefusedFormatKey), {FormatArg(reason)});
    // Only a refused message without attachments gives its text back. One that failed otherwise is
    // kept for resending, and returning its text too would invite sending it twice.
    const auto returnedText = refused && message.attachments.empty() ? message.text.value_or("") : std::string();
    p_onMain([text, returnedText](KLVChatRoomPresenter& self, ChatRoomViewInput* view) {
        self.bannerShowsSendFailure_ = true;
        if (!view) return;
        if (!returnedText.empty()) view->restoreMessageText(returnedText);
        view->showGlobalError(text);
    });
}

// --- Other operations

void KLVChatRoomPresenter::leaveChat() {
    if (interactor_) interactor_->leave();
}

void KLVChatRoomPresenter::loadEvents() {
    p_onMain([](KLVChatRoomPresenter& self, ChatRoomViewInput* view) {
        // The flag goes down together with the banner; left set, it would stop p_reloadMessages
        // from hiding a later load failure.
        self.bannerShowsSendFailure_ = false;
        if (view) view->hideGlobalError();
        if (self.interactor_) self.interactor_->loadPrevPage();
    });
}

void KLVChatRoomPresenter::p_reloadMessages(const std::vector<KLVChatMessagePtr>& messages) {
    auto rows = messageRowBuilder_.viewModelsForMessages(messages);
    p_onMain([rows = std::move(rows)](KLVChatRoomPresenter& self, ChatRoomViewInput* view) {
        self.viewModels_ = rows;
        if (!view) return;
        view->setViewModels(rows);
        // Rows on screen settle a load failure but say nothing about a failed send, so that banner
        // stays until retry or loadEvents.
        if (!rows.empty() && !self.bannerShowsSendFailure_) view->hideGlobalError();
    });
}

void KLVChatRoomPresenter::p_sendMessageWithText(const std::string& text) {
    // Only an empty text is dropped here; one made of spaces is passed on.
    if (text.empty() || !interactor_) return;
    interactor_->sendMessage(KLVChatMessage::messageWithText(text));
    if (auto view = view_.lock()) view->scrollToBottom();
    if (environment_.logEvent) environment_.logEvent(KLVAnalyticsEventsChat::textMessageSending());
}

void KLVChatRoomPresenter::p_sendMessageWithImage(const std::optional<Image>& image) {
    // The picker's callback may bring no image; then nothing is sent, scrolled or logged.
    if (!image || !interactor_) return;
    interactor_->sendMessage(KLVChatMessage::messageWithImage(*image));
    if (auto view = view_.lock()) view->scrollToBottom();
    if (environment_.logEvent) environment_.logEvent(KLVAnalyticsEventsChat::imageMessageSending());
}

void KLVChatRoomPresenter::p_presentImagesFromModel(const std::shared_ptr<ChatRoomMessageViewModel>& model) {
    KLVPhotosViewerViewController::ImageRefs images;
    long selectedIndex = KLVPhotosViewerViewController::kNotFound;
    for (const auto& row : viewModels_) {
        auto message = std::dynamic_pointer_cast<ChatRoomMessageViewModel>(row);
        if (!message || !message->originalImageRef) continue;
        // The size before the push is the photo's place among the photos, not among all rows: for
        // a text, photo A, a notice and photo B, a tap on B gives 1. The first equal row wins.
        if (selectedIndex == KLVPhotosViewerViewController::kNotFound && message->isEqual(*model))
            selectedIndex = static_cast<long>(images.size());
        images.push_back(message->originalImageRef);
    }
    if (images.empty()) return;
    auto viewer = std::make_shared<KLVPhotosViewerViewController>();
    // If the tapped row has since left the list, the index passed here is still kNotFound.
    viewer->setImages(images, selectedIndex);
    auto view = view_.lock();
    if (!view) return;
    view->presentPhotosViewer(viewer);
    if (environment_.logEvent) environment_.logEvent(KLVAnalyticsEventsChat::imageOpen());
}

}  // namespace kelvra
