/*
 * Runs chat web queries against the REST server, holding them in a queue until an access token is
 * there. executeQuery wraps a query in an operation; when the queue starts it, the operation asks
 * the executor for the signed request, sends it and hands the parsed outcome back on the main
 * queue. A 401 sends the query round again as a new operation, up to a limit, and other outcomes
 * settle it. The auth service's state decides whether the queue runs, and its failure notice
 * rejects the queries still waiting.
 */
#include "app/chat/klv_chat_executor.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/data/klv_api_request_format.h"

namespace kelvra {

namespace {

// Settles an operation whose transfer was cancelled: the promise then runs neither of its
// continuations and releases them, which releases this guard.
class KLVChatTransferGuard {
public:
    explicit KLVChatTransferGuard(std::function<void()> onDropped) : onDropped_(std::move(onDropped)) {}
    // A flag still unset here means that neither continuation ran; without this call the operation
    // would never finish and its query would never be settled.
    ~KLVChatTransferGuard() {
        if (!handled_ && onDropped_) onDropped_();
    }
    void markHandled() { handled_ = true; }

private:
    std::function<void()> onDropped_;
    std::atomic<bool> handled_{false};
};

}  // namespace

// --- KLVChatWebQueryOperation ----------------------------------------------------------------------

KLVChatWebQueryOperation::KLVChatWebQueryOperation(std::shared_ptr<KLVChatAPIInterface> api, KLVChatQueryRef query,
                                                   std::uint64_t attemptsCount,
                                                   std::weak_ptr<KLVChatAPIWebRequestOperationDelegate> delegate)
    : query_(std::move(query)), attemptsCount_(attemptsCount), api_(api), delegate_(std::move(delegate)) {}

void KLVChatWebQueryOperation::main() {
    auto delegate = delegate_.lock();
    auto api = api_.lock();
    if (isCancelled() || !delegate || !api) {
        finish();
        if (query_) query_->cancel();
        return;
    }
    // The request is built now and not on enqueueing, so it carries the token stored once the
    // queue was let go, not one from before the wait.
    auto request = delegate->operationURLRequestForQuery(*this);
    if (!request) {
        // Refused before sending (an unsafe path, no image): nothing goes out.
        auto self = std::static_pointer_cast<KLVChatWebQueryOperation>(shared_from_this());
        // Passed through the main queue, as the outcomes of a transfer are, so the executor's
        // completion handlers and the auth counters they change stay on one thread.
        MainQueue::shared().async([self, error = request.error()] { self->p_complete(error); });
        return;
    }
    auto self = std::static_pointer_cast<KLVChatWebQueryOperation>(shared_from_this());
    auto guard = std::make_shared<KLVChatTransferGuard>([self] {
        self->finish();
        self->query_->cancel();
    });
    auto sent = api->asyncSendRequest(*request, kPriority);
    sent.then(MainQueue::shared(), [self, guard, description = klv_redactedDescription(*request)](const KLVAPIReply& reply) {
        guard->markHandled();
        auto currentDelegate = self->delegate_.lock();
        if (!currentDelegate) return self->p_complete(Error::cancelled());
        // A reply that is no object is logged and replaced by an empty one, which leaves it to the
        // parsing step to decide whether that is a failure.
        nlohmann::json object = nlohmann::json::object();
        if (reply.object && reply.object->is_object()) {
            object = *reply.object;
        } else {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Backend response is not dictionary! %@, for request %@",
                          reply.object ? std::string(reply.object->type_name()) : std::string("(empty body)"), description);
        }
        self->p_complete(currentDelegate->operationParseWebResponse(*self, object));
    });
    sent.catchError(MainQueue::shared(), [self, guard](const Error& error) {
        guard->markHandled();
        self->p_complete(error);
    });
}

void KLVChatWebQueryOperation::p_complete(const Result<KLVChatResponseRef>& outcome) {
    // Finishing first frees the operation's place in the queue before the delegate acts, which may
    // add a retry.
    finish();
    auto delegate = delegate_.lock();
    if (!delegate) {
        query_->cancel();
        return;
    }
    if (outcome) delegate->operationDidFinish(*this, *outcome);
    else delegate->operationDidFail(*this, outcome.error());
}

// --- KLVChatWebQueryExecutor -----------------------------------------------------------------------

KLVChatWebQueryExecutor::KLVChatWebQueryExecutor(Key, std::shared_ptr<KLVChatQueryExecutorI> nextExecutor,
                                                 std::string baseURL, std::shared_ptr<KLVChatAPIInterface> api,
                                                 std::shared_ptr<KLVChatWebQueryAuthI> authorizer)
    : nextExecutor_(std::move(nextExecutor)),
      baseURL_(std::move(baseURL)),
      api_(std::move(api)),
      authorizer_(std::move(authorizer)),
      queue_("KLVChatWebQueryExecutor") {
    queue_.setMaxConcurrentOperationCount(kMaxConcurrentOperations);
}

std::shared_ptr<KLVChatWebQueryExecutor> KLVChatWebQueryExecutor::create(
    std::shared_ptr<KLVChatQueryExecutorI> nextExecutor, std::string baseURL, std::shared_ptr<KLVChatAPIInterface> api,
    std::shared_ptr<KLVChatWebQueryAuthI> authorizer) {
    auto executor = std::make_shared<KLVChatWebQueryExecutor>(Key{}, std::move(nextExecutor), std::move(baseURL),
                                                              std::move(api), std::move(authorizer));
    // A shared pointer to the executor exists only after construction, so the constructor can't
    // register it. The state is then read once by hand, because a token kept from an earlier run
    // brings no notice.
    executor->authorizer_->addTarget(executor);
    executor->p_updateHolding();
    return executor;
}

KLVChatWebQueryExecutor::~KLVChatWebQueryExecutor() {
    authorizer_->removeTarget(this);
    queue_.cancelAllOperations();
}

void KLVChatWebQueryExecutor::p_updateHolding() {
    const bool updating = authorizer_->isUpdating();
    const bool tokens = authorizer_->isExistsTokens();
    // A new request on its way or a stored token makes the last failure out of date; dropping it
    // lets p_enqueue take queries again.
    if (updating || tokens) {
        std::lock_guard lock(mutex_);
        tokenFailure_.reset();
    }
    // Held while a request is on its way even if a token exists, since that token is about to be
    // replaced; held without a token, since queries would go out with an empty bearer value.
    queue_.setSuspended(updating || !tokens);
}

std::optional<Error> KLVChatWebQueryExecutor::p_tokenFailure() const {
    std::lock_guard lock(mutex_);
    if (!tokenFailure_ || authorizer_->isUpdating() || authorizer_->isExistsTokens()) return std::nullopt;
    return tokenFailure_;
}

void KLVChatWebQueryExecutor::authServiceTokenRequestFailed(KLVAuthService&, const Error& error) {
    p_updateHolding();
    // An empty token is a token: the queue goes on with it and the server answers.
    if (authorizer_->isExistsTokens()) return;
    std::vector<std::shared_ptr<KLVChatWebQueryOperation>> held;
    {
        // Only operations not yet started are taken; a running one ends through p_complete. They
        // are gathered under the lock but rejected after it, because a rejection may lead to a new
        // executeQuery, and p_enqueue takes this same non-recursive mutex.
        std::lock_guard lock(mutex_);
        tokenFailure_ = error;
        for (const auto& weak : waiting_)
            if (auto operation = weak.lock(); operation && !operation->isExecuting() && !operation->isFinished() && !operation->isCancelled())
                held.push_back(std::move(operation));
        waiting_.clear();
    }
    for (const auto& operation : held) {
        // Cancelled first, so that the queue later drops it unsent; the rejection settles the query.
        operation->cancel();
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Fail query %@ waiting for a token with error %@",
                      operation->query()->description(), error.description);
        operation->query()->reject(error);
    }
}

void KLVChatWebQueryExecutor::executeQuery(const KLVChatQueryRef& query) {
    if (!query) return;
    if (dynamic_cast<const KLVChatAPIWebQueryI*>(query.get())) return p_enqueue(query, 0);
    if (nextExecutor_) return nextExecutor_->executeQuery(query);
    // Nobody can run it: settle it silently so that its blocks are released.
    query->cancel();
}

void KLVChatWebQueryExecutor::p_enqueue(const KLVChatQueryRef& query, std::uint64_t attemptsCount) {
    // While a token failure stands the queue is suspended and a query added now would only wait,
    // so it fails at once with the same error; this goes for retries too.
    if (auto failure = p_tokenFailure()) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Fail query %@ without a token with error %@", query->description(),
                      failure->description);
        query->reject(*failure);
        return;
    }
    auto operation = std::make_shared<KLVChatWebQueryOperation>(api_, query, attemptsCount, weak_from_this());
    {
        std::lock_guard lock(mutex_);
        // Entries are cleared out here as new ones come in, so the list doesn't grow with queries
        // already run.
        std::erase_if(waiting_, [](const auto& weak) {
            auto listed = weak.lock();
            return !listed || listed->isExecuting() || listed->isFinished();
        });
        // Listed before it is queued, so a token failure arriving in between finds the operation
        // and cancels it, and the queue then drops it unsent.
        waiting_.push_back(operation);
    }
    queue_.addOperation(operation);
}

Result<net::URLRequest> KLVChatWebQueryExecutor::operationURLRequestForQuery(KLVChatWebQueryOperation& operation) {
    const auto* webQuery = dynamic_cast<const KLVChatAPIWebQueryI*>(operation.query().get());
    if (!webQuery) return klvChat_invalidRequestError("Not a web query");
    auto request = webQuery->httpRequestWithBaseURL(baseURL_);
    if (!request) return request.error();
    auto urlRequest = (*request)->urlRequest();
    if (!urlRequest) return urlRequest;
    authorizer_->mutateURLRequest(*urlRequest);
    // Taken from the request itself, so it is the header really sent, even if the token changes
    // right after.
    operation.setSentAuthorization(urlRequest->value("Authorization").value_or(""));
    return urlRequest;
}

Result<KLVChatResponseRef> KLVChatWebQueryExecutor::operationParseWebResponse(KLVChatWebQueryOperation& operation,
                                                                              const nlohmann::json& reply) {
    // The server can report an error in a reply that was delivered fine; returned as an error
    // here, a 401 of that kind reaches operationDidFail and can be retried.
    if (auto error = errorParser_.parseErrorFromBackendObject(reply)) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't execute query %@, error %@", operation.query()->description(),
                      error->description);
        return *error;
    }
    const auto* webQuery = dynamic_cast<const KLVChatAPIWebQueryI*>(operation.query().get());
    if (!webQuery) return KLVChatResponseRef();
    return webQuery->parseWebResponse(reply);
}

void KLVChatWebQueryExecutor::operationDidFinish(KLVChatWebQueryOperation& operation, const KLVChatResponseRef& response) {
    // Clears the auth service's counts of renewals and sign-ins, so later refusals start with a
    // full allowance again.
    authorizer_->tokenAccepted();
    operation.query()->fulfill(response);
}

void KLVChatWebQueryExecutor::operationDidFail(KLVChatWebQueryOperation& operation, const Error& error) {
    // The first send has count 0, so a query is sent kMaxRetries + 1 times at most. Say three
    // queries went out with token A: the first refusal starts the renewal, the second finds it
    // running and only queues again, and the third, arriving once B is stored, carries "Bearer A"
    // against "Bearer B" and is queued without another renewal.
    if (klvChat_isUnathorized(error) && operation.attemptsCount() < kMaxRetries) {
        // Only a refusal of the token stored now renews it. A request that went out with an
        // earlier token, or one refused while a renewal is on its way, is sent again with the
        // token that renewal brings: a second renewal with the same refresh token would void the
        // first one's tokens. The renewal holds the queue first, so the new send waits for it.
        if (!authorizer_->isUpdating() && operation.sentAuthorization() == authorizer_->currentAuthorization())
            authorizer_->updateTokenWithRefreshToken();
        p_enqueue(operation.query(), operation.attemptsCount() + 1);
        return;
    }
    KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Fail query %@ with error %@ attemptsCount %ld", operation.query()->description(),
                  error.description, static_cast<long>(operation.attemptsCount()));
    operation.query()->reject(error);
}

}  // namespace kelvra
