#pragma once
// The URL session: HTTP(S) data and download tasks on libcurl.
//
// One process-wide loop thread drives every transfer of every session through one curl multi
// handle: thirty requests in flight are thirty easy handles, not thirty threads. Waiting tasks start
// in order of priority (then of resume) as soon as their host has a free connection
// (`httpMaximumConnectionsPerHost`).
//
// Transfers: TLS peers are always verified (there is no switch to turn it off); redirects are
// followed (http and https only, at most 16); data tasks accept gzip, deflate, brotli and zstd and
// hand over the decoded body; no cookies are kept unless the configuration asks for them; there is
// no HTTP cache. HTTP statuses are not errors: a reply of 404 or 500 completes the task with its
// head and body. A caller's "Content-Length" is replaced by the true length of the body.
// Time-outs: a transfer idle (nothing sent or received) for the request's `timeoutInterval`
// fails with kURLErrorTimedOut (-1001); so does one that goes on past its deadline, however
// steadily its bytes come: the request's `timeoutIntervalForResource` seconds after the transfer
// first started. A data task whose request names no deadline has the configuration's
// `timeoutIntervalForResource` (120 s by default); a download task has none unless its request
// names one: packs of hundreds of MiB on a slow line take long, and their idle time-out and byte
// bound still hold. Both are measured on the foundation's clock, so a test with a virtual clock
// times a request out by advancing it.
// Bounds: a request declares the most body bytes it takes (`maximumBodyBytes`; the decoded body of
// a data task, the file of a download task). A reply that announces more fails at its head; one
// without a length fails when the bound is passed, having kept no byte beyond it; either way the
// connection is closed and the task fails with kURLErrorDataLengthExceedsMaximum (-1103), a
// download leaving no file behind. A request without a bound takes what comes.
//
// Callbacks: every callback of a task (completion, progress, delegate calls) runs on the task's
// callback queue: the queue given when the task was made, else the session's delegate queue (a
// serial queue the session makes when the caller names none). On a serial queue a task's progress
// never follows its completion.
//
// Cancelling: `cancel()` ends the task with Error::cancelled() (-999, readable from `error()`),
// and from the moment it returns no callback of that task starts: its completion handler and the
// delegate's didComplete are never called for it (a callback already running on another thread
// finishes). Cancelling a finished task whose completion has already been delivered does nothing.
// A cancelled download deletes its partial file and is forgotten by a named session.
//
// Named sessions (`URLSessionConfiguration::background`) keep the state of their download tasks
// under <data directory>/url-sessions/<identifier>/: the request, the task description and the
// partial file. When the program dies during a download, creating a session with the same
// identifier restarts the unfinished download tasks with the same identifiers and descriptions;
// they continue from the bytes already on disk (an HTTP Range request, guarded by the reply's
// ETag or Last-Modified) or start over when the server does not support that; a download the
// network cuts carries on the same way within the run, a bounded number of times
// (`URLSessionTask::kMaxCutRetries`). At most one live session per identifier: `create` refuses a
// second one.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/error.h"
#include "platform/net/url_error.h"
#include "platform/net/url_request.h"

namespace kelvra::net {

class URLSession;
class URLSessionTask;

struct TransferProgress {
    std::int64_t bytesSent = 0;
    std::int64_t bytesExpectedToSend = -1;     // -1 while unknown
    std::int64_t bytesReceived = 0;            // body bytes as they come over the wire
    std::int64_t bytesExpectedToReceive = -1;  // from "Content-Length"; -1 while unknown

    // Completed share in [0, 1]; 0 while the expected length is unknown.
    double uploadFraction() const;
    double downloadFraction() const;

    friend bool operator==(const TransferProgress&, const TransferProgress&) = default;
};
std::ostream& operator<<(std::ostream& os, const TransferProgress& progress);

struct URLSessionResponse {
    HTTPURLResponse response;
    Data data;
};

struct DownloadResult {
    HTTPURLResponse response;
    // The downloaded file; it is deleted when the completion returns, so move it to keep it.
    std::filesystem::path location;
};

using DataTaskCompletion = std::function<void(Result<URLSessionResponse>)>;
using DownloadTaskCompletion = std::function<void(Result<DownloadResult>)>;
using ProgressHandler = std::function<void(const TransferProgress&)>;

enum class URLSessionTaskState { Running, Suspended, Canceling, Completed };
enum class URLSessionTaskKind { DataTask, Download };

// The session's callbacks for tasks made without a completion handler (download tasks of named
// sessions, mainly). They run on the task's callback queue. The session holds its delegate weakly.
class URLSessionDelegate {
public:
    virtual ~URLSessionDelegate() = default;
    // Download progress: bytes written since the last call, in total, and the expected total
    // (-1 when unknown). Coalesced: one call may stand for several pieces.
    virtual void didWriteData(URLSession& session, URLSessionTask& task, std::int64_t bytesWritten,
                              std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite);
    // A download task finished; the file at `location` is deleted when this returns.
    virtual void didFinishDownloading(URLSession& session, URLSessionTask& task,
                                      const std::filesystem::path& location);
    // Any task without a completion handler ended: no error after success, else the transfer's
    // error. Never called for a cancelled task.
    virtual void didComplete(URLSession& session, URLSessionTask& task, const std::optional<Error>& error);
};

class URLSessionTask : public std::enable_shared_from_this<URLSessionTask> {
public:
    static constexpr float kDefaultPriority = 0.5f;
    static constexpr float kLowPriority = 0.25f;
    static constexpr float kHighPriority = 0.75f;
    // A download of a named session that the network cuts (the connection closes or fails
    // mid-body) carries on from the bytes already on disk after kCutRetryDelay seconds, at most
    // kMaxCutRetries times within the run; after that the task ends with the transfer's error.
    static constexpr int kMaxCutRetries = 3;
    static constexpr double kCutRetryDelay = 1.0;

    ~URLSessionTask();
    URLSessionTask(const URLSessionTask&) = delete;
    URLSessionTask& operator=(const URLSessionTask&) = delete;

    // Unique within its session; kept across restarts of a named session.
    std::uint64_t taskIdentifier() const;
    URLSessionTaskKind kind() const;
    const URLRequest& originalRequest() const;

    std::string taskDescription() const;
    void setTaskDescription(std::string description);

    // From 0 (lowest) to 1 (highest); values outside are clamped, NaN reads as the default.
    // Decides which waiting task starts first; changing it after the start does nothing more.
    float priority() const;
    void setPriority(float priority);

    URLSessionTaskState state() const;
    std::optional<HTTPURLResponse> response() const;
    std::optional<Error> error() const;
    TransferProgress progress() const;

    // Called on the callback queue as bytes move (coalesced, and once more with the final counts
    // before the completion); never after the completion or after cancel. Set before resume.
    void setProgressHandler(ProgressHandler handler);

    // Tasks are made suspended; resume starts them. Later calls do nothing.
    void resume();
    void cancel();

    struct Impl;
    struct Key {};
    URLSessionTask(Key, std::unique_ptr<Impl> impl);
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

struct URLSessionConfiguration {
    static URLSessionConfiguration defaultConfiguration() { return {}; }
    // A named session: its download tasks survive the program (see the file comment).
    static URLSessionConfiguration background(std::string identifier);

    std::string identifier;
    // Where a named session keeps its tasks; empty: <data directory>/url-sessions/<identifier>.
    std::filesystem::path storageDirectory;
    int httpMaximumConnectionsPerHost = 6;
    // Keep cookies in memory for the session's requests (those whose request allows it).
    bool httpShouldSetCookies = false;
    // Sent with every request unless the request sets the same field.
    HTTPHeaders httpAdditionalHeaders;
    static constexpr double kDefaultTimeoutIntervalForResource = 120.0;

    // Default idle time-out of requests whose own timeoutInterval is 0 or less; 0: none.
    double timeoutIntervalForRequest = 0;
    // Default deadline of data tasks whose request names none (timeoutIntervalForResource 0), in
    // seconds from the transfer's start; 0 or less: none. Download tasks take only their request's.
    double timeoutIntervalForResource = kDefaultTimeoutIntervalForResource;
    // Tell the process's Reachability how transfers went.
    bool reportsReachability = true;
};

class URLSession : public std::enable_shared_from_this<URLSession> {
public:
    // The process-wide session: default configuration, callbacks on a serial queue of its own.
    static URLSession& shared();

    // `delegateQueue`: where callbacks go by default (a new serial queue when null). Returns null
    // for a named configuration whose identifier another live session holds, or whose storage
    // directory cannot be made.
    static std::shared_ptr<URLSession> create(URLSessionConfiguration configuration,
                                              std::shared_ptr<URLSessionDelegate> delegate = nullptr,
                                              DispatchQueue* delegateQueue = nullptr);
    ~URLSession();

    const URLSessionConfiguration& configuration() const { return configuration_; }
    DispatchQueue& delegateQueue() const { return *delegateQueue_; }

    // A suspended data task. With a completion it reports there; without, to the delegate.
    std::shared_ptr<URLSessionTask> dataTask(URLRequest request, DataTaskCompletion completion = {});
    // The same, with its callbacks on `queue`.
    std::shared_ptr<URLSessionTask> dataTask(URLRequest request, DispatchQueue& queue,
                                             DataTaskCompletion completion);
    // A suspended download task (the body goes to a file, never gzip-decoded). With a completion
    // it reports there; without, to the delegate (didWriteData, didFinishDownloading,
    // didComplete).
    std::shared_ptr<URLSessionTask> downloadTask(URLRequest request, DownloadTaskCompletion completion = {});
    std::shared_ptr<URLSessionTask> downloadTask(URLRequest request, DispatchQueue& queue,
                                                 DownloadTaskCompletion completion);

    // The tasks not yet completed, in order of identifier.
    std::vector<std::shared_ptr<URLSessionTask>> allTasks() const;
    // The same, handed to `completion` on the delegate queue.
    void getAllTasks(std::function<void(std::vector<std::shared_ptr<URLSessionTask>>)> completion);

    // Cancels every task and refuses new ones (they end at once with the cancellation error).
    void invalidateAndCancel();
    // Lets running tasks finish, refuses new ones, and frees the identifier of a named session.
    void finishTasksAndInvalidate();

    struct Impl;
    Impl& impl() const { return *impl_; }
    struct Key {};
    URLSession(Key, URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
               std::shared_ptr<DispatchQueue> delegateQueue);

private:
    std::shared_ptr<URLSessionTask> makeTask(URLSessionTaskKind kind, URLRequest request,
                                             std::shared_ptr<DispatchQueue> queue,
                                             DataTaskCompletion dataCompletion,
                                             DownloadTaskCompletion downloadCompletion);

    URLSessionConfiguration configuration_;
    std::shared_ptr<DispatchQueue> delegateQueue_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvra::net
