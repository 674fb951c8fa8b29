#pragma once
// The one real-time connection of the chat: a presence channel "presence-chat.<chat id>" per open
// chat, on which new messages arrive ("new_message") and typing notices travel between the
// devices of the chat ("client-user_typing").
//
// The connection opens with the first subscription and closes 10 s after the last chat left
// (measured from the last leaving). Rooms of the same chat share its channel: each subscription is
// counted and the channel goes only with the last. A channel's authorisation waits while the
// token service signs in or renews (or holds no token) and goes out with the token that brings.
// A subscription refused as unauthorised (a 401 error reply of the chat server) renews the token;
// the new token re-subscribes every channel not subscribed.
//
// Threads: everything runs on the main queue: the rooms' calls, the client's callbacks and the
// stop check. Payloads name users, so they are logged at debug level only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/chat/klv_chat_auth.h"
#include "app/chat/klv_chat_models.h"
#include "app/chat/klv_chat_query.h"
#include "app/ui_foundation/delegate_proxies.h"
#include "platform/net/pusher_client.h"

namespace kelvra {

class KLVChatSocketService;

class KLVChatSocketDelegate {
public:
    virtual ~KLVChatSocketDelegate() = default;
    virtual void socketServiceNewMessages(KLVChatSocketService&, const KLVChatMessagesBatch&,
                                          const std::string& /*chatId*/) {}
    // States are 0 or 1.
    virtual void socketServiceChangedState(KLVChatSocketService&, unsigned /*from*/, unsigned /*to*/) {}
    virtual void socketServiceUserIsTyping(KLVChatSocketService&, const KLVChatUser&, const std::string& /*chatId*/) {}
};

class KLVChatSocketManageI {
public:
    virtual ~KLVChatSocketManageI() = default;
    virtual void addTarget(const std::shared_ptr<KLVChatSocketDelegate>& target) = 0;
    virtual void removeTarget(const KLVChatSocketDelegate* target) = 0;
};

class KLVChatSocketI : public KLVChatSocketManageI {
public:
    virtual void subscribeForChat(const std::optional<std::string>& chatId) = 0;
    virtual void unsubscribeFromChat(const std::optional<std::string>& chatId) = 0;
    virtual void sendUserIsTyping(const std::optional<KLVChatUser>& user, const std::optional<std::string>& chatId) = 0;
    virtual unsigned connectionState() const = 0;
};

// Reads the channel's event payloads.
class KLVChatSocketParser {
public:
    // None unless the payload's "data" is an object; otherwise a batch (maybe without messages).
    std::optional<KLVChatMessagesBatch> parseNewMessageResponse(const nlohmann::json& payload) const;
    // None unless "data" is an object holding a user with an id.
    std::optional<KLVChatUser> parseUserTypingResponse(const nlohmann::json& payload) const;
};

// Sends a channel's authorisation request and hands over the reply (on the main queue).
using KLVChatSocketAuthSender =
    std::function<void(const net::URLRequest& request, std::function<void(net::PusherAuthReply)> completion)>;
// Over the shared URL session.
KLVChatSocketAuthSender klvChat_urlSessionAuthSender();

class KLVChatSocketService final : public KLVChatSocketI,
                                   public KLVAuthServiceDelegate,
                                   public net::PusherDelegate,
                                   public std::enable_shared_from_this<KLVChatSocketService> {
public:
    static constexpr double kDisconnectDelay = 10.0;
    static constexpr double kActivityTimeout = 10.0;

    struct Options {
        std::shared_ptr<net::WebSocketTransport> transport;
        std::string key;      // the real-time application's key
        std::string baseURL;  // replaces "wss://host:port" when set
        KLVChatSocketAuthSender authSender;
    };
    // The options of the running program: the key of the services configuration
    // ("chatSocketKey"), KELVRA_CHAT_SOCKET_URL as base URL, the Beast transport, the URL session.
    static Options defaultOptions();

    static std::shared_ptr<KLVChatSocketService> create(std::shared_ptr<KLVChatSocketAuthI> socketAuthorizer,
                                                        std::string host, int port, Options options);

    // KLVChatSocketI
    void addTarget(const std::shared_ptr<KLVChatSocketDelegate>& target) override { delegate_.addTarget(target); }
    void removeTarget(const KLVChatSocketDelegate* target) override { delegate_.removeTarget(target); }
    void subscribeForChat(const std::optional<std::string>& chatId) override;
    void unsubscribeFromChat(const std::optional<std::string>& chatId) override;
    void sendUserIsTyping(const std::optional<KLVChatUser>& user, const std::optional<std::string>& chatId) override;
    unsigned connectionState() const override { return connectionState_; }

    const std::string& host() const { return host_; }
    int port() const { return port_; }
    // The client while one exists (none before the first subscription and after the stop).
    const std::shared_ptr<net::PusherClient>& currentClient() const { return pusher_; }
    // How many rooms hold the chat's channel (0 when it has none).
    int subscriptionCount(const std::string& chatId) const;
    // The chat users present on the chat's channel, by id (none while it is not subscribed).
    std::vector<std::string> presentUserIDs(const std::string& chatId) const;

    static std::string channelName(const std::string& chatId) { return "presence-chat." + chatId; }

    // KLVAuthServiceDelegate
    void authServiceDidUpdateToken(KLVAuthService&) override;
    // net::PusherDelegate
    void debugLog(const std::string& message) override;
    void changedConnectionState(net::PusherConnectionState from, net::PusherConnectionState to) override;
    void failedToSubscribeToChannel(const std::string& name, long statusCode, const std::string& data,
                                    const std::optional<Error>& error) override;

    struct Key {};
    KLVChatSocketService(Key, std::shared_ptr<KLVChatSocketAuthI> socketAuthorizer, std::string host, int port,
                         Options options);

private:
    struct Entry {
        std::shared_ptr<net::PusherChannel> channel;
        int subscriptions = 0;
    };
    // A channel authorisation the client asked for while no token could be sent.
    struct WaitingAuthorization {
        std::string socketId;
        std::string channelName;
        std::function<void(net::PusherAuthReply)> completion;
    };
    net::PusherClient& p_pusher();
    bool p_tokenReady() const;
    void p_authorize(WaitingAuthorization authorization);
    void p_sendWaitingAuthorizations();
    void p_subscribe(const std::string& chatId, bool log);
    void p_bind(const std::string& chatId, net::PusherChannel& channel);
    void p_scheduleStopCheck();

    std::shared_ptr<KLVChatSocketAuthI> socketAuthorizer_;
    std::string host_;
    int port_;
    Options options_;
    unsigned connectionState_ = 0;
    std::map<std::string, Entry> channels_;
    std::shared_ptr<net::PusherClient> pusher_;
    std::shared_ptr<Timer> stopCheck_;
    std::vector<WaitingAuthorization> waitingAuthorizations_;
    KLVChatSocketParser parser_;
    KLVChatWebQueryErrorParser errorParser_;
    KLVMultidelegateProxy<KLVChatSocketDelegate> delegate_;
};

}  // namespace kelvra
