/*
 * Runs each request object as an asynchronous operation around one data task, and separately turns
 * reply bytes into a result object or an error. execute gives the same promise to the operation
 * and to the caller, so whatever main settles is what the caller receives. The promise is
 * fulfilled with raw bytes; reading the envelope is left to whoever wraps them in the response
 * reader. The shared service lives in a slot guarded by a mutex, and both the getter and the
 * setter go through that lock.
 */
#include "app/data/kws_web_service.h"

#include "app/data/klv_api_errors.h"
#include "app/data/klv_api_request_format.h"
#include "platform/foundation/json_value.h"

namespace kelvra {

namespace {

// `withQuery` false leaves out the query, which carries the user id: error lines name no user.
std::string describe(const KwsRequestRef& request, bool withQuery) {
    // The URL request is built again just for this text. One that cannot be built gives its error
    // in angle brackets, so a log line still has something to show.
    auto urlRequest = request->urlRequest();
    if (!urlRequest) return "<" + urlRequest.error().description + ">";
    std::string url = urlRequest->url;
    // "/a?id=7" becomes "/a". Without a "?" find returns npos, and substr then keeps the whole
    // text.
    if (!withQuery) url = url.substr(0, url.find('?'));
    return urlRequest->httpMethod + " " + url;
}

// A function-local static is made on first use, under the language's own lock, so the mutex is
// ready even for a call made during static initialisation.
std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<KwsWebServiceOnUrlSession>& sharedSlot() {
    static std::shared_ptr<KwsWebServiceOnUrlSession> slot;
    return slot;
}

}  // namespace

// Each bound belongs to the lower class: 0.3 gives Low, 0.31 gives Normal. The bounds are floats
// because execute narrows its double first, so 0.3 arrives as exactly 0.3f and still compares
// equal.
OperationQueuePriority KwsQueuePriorityForPriority(float priority) {
    if (priority <= 0.1f) return OperationQueuePriority::VeryLow;
    if (priority <= 0.3f) return OperationQueuePriority::Low;
    if (priority <= 0.5f) return OperationQueuePriority::Normal;
    if (priority <= 0.7f) return OperationQueuePriority::High;
    return OperationQueuePriority::VeryHigh;
}

KwsWebServiceOperation::KwsWebServiceOperation(std::shared_ptr<net::URLSession> urlSession, KwsRequestRef request,
                                               float priority, Promise<KwsWebResponse> promise,
                                               KwsWebService::ProgressBlock progressBlock)
    : urlSession_(std::move(urlSession)), request_(std::move(request)), priority_(priority),
      promise_(std::move(promise)), progressBlock_(std::move(progressBlock)) {
    // The priority acts twice: as a class here, ordering the operations that wait, and as the raw
    // number on the data task in main.
    setQueuePriority(KwsQueuePriorityForPriority(priority_));
}

void KwsWebServiceOperation::main() {
    auto urlRequest = request_->urlRequest();
    if (!urlRequest) {
        // A request that cannot be made (its body cannot be produced) is not sent.
        promise_.reject(urlRequest.error());
        // The operation is asynchronous, so returning from main does not end it. Every path that
        // settles the promise must also call finish, or the operation would go on holding its
        // place in the queue.
        finish();
        return;
    }
    // Replies are JSON documents, or a map frame well under the same size: nothing beyond what the
    // parser would read is taken. A request that declares its own bound keeps it.
    if (urlRequest->maximumBodyBytes <= 0) urlRequest->maximumBodyBytes = static_cast<std::int64_t>(kMaxJsonBytes);
    // The task's handler holds the operation weakly, so a task does not keep its operation alive.
    // If the operation is gone when the reply arrives, the reply is dropped.
    std::weak_ptr<Operation> weakSelf = shared_from_this();
    auto task = urlSession_->dataTask(std::move(*urlRequest), [weakSelf](Result<net::URLSessionResponse> result) {
        auto self = std::static_pointer_cast<KwsWebServiceOperation>(weakSelf.lock());
        if (!self) return;
        if (!result) {
            self->promise_.reject(result.error());
        } else {
            self->promise_.fulfill(KwsWebResponse{std::move(result->data), std::move(result->response)});
        }
        // The promise is settled first and the place in the queue given up afterwards, for
        // failures and replies alike.
        self->finish();
    });
    task->setPriority(priority_);
    task->resume();
}

KwsWebServiceOnUrlSession::KwsWebServiceOnUrlSession(std::shared_ptr<net::URLSession> urlSession,
                                                     int maxConcurrentOperationCount, std::shared_ptr<KlgLog> log)
    : urlSession_(std::move(urlSession)), queue_("KwsWebService"), log_(std::move(log)) {
    queue_.setMaxConcurrentOperationCount(maxConcurrentOperationCount);
}

std::shared_ptr<KwsWebServiceOnUrlSession> KwsWebServiceOnUrlSession::shared() {
    // The lock covers both the test and the creation, so two threads asking first at the same
    // moment get one service, not two.
    std::lock_guard lock(sharedMutex());
    auto& slot = sharedSlot();
    if (!slot) {
        slot = std::make_shared<KwsWebServiceOnUrlSession>(net::URLSession::shared().shared_from_this(), 20,
                                                           KlvLog::network());
    }
    return slot;
}

// Callers that already hold the earlier service keep it alive through their own pointer. Setting
// null empties the slot, and the next shared() makes a default service.
void KwsWebServiceOnUrlSession::setShared(std::shared_ptr<KwsWebServiceOnUrlSession> service) {
    std::lock_guard lock(sharedMutex());
    sharedSlot() = std::move(service);
}

Promise<KwsWebResponse> KwsWebServiceOnUrlSession::execute(const KwsRequestRef& request, ProgressBlock progress,
                                                           double priority) {
    // Without a log the request is not built here at all; the operation builds its own when it
    // runs.
    if (log_) {
        // Redacted at every level: the query carries the user id.
        auto urlRequest = request->urlRequest();
        log_->debug({{"req", urlRequest ? klv_redactedDescription(*urlRequest) : describe(request, false)}},
                    "Starting url request");
    }
    Promise<KwsWebResponse> promise;
    queue_.addOperation(std::make_shared<KwsWebServiceOperation>(urlSession_, request, static_cast<float>(priority),
                                                                 promise, std::move(progress)));
    // This handler only logs; the caller learns of the error from the returned promise. It owns
    // copies of the log and the request because it may run after this call has returned.
    promise.catchError(globalQueue(QualityOfService::Background), [log = log_, request](const Error&) {
        if (log) log->error({{"req", describe(request, false)}}, "Can't execute url request");
    });
    return promise;
}

// call_once lets several threads read a const object: one parses while the others wait, and all
// get the same stored outcome. Each path through the block must set lazyResponse_, as it is
// dereferenced right after.
const KqsKelvraAPIResult& KqsKelvraAPIResponseFromData::response() const {
    std::call_once(once_, [this] {
        auto parsed = parseJson(std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size()));
        if (!parsed) {
            KlvLog::network()->error({{"error", parsed.error().description}}, "reply is not JSON");
            lazyResponse_ = parsed.error();
            return;
        }
        const nlohmann::json& top = *parsed;
        if (!top.is_object()) {
            lazyResponse_ = klvAPIUnknownError();
            return;
        }
        const auto status = top.find("status");
        if (status != top.end() && status->is_string() && status->get<std::string>() == "success") {
            const auto response = top.find("response");
            if (response != top.end() && response->is_object()) {
                lazyResponse_ = *response;
            } else if (response != top.end() && response->is_array() &&
                       std::all_of(response->begin(), response->end(), [](const auto& v) { return v.is_object(); })) {
                // A list is wrapped so that readers get an object in either case: [{"id":1}]
                // becomes {"result":[{"id":1}]}. An empty list passes the test too and gives
                // {"result":[]}.
                lazyResponse_ = nlohmann::json{{"result", *response}};
            } else {
                lazyResponse_ = klvAPIUnknownError();
            }
            return;
        }
        // Reached for any status other than the text "success", including a missing one. The
        // backend's own description is used when it is a string.
        const auto description = top.find("description");
        if (description != top.end() && description->is_string()) {
            lazyResponse_ = klvAPIErrorWithDescription(description->get<std::string>());
        } else {
            lazyResponse_ = klvAPIUnknownError();
        }
    });
    return *lazyResponse_;
}

Result<nlohmann::json> KqsKelvraAPIResponseFromData::result() const {
    // The outcome is copied out, so the caller may change or keep it independently of this object.
    const auto& outcome = response();
    if (const auto* error = std::get_if<Error>(&outcome)) return *error;
    return std::get<nlohmann::json>(outcome);
}

}  // namespace kelvra
