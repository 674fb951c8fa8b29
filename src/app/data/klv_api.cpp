/*
 * Sends API requests through one operation queue and turns their outcomes into callbacks or
 * promises. The send forms all end in p_send, which queues an operation; p_completion then parses
 * the body, reports the timing, logs, and hands over a reply or a parse error. The forms differ in
 * the blocks they wrap around that core: an envelope check, a filter for cancellations, or the
 * settling of a promise. The log, the error handler and the time delegate are guarded by one
 * mutex. addToOperation stands apart: it attaches blocks to an operation it is given and brings
 * them to the main queue.
 */
#include "app/data/klv_api.h"

#include <mutex>
#include <utility>

#include "app/analytics/klv_event_logger_new.h"
#include "app/core/yq_session.h"
#include "app/data/klv_analytics_backend.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/yq_pilot.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/json_value.h"

namespace kelvra {

KLVAPI::KLVAPI(Key, std::shared_ptr<net::URLSession> session)
    : session_(std::move(session)), apiQueue_("KLVAPI", QualityOfService::Default) {
    apiQueue_.setMaxConcurrentOperationCount(kMaxConcurrentOperations);
}

KLVAPI& KLVAPI::sharedApi() {
    static const auto shared = [] {
        auto api = create();
        // The static is still being initialised here, so installing the hooks must not call
        // sharedApi(): entering the initialisation again on the same thread is undefined. The
        // hooks that need the client therefore call it inside their lambdas, when they run.
        KLVInstallBackendHooks();
        return api;
    }();
    return *shared;
}

// Builds the object under a shared_ptr, which weak_from_this in p_send and shared_from_this in the
// promise forms depend on.
std::shared_ptr<KLVAPI> KLVAPI::create(std::shared_ptr<net::URLSession> session) {
    return std::make_shared<KLVAPI>(Key{}, std::move(session));
}

// Returns a shared pointer taken under the lock, so a setLog on another thread can't destroy the
// log while a line is being written. With no log set, or after setLog(nullptr), the network log is
// used.
std::shared_ptr<KlgLog> KLVAPI::log() const {
    std::lock_guard lock(mutex_);
    if (log_) return log_;
    return KlvLog::network();
}

void KLVAPI::setLog(std::shared_ptr<KlgLog> log) {
    std::lock_guard lock(mutex_);
    log_ = std::move(log);
}

std::shared_ptr<KLVAPIGlobalErrorHandlerInterface> KLVAPI::globalErrorHandler() const {
    std::lock_guard lock(mutex_);
    return globalErrorHandler_;
}

// Affects only requests sent afterwards: p_send copies the handler into each operation when it
// makes it.
void KLVAPI::setGlobalErrorHandler(std::shared_ptr<KLVAPIGlobalErrorHandlerInterface> handler) {
    std::lock_guard lock(mutex_);
    globalErrorHandler_ = std::move(handler);
}

void KLVAPI::setTimeInfoDelegate(std::weak_ptr<KLVAPITimeDelegate> delegate) {
    std::lock_guard lock(mutex_);
    timeInfoDelegate_ = std::move(delegate);
}

// --- Send family ---------------------------------------------------------------------------------

std::shared_ptr<KLVAPI2Operation> KLVAPI::p_send(const KLVAPIRequest& request, bool parse, float priority,
                                                 ReplyBlock success, ErrorBlock error, ProgressBlock progress,
                                                 ResponseTextReader read) {
    // Taken before the operation is queued, so the reported time includes any wait in the queue as
    // well as the transfer.
    const double start = Clock::current().now();
    // Redacted at every level: a debug line may end up wherever the log goes.
    log()->debug({{"req", klv_redactedDescription(request.request)}}, "start request");

    auto operation = std::make_shared<KLVAPI2Operation>(request, session_);
    operation->setPriority(priority);
    operation->setGlobalErrorHandler(globalErrorHandler());
    // The blocks hold the client weakly, so a pending operation doesn't keep it alive. A reply
    // that comes after the client is gone is dropped, while an error still reaches its block, only
    // without the log line.
    std::weak_ptr<KLVAPI> weak = weak_from_this();
    operation->setCompletionBlockWithSuccess(
        [weak, callerRequest = request.request, start, parse, read = std::move(read), success,
         error](KLVAPIOperationBase& op, const net::Data& body) {
            if (auto self = weak.lock()) self->p_completion(callerRequest, start, op, body, parse, read, success, error);
        },
        [weak, callerRequest = request.request, error](KLVAPIOperationBase&, const Error& e) {
            // A cancellation is kept out of the log but still goes to the error block. The callers
            // need it: the callback forms filter it out, and the promise forms turn it into a
            // cancelled promise.
            if (auto self = weak.lock(); self && !klvIsCancellation(e)) {
                self->log()->error({{"req", klv_redactedDescription(callerRequest)}, {"error", e.description}},
                                   "request failed");
            }
            if (error) error(e);
        },
        std::move(progress));
    // Queued last, once priority, handler and blocks are set, because the operation may start on a
    // worker straight away.
    apiQueue_.addOperation(operation);
    return operation;
}

// Offers the "response" text to the reader, which may be called twice with different texts and
// must cope with having declined the first. False means that nothing was read, and p_completion
// then parses the whole body into a JSON tree.
bool KLVAPI::readResponseText(std::string_view body, const ResponseTextReader& read) {
    // The usual reply: its "response" found without a scan of its own, read once by the reader.
    const auto usual = klvUsualSuccessResponseText(body);
    if (usual && read(*usual)) return true;
    // Any other reply, or one whose middle the reader declined: the envelope read in full. The
    // same text declined once is declined again.
    const auto response = klvSuccessResponseText(body);
    return response && !(usual && *usual == *response) && read(*response);
}

// Ends every operation that brought a body, whatever its status code. The order is parsing,
// timing, log lines, then at most one of the two blocks: a parse error goes to the error block and
// returns, anything else goes to the success block.
void KLVAPI::p_completion(const net::URLRequest& callerRequest, double start, const KLVAPIOperationBase& operation,
                          const net::Data& body, bool parse, const ResponseTextReader& read,
                          const ReplyBlock& success, const ErrorBlock& error) {
    std::optional<nlohmann::json> parsed;
    std::optional<Error> parseError;
    const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    bool textRead = false;
    // The reader gets the first try, and only when JSON was asked for and there is a body. If it
    // takes the text, the full parse below is skipped and the reply carries no object.
    if (parse && read && !body.empty()) textRead = readResponseText(text, read);
    if (parse && !body.empty() && !textRead) {
        auto result = parseJson(text);
        if (result) parsed = std::move(result.value());
        else parseError = result.error();
    }
    // Measured after the parse, so decoding counts too. The clock's difference is scaled by 1000
    // for total_ms: 0.25 becomes 250.
    const double elapsed = (Clock::current().now() - start) * 1000.0;
    const auto response = operation.response();
    const long status = response ? response->statusCode : 0;

    std::shared_ptr<KLVAPITimeDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        // The weak pointer is locked under the mutex, but the call is made after the mutex is
        // released. A delegate may then call the setters or log() of this object without
        // deadlocking, as the mutex isn't recursive.
        delegate = timeInfoDelegate_.lock();
    }
    if (delegate) delegate->didFinishRequest(callerRequest, status, elapsed);

    // The user id, secrets and bodies stay out of lines at info level and above.
    const bool good = !response || status / 100 == 2;
    // Integer division picks the 2xx range: 204 / 100 is 2, 304 / 100 is 3. The result only
    // chooses the log level; a reply with another status still goes on to the success block, where
    // the envelope forms look for the server's error.
    if (good) {
        log()->info({{"req", klv_redactedDescription(callerRequest)}, {"total_ms", elapsed}}, "end request");
    } else {
        log()->error({{"req", klv_redactedDescription(callerRequest)}, {"statusCode", status}, {"total_ms", elapsed}},
                     "end request");
    }

    if (parse && body.empty()) {
        // A reply with nothing to read (a 204 among them) where JSON was asked for: the envelope
        // forms fail with the empty-reply error; the line says why.
        log()->error({{"req", klv_redactedDescription(callerRequest)}, {"statusCode", status}}, "reply is empty");
    }
    // An empty body sets no parse error, so it passes this point and reaches the success block
    // with an empty object.
    if (parseError) {
        log()->error({{"req", klv_redactedDescription(callerRequest)}, {"statusCode", status}, {"error", parseError->description}},
                     "reply is not JSON");
        if (error) error(*parseError);
        return;
    }
    if (!success) return;
    KLVAPIReply reply;
    reply.statusCode = status;
    reply.responseTextRead = textRead;
    // Only one of the two is filled: the tree when JSON was asked for, otherwise a copy of the raw
    // bytes.
    if (parse) reply.object = std::move(parsed);
    else reply.data = body;
    success(reply);
}

namespace {

// The caller's error block without cancellations.
KLVAPI::ErrorBlock withoutCancellation(KLVAPI::ErrorBlock error) {
    // An empty block stays empty instead of being wrapped, so the later "if (error)" tests still
    // tell whether the caller wants errors.
    if (!error) return {};
    return [error = std::move(error)](const Error& e) {
        if (!klvIsCancellation(e)) error(e);
    };
}

KLVAPI::ReplyBlock objectBlock(KLVAPI::JSONBlock success) {
    // Calling an empty std::function throws, so no wrapper is made around one; p_completion skips
    // an empty success block.
    if (!success) return {};
    return [success = std::move(success)](const KLVAPIReply& reply) { success(reply.object); };
}

// The envelope check on a parsed reply, then "response" or the envelope's error.
KLVAPI::ReplyBlock envelopeBlock(KLVAPI::JSONBlock success, KLVAPI::ErrorBlock error) {
    // A block is returned even when success is empty, because the envelope's error must still
    // reach the error block.
    return [success = std::move(success), error = std::move(error)](const KLVAPIReply& reply) {
        // An empty body (a 204 among them) has no envelope to read: say so rather than "unknown".
        if (!reply.object) {
            if (error) error(klvAPIEmptyReplyError());
            return;
        }
        const nlohmann::json& object = *reply.object;
        // The server's own failure comes first: an envelope with an error never reaches success,
        // even if it also has a "response".
        if (auto failure = extractDefaultKelvraError(object)) {
            if (error) error(*failure);
            return;
        }
        if (!success) return;
        const auto it = object.find("response");
        // A missing "response" still counts as success and gives none, whereas a "response" of
        // null gives a value that holds JSON null.
        success(it == object.end() ? std::nullopt : std::optional<nlohmann::json>(*it));
    };
}

}  // namespace

std::shared_ptr<KLVAPI2Operation> KLVAPI::sendRequest(const KLVAPIRequest& request, bool needParseToDictionary,
                                                      float priority, ReplyBlock success, ErrorBlock error,
                                                      ProgressBlock progress) {
    // These forms don't look into the envelope: a well-formed reply that describes a server error
    // arrives in the success block. Use sendRequestWithParsingError to have it checked.
    return p_send(request, needParseToDictionary, priority, std::move(success), withoutCancellation(std::move(error)),
                  std::move(progress));
}

std::shared_ptr<KLVAPI2Operation> KLVAPI::sendRequest(const KLVAPIRequest& request, float priority, JSONBlock success,
                                                      ErrorBlock error) {
    return sendRequest(request, true, priority, objectBlock(std::move(success)), std::move(error), {});
}

std::shared_ptr<KLVAPI2Operation> KLVAPI::sendRequest(const KLVAPIRequest& request, JSONBlock success,
                                                      ErrorBlock error) {
    return sendRequest(request, kDefaultPriority, std::move(success), std::move(error));
}

std::shared_ptr<KLVAPI2Operation> KLVAPI::sendRequestWithParsingError(const KLVAPIRequest& request, float priority,
                                                                      JSONBlock success, ErrorBlock error) {
    // The filtered block is used twice, for envelope errors and for transport or parse errors. A
    // request takes only one of these paths, so the caller hears of a failure once.
    auto filtered = withoutCancellation(std::move(error));
    return p_send(request, true, priority, envelopeBlock(std::move(success), filtered), filtered, {});
}

std::shared_ptr<KLVAPI2Operation> KLVAPI::sendRequestWithParsingError(const KLVAPIRequest& request,
                                                                      JSONBlock success, ErrorBlock error) {
    return sendRequestWithParsingError(request, kDefaultPriority, std::move(success), std::move(error));
}

// --- Promise forms -------------------------------------------------------------------------------

namespace {

// Rejects, or settles silently for a cancellation of any domain.
template <typename T>
void rejectOrCancel(const Promise<T>& promise, const Error& error) {
    // The promise forms call p_send directly and not sendRequest, whose filter would swallow the
    // cancellation and leave the promise unsettled.
    if (klvIsCancellation(error)) promise.cancel();
    else promise.reject(error);
}

// The send family below runs on a background queue, beside the main thread that changes the
// session (a login): the session's values are read here, where the request is made.
KLVAPIRequest decoratedWhereMade(const KLVAPIRequest& request) {
    KLVAPIRequest made = request;
    // A decoration that the caller has already set is kept.
    if (!made.decoration) made.decoration = KLVRequestDecoration::current();
    return made;
}

}  // namespace

Promise<KLVAPIReply> KLVAPI::asyncSendRequestParseKelvraError(const KLVAPIRequest& request, bool parseKelvraError,
                                                              float priority, ProgressBlock progress) {
    Promise<KLVAPIReply> promise;
    // The capture list is evaluated on the calling thread, so the decoration is taken before the
    // work moves to the background queue. Capturing self keeps the client alive until the request
    // has been handed to p_send.
    globalQueue(QualityOfService::Background).async([self = shared_from_this(), request = decoratedWhereMade(request),
                                                     parseKelvraError, priority, progress = std::move(progress),
                                                     promise] {
        auto reject = [promise](const Error& e) { rejectOrCancel(promise, e); };
        // With the envelope check, the promise gets the "response" part as the object and no
        // progress is reported. Without it, the body is left unparsed, the promise gets the raw
        // bytes and the progress block is passed on.
        if (parseKelvraError) {
            self->p_send(request, true, priority,
                         envelopeBlock(
                             [promise](const std::optional<nlohmann::json>& value) {
                                 promise.fulfill(KLVAPIReply{value, {}});
                             },
                             reject),
                         reject, {});
        } else {
            self->p_send(request, false, priority, [promise](const KLVAPIReply& reply) { promise.fulfill(reply); },
                         reject, progress);
        }
    });
    return promise;
}

Promise<KLVAPIReply> KLVAPI::asyncSendRequestReadingResponseText(const KLVAPIRequest& request, float priority,
                                                                 ResponseTextReader read) {
    Promise<KLVAPIReply> promise;
    globalQueue(QualityOfService::Background).async([self = shared_from_this(), request = decoratedWhereMade(request),
                                                     priority, read = std::move(read), promise] {
        auto reject = [promise](const Error& e) { rejectOrCancel(promise, e); };
        // The fallback for a reply that the reader didn't take: the same envelope check as in the
        // other forms, on the tree parsed by p_completion.
        auto tree = envelopeBlock(
            [promise](const std::optional<nlohmann::json>& value) { promise.fulfill(KLVAPIReply{value, {}}); }, reject);
        self->p_send(
            request, true, priority,
            [promise, tree](const KLVAPIReply& reply) {
                // When the reader took the text, what it read is already with the caller's reader,
                // so the promise is fulfilled with a reply whose object is empty. Callers tell the
                // two cases apart by responseTextRead.
                if (reply.responseTextRead) promise.fulfill(reply);
                else tree(reply);
            },
            reject, {}, read);
    });
    return promise;
}

Promise<std::optional<nlohmann::json>> KLVAPI::asyncSendRequestWithParsingError(const KLVAPIRequest& request,
                                                                               float priority) {
    Promise<std::optional<nlohmann::json>> promise;
    globalQueue(QualityOfService::Background).async([self = shared_from_this(), request = decoratedWhereMade(request),
                                                     priority, promise] {
        auto reject = [promise](const Error& e) { rejectOrCancel(promise, e); };
        // Here the promise carries the "response" value alone, without status code or bytes; an
        // empty body rejects with the empty-reply error.
        self->p_send(request, true, priority,
                     envelopeBlock([promise](const std::optional<nlohmann::json>& value) { promise.fulfill(value); },
                                   reject),
                     reject, {});
    });
    return promise;
}

Promise<KLVAPIReply> KLVAPI::asyncSendRequestParseToDictionary(const KLVAPIRequest& request, bool parseToDictionary,
                                                               float priority) {
    Promise<KLVAPIReply> promise;
    globalQueue(QualityOfService::Background).async([self = shared_from_this(), request = decoratedWhereMade(request),
                                                     parseToDictionary, priority, promise] {
        // No envelope check here: a server error in well-formed JSON fulfils the promise, and so
        // does an empty body, with no object. Only transport and parse errors reject it.
        self->p_send(
            request, parseToDictionary, priority, [promise](const KLVAPIReply& reply) { promise.fulfill(reply); },
            [promise](const Error& e) { rejectOrCancel(promise, e); }, {});
    });
    return promise;
}

// --- Older operations ----------------------------------------------------------------------------

namespace {

// The caller's blocks of an older operation. They often hold a screen, so they must end on the
// main queue: the operation (which ends on a worker) keeps only this slot, and whichever outcome
// comes takes the blocks out of it into the main queue's task.
struct KLVAPIOperationBlocks {
    std::mutex mutex;
    KLVAPI::JSONBlock success;
    KLVAPI::ErrorBlock error;

    std::pair<KLVAPI::JSONBlock, KLVAPI::ErrorBlock> take() {
        std::lock_guard lock(mutex);
        // std::exchange leaves definitely empty functions behind, which a plain move doesn't
        // promise, so a second take() gets two empty blocks.
        return {std::exchange(success, {}), std::exchange(error, {})};
    }
};

}  // namespace

void KLVAPI::addToOperation(const std::shared_ptr<KLVAPIOperation>& operation, JSONBlock success, ErrorBlock error,
                            ProgressBlock) {
    // Without an operation neither block is called. Otherwise the blocks are only attached: the
    // operation isn't put on the queue here.
    if (!operation) return;
    auto blocks = std::make_shared<KLVAPIOperationBlocks>();
    blocks->success = std::move(success);
    blocks->error = std::move(error);
    operation->setCompletionBlockWithSuccess(
        [blocks](KLVAPIOperationBase&, const net::Data& body) {
            auto [onSuccess, onError] = blocks->take();
            const auto check = klvCheckResult(net::stringFromData(body));
            if (check.ok()) {
                // The error block travels along although this task doesn't call it, so that it too
                // is destroyed on the main queue and not on the worker.
                MainQueue::shared().async([onSuccess = std::move(onSuccess), onError = std::move(onError),
                                           value = *check.response] {
                    if (onSuccess) onSuccess(value);
                });
                return;
            }
            // The order of the tests decides the message: text that can't be parsed first, then a
            // parsed reply that isn't a success, which is passed on with the error, and last a
            // failure with neither.
            Error mapped = check.parseError ? klvAppServerError("cant_parse_server_response")
                           : check.parsed   ? klvAppServerError("server_error_not_for_user", check.parsed)
                                            : klvAppServerError("server_error_for_user");
            MainQueue::shared().async([onSuccess = std::move(onSuccess), onError = std::move(onError), mapped] {
                if (onError) onError(mapped);
            });
        },
        [blocks](KLVAPIOperationBase&, const Error& e) {
            auto [onSuccess, onError] = blocks->take();
            // The task is posted for a cancellation too: it calls nothing but still releases the
            // blocks on the main queue.
            const bool report = !klvIsCancellation(e);
            MainQueue::shared().async([onSuccess = std::move(onSuccess), onError = std::move(onError), report, e] {
                if (onError && report) onError(e);
            });
        },
        {});
}

// --- Server-side analytics -----------------------------------------------------------------------

std::shared_ptr<KLVAPI2Operation> KLVAPI::p_analyticsIdentity(const std::string& operation,
                                                              const std::optional<std::string>& name,
                                                              const std::optional<std::string>& value,
                                                              JSONBlock success, ErrorBlock error) {
    // With either part missing, nothing is sent, neither block is called and the result is null,
    // so callers must check the pointer before using it.
    if (!name || !value) return nullptr;
    net::URLRequest request = requestWithMehod(operation);
    // The address already ends in "?method=...", so further parameters are joined with "&". Both
    // values are escaped, or an "&" inside one would start a new parameter.
    request.url += "&identityName=" + KLVEscapedString(*name) + "&identityValue=" + KLVEscapedString(*value);
    return sendRequestWithParsingError(request, kBackgroundPriority, std::move(success), std::move(error));
}

std::shared_ptr<KLVAPI2Operation> KLVAPI::analyticsSetUserIdentityOnce(const std::optional<std::string>& name,
                                                                      const std::optional<std::string>& value,
                                                                      JSONBlock success, ErrorBlock error) {
    return p_analyticsIdentity(KLVEventLoggerNew::kSetUserIdentityOnceOperation, name, value, std::move(success),
                               std::move(error));
}

// --- Addresses -----------------------------------------------------------------------------------

std::string KLVAPI::kelvraBaseURLString() { return KLVAPIInstanceConfig::defaultConfig()->kelvraBaseURL(); }

std::string KLVAPI::offersBaseURLString() { return KLVOffersBaseURLString(); }

// Puts the operation's name in the query, so "analyticsLogEvents" gives the base address followed
// by "?method=analyticsLogEvents". Callers may append more parameters, as p_analyticsIdentity
// does.
net::URLRequest KLVAPI::requestWithMehod(const std::string& method) {
    return net::URLRequest(kelvraBaseURLString() + "?method=" + KLVEscapedString(method));
}

// --- Hooks ---------------------------------------------------------------------------------------

void KLVInstallBackendHooks() {
    // Guards against a second installation when this function is called directly as well as
    // through sharedApi().
    static std::once_flag once;
    std::call_once(once, [] {
        KLVInstallAnalyticsBackendHooks();
        YQSession::setUserSettingsWriter(
            [](const std::string& key, const nlohmann::json& value, const std::string& secret) {
                // The pilot is looked up when a setting is written, not when the hook is
                // installed. The empty blocks mean that the session isn't told how the write
                // ended.
                YQPilot::sharedInstance().writeKey(key, value, secret, {}, {});
            });
    });
}

}  // namespace kelvra
