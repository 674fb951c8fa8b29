#pragma once
// One backend request as one operation on an operation queue. Two kinds live side by side:
//  - KLVAPIOperation, the older kind: its own serial queue for its callbacks, HTTP statuses of 400
//    and more as the error "YQAPI" 1, download progress per piece and upload progress on the main
//    queue. Image uploads, form posts and the key-value store run on it.
//  - KLVAPI2Operation, the newer kind: a data task of a URL session (the shared one unless named)
//    with a task priority; its callbacks run on that session's delegate queue; every status
//    reaches the success block with its body; download progress is (10, fraction x 10000, 10000).
// Both decorate a copy of their request when made (see klv_api_request_format.h), and finish
// exactly once.
//
// Cancelling: an operation cancelled before its queue starts it finishes without calling any
// block. Cancelling a running operation stops its transfer at once and calls its error block with
// "YQApiOperation" -999 (on the queue its blocks run on); no success block follows.
// Blocks are set before the operation is added to a queue.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "app/data/klv_api_request_format.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/error.h"
#include "platform/foundation/operation_queue.h"
#include "platform/net/url_session.h"

namespace kelvra {

// Told of transfers that failed (not of HTTP errors, envelope errors or cancellations).
class KLVAPIGlobalErrorHandlerInterface {
public:
    virtual ~KLVAPIGlobalErrorHandlerInterface() = default;
    virtual void didFailRequest(const net::URLRequest& request, const Error& error) = 0;
};

class KLVAPIOperationBase : public Operation {
public:
    using SuccessBlock = std::function<void(KLVAPIOperationBase& operation, const net::Data& body)>;
    using ErrorBlock = std::function<void(KLVAPIOperationBase& operation, const Error& error)>;
    // (piece or marker, bytes so far, bytes expected)
    using ProgressBlock = std::function<void(std::uint64_t, std::int64_t, std::int64_t)>;

    bool isAsynchronous() const override { return true; }

    // The decorated request.
    net::URLRequest request() const;
    // Makes the request a form POST of `fields` (see KLVSetPostData).
    void setPostData(const nlohmann::ordered_json& fields);
    // The reply head, once known.
    std::optional<net::HTTPURLResponse> response() const;
    std::uint64_t estimatedContentSize() const { return estimatedContentSize_.load(); }

    void setCompletionBlockWithSuccess(SuccessBlock success, ErrorBlock error, ProgressBlock progress,
                                       ProgressBlock uploadProgress = {});

    std::shared_ptr<KLVAPIGlobalErrorHandlerInterface> globalErrorHandler() const;
    void setGlobalErrorHandler(std::shared_ptr<KLVAPIGlobalErrorHandlerInterface> handler);

    void cancel() override;

protected:
    KLVAPIOperationBase(const net::URLRequest& request, bool injectUserID,
                        const std::optional<KLVRequestDecoration>& decoration = std::nullopt);

    // The queue the transfer's callbacks run on.
    virtual DispatchQueue& callbackQueue() const = 0;
    // Claims the one end of the operation; false when it has ended already.
    bool claimEnd() { return !ended_.exchange(true); }
    // Finishes: frees the operation's place in its queue.
    virtual void done();
    // The cancel path: done, then the error block with -999.
    void canceled();

    mutable std::mutex mutex_;
    net::URLRequest request_;
    std::optional<net::HTTPURLResponse> response_;
    std::shared_ptr<net::URLSessionTask> task_;
    SuccessBlock successBlock_;
    ErrorBlock errorBlock_;
    ProgressBlock progressBlock_;
    ProgressBlock uploadProgressBlock_;
    std::shared_ptr<KLVAPIGlobalErrorHandlerInterface> globalErrorHandler_;
    std::atomic<std::uint64_t> estimatedContentSize_{0};

private:
    std::atomic<bool> ended_{false};
};

class KLVAPIOperation : public KLVAPIOperationBase {
public:
    enum State : std::int32_t { StateReady = 1, StateExecuting = 2, StateFinished = 3 };

    // Always adds the user id.
    explicit KLVAPIOperation(const net::URLRequest& request,
                             std::shared_ptr<net::URLSession> session = nullptr);

    std::int32_t state() const { return state_.load(); }
    // The body received so far.
    net::Data responseData() const;
    // "KLVOperation: <URL>"
    std::string description() const;

    void main() override;

protected:
    DispatchQueue& callbackQueue() const override { return *queue_; }
    void done() override;

private:
    void handleProgress(const net::TransferProgress& progress);
    void handleCompletion(Result<net::URLSessionResponse> result);
    // The completion step: state 3, then the success block with the body.
    void didDownloadCompleteStoreToCache(bool store);

    std::shared_ptr<net::URLSession> session_;
    std::shared_ptr<SerialQueue> queue_;
    std::atomic<std::int32_t> state_{StateReady};
    net::Data responseData_;
    net::TransferProgress lastProgress_;
};

class KLVAPI2Operation : public KLVAPIOperationBase {
public:
    // Adds the user id unless the request is a KLVExtentionURLRequest that says no. `session`:
    // the shared URL session when null.
    explicit KLVAPI2Operation(const KLVAPIRequest& request, std::shared_ptr<net::URLSession> session = nullptr);

    float priority() const { return priority_.load(); }
    void setPriority(float priority) { priority_.store(priority); }
    bool isKVOSubsribed() const { return kvoSubscribed_.load(); }

    // What the progress block gets for a completed share: (10, fraction x 10000 cut to an
    // integer, 10000).
    static std::tuple<std::uint64_t, std::int64_t, std::int64_t> progressValuesForFraction(double fraction);

    void main() override;

protected:
    DispatchQueue& callbackQueue() const override;
    void done() override;

private:
    void p_handleData(const net::Data& data, const net::HTTPURLResponse& response);
    void p_handleError(const Error& error);

    net::URLSession& session() const;

    std::shared_ptr<net::URLSession> session_;
    std::atomic<float> priority_{net::URLSessionTask::kDefaultPriority};
    std::atomic<bool> kvoSubscribed_{false};
};

}  // namespace kelvra
