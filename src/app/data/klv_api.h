#pragma once
// The backend client of the RPC endpoint: one operation queue (at most 30 requests at once), the
// network log, the global error handler and the time delegate. Its send family runs a ready URL
// request on a KLVAPI2Operation with logging, timing, JSON parsing and, on demand, the envelope
// check; in a block form and a promise form.
//
// Threads: the success and error blocks of the send family run on the URL session's delegate
// queue (a background thread), never on the main thread; callers that touch views hop to the main
// thread themselves. The legacy adapter's blocks run on the main queue. A promise's work starts on
// the background global queue; its continuations run where their callers say.
// Cancelling: an error of code -999 never reaches a caller's block; a cancelled promise request
// settles silently (no then, no catch). A failed transfer goes to the caller's error block and
// then to the global error handler.
// Logs (network area): "start request" at debug level with the whole request; "end request" at
// info level (a 2xx reply) or error level (any other) with the request minus user id, secrets and
// body, the status and the time in milliseconds.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/data/klv_api_errors.h"
#include "app/data/klv_api_operation.h"
#include "app/data/klv_api_request_format.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/promise.h"

namespace kelvra {

// Told how long every send that got a reply took.
class KLVAPITimeDelegate {
public:
    virtual ~KLVAPITimeDelegate() = default;
    // The request as the caller gave it, the HTTP status (0 without a head), milliseconds.
    virtual void didFinishRequest(const net::URLRequest& request, long statusCode, double timeMs) = 0;
};

// A global error handler over a block.
class KLVGlobalErrorHandler final : public KLVAPIGlobalErrorHandlerInterface {
public:
    using ErrorBlock = std::function<void(const net::URLRequest& request, const Error& error)>;
    explicit KLVGlobalErrorHandler(ErrorBlock block) : errorBlock_(std::move(block)) {}
    const ErrorBlock& errorBlock() const { return errorBlock_; }
    void didFailRequest(const net::URLRequest& request, const Error& error) override {
        if (errorBlock_) errorBlock_(request, error);
    }

private:
    const ErrorBlock errorBlock_;
};

// What the base send hands its success block: the parsed reply (none for an empty body) when
// parsing was asked, else the body bytes.
struct KLVAPIReply {
    std::optional<nlohmann::json> object;
    net::Data data;
    // The HTTP status; 0 without a response head. Only callers that ask for it look at it.
    long statusCode = 0;
    // Set when the reply's "response" was handed as text to a reader, which read it (no tree).
    bool responseTextRead = false;
};

class KLVAPI : public std::enable_shared_from_this<KLVAPI> {
public:
    static constexpr int kMaxConcurrentOperations = 30;
    static constexpr float kDefaultPriority = 0.5f;
    static constexpr float kBackgroundPriority = 0.3f;

    using ReplyBlock = std::function<void(const KLVAPIReply& reply)>;
    // A parsed reply or the reply's "response": none when absent (a JSON null is a value).
    using JSONBlock = std::function<void(const std::optional<nlohmann::json>& value)>;
    using ErrorBlock = std::function<void(const Error& error)>;
    using ProgressBlock = KLVAPIOperationBase::ProgressBlock;
    // Reads the JSON text of a reply's "response" (on the URL session's delegate queue, before the
    // reply is settled); false when it cannot, and the reply is then read as a tree. It takes only
    // text that is one well-formed JSON value (the usual reply's "response" is found from the
    // envelope's ends, without a scan: see klvUsualSuccessResponseText).
    using ResponseTextReader = std::function<bool(std::string_view responseText)>;

    // The shared client, made once. Making it also installs the data layer's hooks
    // (KLVInstallBackendHooks).
    static KLVAPI& sharedApi();
    // A client of its own (tests): its own queue; `session` null: the shared URL session.
    static std::shared_ptr<KLVAPI> create(std::shared_ptr<net::URLSession> session = nullptr);

    OperationQueue& apiQueue() { return apiQueue_; }
    // The log: the network area of KlvLog unless one was set.
    std::shared_ptr<KlgLog> log() const;
    void setLog(std::shared_ptr<KlgLog> log);
    // Handed to each operation when it is made; operations made earlier keep theirs.
    std::shared_ptr<KLVAPIGlobalErrorHandlerInterface> globalErrorHandler() const;
    void setGlobalErrorHandler(std::shared_ptr<KLVAPIGlobalErrorHandlerInterface> handler);
    // Held weakly.
    void setTimeInfoDelegate(std::weak_ptr<KLVAPITimeDelegate> delegate);

    // --- Send family (blocks on the URL session's delegate queue) ----------------------------
    std::shared_ptr<KLVAPI2Operation> sendRequest(const KLVAPIRequest& request, bool needParseToDictionary,
                                                  float priority, ReplyBlock success, ErrorBlock error,
                                                  ProgressBlock progress);
    // Parsed reply.
    std::shared_ptr<KLVAPI2Operation> sendRequest(const KLVAPIRequest& request, float priority, JSONBlock success,
                                                  ErrorBlock error);
    std::shared_ptr<KLVAPI2Operation> sendRequest(const KLVAPIRequest& request, JSONBlock success, ErrorBlock error);
    // The envelope check: success gets the reply's "response".
    std::shared_ptr<KLVAPI2Operation> sendRequestWithParsingError(const KLVAPIRequest& request, float priority,
                                                                  JSONBlock success, ErrorBlock error);
    std::shared_ptr<KLVAPI2Operation> sendRequestWithParsingError(const KLVAPIRequest& request, JSONBlock success,
                                                                  ErrorBlock error);

    // --- Promise forms -----------------------------------------------------------------------
    // `parseKelvraError`: the envelope check, fulfilled with "response" in `object`; otherwise no
    // parsing, fulfilled with the body in `data` (and the progress block is used).
    Promise<KLVAPIReply> asyncSendRequestParseKelvraError(const KLVAPIRequest& request, bool parseKelvraError,
                                                          float priority, ProgressBlock progress = {});
    // The envelope check of `parseKelvraError`, read from the body's text: a success whose
    // "response" is present hands that member's text to `read`, and when `read` takes it the
    // promise is fulfilled with `responseTextRead` set and no object (no tree is built). Any other
    // body, or a text `read` declines, is read as a tree exactly as with `parseKelvraError`.
    Promise<KLVAPIReply> asyncSendRequestReadingResponseText(const KLVAPIRequest& request, float priority,
                                                             ResponseTextReader read);
    // What that send does with a body: the envelope read from the text and, for a success with a
    // "response", that member's text handed to `read`; true when `read` took it.
    static bool readResponseText(std::string_view body, const ResponseTextReader& read);
    Promise<std::optional<nlohmann::json>> asyncSendRequestWithParsingError(const KLVAPIRequest& request,
                                                                           float priority);
    Promise<KLVAPIReply> asyncSendRequestParseToDictionary(const KLVAPIRequest& request, bool parseToDictionary,
                                                           float priority);

    // --- Older operations --------------------------------------------------------------------
    // The legacy callback adapter: success gets "response" on the main queue; a reply that does not
    // carry one gives `KLVAppErrorDomain` 1000 on the main queue; operation errors other than -999
    // go to the error block on the main queue.
    void addToOperation(const std::shared_ptr<KLVAPIOperation>& operation, JSONBlock success, ErrorBlock error,
                        ProgressBlock progress = {});

    // --- Server-side analytics ---------------------------------------------------------------
    // "analyticsSetUserIdentityOnce" with "identityName" and "identityValue" (the backend keeps the
    // first value), envelope check at priority 0.3. Nothing is sent (and none is returned) unless
    // both are given.
    std::shared_ptr<KLVAPI2Operation> analyticsSetUserIdentityOnce(const std::optional<std::string>& name,
                                                                  const std::optional<std::string>& value,
                                                                  JSONBlock success, ErrorBlock error);
    // The same for any identity operation of the backend.
    std::shared_ptr<KLVAPI2Operation> p_analyticsIdentity(const std::string& operation,
                                                          const std::optional<std::string>& name,
                                                          const std::optional<std::string>& value,
                                                          JSONBlock success, ErrorBlock error);

    // --- Addresses and wire helpers ----------------------------------------------------------
    static std::string kelvraBaseURLString();
    std::string baseURL() const { return kelvraBaseURLString(); }
    static std::string offersBaseURLString();
    // A GET request for "<base>?method=<name>".
    static net::URLRequest requestWithMehod(const std::string& method);
    static std::string escapedString(std::string_view text) { return KLVEscapedString(text); }
    static void addImagePostDataToRequest(net::URLRequest& request, const std::optional<net::Data>& imageData) {
        KLVAddImagePostDataToRequest(request, imageData);
    }
    static std::optional<Error> extractDefaultKelvraError(const nlohmann::json& reply) {
        return kelvra::extractDefaultKelvraError(reply);
    }

    struct Key {};
    KLVAPI(Key, std::shared_ptr<net::URLSession> session);

private:
    // The send with an error block that also hears -999 (the promises settle silently on it).
    std::shared_ptr<KLVAPI2Operation> p_send(const KLVAPIRequest& request, bool parse, float priority,
                                             ReplyBlock success, ErrorBlock error, ProgressBlock progress,
                                             ResponseTextReader read = {});
    void p_completion(const net::URLRequest& callerRequest, double start, const KLVAPIOperationBase& operation,
                      const net::Data& body, bool parse, const ResponseTextReader& read, const ReplyBlock& success,
                      const ErrorBlock& error);

    std::shared_ptr<net::URLSession> session_;
    OperationQueue apiQueue_;
    mutable std::mutex mutex_;
    std::shared_ptr<KlgLog> log_;
    std::shared_ptr<KLVAPIGlobalErrorHandlerInterface> globalErrorHandler_;
    std::weak_ptr<KLVAPITimeDelegate> timeInfoDelegate_;
};

// Connects the lower layers' seams to this layer, once: the session's settings mirror writes
// through YQPilot, and analytics' identities, event batches and A/B configuration flags come here
// (KLVInstallAnalyticsBackendHooks). The shared client calls it
// when it is made; calling it again does nothing.
void KLVInstallBackendHooks();

}  // namespace kelvra
