#pragma once
// The chat server's own sign-in: an access token and a refresh token for the application's user,
// kept in the secret store, the bearer header of every chat request and of the real-time channel's
// authorisation, and renewal of the access token when the server refuses it (code 401).
//
// Targets (the REST executor, the real-time channel, the facade) hear when a sign-in or renewal
// starts, when new tokens are stored and when a fresh sign-in is needed; they are held weakly.
// Threads: results, the 10 s check and the notifications they cause run on the main queue; the
// token store is read from the REST executor's worker threads and guards itself with a mutex.
// No token, password or request body is ever written to a log.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/chat/klv_chat_query.h"
#include "app/ui_foundation/delegate_proxies.h"
#include "platform/foundation/secret_store.h"
#include "platform/foundation/timer.h"

namespace kelvra {

class KLVAuthService;

class KLVAuthServiceDelegate {
public:
    virtual ~KLVAuthServiceDelegate() = default;
    virtual void authServiceStartedLogin(KLVAuthService&) {}
    virtual void authServiceStartedUpdateToken(KLVAuthService&) {}
    virtual void authServiceDidUpdateToken(KLVAuthService&) {}
    virtual void authServiceNeedRelogin(KLVAuthService&) {}
    // A sign-in or renewal ended without a usable token: `error` is its error, or the chat's 401
    // "Unauthenticated." for a reply without a token. Comes before any fresh sign-in it asks for.
    virtual void authServiceTokenRequestFailed(KLVAuthService&, const Error&) {}
};

// What the REST executor needs of the auth service.
class KLVChatWebQueryAuthI {
public:
    virtual ~KLVChatWebQueryAuthI() = default;
    virtual void updateTokenWithRefreshToken() = 0;
    // A request went through with the current token: failed sign-ins are forgotten.
    virtual void tokenAccepted() {}
    virtual void addTarget(const std::shared_ptr<KLVAuthServiceDelegate>& target) = 0;
    virtual void removeTarget(const KLVAuthServiceDelegate* target) = 0;
    virtual bool isUpdating() const = 0;
    virtual bool isExistsTokens() const = 0;
    // Sets "Authorization" to "Bearer <access token>", replacing any earlier value.
    virtual void mutateURLRequest(net::URLRequest& request) const = 0;
    // The "Authorization" value a request made now would carry.
    std::string currentAuthorization() const {
        net::URLRequest request;
        mutateURLRequest(request);
        return request.value("Authorization").value_or("");
    }
};

// What the real-time channel needs of it: the same, and the channel's authorisation request.
class KLVChatSocketAuthI : public KLVChatWebQueryAuthI {
public:
    virtual net::URLRequest requestForSocketID(const std::string& socketId, const std::string& channelName) const = 0;
};

struct KLVAuthAPIResponse {
    std::optional<std::string> token;
    std::optional<std::string> refreshToken;
};

// Holds the two tokens.
class KLVAuthDBServiceInterface {
public:
    virtual ~KLVAuthDBServiceInterface() = default;
    virtual std::optional<std::string> token() const = 0;
    virtual void setToken(const std::optional<std::string>& token) = 0;
    virtual std::optional<std::string> refreshToken() const = 0;
    virtual void setRefreshToken(const std::optional<std::string>& token) = 0;
};

// The tokens in memory, mirrored to the secret store under "KLVAPIAuthorizerDBAccessTokenKey" and
// "KLVAPIAuthorizerDBRefreshTokenKey" (never the user defaults). A value is read from the store
// when none is held; none removes the key; setting the value held writes nothing. Thread-safe.
class KLVAuthDBService final : public KLVAuthDBServiceInterface {
public:
    static constexpr const char* kAccessTokenKey = "KLVAPIAuthorizerDBAccessTokenKey";
    static constexpr const char* kRefreshTokenKey = "KLVAPIAuthorizerDBRefreshTokenKey";

    explicit KLVAuthDBService(SecretStore& store = SecretStore::standard()) : store_(store) {}
    std::optional<std::string> token() const override { return read(token_, kAccessTokenKey); }
    void setToken(const std::optional<std::string>& token) override { write(token_, kAccessTokenKey, token); }
    std::optional<std::string> refreshToken() const override { return read(refreshToken_, kRefreshTokenKey); }
    void setRefreshToken(const std::optional<std::string>& token) override {
        write(refreshToken_, kRefreshTokenKey, token);
    }

private:
    std::optional<std::string> read(std::optional<std::string>& held, const char* key) const;
    void write(std::optional<std::string>& held, const char* key, const std::optional<std::string>& value);

    SecretStore& store_;
    mutable std::mutex mutex_;
    mutable std::optional<std::string> token_;
    mutable std::optional<std::string> refreshToken_;
};

// The token requests: POST of a JSON body to "<base>/<endpoint>".
class KLVAuthAPIRequestBuilder {
public:
    explicit KLVAuthAPIRequestBuilder(std::string authBaseURL) : authBaseURL_(std::move(authBaseURL)) {}
    const std::string& authBaseURL() const { return authBaseURL_; }

    // "login/anonymous" {"user_id"}, "login" {"email", "password"}, "refresh" {"refresh_token"}.
    Result<net::URLRequest> requestForAuthWithAnonymousUserId(const std::string& userId) const;
    Result<net::URLRequest> requestForAuthWithEmail(const std::string& email, const std::string& password) const;
    Result<net::URLRequest> requestForAuthWithRefreshToken(const std::string& refreshToken) const;

private:
    Result<net::URLRequest> request(const std::string& endpoint, const nlohmann::ordered_json& body) const;
    std::string authBaseURL_;
};

class KLVAuthAPIServiceInterface {
public:
    virtual ~KLVAuthAPIServiceInterface() = default;
    // Each gives a response (none for a reply that is no object) or an error.
    virtual Promise<std::optional<KLVAuthAPIResponse>> authWithEmail(const std::string& email,
                                                                    const std::string& password) = 0;
    virtual Promise<std::optional<KLVAuthAPIResponse>> authWithAnonymousUserId(const std::string& userId) = 0;
    virtual Promise<std::optional<KLVAuthAPIResponse>> authWithRefreshToken(const std::string& refreshToken,
                                                                           const KLVChatWebQueryAuthI& authorizer) = 0;
};

// Sends the token requests at priority 1.0 and reads the replies: "code" (a number or a text) is a
// chat error with "message"; otherwise "token" and "refresh_token".
class KLVAuthAPIService final : public KLVAuthAPIServiceInterface {
public:
    static constexpr float kPriority = 1.0f;
    KLVAuthAPIService(std::shared_ptr<KLVChatAPIInterface> api, std::string authBaseURL)
        : api_(std::move(api)), requestBuilder_(std::move(authBaseURL)) {}

    const KLVAuthAPIRequestBuilder& requestBuilder() const { return requestBuilder_; }
    Promise<std::optional<KLVAuthAPIResponse>> authWithEmail(const std::string& email,
                                                            const std::string& password) override;
    Promise<std::optional<KLVAuthAPIResponse>> authWithAnonymousUserId(const std::string& userId) override;
    Promise<std::optional<KLVAuthAPIResponse>> authWithRefreshToken(const std::string& refreshToken,
                                                                   const KLVChatWebQueryAuthI& authorizer) override;

    static Result<std::optional<KLVAuthAPIResponse>> responseFromReply(const std::optional<nlohmann::json>& reply);

private:
    Promise<std::optional<KLVAuthAPIResponse>> send(const Result<net::URLRequest>& request);
    std::shared_ptr<KLVChatAPIInterface> api_;
    KLVAuthAPIRequestBuilder requestBuilder_;
};

// One token request at a time decides the tokens: a sign-in asked for while one for the same user
// id is on its way shares it (nothing more is sent), and a request started while another is on its
// way replaces it (the earlier answer is dropped when it comes). Sign-ins that bring no usable
// token back off: the first fresh sign-in a failure asks for goes at
// once, the next ones after 1, 2, 4 ... seconds (at most kMaxReloginGap); after kMaxReloginTries of
// them nothing more is asked for, and after kMaxRenewals renewals a fresh sign-in is asked for in
// place of another renewal, until a request goes through with the token (`tokenAccepted`) or
// `resetSignInTries` (a user's action, a start). A renewal asked for while a sign-in or renewal is
// on its way is left to that one.
class KLVAuthService final : public KLVChatSocketAuthI, public std::enable_shared_from_this<KLVAuthService> {
public:
    static constexpr double kReloginCheckDelay = 10.0;
    static constexpr int kMaxReloginTries = 5;
    static constexpr int kMaxRenewals = 3;
    static constexpr double kMaxReloginGap = 60.0;

    // `baseURL`: the REST base the token endpoints lie below; `socketAuthBaseURL`: the real-time
    // channel's authorisation endpoint.
    static std::shared_ptr<KLVAuthService> create(std::shared_ptr<KLVChatAPIInterface> api, std::string baseURL,
                                                  std::string socketAuthBaseURL);
    static std::shared_ptr<KLVAuthService> create(std::shared_ptr<KLVAuthAPIServiceInterface> apiService,
                                                  std::shared_ptr<KLVAuthDBServiceInterface> dbService,
                                                  std::string socketAuthBaseURL);

    // Shares the sign-in on its way when it is for the same user id.
    void anonymouseLoginWithUserId(const std::string& userId);
    void loginWithEmail(const std::string& email, const std::string& password);

    // KLVChatWebQueryAuthI
    void updateTokenWithRefreshToken() override;
    void tokenAccepted() override;
    void addTarget(const std::shared_ptr<KLVAuthServiceDelegate>& target) override { proxy_.addTarget(target); }
    void removeTarget(const KLVAuthServiceDelegate* target) override { proxy_.removeTarget(target); }
    bool isUpdating() const override;
    // An access token is stored (also the empty text).
    bool isExistsTokens() const override { return dbService_->token().has_value(); }
    void mutateURLRequest(net::URLRequest& request) const override;

    // The real-time channel's authorisation request: POST to the socket endpoint, body
    // "socket_id=%@&channel_name=%@" (both percent-encoded over "!*'();:@&=+$,/?%#[] "), the
    // bearer header and nothing else.
    net::URLRequest requestForSocketID(const std::string& socketId, const std::string& channelName) const override;

    // Failed sign-ins are forgotten: the next failure may ask for a sign-in at once again.
    void resetSignInTries();
    // Every try was used up: no sign-in is asked for until `resetSignInTries` or `tokenAccepted`.
    bool gaveUpSigningIn() const { return reloginTries_ >= kMaxReloginTries && !reloginTimer_; }

    const std::string& socketBaseAuthURL() const { return socketBaseAuthURL_; }
    KLVAuthDBServiceInterface& dbService() const { return *dbService_; }

    struct Key {};
    KLVAuthService(Key, std::shared_ptr<KLVAuthAPIServiceInterface> apiService,
                   std::shared_ptr<KLVAuthDBServiceInterface> dbService, std::string socketAuthBaseURL);

private:
    // `signInUserId`: the user id of a sign-in that later ones for the same id may share.
    void p_start(Promise<std::optional<KLVAuthAPIResponse>> promise, void (KLVAuthServiceDelegate::*notice)(KLVAuthService&),
                 std::optional<std::string> signInUserId = std::nullopt);
    // `failure`: the error of a request that failed (the tokens are then none).
    void p_didReceive(const std::optional<KLVAuthAPIResponse>& response, const std::optional<Error>& failure = std::nullopt);
    void p_notifyFailure(const Error& error);
    void p_didFail(const Error& error);
    void p_setUpdating(bool updating);
    void p_notify(void (KLVAuthServiceDelegate::*notice)(KLVAuthService&));
    // Asks the targets for a fresh sign-in, within the back-off above.
    void p_needRelogin();

    std::shared_ptr<KLVAuthAPIServiceInterface> apiService_;
    std::shared_ptr<KLVAuthDBServiceInterface> dbService_;
    std::string socketBaseAuthURL_;
    KLVMultidelegateProxy<KLVAuthServiceDelegate> proxy_;
    mutable std::mutex mutex_;
    bool isUpdating_ = false;
    // Main thread only.
    int reloginTries_ = 0;
    int renewals_ = 0;
    std::shared_ptr<Timer> reloginTimer_;
    bool gaveUpLogged_ = false;
    // The request on its way: only the answer to the newest one counts.
    std::uint64_t requestGeneration_ = 0;
    std::optional<std::string> signInUserId_;
};

// Percent-encodes the characters "!*'();:@&=+$,/?%#[] " of `text`; everything else stays.
std::string klvChat_socketAuthEscaped(std::string_view text);

}  // namespace kelvra
