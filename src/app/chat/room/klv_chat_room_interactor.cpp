/*
 * Runs one chat room for the presenter: commands go straight to the room, and what the room
 * announces comes back through a weakly held output. Configuring must come first, since until
 * there is a room the commands do nothing and the queries return nothing. New messages are
 * gathered into one report on the main queue, while the other handled events are reported at once
 * on the thread they arrive on.
 */
#include "app/chat/room/klv_chat_room_interactor.h"

#include "app/analytics/klv_log.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {

KLVChatRoomInteractor::~KLVChatRoomInteractor() {
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Dealloc chat interactor %@", room_ ? room_->chatId() : std::string());
}

void KLVChatRoomInteractor::configureWithChatId(const std::string& chatId) {
    if (!chatService_) return;
    room_ = chatService_->roomWithRoomID(chatId);
    if (!room_) return;
    // Observing starts before the join, so events that joining sets off are not missed.
    // shared_from_this needs the interactor to be held by a shared pointer already.
    room_->addObserver(shared_from_this());
    // The room puts the chat's stored unsent messages into its list while it is made, before
    // anyone observes it: report them now, so they show before any page arrives.
    if (auto output = output_.lock()) {
        if (auto messages = room_->messages(); !messages.empty()) output->didLoadMessages(messages);
    }
    room_->join();
}

void KLVChatRoomInteractor::loadPrevPage() {
    if (!room_) return;
    auto page = room_->loadPrevPage();
    if (!page) return;
    std::weak_ptr<KLVChatRoomInteractor> weak = weak_from_this();
    // The weak capture lets a page request outlive the module: a late failure finds no interactor
    // and is dropped.
    page->catchError([weak](const Error& error) {
        auto self = weak.lock();
        if (!self) return;
        if (auto output = self->output_.lock()) output->didFailLoadingMessagesWithError(error);
    });
}

void KLVChatRoomInteractor::sendMessage(const KLVChatMessage& message) {
    if (room_) room_->sendMessage(message);
}

void KLVChatRoomInteractor::leave() {
    if (room_) room_->leave();
}

void KLVChatRoomInteractor::toggleMute() {
    if (room_) room_->toggleMute();
}

void KLVChatRoomInteractor::abuseMessage(const std::string& messageKey) {
    if (room_) room_->abuseMessage(messageKey);
}

void KLVChatRoomInteractor::didStartTyping() {
    if (room_) room_->sendUserDidStartTyping();
}

void KLVChatRoomInteractor::didEndTyping() {
    if (room_) room_->sendUserDidEndTyping();
}

void KLVChatRoomInteractor::resendFailedMessages() {
    if (room_) room_->resendFailedMessages();
}

void KLVChatRoomInteractor::p_scheduleMessagesReport() {
    if (messagesReportScheduled_) return;
    messagesReportScheduled_ = true;
    std::weak_ptr<KLVChatRoomInteractor> weak = weak_from_this();
    MainQueue::shared().async([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the report, so a message event raised while the output handles it
        // schedules another report instead of being lost.
        self->messagesReportScheduled_ = false;
        auto output = self->output_.lock();
        // The list is read now, not when the event came: three events before this turn give one
        // report of the list as it stands.
        if (output && self->room_) output->didLoadMessages(self->room_->messages());
    });
}

std::optional<KLVChatInfo> KLVChatRoomInteractor::chatInfo() const {
    return room_ ? room_->chatInfo() : std::nullopt;
}

std::vector<KLVChatUser> KLVChatRoomInteractor::typingUsers() const {
    return room_ ? room_->typingUsers() : std::vector<KLVChatUser>{};
}

void KLVChatRoomInteractor::didNewEvent(const KLVChatEventRef& event) {
    auto output = output_.lock();
    if (!output || !room_ || !event) return;
    if (dynamic_cast<const KLVChatNewMessageEvent*>(event.get())) {
        p_scheduleMessagesReport();
    } else if (dynamic_cast<const KLVChatUpdateChatInfoEvent*>(event.get())) {
        if (auto info = room_->chatInfo()) output->didUpdateChatInfo(*info);
    } else if (dynamic_cast<const KLVChatUpdateUserTypingEvent*>(event.get())) {
        output->didUpdateTypingUsers(room_->typingUsers());
    } else if (const auto* failed = dynamic_cast<const KLVChatSendFailedEvent*>(event.get())) {
        // The event's own content is passed on here, because a refused message has already left
        // the room's list.
        output->didFailSendingMessage(failed->message(), failed->error(), failed->isRefused());
    }
}

}  // namespace kelvra
