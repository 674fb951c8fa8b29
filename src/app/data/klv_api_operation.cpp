/*
 * Carries one HTTP exchange per operation and reports its outcome through blocks. The base class
 * decorates the request and keeps it, the blocks and the task under one mutex; main() builds the
 * task under that mutex and resumes it after letting go. Completion, failure and cancellation all
 * compete through claimEnd(), and the path that wins calls its block and done(), which leads to
 * finish(). Post data and blocks should be set before the operation starts. The older kind has its
 * own serial queue and treats HTTP statuses from 400 up as errors, while the newer one reports on
 * the session's delegate queue and leaves the status to its success block.
 */
#include "app/data/klv_api_operation.h"

#include <charconv>
#include <cmath>

#include "app/data/klv_api_errors.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {
// Every reply is a JSON document: nothing beyond what the parser would read is taken. A request
// that declares its own bound keeps it.
net::URLRequest boundedToJson(net::URLRequest request) {
    // Zero or a negative value counts as declaring no bound.
    if (request.maximumBodyBytes <= 0) request.maximumBodyBytes = static_cast<std::int64_t>(kMaxJsonBytes);
    return request;
}
}  // namespace

// --- Common ------------------------------------------------------------------------------------

KLVAPIOperationBase::KLVAPIOperationBase(const net::URLRequest& request, bool injectUserID,
                                         const std::optional<KLVRequestDecoration>& decoration)
    : request_(KLVDecoratedRequest(request, injectUserID,
                                   decoration ? *decoration : KLVRequestDecoration::current())) {}

// Hands out a copy, so the caller's request stays as it was if setPostData() changes the stored
// one.
net::URLRequest KLVAPIOperationBase::request() const {
    std::lock_guard lock(mutex_);
    return request_;
}

// Changes the stored request only. main() copies that request into its task, so fields set after
// that point no longer reach the transfer.
void KLVAPIOperationBase::setPostData(const nlohmann::ordered_json& fields) {
    std::lock_guard lock(mutex_);
    KLVSetPostData(request_, fields);
}

std::optional<net::HTTPURLResponse> KLVAPIOperationBase::response() const {
    std::lock_guard lock(mutex_);
    return response_;
}

// Replaces all four blocks together. The newer kind installs its progress handler in main() only
// if a progress block is already there, so call this before the operation is queued.
void KLVAPIOperationBase::setCompletionBlockWithSuccess(SuccessBlock success, ErrorBlock error, ProgressBlock progress,
                                                        ProgressBlock uploadProgress) {
    std::lock_guard lock(mutex_);
    successBlock_ = std::move(success);
    errorBlock_ = std::move(error);
    progressBlock_ = std::move(progress);
    uploadProgressBlock_ = std::move(uploadProgress);
}

std::shared_ptr<KLVAPIGlobalErrorHandlerInterface> KLVAPIOperationBase::globalErrorHandler() const {
    std::lock_guard lock(mutex_);
    return globalErrorHandler_;
}

void KLVAPIOperationBase::setGlobalErrorHandler(std::shared_ptr<KLVAPIGlobalErrorHandlerInterface> handler) {
    std::lock_guard lock(mutex_);
    globalErrorHandler_ = std::move(handler);
}

void KLVAPIOperationBase::cancel() {
    // The flag is raised before the mutex is taken. Either main() then sees it under the lock and
    // builds no task, or main() was first and its task is found below; the other order would leave
    // a gap between the two.
    Operation::cancel();
    std::shared_ptr<net::URLSessionTask> task;
    {
        std::lock_guard lock(mutex_);
        task = task_;
    }
    // Not started yet: the queue drops it without a call. Running: stop the transfer now (no
    // callback of the task follows) and report the cancellation where the blocks run.
    if (!task) return;
    task->cancel();
    // The strong reference keeps the operation alive until the queued call has run.
    auto self = std::static_pointer_cast<KLVAPIOperationBase>(shared_from_this());
    callbackQueue().async([self] { self->canceled(); });
}

void KLVAPIOperationBase::done() { finish(); }

// Reached from cancel() and from a completion that finds the flag raised; claimEnd() decides which
// of them reports. The error block does receive the cancellation error, so a caller that wants
// silence has to filter it out.
void KLVAPIOperationBase::canceled() {
    if (!claimEnd()) return;
    done();
    ErrorBlock error;
    {
        // The block is copied under the lock but called without it, since it may call request() or
        // response(), which take the same mutex.
        std::lock_guard lock(mutex_);
        error = errorBlock_;
    }
    if (error) error(*this, klvOperationCancelledError());
}

// --- The older kind ----------------------------------------------------------------------------

KLVAPIOperation::KLVAPIOperation(const net::URLRequest& request, std::shared_ptr<net::URLSession> session)
    : KLVAPIOperationBase(request, true), session_(std::move(session)),
      queue_(SerialQueue::create("KLVAPIOperation", QualityOfService::Default)) {}

net::Data KLVAPIOperation::responseData() const {
    std::lock_guard lock(mutex_);
    return responseData_;
}

std::string KLVAPIOperation::description() const { return "KLVOperation: " + request().url; }

void KLVAPIOperation::main() {
    // An operation that ends before it starts still goes through done(), so finish() is called,
    // but none of its blocks is.
    if (state_.load() == StateFinished || isCancelled()) {
        if (claimEnd()) done();
        return;
    }
    // The operation holds the task and the task holds these handlers, so a strong capture would
    // make a cycle that lasts until done() drops the task.
    std::weak_ptr<KLVAPIOperation> weak = std::static_pointer_cast<KLVAPIOperation>(shared_from_this());
    std::shared_ptr<net::URLSessionTask> task;
    {
        std::lock_guard lock(mutex_);
        if (isCancelled()) {
            // Cancelled between the check above and now: nothing has been sent.
        } else {
            state_.store(StateExecuting);
            net::URLSession& session = session_ ? *session_ : net::URLSession::shared();
            task = session.dataTask(boundedToJson(request_), *queue_, [weak](Result<net::URLSessionResponse> result) {
                if (auto self = weak.lock()) self->handleCompletion(std::move(result));
            });
            task->setProgressHandler([weak](const net::TransferProgress& progress) {
                if (auto self = weak.lock()) self->handleProgress(progress);
            });
            task_ = task;
        }
    }
    if (!task) {
        if (claimEnd()) done();
        return;
    }
    // Resumed only after task_ is stored and the mutex released, so cancel() can find the task and
    // the callbacks can take the lock.
    task->resume();
}

void KLVAPIOperation::handleProgress(const net::TransferProgress& progress) {
    if (isCancelled()) return;
    ProgressBlock download, upload;
    // The session reports running totals while the blocks want the step as well. Totals of 1000
    // and then 1500 received bytes give the second download call 500 as its step and 1500 as its
    // total.
    net::TransferProgress last;
    {
        std::lock_guard lock(mutex_);
        download = progressBlock_;
        upload = uploadProgressBlock_;
        last = lastProgress_;
        lastProgress_ = progress;
    }
    // A negative expectation means the size is unknown; the earlier estimate is then kept.
    if (progress.bytesExpectedToReceive >= 0)
        estimatedContentSize_.store(static_cast<std::uint64_t>(progress.bytesExpectedToReceive));
    const auto received = progress.bytesReceived - last.bytesReceived;
    // Skips reports in which only the upload moved.
    if (download && received > 0) {
        const auto expected = static_cast<std::int64_t>(estimatedContentSize_.load());
        MainQueue::shared().async([download, received, total = progress.bytesReceived, expected] {
            download(static_cast<std::uint64_t>(received), total, expected);
        });
    }
    const auto sent = progress.bytesSent - last.bytesSent;
    if (upload && sent > 0) {
        MainQueue::shared().async([upload, sent, total = progress.bytesSent,
                                   expected = progress.bytesExpectedToSend] {
            upload(static_cast<std::uint64_t>(sent), total, expected);
        });
    }
}

void KLVAPIOperation::handleCompletion(Result<net::URLSessionResponse> result) {
    // Cancellation wins even over a reply that arrived in full.
    if (isCancelled()) return canceled();
    if (!result) {
        if (!claimEnd()) return;
        const net::URLRequest started = request();
        done();
        ErrorBlock error;
        std::shared_ptr<KLVAPIGlobalErrorHandlerInterface> handler;
        {
            std::lock_guard lock(mutex_);
            error = errorBlock_;
            handler = globalErrorHandler_;
        }
        if (error) error(*this, result.error());
        // The global handler hears of transport failures only; an HTTP error status further down
        // goes to the error block alone.
        if (handler) handler->didFailRequest(started, result.error());
        return;
    }
    const auto& response = result->response;
    {
        // Stored before the status is checked, so an error block can still read the headers and
        // body of a failed reply.
        std::lock_guard lock(mutex_);
        response_ = response;
        responseData_ = result->data;
    }
    std::int64_t expected = response.expectedContentLength;
    if (expected < 0) {
        if (auto length = response.value("Content-Length")) {
            std::int64_t parsed = 0;
            const auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), parsed);
            // The header counts only if all of it is a number: "120" is taken, while "120 bytes",
            // an empty value or one too large for 64 bits leaves the length unknown.
            if (ec == std::errc() && end == length->data() + length->size()) expected = parsed;
        }
    }
    if (expected >= 0) estimatedContentSize_.store(static_cast<std::uint64_t>(expected));
    if (response.statusCode >= 400) {
        if (!claimEnd()) return;
        done();
        ErrorBlock error;
        {
            std::lock_guard lock(mutex_);
            error = errorBlock_;
        }
        if (error) error(*this, klvHTTPStatusError(response.statusCode));
        return;
    }
    didDownloadCompleteStoreToCache(true);
}

// The flag is ignored. Unlike the failure paths, the success block runs before done(), though
// state_ already says finished.
void KLVAPIOperation::didDownloadCompleteStoreToCache(bool) {
    if (!claimEnd()) return;
    state_.store(StateFinished);
    SuccessBlock success;
    net::Data body;
    {
        std::lock_guard lock(mutex_);
        success = successBlock_;
        body = responseData_;
    }
    if (success) success(*this, body);
    done();
}

void KLVAPIOperation::done() {
    std::shared_ptr<net::URLSessionTask> task;
    {
        std::lock_guard lock(mutex_);
        // Emptying task_ under the lock means a second done(), or a late cancel(), finds nothing
        // left to stop.
        task.swap(task_);
    }
    if (task) task->cancel();
    state_.store(StateFinished);
    KLVAPIOperationBase::done();
}

// --- The newer kind ----------------------------------------------------------------------------

KLVAPI2Operation::KLVAPI2Operation(const KLVAPIRequest& request, std::shared_ptr<net::URLSession> session)
    : KLVAPIOperationBase(request.request, request.canInjectUserID, request.decoration), session_(std::move(session)) {}

net::URLSession& KLVAPI2Operation::session() const { return session_ ? *session_ : net::URLSession::shared(); }

DispatchQueue& KLVAPI2Operation::callbackQueue() const { return session().delegateQueue(); }

std::tuple<std::uint64_t, std::int64_t, std::int64_t> KLVAPI2Operation::progressValuesForFraction(double fraction) {
    const double scaled = std::isnan(fraction) ? 0.0 : std::trunc(fraction * 10000.0);
    return {10, saturatingCast<std::int64_t>(scaled), 10000};
}

void KLVAPI2Operation::main() {
    if (isCancelled()) {
        if (claimEnd()) done();
        return;
    }
    std::weak_ptr<KLVAPI2Operation> weak = std::static_pointer_cast<KLVAPI2Operation>(shared_from_this());
    std::shared_ptr<net::URLSessionTask> task;
    {
        std::lock_guard lock(mutex_);
        // Tested again under the mutex to close the gap with cancel(), as in the older kind.
        if (!isCancelled()) {
            task = session().dataTask(boundedToJson(request_), [weak](Result<net::URLSessionResponse> result) {
                auto self = weak.lock();
                if (!self) return;
                if (!result) self->p_handleError(result.error());
                else self->p_handleData(result->data, result->response);
            });
            task->setPriority(priority_.load());
            if (progressBlock_) {
                kvoSubscribed_.store(true);
                task->setProgressHandler([weak](const net::TransferProgress& progress) {
                    auto self = weak.lock();
                    // done() clears this flag, so a progress report that arrives after the end is
                    // dropped.
                    if (!self || !self->kvoSubscribed_.load()) return;
                    ProgressBlock block;
                    {
                        std::lock_guard progressLock(self->mutex_);
                        block = self->progressBlock_;
                    }
                    const auto [marker, done, total] = progressValuesForFraction(progress.downloadFraction());
                    // Called directly where the session reports, without the older kind's hop to
                    // the main queue.
                    if (block) block(marker, done, total);
                });
            }
            task_ = task;
        }
    }
    if (!task) {
        if (claimEnd()) done();
        return;
    }
    task->resume();
}

// The status code is not tested, so a 404 reply also reaches the success block. response_ is
// stored first so that the block can look at it.
void KLVAPI2Operation::p_handleData(const net::Data& data, const net::HTTPURLResponse& response) {
    if (isCancelled()) return canceled();
    if (!claimEnd()) return;
    SuccessBlock success;
    {
        std::lock_guard lock(mutex_);
        response_ = response;
        success = successBlock_;
    }
    if (success) success(*this, data);
    done();
}

// Here done() comes after the block and the global handler, whereas the older kind calls it before
// them.
void KLVAPI2Operation::p_handleError(const Error& error) {
    if (isCancelled()) return canceled();
    if (!claimEnd()) return;
    ErrorBlock block;
    std::shared_ptr<KLVAPIGlobalErrorHandlerInterface> handler;
    net::URLRequest decorated;
    {
        std::lock_guard lock(mutex_);
        block = errorBlock_;
        handler = globalErrorHandler_;
        decorated = request_;
    }
    if (block) block(*this, error);
    if (handler) handler->didFailRequest(decorated, error);
    done();
}

void KLVAPI2Operation::done() {
    // Progress is shut off before finish() is reached. The task stays in task_, so a late cancel()
    // still posts canceled(), and claimEnd() has to turn it away.
    kvoSubscribed_.store(false);
    KLVAPIOperationBase::done();
}

}  // namespace kelvra
