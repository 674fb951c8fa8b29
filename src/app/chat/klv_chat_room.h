#pragma once
// The live model of one open chat: its message list and typing users, history loading, sending
// (with the photo upload and the store of unsent messages), join, leave, mute and report, the
// real-time channel's messages and typing notices, and the events its observers hear.
//
// The room belongs to its screen and goes with it: leaving stops the typing timer, removes the
// room from the channel's targets and unsubscribes its chat. Nothing else keeps it alive (the
// typing timer and the reachability block hold it weakly).
// Threads: main thread. The reachability block hops to the main queue; query results arrive
// there.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/klv_chat_messages_collection.h"
#include "app/chat/klv_chat_messages_storage.h"
#include "app/chat/klv_chat_parsers.h"
#include "app/chat/klv_chat_room_loader.h"
#include "app/chat/klv_chat_socket_service.h"
#include "app/chat/klv_chat_user_typing_collection.h"
#include "app/chat/klv_reachability.h"
#include "app/ui_foundation/delegate_proxies.h"
#include "platform/foundation/timer.h"

namespace kelvra {

// Messages inserted into, updated in or hidden from the list, by key.
class KLVChatNewMessageEvent final : public KLVChatEvent {
public:
    explicit KLVChatNewMessageEvent(std::vector<std::string> messageIds) : messageIds_(std::move(messageIds)) {}
    const std::vector<std::string>& messageIds() const { return messageIds_; }

private:
    std::vector<std::string> messageIds_;
};

class KLVChatUpdateUserTypingEvent final : public KLVChatEvent {
public:
    explicit KLVChatUpdateUserTypingEvent(std::vector<KLVChatUser> usersTyping) : usersTyping_(std::move(usersTyping)) {}
    const std::vector<KLVChatUser>& usersTyping() const { return usersTyping_; }

private:
    std::vector<KLVChatUser> usersTyping_;
};

// A message that did not reach the server: the message as the room last tried to send it, the
// error, and whether the server refused it for good (then it is neither kept in the store nor
// sent again, and it leaves the list).
class KLVChatSendFailedEvent final : public KLVChatEvent {
public:
    KLVChatSendFailedEvent(KLVChatMessage message, Error error, bool refused)
        : message_(std::move(message)), error_(std::move(error)), refused_(refused) {}
    const KLVChatMessage& message() const { return message_; }
    const Error& error() const { return error_; }
    bool isRefused() const { return refused_; }

private:
    KLVChatMessage message_;
    Error error_;
    bool refused_;
};

using KLVChatEventRef = std::shared_ptr<const KLVChatEvent>;

class KLVChatRoomEventsObserver {
public:
    virtual ~KLVChatRoomEventsObserver() = default;
    virtual void didNewEvent(const KLVChatEventRef& event) = 0;
};

using KLVChatRoomObservers = KLVMultidelegateProxy<KLVChatRoomEventsObserver>;

// Turns the list's changes into message events for the room's observers.
class KLVChatRoomEventProducer final : public KLVChatMessagesCollectionDelegate {
public:
    explicit KLVChatRoomEventProducer(std::weak_ptr<KLVChatRoomObservers> delegate) : delegate_(std::move(delegate)) {}
    void messagesCollectionDidInsertMessages(KLVChatMessagesCollection&, const std::vector<std::string>& keys) override {
        p_post(keys);
    }
    void messagesCollectionDidUpdateMessages(KLVChatMessagesCollection&, const std::vector<std::string>& keys) override {
        p_post(keys);
    }
    void messagesCollectionDidRemoveMessages(KLVChatMessagesCollection&, const std::vector<std::string>& keys) override {
        p_post(keys);
    }

private:
    void p_post(const std::vector<std::string>& keys);
    std::weak_ptr<KLVChatRoomObservers> delegate_;
};

class KLVChatRoom final : public KLVChatSocketDelegate,
                          public KLVChatUserTypingCollectionDelegate,
                          public std::enable_shared_from_this<KLVChatRoom> {
public:
    static constexpr double kTypingNoticeInterval = 5.0;

    struct Services {
        std::shared_ptr<KLVChatQueryExecutorI> apiService;
        std::shared_ptr<KLVChatSocketI> socketService;
        std::shared_ptr<KLVReachabilityI> reachability;
        std::shared_ptr<KLVChatMessagesStorageI> messagesStorage;
        std::shared_ptr<KLVChatUsersCache> usersCache;
        std::shared_ptr<KLVChatMeUserSource> meSource;
    };

    // Builds the room and starts it: subscribes to the chat, sends again the chat's stored
    // messages and loads the chat information.
    static std::shared_ptr<KLVChatRoom> create(std::string chatId, Services services);
    ~KLVChatRoom() override;

    const std::string& chatId() const { return chatId_; }
    const std::optional<KLVChatInfo>& chatInfo() const { return chatInfo_; }
    std::vector<KLVChatMessagePtr> messages() const { return messagesCollection_->messages(); }
    std::vector<KLVChatUser> typingUsers() const { return userTypingCollection_->users(); }
    const std::shared_ptr<KLVChatMessagesCollection>& messagesCollection() const { return messagesCollection_; }
    const std::shared_ptr<KLVChatRoomLoader>& loader() const { return loader_; }
    bool isTyping() const { return typingTimer_ != nullptr; }

    void addObserver(const std::shared_ptr<KLVChatRoomEventsObserver>& observer) { delegateProxy_->addTarget(observer); }
    void removeObserver(const KLVChatRoomEventsObserver* observer) { delegateProxy_->removeTarget(observer); }

    std::optional<Promise<void>> loadPrevPage() { return loader_->loadPrevPage(); }
    void loadHole() { loader_->loadHole(); }

    void join();
    void leave();
    // Flips the muted flag at once (when the chat information is there) and asks the server; a
    // failed request flips it back.
    void toggleMute();
    // Hides the message at once, then reports it.
    void abuseMessage(const std::string& messageKey);
    // Shows the message as pending, uploads its first photo, stores it and sends it; the server's
    // copy then takes its place. A failed upload or send posts a `KLVChatSendFailedEvent`. A
    // message the server refused for good leaves the store and the list; any other failure keeps
    // it stored for the next room of the chat and among `failedMessages` until sent again.
    void sendMessage(const KLVChatMessage& message);
    // The messages of this room whose upload or send failed (not those refused for good), in the
    // order they failed.
    const std::vector<KLVChatMessage>& failedMessages() const { return failedMessages_; }
    // Sends the failed messages again, each with its own local id (a photo already uploaded is
    // not uploaded again).
    void resendFailedMessages();
    void sendUserDidStartTyping();
    void sendUserDidEndTyping();

    // KLVChatSocketDelegate
    void socketServiceNewMessages(KLVChatSocketService&, const KLVChatMessagesBatch& batch, const std::string& chatId) override;
    void socketServiceChangedState(KLVChatSocketService&, unsigned from, unsigned to) override;
    void socketServiceUserIsTyping(KLVChatSocketService&, const KLVChatUser& user, const std::string& chatId) override;
    // KLVChatUserTypingCollectionDelegate
    void userTypingCollectionDidChanges(KLVChatUserTypingCollection& collection) override;

    // The same inputs without a socket service at hand (the service's callbacks end here).
    void didReceiveMessages(const KLVChatMessagesBatch& batch, const std::string& chatId);
    void didChangeConnectionState(unsigned from, unsigned to);
    void didReceiveUserTyping(const KLVChatUser& user, const std::string& chatId);

    struct Key {};
    KLVChatRoom(Key, std::string chatId, Services services);

private:
    void p_start();
    void p_storeAndSend(const KLVChatMessage& message);
    void p_sendFailed(const KLVChatMessage& message, const Error& error);
    void p_updateChatInfo(const KLVChatInfo& chatInfo);
    void p_postEvent(const KLVChatEventRef& event);
    void p_sendTypingNotice();
    void p_reachable();
    // Runs a query whose outcome is only logged.
    void p_runLogged(const KLVChatQueryRef& query, std::string success, const char* failure,
                     std::function<void()> onFailure = {});

    std::string chatId_;
    Services services_;
    std::optional<KLVChatInfo> chatInfo_;
    std::shared_ptr<KLVChatRoomObservers> delegateProxy_;
    std::shared_ptr<KLVChatRoomEventProducer> eventProducer_;
    std::shared_ptr<KLVChatMessagesCollection> messagesCollection_;
    std::shared_ptr<KLVChatUserTypingCollection> userTypingCollection_;
    std::shared_ptr<KLVChatRoomLoader> loader_;
    std::shared_ptr<Timer> typingTimer_;
    std::vector<KLVChatMessage> failedMessages_;
};

}  // namespace kelvra
