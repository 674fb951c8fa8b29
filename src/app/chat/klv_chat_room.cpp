/*
 * Runs one chat by joining its message list, typing users, unsent messages and server queries, and
 * tells observers what changed. `create` builds the room and then calls `p_start`, which attaches
 * it to the services. Changes to the list reach observers through the event producer, while chat
 * information, typing and send failures are posted directly; both ways end in the shared
 * `delegateProxy_`. An outgoing message enters the list first, then passes an upload if it has an
 * attachment, then the store and the send query, with failures gathered in `failedMessages_`.
 * Query blocks hold the room weakly, so a late reply finds null instead of a dead room.
 */
#include "app/chat/klv_chat_room.h"

#include "app/analytics/klv_log.h"
#include "app/chat/klv_chat_queries.h"

namespace kelvra {

void KLVChatRoomEventProducer::p_post(const std::vector<std::string>& keys) {
    // An empty key list posts nothing, so observers are not woken for a change that touched no
    // message.
    if (keys.empty()) return;
    // The proxy belongs to the room and is held weakly here. The collection is shared with others
    // and may still report changes after the room has gone; those end here.
    auto delegate = delegate_.lock();
    if (!delegate) return;
    auto event = std::make_shared<const KLVChatNewMessageEvent>(keys);
    std::string joined;
    // The separator depends on what is already joined: keys "a" and "b" give "a, b".
    for (const auto& key : keys) joined += (joined.empty() ? "" : ", ") + key;
    KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "post event %@", "KLVChatNewMessageEvent [" + joined + "]");
    delegate->forEach([&](KLVChatRoomEventsObserver& observer) { observer.didNewEvent(event); });
}

// Construction and start are separate steps because `shared_from_this` throws and `weak_from_this`
// is empty until a `shared_ptr` owns the room. Work that needs either belongs in `p_start`, not in
// the constructor.
std::shared_ptr<KLVChatRoom> KLVChatRoom::create(std::string chatId, Services services) {
    auto room = std::make_shared<KLVChatRoom>(Key{}, std::move(chatId), std::move(services));
    room->p_start();
    return room;
}

KLVChatRoom::KLVChatRoom(Key, std::string chatId, Services services)
    : chatId_(std::move(chatId)), services_(std::move(services)) {
    // The order matters from here on: the producer takes the proxy, and the loader takes the
    // collection. The parameters have been moved from by now, so the body reads `chatId_` and
    // `services_`.
    delegateProxy_ = std::make_shared<KLVChatRoomObservers>();
    eventProducer_ = std::make_shared<KLVChatRoomEventProducer>(delegateProxy_);
    messagesCollection_ =
        std::make_shared<KLVChatMessagesCollection>(std::make_shared<KLVChatMessagesCache>(), services_.usersCache);
    messagesCollection_->setDelegate(eventProducer_);
    userTypingCollection_ = std::make_shared<KLVChatUserTypingCollection>(services_.usersCache);
    loader_ = std::make_shared<KLVChatRoomLoader>(chatId_, services_.apiService, messagesCollection_);
}

KLVChatRoom::~KLVChatRoom() {
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "ChatRoom dealloc: %@, %@", "KLVChatRoom", chatId_);
    if (typingTimer_) typingTimer_->invalidate();
    if (services_.socketService) {
        // The raw pointer only identifies the target, since no `shared_ptr` to the room can be
        // obtained any more during destruction.
        services_.socketService->removeTarget(this);
        services_.socketService->unsubscribeFromChat(chatId_);
    }
}

void KLVChatRoom::p_start() {
    std::weak_ptr<KLVChatRoom> weak = weak_from_this();
    // Set before the socket is attached, so that the first typing notice already has a listener.
    userTypingCollection_->setDelegate(std::static_pointer_cast<KLVChatUserTypingCollectionDelegate>(shared_from_this()));
    if (services_.reachability) {
        services_.reachability->addReachableBlock([weak](KLVReachabilityI&) {
            MainQueue::shared().async([weak] {
                if (auto self = weak.lock()) self->p_reachable();
            });
        });
    }
    if (services_.socketService) {
        services_.socketService->addTarget(shared_from_this());
        services_.socketService->subscribeForChat(chatId_);
    }
    if (services_.messagesStorage) {
        // A local copy, because `sendMessage` can write to the store and remove from it while the
        // loop below runs.
        const auto pending = services_.messagesStorage->messagesForChatId(chatId_);
        // The whole stored set goes into the list before the first one is sent.
        messagesCollection_->addMessages(pending);
        for (const auto& message : pending) sendMessage(message);
    }
    auto info = std::make_shared<KLVChatAPIChatInfoQuery>(chatId_);
    info->addThenBlock([weak](const KLVChatResponseRef& response) {
        auto self = weak.lock();
        auto reply = KLVChatAPIBaseQuery::responseAs<KLVChatAPIChatInfoResponse>(response);
        // A reply of another kind changes nothing, so `chatInfo_` stays empty until real
        // information arrives.
        if (self && reply) self->p_updateChatInfo(reply->chatInfo);
    });
    if (services_.apiService) services_.apiService->executeQuery(info);
}

// `failure` is kept as a bare pointer and read when the query fails, so pass a string literal or
// something that lives as long. It is also the log format and needs one %@ for the error's
// description.
void KLVChatRoom::p_runLogged(const KLVChatQueryRef& query, std::string success, const char* failure,
                              std::function<void()> onFailure) {
    query->addThenBlock([success = std::move(success)](const KLVChatResponseRef&) {
        KLVLogMessage(KlgLogLevel::debug, "KLVChatRoom", nullptr, "%@", success);
    });
    query->addCatchBlock([failure, onFailure = std::move(onFailure)](const Error& error) {
        KLVLogMessage(KlgLogLevel::error, "KLVChatRoom", nullptr, failure, error.description);
        if (onFailure) onFailure();
    });
    if (services_.apiService) services_.apiService->executeQuery(query);
}

void KLVChatRoom::join() {
    p_runLogged(std::make_shared<KLVChatAPIJoinQuery>(chatId_), "Did join to room KLVChatRoom " + chatId_,
                "Can't join to room %@");
}

void KLVChatRoom::leave() {
    p_runLogged(std::make_shared<KLVChatAPILeaveQuery>(chatId_), "Did leave room KLVChatRoom " + chatId_,
                "Can't leave room %@");
}

void KLVChatRoom::toggleMute() {
    // Remembers whether the flag was flipped here. If the information was missing at the call,
    // arrives later as unmuted and the request then fails, `flipped` is false and the server's
    // value is left alone.
    const bool flipped = chatInfo_.has_value();
    if (flipped) p_updateChatInfo(chatInfo_->copyWithToggleIsMuted());
    std::weak_ptr<KLVChatRoom> weak = weak_from_this();
    p_runLogged(std::make_shared<KLVChatAPIToggleMuteQuery>(chatId_), "Did change mute status KLVChatRoom " + chatId_,
                "Can't change mute status room %@", [weak, flipped] {
                    auto self = weak.lock();
                    // Flips the current information back rather than restoring a saved copy, so
                    // other fields that changed during the request are kept.
                    if (self && flipped && self->chatInfo_) self->p_updateChatInfo(self->chatInfo_->copyWithToggleIsMuted());
                });
}

void KLVChatRoom::abuseMessage(const std::string& messageKey) {
    // Hiding does not wait for the report, and no `onFailure` is passed, so the message stays
    // hidden when the report fails.
    messagesCollection_->hideMessageWithId(messageKey);
    p_runLogged(std::make_shared<KLVChatAPIAbuseMessageQuery>(chatId_, messageKey), "Did abuse message " + messageKey,
                "Can't abuse message %@");
}

void KLVChatRoom::sendMessage(const KLVChatMessage& original) {
    KLVChatMessage message(original);
    // The signed-in user replaces the author given by the caller; with no user or an empty id the
    // given author stays.
    if (const auto me = services_.meSource ? services_.meSource->object() : std::nullopt; me && !me->id.empty())
        message.authorId = me->id;
    // Listed before any request starts, so the message is visible while its upload and send run.
    messagesCollection_->addMessagesBatch(KLVChatMessagesBatch{std::vector{message}, std::nullopt, std::nullopt});
    if (message.attachments.empty()) {
        p_storeAndSend(message);
        return;
    }
    std::weak_ptr<KLVChatRoom> weak = weak_from_this();
    auto upload = std::make_shared<KLVChatAPIUploadFileQuery>(chatId_, message.attachments.front());
    upload->addThenBlock([weak, message](const KLVChatResponseRef& response) {
        auto self = weak.lock();
        if (!self) return;
        auto reply = KLVChatAPIBaseQuery::responseAs<KLVChatAPIUploadFileResponse>(response);
        // A reply that arrives without an attachment counts as a failed upload, because there
        // would be nothing to send in the photo's place.
        if (!reply || !reply->attachment) {
            self->p_sendFailed(message, klvChat_errorWithCode(0, "The photo was not uploaded."));
            return;
        }
        KLVChatMessage uploaded(message);
        // The server's attachment replaces the local one. Its `id`, if set, later tells
        // `resendFailedMessages` that the upload is already done.
        uploaded.attachments = {*reply->attachment};
        self->p_storeAndSend(uploaded);
    });
    upload->addCatchBlock([weak, message](const Error& error) {
        KLVLogMessage(KlgLogLevel::error, "KLVChatRoom", nullptr, "Can't upload attachment %@", error.description);
        if (auto self = weak.lock()) self->p_sendFailed(message, error);
    });
    if (services_.apiService) services_.apiService->executeQuery(upload);
}

void KLVChatRoom::p_storeAndSend(const KLVChatMessage& message) {
    // The blocks below take their own reference to the store, so they can tidy it without the
    // room.
    auto storage = services_.messagesStorage;
    // Saved before the request goes out, so a message whose send is cut short is still there for
    // the next room's `p_start`.
    if (storage) storage->saveMessage(message, chatId_);
    std::weak_ptr<KLVChatRoom> weak = weak_from_this();
    auto send = std::make_shared<KLVChatAPISendMessageQuery>(chatId_, message);
    // The stored copy goes once the server has the message, also when the room is gone by then.
    send->addThenBlock([weak, storage, localId = message.localId](const KLVChatResponseRef& response) {
        if (storage && localId) storage->removeMessageWithLocalId(*localId);
        auto self = weak.lock();
        auto reply = KLVChatAPIBaseQuery::responseAs<KHDChatAPISendMessageResponse>(response);
        if (self && reply) self->messagesCollection_->addMessagesBatch(reply->messagesBatch);
    });
    // A refusal for good takes the stored copy away, so that no later room sends it again.
    send->addCatchBlock([weak, storage, message](const Error& error) {
        KLVLogMessage(KlgLogLevel::error, "KLVChatRoom", nullptr, "Can't send message %@", error.description);
        // Other errors leave the stored copy in place. A message without a local id cannot be
        // looked up, so nothing is removed for it.
        if (storage && message.localId && klvChat_isRefusedForGood(error))
            storage->removeMessageWithLocalId(*message.localId);
        if (auto self = weak.lock()) self->p_sendFailed(message, error);
    });
    if (services_.apiService) services_.apiService->executeQuery(send);
}

// The common end of failed uploads and failed sends: it updates the failed list and the message
// list, then tells observers.
void KLVChatRoom::p_sendFailed(const KLVChatMessage& message, const Error& error) {
    const bool refused = klvChat_isRefusedForGood(error);
    if (message.localId) {
        // Drops an earlier entry of the same message, so repeated failures do not pile up. With a
        // and b failed in that order, a second failure of a leaves b, a.
        std::erase_if(failedMessages_, [&](const KLVChatMessage& m) { return m.localId == message.localId; });
        if (refused) messagesCollection_->hideMessageWithId(*message.localId);
    }
    if (!refused) failedMessages_.push_back(message);
    // Posted last, so an observer that reads `failedMessages()` or `messages()` in its handler
    // sees the outcome.
    p_postEvent(std::make_shared<const KLVChatSendFailedEvent>(message, error, refused));
}

void KLVChatRoom::resendFailedMessages() {
    // Takes the list out before sending, because a send that fails adds to `failedMessages_` and
    // would otherwise change the vector being looped over. A moved-from vector has no promised
    // content, hence the `clear`.
    auto failed = std::move(failedMessages_);
    failedMessages_.clear();
    for (const auto& message : failed) {
        // An attachment without an `id` still has to be uploaded, so that message takes the full
        // path. One with an `id` skips to storing and sending.
        if (message.attachments.empty() || !message.attachments.front().id) {
            sendMessage(message);
            continue;
        }
        messagesCollection_->addMessagesBatch(KLVChatMessagesBatch{std::vector{message}, std::nullopt, std::nullopt});
        p_storeAndSend(message);
    }
}

void KLVChatRoom::sendUserDidStartTyping() {
    // Stops the running timer first, so repeated calls restart the interval instead of leaving two
    // timers sending notices.
    sendUserDidEndTyping();
    p_sendTypingNotice();
    // The first notice has gone out by now; without a known user there is no repetition and
    // `isTyping()` stays false. Otherwise notices follow at 5, 10, 15 seconds until typing ends.
    if (!services_.meSource || !services_.meSource->object()) return;
    std::weak_ptr<KLVChatRoom> weak = weak_from_this();
    typingTimer_ = Timer::scheduled(kTypingNoticeInterval, true, MainQueue::shared(), [weak] {
        if (auto self = weak.lock()) self->p_sendTypingNotice();
    });
}

void KLVChatRoom::sendUserDidEndTyping() {
    if (typingTimer_) typingTimer_->invalidate();
    // `isTyping()` tests this pointer, so invalidating the timer alone would not be enough.
    typingTimer_.reset();
}

void KLVChatRoom::p_sendTypingNotice() {
    if (!services_.socketService) return;
    services_.socketService->sendUserIsTyping(services_.meSource ? services_.meSource->object() : std::nullopt, chatId_);
}

void KLVChatRoom::socketServiceNewMessages(KLVChatSocketService&, const KLVChatMessagesBatch& batch,
                                           const std::string& chatId) {
    didReceiveMessages(batch, chatId);
}

void KLVChatRoom::socketServiceChangedState(KLVChatSocketService&, unsigned from, unsigned to) {
    didChangeConnectionState(from, to);
}

void KLVChatRoom::socketServiceUserIsTyping(KLVChatSocketService&, const KLVChatUser& user, const std::string& chatId) {
    didReceiveUserTyping(user, chatId);
}

void KLVChatRoom::didReceiveMessages(const KLVChatMessagesBatch& batch, const std::string& chatId) {
    // Batches for other chats are dropped here, which keeps them out of this room's list.
    if (chatId == chatId_) messagesCollection_->addMessagesBatch(batch);
}

void KLVChatRoom::didChangeConnectionState(unsigned from, unsigned to) {
    // Only a step from exactly 0 to 1 asks for missed messages; a change from 2 to 1, for example,
    // does not.
    if (from == 0 && to == 1) loadHole();
}

void KLVChatRoom::didReceiveUserTyping(const KLVChatUser& user, const std::string& chatId) {
    if (chatId == chatId_) userTypingCollection_->incrementUserTypingCounterForUser(user);
}

void KLVChatRoom::userTypingCollectionDidChanges(KLVChatUserTypingCollection& collection) {
    p_postEvent(std::make_shared<const KLVChatUpdateUserTypingEvent>(collection.users()));
}

void KLVChatRoom::p_updateChatInfo(const KLVChatInfo& chatInfo) {
    // Stored before the event, so observers that call `chatInfo()` from their handler get the new
    // value.
    chatInfo_ = chatInfo;
    p_postEvent(std::make_shared<const KLVChatUpdateChatInfoEvent>(chatInfo));
}

void KLVChatRoom::p_postEvent(const KLVChatEventRef& event) {
    delegateProxy_->forEach([&](KLVChatRoomEventsObserver& observer) { observer.didNewEvent(event); });
}

void KLVChatRoom::p_reachable() {
    // Retries the first page only while the list is empty. The loader itself refuses a second
    // request while one is running, and the returned promise is not needed here.
    if (messagesCollection_->isEmpty()) (void)loadPrevPage();
}

}  // namespace kelvra
