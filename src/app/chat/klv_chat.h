#pragma once
// The chat's single entry point: it owns the chat services (token sign-in, the REST executor, the
// real-time channel, the users cache, the store of unsent messages and the reachability watch),
// signs in to the chat server with the application's user id and loads the own chat user (`me`),
// signs in again when the application's user changes or the token service asks for it, hands out
// room objects by chat id and keeps unread counts per chat.
//
// Threads: main thread. The authentication manager's notifications hop to the main queue; the
// token service's calls and query results arrive there.
// The user id goes to the chat server only; it is never logged above debug level.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/chat/klv_chat_auth.h"
#include "app/chat/klv_chat_messages_storage.h"
#include "app/chat/klv_chat_room.h"
#include "app/chat/klv_chat_socket_service.h"
#include "app/chat/klv_reachability.h"

namespace kelvra {

class KLVChatAPIMeQuery;

class KLVChatI {
public:
    virtual ~KLVChatI() = default;
    virtual std::shared_ptr<KLVChatRoom> roomWithRoomID(const std::string& chatId) = 0;
    virtual Promise<std::optional<std::int64_t>> getUnreadMessagesForChat(const std::string& chatId) = 0;
    virtual void reloginAndUpdateMe() = 0;
    virtual std::optional<KLVChatUser> me() const = 0;
};

class KLVChat final : public KLVChatI, public KLVAuthServiceDelegate, public std::enable_shared_from_this<KLVChat> {
public:
    static constexpr const char* kMessagesStorageFilename = "klvChat.realm";
    static constexpr int kSocketPort = 443;

    struct Services {
        std::shared_ptr<KLVAuthService> authService;
        // What every room shares: the REST executor, the real-time channel, the reachability
        // watch, the users cache and the store of unsent messages (each room gets its own
        // source of `me`).
        KLVChatRoom::Services rooms;
        // The application's user id as the session tells it (the installation id of a local user).
        std::function<std::optional<std::string>()> sessionUserID;
        // The user id and the chat name of the authentication manager's current user.
        std::function<std::optional<std::string>()> currentUserID;
        std::function<std::optional<std::string>()> currentChatName;
    };

    // The services of the running program over the chat server of the configuration.
    static Services defaultServices();
    // Registers with the token service and signs in.
    static std::shared_ptr<KLVChat> create(Services services);
    // The one instance of the process, made on the first call.
    static std::shared_ptr<KLVChat> sharedInstance();

    // The REST base ("<chat server>/api/v1") and the channel's authorisation address
    // ("<chat server>/broadcasting/auth"); the host name of an address.
    static std::string restBaseURL(const std::string& server) { return server + "/api/v1"; }
    static std::string socketAuthURL(const std::string& server) { return server + "/broadcasting/auth"; }
    static std::string hostOfURL(const std::string& url);

    // Signs in again whenever the authentication manager's user changes ("auth_state_changed",
    // "kAuthStateCreateUser") and is no longer the one `me` belongs to.
    void subscribeToAuthManagerNotifications();

    // A new room on every call; the chat's unread count becomes 0. When failed sign-ins used up
    // every try, it signs in again.
    std::shared_ptr<KLVChatRoom> roomWithRoomID(const std::string& chatId) override;
    // The stored count, else the server's (then stored; none when the reply has none).
    Promise<std::optional<std::int64_t>> getUnreadMessagesForChat(const std::string& chatId) override;
    void reloginAndUpdateMe() override;
    std::optional<KLVChatUser> me() const override { return me_; }

    // KLVAuthServiceDelegate
    void authServiceNeedRelogin(KLVAuthService&) override { reloginAndUpdateMe(); }

    const Services& services() const { return services_; }
    std::optional<std::int64_t> cachedUnreadCount(const std::string& chatId) const;

    struct Key {};
    KLVChat(Key, Services services) : services_(std::move(services)) {}

private:
    void p_authStateChanged();
    // Asks for `me` with a new query.
    void p_loadMe();
    // True while the last query for `me` may still bring it: unanswered, or answered and its
    // answer not yet taken in.
    bool p_isLoadingMe() const;

    Services services_;
    std::optional<KLVChatUser> me_;
    std::map<std::string, std::int64_t> cachedUnreadCount_;
    bool subscribed_ = false;
    std::shared_ptr<KLVChatAPIMeQuery> meQuery_;  // the newest query for `me`
    bool meQueryAdopted_ = false;                   // a later sign-in took that query over
    bool meAnswerTaken_ = false;                    // that query's answer was taken in
    std::optional<std::string> signInUserID_;       // the user id of the newest sign-in
};

}  // namespace kelvra
