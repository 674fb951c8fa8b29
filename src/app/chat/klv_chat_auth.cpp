/*
 * Signs a user in to the chat server, keeps the tokens it answers with and paces further attempts
 * when none comes. A sign-in or renewal goes from KLVAuthService to the API service, which has the
 * builder make the request and turns the reply into tokens or an error. p_start ties that promise
 * to a generation number, and p_didReceive or p_didFail then stores or clears the tokens. Targets
 * read the updating flag and the stored tokens back inside the notices they get, so both are
 * brought up to date first.
 */
#include "app/chat/klv_chat_auth.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/data/klv_web_request.h"
#include "platform/foundation/percent_encoding.h"
#include "platform/foundation/timer.h"

namespace kelvra {

// Escapes one value of a form body: with & and = encoded, a value can't end its field or start
// another, so "a&b=c" becomes "a%26b%3Dc".
std::string klvChat_socketAuthEscaped(std::string_view text) {
    return percentEncoded(text, PercentEncodingSet::allButReservedPercentAndSpace());
}

// --- KLVAuthDBService ------------------------------------------------------------------------------

std::optional<std::string> KLVAuthDBService::read(std::optional<std::string>& held, const char* key) const {
    std::lock_guard lock(mutex_);
    // Only a value that was found is kept: while the store has none, `held` stays empty and the
    // next call asks the store again.
    if (!held) held = store_.string(key);
    return held;
}

void KLVAuthDBService::write(std::optional<std::string>& held, const char* key,
                             const std::optional<std::string>& value) {
    std::lock_guard lock(mutex_);
    // Setting none is carried through even if none is held, because `held` may be empty just for
    // not having been read yet, while the store still has a token from an earlier run.
    if (held == value && value) return;
    held = value;
    const auto written = value ? store_.setString(key, *value) : store_.remove(key);
    // The reason names the file only, never the value.
    if (!written) KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't store chat token: %@", written.error().description);
}

// --- KLVAuthAPIRequestBuilder ----------------------------------------------------------------------

Result<net::URLRequest> KLVAuthAPIRequestBuilder::request(const std::string& endpoint,
                                                          const nlohmann::ordered_json& body) const {
    auto request = KLVWebRequest::requestWithURL(authBaseURL_, endpoint)->urlRequest();
    if (!request) return request;
    auto text = KLVCompactJSONString(body);
    if (!text) {
        // The error alone: the body holds the user id, a password or a token.
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't serialize JSON Body %@", text.error().description);
        return text.error();
    }
    request->httpMethod = "POST";
    request->setValue("application/json", "Content-Type");
    request->setBody(*text);
    return request;
}

Result<net::URLRequest> KLVAuthAPIRequestBuilder::requestForAuthWithAnonymousUserId(const std::string& userId) const {
    return request("login/anonymous", {{"user_id", userId}});
}

Result<net::URLRequest> KLVAuthAPIRequestBuilder::requestForAuthWithEmail(const std::string& email,
                                                                          const std::string& password) const {
    return request("login", {{"email", email}, {"password", password}});
}

Result<net::URLRequest> KLVAuthAPIRequestBuilder::requestForAuthWithRefreshToken(const std::string& refreshToken) const {
    return request("refresh", {{"refresh_token", refreshToken}});
}

// --- KLVAuthAPIService -----------------------------------------------------------------------------

Result<std::optional<KLVAuthAPIResponse>> KLVAuthAPIService::responseFromReply(
    const std::optional<nlohmann::json>& reply) {
    // An empty or non-object reply counts as a success without tokens; p_didReceive then clears
    // the stored ones and reports the chat's 401 error.
    if (!reply || !reply->is_object()) return std::optional<KLVAuthAPIResponse>();
    if (auto error = KLVChatWebQueryErrorParser().parseErrorFromBackendObject(*reply)) return *error;
    const auto& p = KLVChatPrimitiveParser::parser();
    return std::optional<KLVAuthAPIResponse>(KLVAuthAPIResponse{p.str(KLVChatPrimitiveParser::member(&*reply, "token")),
                                                                p.str(KLVChatPrimitiveParser::member(&*reply, "refresh_token"))});
}

// Gives callers one way to learn the outcome: a request that couldn't be built becomes a rejected
// promise, just like a failed transfer, and so does an error found inside a delivered reply.
Promise<std::optional<KLVAuthAPIResponse>> KLVAuthAPIService::send(const Result<net::URLRequest>& request) {
    using Response = std::optional<KLVAuthAPIResponse>;
    if (!request) return Promise<Response>::rejected(request.error());
    Promise<Response> result;
    auto sent = api_->asyncSendRequest(*request, kPriority);
    sent.then(MainQueue::shared(), [result](const KLVAPIReply& reply) {
        auto response = responseFromReply(reply.object);
        if (response) result.fulfill(*response);
        else result.reject(response.error());
    });
    sent.catchError(MainQueue::shared(), [result](const Error& error) { result.reject(error); });
    return result;
}

Promise<std::optional<KLVAuthAPIResponse>> KLVAuthAPIService::authWithEmail(const std::string& email,
                                                                           const std::string& password) {
    return send(requestBuilder_.requestForAuthWithEmail(email, password));
}

Promise<std::optional<KLVAuthAPIResponse>> KLVAuthAPIService::authWithAnonymousUserId(const std::string& userId) {
    return send(requestBuilder_.requestForAuthWithAnonymousUserId(userId));
}

Promise<std::optional<KLVAuthAPIResponse>> KLVAuthAPIService::authWithRefreshToken(
    const std::string& refreshToken, const KLVChatWebQueryAuthI& authorizer) {
    auto request = requestBuilder_.requestForAuthWithRefreshToken(refreshToken);
    // The renewal alone carries the bearer header with the current access token; the two sign-ins
    // are sent as built. A failed build is left to `send`, which rejects.
    if (request) authorizer.mutateURLRequest(*request);
    return send(request);
}

// --- KLVAuthService --------------------------------------------------------------------------------

KLVAuthService::KLVAuthService(Key, std::shared_ptr<KLVAuthAPIServiceInterface> apiService,
                               std::shared_ptr<KLVAuthDBServiceInterface> dbService, std::string socketAuthBaseURL)
    : apiService_(std::move(apiService)), dbService_(std::move(dbService)), socketBaseAuthURL_(std::move(socketAuthBaseURL)) {}

std::shared_ptr<KLVAuthService> KLVAuthService::create(std::shared_ptr<KLVChatAPIInterface> api, std::string baseURL,
                                                       std::string socketAuthBaseURL) {
    return create(std::make_shared<KLVAuthAPIService>(std::move(api), std::move(baseURL)),
                  std::make_shared<KLVAuthDBService>(), std::move(socketAuthBaseURL));
}

std::shared_ptr<KLVAuthService> KLVAuthService::create(std::shared_ptr<KLVAuthAPIServiceInterface> apiService,
                                                       std::shared_ptr<KLVAuthDBServiceInterface> dbService,
                                                       std::string socketAuthBaseURL) {
    return std::make_shared<KLVAuthService>(Key{}, std::move(apiService), std::move(dbService),
                                            std::move(socketAuthBaseURL));
}

bool KLVAuthService::isUpdating() const {
    std::lock_guard lock(mutex_);
    return isUpdating_;
}

// The lock ends before p_notify or p_notifyFailure runs, so a target can call isUpdating in its
// handler without blocking on this mutex.
void KLVAuthService::p_setUpdating(bool updating) {
    std::lock_guard lock(mutex_);
    isUpdating_ = updating;
}

void KLVAuthService::p_notify(void (KLVAuthServiceDelegate::*notice)(KLVAuthService&)) {
    proxy_.forEach([&](KLVAuthServiceDelegate& target) { (target.*notice)(*this); });
}

// isUpdating is asked as well because signInUserId_ keeps its value after the answer. With a
// sign-in for "7" on its way, another for "7" returns here, while one for "8" starts a new
// request. Email sign-ins and renewals leave the id empty, so they match no user id.
void KLVAuthService::anonymouseLoginWithUserId(const std::string& userId) {
    // The start and the application's user record both ask at launch: one request serves them.
    if (isUpdating() && signInUserId_ == userId) {
        KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Chat sign-in already on its way");
        return;
    }
    p_start(apiService_->authWithAnonymousUserId(userId), &KLVAuthServiceDelegate::authServiceStartedLogin, userId);
}

void KLVAuthService::loginWithEmail(const std::string& email, const std::string& password) {
    p_start(apiService_->authWithEmail(email, password), &KLVAuthServiceDelegate::authServiceStartedLogin);
}

void KLVAuthService::updateTokenWithRefreshToken() {
    // The sign-in or renewal on its way brings the token every waiting request is sent with.
    if (isUpdating()) return;
    const auto refreshToken = dbService_->refreshToken();
    // renewals_ goes back to 0 only in resetSignInTries, not when a renewal succeeds. If the
    // server keeps refusing the renewed tokens, calls one to three renew and the fourth comes
    // here. Both tokens are cleared before p_needRelogin, whose notice may go out at once.
    if (!refreshToken || renewals_ >= kMaxRenewals) {
        dbService_->setToken(std::nullopt);
        dbService_->setRefreshToken(std::nullopt);
        p_needRelogin();
        return;
    }
    ++renewals_;
    p_start(apiService_->authWithRefreshToken(*refreshToken, *this), &KLVAuthServiceDelegate::authServiceStartedUpdateToken);
}

void KLVAuthService::tokenAccepted() { resetSignInTries(); }

void KLVAuthService::resetSignInTries() {
    reloginTries_ = 0;
    renewals_ = 0;
    gaveUpLogged_ = false;
}

void KLVAuthService::p_needRelogin() {
    if (reloginTimer_) return;  // one is asked for already
    if (reloginTries_ >= kMaxReloginTries) {
        if (!gaveUpLogged_)
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Chat sign-in brought no usable token %ld times: no more tries until the next start or user action",
                          static_cast<long>(reloginTries_));
        gaveUpLogged_ = true;
        return;
    }
    // With reloginTries_ from 0 to 4 the delays are 0, 1, 2, 4 and 8 seconds. The 60 s limit would
    // first cut in at 7, where 2^6 is 64, so it matters only if kMaxReloginTries is raised.
    const double delay = reloginTries_ == 0 ? 0.0 : std::min(kMaxReloginGap, std::pow(2.0, reloginTries_ - 1));
    ++reloginTries_;
    if (delay <= 0) return p_notify(&KLVAuthServiceDelegate::authServiceNeedRelogin);
    std::weak_ptr<KLVAuthService> weak = weak_from_this();
    reloginTimer_ = dispatchAfter(delay, MainQueue::shared(), [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the notice, because a held timer means that a fresh sign-in is still to
        // be asked for and would make p_needRelogin return early.
        self->reloginTimer_.reset();
        self->p_notify(&KLVAuthServiceDelegate::authServiceNeedRelogin);
    });
}

void KLVAuthService::p_start(Promise<std::optional<KLVAuthAPIResponse>> promise,
                             void (KLVAuthServiceDelegate::*notice)(KLVAuthService&),
                             std::optional<std::string> signInUserId) {
    // Set before the notice below, so a target that asks isUpdating on hearing it gets true; the
    // executor holds its queue by that answer.
    p_setUpdating(true);
    signInUserId_ = std::move(signInUserId);
    const auto generation = ++requestGeneration_;
    std::weak_ptr<KLVAuthService> weak = weak_from_this();
    // An answer to a request that a newer one replaced would store tokens older than the newer
    // answer's, or those of an earlier user: it is dropped.
    promise.then(MainQueue::shared(), [weak, generation](const std::optional<KLVAuthAPIResponse>& response) {
        auto self = weak.lock();
        if (self && generation == self->requestGeneration_) self->p_didReceive(response);
    });
    promise.catchError(MainQueue::shared(), [weak, generation](const Error& error) {
        auto self = weak.lock();
        if (self && generation == self->requestGeneration_) self->p_didFail(error);
    });
    p_notify(notice);
}

void KLVAuthService::p_notifyFailure(const Error& error) {
    proxy_.forEach([&](KLVAuthServiceDelegate& target) { target.authServiceTokenRequestFailed(*this, error); });
}

void KLVAuthService::p_didReceive(const std::optional<KLVAuthAPIResponse>& response, const std::optional<Error>& failure) {
    // The flag drops and both tokens are stored before the notice, so targets see the finished
    // state. A response of none clears both, which is also what a failed request passed on by
    // p_didFail does.
    p_setUpdating(false);
    dbService_->setToken(response ? response->token : std::nullopt);
    dbService_->setRefreshToken(response ? response->refreshToken : std::nullopt);
    p_notify(&KLVAuthServiceDelegate::authServiceDidUpdateToken);
    const auto token = dbService_->token();
    if (token && !token->empty()) return;
    // What waits for a token learns that none is coming from this request.
    p_notifyFailure(failure ? *failure : klvChat_errorWithCode(kKLVChatUnauthorizedCode, std::string("Unauthenticated.")));
    std::weak_ptr<KLVAuthService> weak = weak_from_this();
    dispatchAfter(kReloginCheckDelay, MainQueue::shared(), [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Looks at the token held after the wait, not at this answer, so a sign-in that succeeded
        // within those 10 s makes a further one needless.
        const auto current = self->dbService_->token();
        if (!current || current->empty()) self->p_needRelogin();
    });
}

void KLVAuthService::p_didFail(const Error& error) {
    // The error's own text only: it never carries a token.
    KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't update AUTH tokens %@", error.description);
    // A 401 asks for a fresh sign-in without the 10 s wait. Other errors, such as a lost
    // connection, take the p_didReceive path: its token-update notice goes out and the check comes
    // later.
    if (klvChat_isUnathorized(error)) {
        p_setUpdating(false);
        dbService_->setToken(std::nullopt);
        dbService_->setRefreshToken(std::nullopt);
        p_notifyFailure(error);
        p_needRelogin();
        return;
    }
    p_didReceive(std::nullopt, error);
}

void KLVAuthService::mutateURLRequest(net::URLRequest& request) const {
    // With no token stored the value is "Bearer " with nothing after it. currentAuthorization runs
    // through this method too, so the executor can compare a sent header with the current one as
    // plain text.
    request.setValue("Bearer " + dbService_->token().value_or(""), "Authorization");
}

net::URLRequest KLVAuthService::requestForSocketID(const std::string& socketId, const std::string& channelName) const {
    net::URLRequest request(socketBaseAuthURL_);
    request.httpMethod = "POST";
    // Socket "12.34" and channel "room@7" give "socket_id=12.34&channel_name=room%407"; the & and
    // = that divide the fields are added after the escaping and stay as they are.
    request.setBody("socket_id=" + klvChat_socketAuthEscaped(socketId) +
                    "&channel_name=" + klvChat_socketAuthEscaped(channelName));
    mutateURLRequest(request);
    return request;
}

}  // namespace kelvra
