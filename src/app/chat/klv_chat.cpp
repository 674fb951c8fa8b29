#include "app/chat/klv_chat.h"

#include <type_traits>

#include "app/accounts/klv_authentication_manager.h"
#include "app/analytics/klv_log.h"
#include "app/chat/klv_chat_executor.h"
#include "app/chat/klv_chat_queries.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api_instance_config.h"
#include "platform/foundation/notification_center.h"

namespace kelvra {

namespace {

constexpr const char* kChatAuthStateChanged = "auth_state_changed";
constexpr const char* kChatAuthStateCreateUser = "kAuthStateCreateUser";

std::shared_ptr<KLVUser> chatAppUser() {
    auto session = YQSession::session();
    auto manager = session ? session->authManager() : nullptr;
    return manager ? manager->user() : nullptr;
}

// The chat name whatever form the user record gives it in.
template <typename T>
std::optional<std::string> chatNameText(const T& name) {
    if constexpr (std::is_convertible_v<T, std::string>) return std::string(name);
    else return name ? std::optional<std::string>(std::string(*name)) : std::nullopt;
}

}  // namespace

std::string KLVChat::hostOfURL(const std::string& url) {
    auto start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    const auto end = url.find_first_of(":/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

KLVChat::Services KLVChat::defaultServices() {
    const std::string server = KLVChatBaseURLString();
    const std::string rest = restBaseURL(server);
    auto api = std::make_shared<KLVChatAPIOverKLVAPI>();
    Services services;
    services.authService = KLVAuthService::create(api, rest, socketAuthURL(server));
    services.rooms.apiService = KLVChatWebQueryExecutor::create(nullptr, rest, api, services.authService);
    services.rooms.socketService =
        KLVChatSocketService::create(services.authService, hostOfURL(server), kSocketPort, KLVChatSocketService::defaultOptions());
    services.rooms.usersCache = std::make_shared<KLVChatUsersCache>();
    services.rooms.messagesStorage =
        std::make_shared<KLVChatMessagesStorage>(KLVChatMessagesStorage::initWithFilename(kMessagesStorageFilename));
    services.rooms.reachability = KLVReachability::initWithReachability(net::ReachabilityMonitor::forInternetConnection());
    services.sessionUserID = [] {
        auto session = YQSession::session();
        return session ? session->userID() : std::nullopt;
    };
    services.currentUserID = []() -> std::optional<std::string> {
        auto user = chatAppUser();
        if (!user) return std::nullopt;
        return user->userID;
    };
    services.currentChatName = []() -> std::optional<std::string> {
        auto user = chatAppUser();
        if (!user) return std::nullopt;
        return chatNameText(user->chatName());
    };
    return services;
}

std::shared_ptr<KLVChat> KLVChat::create(Services services) {
    auto chat = std::make_shared<KLVChat>(Key{}, std::move(services));
    if (chat->services_.authService) chat->services_.authService->addTarget(chat);
    chat->reloginAndUpdateMe();
    return chat;
}

std::shared_ptr<KLVChat> KLVChat::sharedInstance() {
    // Made once, and never torn down: the chat lives until the process ends.
    static const auto* shared = new std::shared_ptr<KLVChat>(create(defaultServices()));
    return *shared;
}

void KLVChat::subscribeToAuthManagerNotifications() {
    if (subscribed_) return;
    subscribed_ = true;
    std::weak_ptr<KLVChat> weak = weak_from_this();
    for (const char* name : {kChatAuthStateChanged, kChatAuthStateCreateUser}) {
        NotificationCenter::defaultCenter().addObserverForName(name, nullptr, nullptr, [weak](const Notification&) {
            MainQueue::shared().async([weak] {
                if (auto self = weak.lock()) self->p_authStateChanged();
            });
        });
    }
}

void KLVChat::p_authStateChanged() {
    const auto userID = services_.currentUserID ? services_.currentUserID() : std::nullopt;
    if (me_ && me_->externalId && userID && *me_->externalId == *userID) return;
    // The user's records change while the start's sign-in for that same user is on its way: that
    // sign-in's `me` is coming, and a second one would only ask the server the same things again.
    if (!me_ && p_isLoadingMe() && userID && signInUserID_ == userID) return;
    if (services_.authService) services_.authService->resetSignInTries();
    reloginAndUpdateMe();
}

bool KLVChat::p_isLoadingMe() const {
    // A query already answered is still loading until its answer was taken in: its block runs on
    // the main queue after the answer came, and a change of the user's records may be heard
    // between the two. A failed query brings nothing.
    if (!meQuery_ || meAnswerTaken_) return false;
    const auto& promise = meQuery_->promise();
    return promise.isPending() || promise.isFulfilled();
}

void KLVChat::reloginAndUpdateMe() {
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "reloginAndUpdateMe");
    me_.reset();
    const auto userID = services_.sessionUserID ? services_.sessionUserID() : std::nullopt;
    if (services_.authService && userID) services_.authService->anonymouseLoginWithUserId(*userID);
    signInUserID_ = userID;
    // A `me` still waiting from an earlier sign-in waits in the REST queue for the token that this
    // sign-in stores: its answer serves this sign-in too.
    if (p_isLoadingMe()) {
        meQueryAdopted_ = true;
        return;
    }
    p_loadMe();
}

void KLVChat::p_loadMe() {
    const auto& apiService = services_.rooms.apiService;
    if (!apiService) return;
    auto query = std::make_shared<KLVChatAPIMeQuery>();
    meQuery_ = query;
    meQueryAdopted_ = false;
    meAnswerTaken_ = false;
    std::weak_ptr<KLVChat> weak = weak_from_this();
    // Only the newest query decides `me`: an answer to a query replaced since is dropped.
    query->addThenBlock([weak, asked = query.get()](const KLVChatResponseRef& response) {
        auto self = weak.lock();
        auto reply = KLVChatAPIBaseQuery::responseAs<KLVChatAPIMeResponse>(response);
        if (!self || self->meQuery_.get() != asked) return;
        self->meAnswerTaken_ = true;
        if (!reply || !reply->user) return;
        // A query that a later sign-in took over may have gone out with the earlier user's
        // token: an answer for another user asks once more, with the new token.
        const auto& signedIn = self->signInUserID_;
        if (self->meQueryAdopted_ && signedIn && reply->user->externalId && *reply->user->externalId != *signedIn) {
            self->p_loadMe();
            return;
        }
        KLVChatUser me = *reply->user;
        me.name = self->services_.currentChatName ? self->services_.currentChatName() : std::nullopt;
        if (const auto& users = self->services_.rooms.usersCache) {
            users->updateUsers({me});
            users->addUsers({me});
        }
        self->me_ = me;
    });
    apiService->executeQuery(query);
}

std::shared_ptr<KLVChatRoom> KLVChat::roomWithRoomID(const std::string& chatId) {
    // Opening a room is the user's action that tries a sign-in again once failures used every try.
    if (services_.authService && services_.authService->gaveUpSigningIn()) {
        services_.authService->resetSignInTries();
        reloginAndUpdateMe();
    }
    cachedUnreadCount_[chatId] = 0;
    std::weak_ptr<KLVChat> weak = weak_from_this();
    auto room = services_.rooms;
    room.meSource = std::make_shared<KLVChatMeUserSourceDefault>([weak]() -> std::optional<KLVChatUser> {
        auto self = weak.lock();
        return self ? self->me_ : std::nullopt;
    });
    return KLVChatRoom::create(chatId, std::move(room));
}

std::optional<std::int64_t> KLVChat::cachedUnreadCount(const std::string& chatId) const {
    const auto it = cachedUnreadCount_.find(chatId);
    if (it == cachedUnreadCount_.end()) return std::nullopt;
    return it->second;
}

Promise<std::optional<std::int64_t>> KLVChat::getUnreadMessagesForChat(const std::string& chatId) {
    using Count = std::optional<std::int64_t>;
    if (auto cached = cachedUnreadCount(chatId)) return Promise<Count>::resolved(cached);
    Promise<Count> promise;
    const auto& apiService = services_.rooms.apiService;
    if (!apiService) {
        promise.reject(klvChat_invalidRequestError("no chat service"));
        return promise;
    }
    auto query = std::make_shared<KLVChatUnreadCountQuery>(chatId);
    std::weak_ptr<KLVChat> weak = weak_from_this();
    query->addThenBlock([weak, promise, chatId](const KLVChatResponseRef& response) {
        auto reply = KLVChatAPIBaseQuery::responseAs<KLVChatUnreadCountResponse>(response);
        auto self = weak.lock();
        if (self) {
            if (reply) self->cachedUnreadCount_[chatId] = reply->count;
            else self->cachedUnreadCount_.erase(chatId);
        }
        promise.fulfill(reply ? Count(reply->count) : std::nullopt);
    });
    query->addCatchBlock([promise](const Error& error) { promise.reject(error); });
    apiService->executeQuery(query);
    return promise;
}

}  // namespace kelvra
