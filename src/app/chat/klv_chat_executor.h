#pragma once
// Runs the chat REST queries: one operation queue of at most 5 requests, held while the chat tokens
// are missing or being fetched; each request gets the bearer token, goes through the backend client
// at priority 0.7, and its reply settles the query: an error reply ("code") is a chat error, 401
// renews the token and sends the query again (at most 3 sends), anything else is read by the query.
// When a sign-in or renewal ends without a token, the queries held for it fail with its error.
//
// A query that no executor can run is cancelled: no block of it runs and all are released.
// Threads: executeQuery from any thread; requests are built on the queue's worker threads; replies,
// settling and retries run on the main queue.
// Logs name the query (its call and chat id) and the error; never a token or a body.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/klv_chat_auth.h"
#include "app/chat/klv_chat_query.h"
#include "platform/foundation/operation_queue.h"

namespace kelvra {

class KLVChatWebQueryOperation;

class KLVChatAPIWebRequestOperationDelegate {
public:
    virtual ~KLVChatAPIWebRequestOperationDelegate() = default;
    virtual Result<net::URLRequest> operationURLRequestForQuery(KLVChatWebQueryOperation& operation) = 0;
    virtual Result<KLVChatResponseRef> operationParseWebResponse(KLVChatWebQueryOperation& operation,
                                                                 const nlohmann::json& reply) = 0;
    virtual void operationDidFinish(KLVChatWebQueryOperation& operation, const KLVChatResponseRef& response) = 0;
    virtual void operationDidFail(KLVChatWebQueryOperation& operation, const Error& error) = 0;
};

class KLVChatWebQueryOperation final : public Operation {
public:
    static constexpr float kPriority = 0.7f;

    KLVChatWebQueryOperation(std::shared_ptr<KLVChatAPIInterface> api, KLVChatQueryRef query, std::uint64_t attemptsCount,
                             std::weak_ptr<KLVChatAPIWebRequestOperationDelegate> delegate);

    const KLVChatQueryRef& query() const { return query_; }
    std::uint64_t attemptsCount() const { return attemptsCount_; }
    // The "Authorization" value the request went out with (set before it is sent).
    const std::string& sentAuthorization() const { return sentAuthorization_; }
    void setSentAuthorization(std::string value) { sentAuthorization_ = std::move(value); }
    bool isAsynchronous() const override { return true; }
    void main() override;

private:
    void p_complete(const Result<KLVChatResponseRef>& outcome);

    KLVChatQueryRef query_;
    std::uint64_t attemptsCount_;
    std::string sentAuthorization_;
    std::weak_ptr<KLVChatAPIInterface> api_;
    std::weak_ptr<KLVChatAPIWebRequestOperationDelegate> delegate_;
};

class KLVChatWebQueryExecutor final : public KLVChatQueryExecutorI,
                                      public KLVChatAPIWebRequestOperationDelegate,
                                      public KLVAuthServiceDelegate,
                                      public std::enable_shared_from_this<KLVChatWebQueryExecutor> {
public:
    static constexpr int kMaxConcurrentOperations = 5;
    static constexpr std::uint64_t kMaxRetries = 2;

    // Registers itself with the authorizer and holds the queue as the tokens say.
    static std::shared_ptr<KLVChatWebQueryExecutor> create(std::shared_ptr<KLVChatQueryExecutorI> nextExecutor,
                                                           std::string baseURL, std::shared_ptr<KLVChatAPIInterface> api,
                                                           std::shared_ptr<KLVChatWebQueryAuthI> authorizer);
    ~KLVChatWebQueryExecutor() override;

    const std::string& baseURL() const { return baseURL_; }
    OperationQueue& queue() { return queue_; }
    bool isHeld() const { return queue_.isSuspended(); }

    void executeQuery(const KLVChatQueryRef& query) override;

    void authServiceStartedLogin(KLVAuthService&) override { p_updateHolding(); }
    void authServiceStartedUpdateToken(KLVAuthService&) override { p_updateHolding(); }
    void authServiceDidUpdateToken(KLVAuthService&) override { p_updateHolding(); }
    void authServiceNeedRelogin(KLVAuthService&) override { p_updateHolding(); }
    // While no token is stored, the queries waiting for one fail with the error; so does every
    // query run before the next sign-in or renewal starts.
    void authServiceTokenRequestFailed(KLVAuthService&, const Error& error) override;

    Result<net::URLRequest> operationURLRequestForQuery(KLVChatWebQueryOperation& operation) override;
    Result<KLVChatResponseRef> operationParseWebResponse(KLVChatWebQueryOperation& operation,
                                                         const nlohmann::json& reply) override;
    void operationDidFinish(KLVChatWebQueryOperation& operation, const KLVChatResponseRef& response) override;
    void operationDidFail(KLVChatWebQueryOperation& operation, const Error& error) override;

    struct Key {};
    KLVChatWebQueryExecutor(Key, std::shared_ptr<KLVChatQueryExecutorI> nextExecutor, std::string baseURL,
                            std::shared_ptr<KLVChatAPIInterface> api, std::shared_ptr<KLVChatWebQueryAuthI> authorizer);

private:
    void p_enqueue(const KLVChatQueryRef& query, std::uint64_t attemptsCount);
    void p_updateHolding();
    // The error a query fails with at once: the last token request's while it left no token and
    // nothing is on its way to bring one.
    std::optional<Error> p_tokenFailure() const;

    std::shared_ptr<KLVChatQueryExecutorI> nextExecutor_;
    std::string baseURL_;
    std::shared_ptr<KLVChatAPIInterface> api_;
    std::shared_ptr<KLVChatWebQueryAuthI> authorizer_;
    KLVChatWebQueryErrorParser errorParser_;
    mutable std::mutex mutex_;
    // Operations added and not yet started (some may have started since: they are skipped).
    std::vector<std::weak_ptr<KLVChatWebQueryOperation>> waiting_;
    std::optional<Error> tokenFailure_;
    OperationQueue queue_;
};

}  // namespace kelvra
