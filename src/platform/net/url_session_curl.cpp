// The URL session on libcurl: one loop thread drives one multi handle for every session.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <iostream>
#include <limits>
#include <map>
#include <ostream>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <unordered_map>

#include "platform/foundation/clock.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/timer.h"
#include "platform/net/curl_library.h"
#include "platform/net/http_head.h"
#include "platform/net/reachability.h"
#include "platform/net/session_store.h"
#include "platform/net/url_session.h"

namespace kelvra::net {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Progress

double TransferProgress::uploadFraction() const {
    // Zero or negative means that no total is known, so the fraction stays at 0 and nothing is
    // divided by zero.
    if (bytesExpectedToSend <= 0) return 0;
    // The clamp matters when the count passes the announced total: 150 bytes sent of 100 expected
    // give 1.0, not 1.5.
    return std::clamp(static_cast<double>(bytesSent) / static_cast<double>(bytesExpectedToSend), 0.0, 1.0);
}

double TransferProgress::downloadFraction() const {
    // onProgress stores -1 here while the reply's length is unknown, so a bar rests at 0 instead
    // of turning negative.
    if (bytesExpectedToReceive <= 0) return 0;
    return std::clamp(static_cast<double>(bytesReceived) / static_cast<double>(bytesExpectedToReceive), 0.0, 1.0);
}

std::ostream& operator<<(std::ostream& os, const TransferProgress& p) {
    return os << "sent " << p.bytesSent << '/' << p.bytesExpectedToSend << ", received " << p.bytesReceived
              << '/' << p.bytesExpectedToReceive;
}

// The delegate's methods have empty bodies, so a delegate overrides just those it cares about.
void URLSessionDelegate::didWriteData(URLSession&, URLSessionTask&, std::int64_t, std::int64_t, std::int64_t) {}
void URLSessionDelegate::didFinishDownloading(URLSession&, URLSessionTask&, const fs::path&) {}
void URLSessionDelegate::didComplete(URLSession&, URLSessionTask&, const std::optional<Error>&) {}

// ---------------------------------------------------------------------------------------------
// Internal state

struct URLSession::Impl {
    // Weak, so the session does not keep its delegate alive. It is locked anew for each delivery,
    // and a delegate that has gone is skipped.
    std::weak_ptr<URLSessionDelegate> delegate;
    std::unique_ptr<SessionStore> store;  // named sessions only
    fs::path scratchDirectory;            // partial files of unnamed sessions
    std::string scratchPrefix;
    std::uint64_t serial = 0;             // tells sessions apart in the per-host counts
    // Made in Engine::start by the first transfer that handles cookies, then kept, so that the
    // session's later transfers see the same cookies. No lock callbacks are set on it, which is
    // why it must stay on one thread.
    CURLSH* cookieShare = nullptr;        // used and freed on the loop thread only

    mutable std::mutex mutex;
    bool invalidated = false;
    std::uint64_t nextIdentifier = 1;     // unnamed sessions
    // Weak entries, so this list keeps no task alive: the engine's lists and the closures posted
    // for a task do that. forget() takes the entry out.
    std::map<std::uint64_t, std::weak_ptr<URLSessionTask>> tasks;

    std::uint64_t newIdentifier() {
        if (store) return store->nextIdentifier();
        std::lock_guard lock(mutex);
        return nextIdentifier++;
    }
    // The path follows from the identifier alone, so start, finished, deliverEnd and forget work
    // it out again instead of passing it on. In an unnamed session, task 7 gets the scratch prefix
    // followed by "7.part".
    fs::path partialFile(std::uint64_t id) const {
        if (store) return store->partialFile(id);
        return scratchDirectory / (scratchPrefix + std::to_string(id) + ".part");
    }
};

// One task's whole state, in three groups by who may touch it. The loop's group needs no lock: the
// engine posts the end of a task only after detach(), and from then on the delivery queue may take
// the body.
struct URLSessionTask::Impl {
    // Fixed at creation.
    std::uint64_t identifier = 0;
    URLSessionTaskKind kind = URLSessionTaskKind::DataTask;
    URLRequest request;
    std::weak_ptr<URLSession> session;
    std::shared_ptr<DispatchQueue> queue;

    // Shared between threads, under `mutex`.
    mutable std::mutex mutex;
    // Moves one way, from Suspended to Running to Completed; resume() does nothing in the other
    // two states, so a task runs once.
    URLSessionTaskState state = URLSessionTaskState::Suspended;
    std::string description;
    float priority = URLSessionTask::kDefaultPriority;
    std::optional<HTTPURLResponse> response;
    std::optional<Error> error;
    TransferProgress progress;
    // The counts last handed to the handler or delegate. The difference from `progress` is the
    // byte count passed to didWriteData.
    TransferProgress deliveredProgress;
    DataTaskCompletion dataCompletion;
    DownloadTaskCompletion downloadCompletion;
    ProgressHandler progressHandler;
    // Lets a caller drop the session while transfers run. It makes no lasting cycle, since the
    // session holds its tasks weakly and forget() clears this.
    std::shared_ptr<URLSession> keepSession;  // from resume until the end
    // `cancelled` and `delivered` shut each other out: whichever is set first under the mutex
    // decides whether the caller hears the end.
    bool cancelled = false;
    bool delivered = false;
    // True while a deliverProgress call waits in the queue, so a fast transfer does not fill the
    // queue with posts.
    bool progressPosted = false;

    // The loop thread's own.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // Built by prepare() and used as the key in perHost_. It must not change between start() and
    // detach(), or the count raised under one key would be lowered under another.
    std::string hostKey;
    std::uint64_t sequence = 0;
    Data body;
    HTTPHeaders replyHeaders;
    bool bodyStarted = false;
    // Set for a 416 reply to a resumed download: its body is an error text and must not be
    // appended to the partial file.
    bool discardBody = false;
    // The reply cannot be joined to the bytes on disk. `restarted` lets finished() begin again
    // once per task, so a server that keeps answering this way cannot cause an endless loop.
    bool restartFromZero = false;
    bool restarted = false;
    int cutRetries = 0;                    // transfers carried on after a cut within this run
    int fd = -1;
    // Bytes already in the partial file when this transfer began. curl counts from zero in each
    // transfer, so this is added to its counts.
    std::int64_t resumeOffset = 0;
    std::int64_t fileBytes = 0;            // body bytes a download wrote in this transfer
    // Takes precedence over curl's result in finished(). A callback that stops a transfer makes
    // curl report just a write error; this holds the real reason.
    std::optional<Error> failure;  // decided by the loop (time-out, bound, file error)
    std::shared_ptr<Timer> timer;          // the next time-out check, or the wait before a retry
    double timeout = 0;                    // idle time-out in seconds; 0: none
    std::optional<double> deadline;        // the whole transfer's end on the clock; set at the first start
    std::atomic<double> lastActivity{0};
};

namespace {

// Time-outs use the monotonic clock, so setting the system's time neither fires nor delays them.
double now() { return Clock::current().monotonic(); }

// libcurl's functions; the loop thread loads them before the first transfer, and nothing calls
// them before it has.
const CurlLibrary& curl() { return curlLibrary(); }

// Accepts the characters HTTP allows in a token, written out so that the locale plays no part. The
// method goes into the request line as given, so a space or line break in it would spoil that
// line: "PATCH" passes, "GET x" does not.
bool isToken(std::string_view text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

// Translates curl's result into the session's own error codes; a code not listed stays
// kURLErrorUnknown. `osErrno` matters for failed connections alone, and without a `detail` the
// text is curl's own.
Error errorForCurl(CURLcode code, long osErrno, const std::string& url, const char* detail) {
    long urlCode = kURLErrorUnknown;
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL: urlCode = kURLErrorUnsupportedURL; break;
        case CURLE_URL_MALFORMAT: urlCode = kURLErrorBadURL; break;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: urlCode = kURLErrorCannotFindHost; break;
        case CURLE_COULDNT_CONNECT:
            // curl has one code for every failed connection, so the system's errno tells them
            // apart: ENETUNREACH means there is no way out to the network, while ECONNREFUSED
            // means the host was reached and did not accept.
            urlCode = (osErrno == ENETUNREACH || osErrno == ENETDOWN || osErrno == EHOSTUNREACH)
                          ? kURLErrorNotConnectedToInternet
                          : kURLErrorCannotConnectToHost;
            break;
        case CURLE_OPERATION_TIMEDOUT: urlCode = kURLErrorTimedOut; break;
        // These four concern the certificate the server showed; the group below concerns the
        // handshake itself, our own certificate or the cipher.
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH: urlCode = kURLErrorServerCertificateUntrusted; break;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_USE_SSL_FAILED: urlCode = kURLErrorSecureConnectionFailed; break;
        case CURLE_TOO_MANY_REDIRECTS: urlCode = kURLErrorHTTPTooManyRedirects; break;
        // The connection was lost after it had been made. retryCutDownload() retries four of
        // these, but not the two HTTP/2 codes.
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM: urlCode = kURLErrorNetworkConnectionLost; break;
        case CURLE_BAD_CONTENT_ENCODING: urlCode = kURLErrorCannotDecodeContentData; break;
        case CURLE_WEIRD_SERVER_REPLY: urlCode = kURLErrorBadServerResponse; break;
        case CURLE_WRITE_ERROR: urlCode = kURLErrorCannotWriteToFile; break;
        default: break;
    }
    return urlError(urlCode, url, detail && *detail ? detail : curl().easy_strerror(code));
}

std::string noProxyList() {
    // Loopback never goes through a proxy, whatever the environment says.
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = std::getenv(name); value && *value) {
            list = std::string(value) + "," + list;
            break;
        }
    }
    return list;
}

// Process-wide list of open named sessions and source of the serial numbers, both under its mutex.
// It is allocated once and not freed, so it can still be used while static objects are being
// destroyed.
struct SessionRegistry {
    std::mutex mutex;
    // Weak, so a session that has been destroyed frees its name; create() overwrites the expired
    // entry.
    std::map<std::string, std::weak_ptr<URLSession>> named;
    std::uint64_t serial = 0;
    static SessionRegistry& shared() {
        static auto* registry = new SessionRegistry();
        return *registry;
    }
};

// ---------------------------------------------------------------------------------------------
// The loop

class Engine {
public:
    static Engine& shared() {
        // The language runs this initialiser once, and other threads that arrive meanwhile wait
        // for it.
        static Engine* engine = [] {
            auto* created = new Engine();  // lives until the process ends
            // The loop registers its own exit handler once curl is up (see run()); this one stops
            // it when the process ends while curl is still loading.
            std::atexit([] { shared().stop(); });
            return created;
        }();
        return *engine;
    }

    // At the process's end: the loop returns and its thread is joined; what was still in flight
    // is left as it is. Later calls do nothing.
    void stop() {
        if (::getpid() != owner_) return;  // a forked child: the thread is its parent's
        CURLM* multi = nullptr;
        {
            std::lock_guard lock(mutex_);
            // Two exit handlers may be registered, and the later call returns here. Without this
            // check both would go on to the join.
            if (stopping_) return;
            stopping_ = true;
            multi = multi_;
        }
        wake(multi);
        // When the process exits from within a callback on the loop thread, joining would make the
        // thread wait for itself.
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else if (thread_.joinable()) thread_.join();
    }

    // May be called from any thread, and commands run in the order posted. A command posted while
    // `multi_` is still null is not lost: run() takes the deque before it polls for the first
    // time.
    void post(std::function<void()> command) {
        CURLM* multi = nullptr;
        {
            std::lock_guard lock(mutex_);
            commands_.push_back(std::move(command));
            multi = multi_;
        }
        wake(multi);
    }

    // Loop thread only, below.
    void enqueue(const std::shared_ptr<URLSessionTask>& task);
    void abort(const std::shared_ptr<URLSessionTask>& task);
    void checkTimeouts(const std::shared_ptr<URLSessionTask>& task);
    // Reached through post() from the session's destructor. libcurl does not free a share that a
    // handle still uses; a running task keeps its session until detach() has freed the handle, so
    // by now none does.
    void releaseShare(CURLSH* share) { curl().share_cleanup(share); }

private:
    // Nothing of curl here: the loop thread loads and starts it, so that the thread that first
    // asks for a transfer (the main thread, at start) does not wait for the library.
    Engine() {
        // Started in the constructor's body, not in the initialiser list: run() uses members
        // declared after `thread_`, and these must exist first.
        thread_ = std::thread([this] { run(); });
        // Named from the moment it exists, before it first runs.
        pthread_setname_np(thread_.native_handle(), "kelvra-transfer");
    }

    // The loop wakes from curl's poll once curl is up, else from the condition it waits on while
    // curl is loading or could not be loaded.
    void wake(CURLM* multi) {
        // multi_wakeup is the one multi call that libcurl allows from other threads. A wake-up
        // sent while the loop is not polling makes its next poll return at once.
        if (multi) curl().multi_wakeup(multi);
        else woken_.notify_one();
    }

    // Loads and starts curl; false (with `unavailable_` saying why) when it cannot serve.
    bool startCurl();
    void run();
    void schedule();
    bool start(const std::shared_ptr<URLSessionTask>& task);
    void detach(URLSessionTask::Impl& t);
    void finished(CURL* easy, CURLcode code);
    // A named session's download cut by the network carries on from its bytes on disk (a range
    // request, as after a restart) a few times within the run; true when it was put back in line.
    bool retryCutDownload(const std::shared_ptr<URLSessionTask>& task, CURLcode code);
    void complete(const std::shared_ptr<URLSessionTask>& task, std::optional<Error> error);
    // Sets the timer for the nearer of the idle time-out and the deadline (none when neither).
    void armTimeoutTimer(const std::shared_ptr<URLSessionTask>& task);

    // Static because libcurl takes plain function pointers; `user` is the raw URLSessionTask set
    // in start().
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user);
    static int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow);
    static void beginDownloadBody(URLSessionTask::Impl& t);
    // At the end of a reply's head: whether the length it announces is beyond the request's bound.
    static bool announcesTooMuch(URLSessionTask::Impl& t);
    static Error tooMuchError(const URLSessionTask::Impl& t, std::int64_t bytes);

    // Guards `commands_`, `stopping_` and the setting of `multi_`. The loop thread reads `multi_`
    // without it, being the one that writes it.
    std::mutex mutex_;
    std::condition_variable woken_;
    std::deque<std::function<void()>> commands_;
    bool stopping_ = false;
    CURLM* multi_ = nullptr;   // set, under `mutex_`, by the loop thread once curl is up
    std::string unavailable_;  // the loop thread's own: why curl cannot serve
    std::thread thread_;
    const pid_t owner_ = ::getpid();

    // Tasks that passed prepare() and wait for room at their host. The lists from here on belong
    // to the loop thread and have no lock.
    std::vector<std::shared_ptr<URLSessionTask>> pending_;
    // Holds the strong reference that keeps a task alive while curl has raw pointers to it.
    std::unordered_map<CURL*, std::shared_ptr<URLSessionTask>> active_;
    // Running transfers by host key: start() adds one and detach() takes it away, so the two must
    // stay paired.
    std::unordered_map<std::string, int> perHost_;
    std::uint64_t sequence_ = 0;
};

// The closure holds the task, so the reference passed to `work` stays valid even when the caller
// and the engine have let the task go.
void postToQueue(const std::shared_ptr<URLSessionTask>& task, std::function<void(URLSessionTask&)> work) {
    auto& impl = task->impl();
    impl.queue->async([task, work = std::move(work)] { work(*task); });
}

// Progress delivery: one post in flight per task; it reads the latest counts when it runs.
void deliverProgress(URLSessionTask& task) {
    auto& t = task.impl();
    ProgressHandler handler;
    TransferProgress now, before;
    {
        std::lock_guard lock(t.mutex);
        // Cleared before the counts are read, under the same lock, so a change after this point
        // posts again and no update is lost.
        t.progressPosted = false;
        // Equal counts mean that deliverEnd has already passed these on, and a cancelled task
        // reports nothing more.
        if (t.cancelled || t.delivered || t.progress == t.deliveredProgress) return;
        now = t.progress;
        before = t.deliveredProgress;
        t.deliveredProgress = now;
        handler = t.progressHandler;
    }
    // Called without the lock, so that the handler may call progress() or cancel() on its own
    // task, which take it.
    if (handler) handler(now);
    if (t.kind == URLSessionTaskKind::Download && !t.downloadCompletion) {
        auto session = t.session.lock();
        auto delegate = session ? session->impl().delegate.lock() : nullptr;
        if (delegate) {
            // Passes the step and then the running total: 1000 bytes told before and 1500 now give
            // 500 and 1500.
            delegate->didWriteData(*session, task, now.bytesReceived - before.bytesReceived, now.bytesReceived,
                                   now.bytesExpectedToReceive);
        }
    }
}

// Claims the right to deliver the end of the task; false when it was cancelled first.
bool claimDelivery(URLSessionTask::Impl& t) {
    std::lock_guard lock(t.mutex);
    if (t.cancelled || t.delivered) return false;
    t.delivered = true;
    return true;
}

// Removes what the task leaves behind: its partial file, its stored record, its place in the
// session and its closures. A download's file goes too, so whoever was given its location must
// have moved or opened it within the callback.
void forget(URLSessionTask::Impl& t) {
    auto session = t.session.lock();
    if (t.kind == URLSessionTaskKind::Download) {
        std::error_code ec;
        // The form with an error code does not throw; a file that is already gone is no problem
        // here.
        if (session) fs::remove(session->impl().partialFile(t.identifier), ec);
        if (session && session->impl().store) (void)session->impl().store->remove(t.identifier);
    }
    if (session) {
        std::lock_guard lock(session->impl().mutex);
        session->impl().tasks.erase(t.identifier);
    }
    std::lock_guard lock(t.mutex);
    // The local `session` still holds a reference, and it is released after the lock because it
    // was declared first. So the session's destructor does not run under the task's mutex.
    t.keepSession.reset();
    t.dataCompletion = nullptr;
    t.downloadCompletion = nullptr;
    t.progressHandler = nullptr;
}

void deliverEnd(URLSessionTask& task) {
    auto& t = task.impl();
    // The final counts first, so that a progress bar ends full.
    {
        std::unique_lock lock(t.mutex);
        bool pending = !(t.progress == t.deliveredProgress);
        // deliverProgress takes the same mutex, which is not recursive, so it must be released
        // first.
        lock.unlock();
        if (pending) deliverProgress(task);
    }
    // Claimed after the last progress call, because a handler may cancel the task from there, and
    // then no end may be reported.
    if (!claimDelivery(t)) return;
    std::optional<Error> error;
    std::optional<HTTPURLResponse> response;
    DataTaskCompletion dataCompletion;
    DownloadTaskCompletion downloadCompletion;
    {
        std::lock_guard lock(t.mutex);
        error = t.error;
        response = t.response;
        // Moved out under the lock and called outside it. The callbacks may then use the task
        // freely, and they cannot be called twice.
        dataCompletion = std::move(t.dataCompletion);
        downloadCompletion = std::move(t.downloadCompletion);
    }
    auto session = t.session.lock();
    auto delegate = session ? session->impl().delegate.lock() : nullptr;
    if (t.kind == URLSessionTaskKind::DataTask) {
        if (dataCompletion) {
            if (error) dataCompletion(*error);
            else dataCompletion(URLSessionResponse{response.value_or(HTTPURLResponse{}), std::move(t.body)});
        } else if (delegate) {
            delegate->didComplete(*session, task, error);
        }
    } else {
        // The finished download still lies at its partial path, which stays valid until forget()
        // removes it.
        fs::path location = session ? session->impl().partialFile(t.identifier) : fs::path();
        if (downloadCompletion) {
            if (error) downloadCompletion(*error);
            else downloadCompletion(DownloadResult{response.value_or(HTTPURLResponse{}), location});
        } else if (delegate) {
            // The file is offered before forget() deletes it, and didComplete comes last, for
            // success and failure alike.
            if (!error) delegate->didFinishDownloading(*session, task, location);
            forget(t);  // the task is gone from disk before the delegate hears the end
            delegate->didComplete(*session, task, error);
            return;
        }
    }
    forget(t);
}


// Checks the request and finds the host it goes to; an error when it cannot be sent.
std::optional<Error> prepare(URLSessionTask::Impl& t, const URLSession& session) {
    // Runs before the task is queued, so a request that cannot be sent takes up no connection
    // slot, and schedule() finds a host key for each waiting task.
    const URLRequest& request = t.request;
    // The URL: absolute, http or https.
    CURLU* url = curl().url();
    // With no flags curl does not guess a scheme, so a bare host name is turned down as a bad URL.
    CURLUcode uc = curl().url_set(url, CURLUPART_URL, request.url.c_str(), 0);
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (uc == CURLUE_OK) {
        curl().url_get(url, CURLUPART_SCHEME, &scheme, 0);
        curl().url_get(url, CURLUPART_HOST, &host, 0);
        // Fills in the scheme's usual port, so a URL with port 443 written out and one without it
        // count against the same limit.
        curl().url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
    }
    std::optional<Error> invalid;
    if (uc != CURLUE_OK || !host) {
        invalid = urlError(kURLErrorBadURL, request.url, curl().url_strerror(uc));
    } else if (!scheme || (std::string_view(scheme) != "http" && std::string_view(scheme) != "https")) {
        invalid = urlError(kURLErrorUnsupportedURL, request.url);
    } else if (!isToken(request.httpMethod)) {
        invalid = urlError(kURLErrorBadURL, request.url, "invalid HTTP method");
    } else {
        // The session's serial comes first, which makes the connection limit a matter of each
        // session: the same host under sessions 3 and 4 gives two keys.
        t.hostKey = std::to_string(session.impl().serial) + "|" + scheme + "://" + host + ":" + (port ? port : "");
    }
    // The parts were allocated by curl and must go back through curl's own free, which accepts
    // null for a part that was not found.
    curl().free(scheme);
    curl().free(host);
    curl().free(port);
    curl().url_cleanup(url);
    return invalid;
}

bool Engine::startCurl() {
    const CurlLibrary& library = curl();
    if (!library.failure.empty()) {
        // enqueue() puts this text into the error of the tasks it then fails.
        unavailable_ = library.failure;
        return false;
    }
    if (CURLcode code = library.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        unavailable_ = std::string("libcurl cannot start: ") + library.easy_strerror(code);
        return false;
    }
    CURLM* multi = library.multi_init();
    if (!multi) {
        unavailable_ = "libcurl cannot start: no multi handle";
        return false;
    }
    library.multi_setopt(multi, CURLMOPT_MAXCONNECTS, 64L);
    // curl_global_init has registered OpenSSL's exit handler; this one, registered after it, runs
    // before it: no transfer is inside OpenSSL while it frees its state.
    std::atexit([] { shared().stop(); });
    // Published last, once the handle is fully set up: from here on, wake() goes through curl
    // instead of the condition.
    std::lock_guard lock(mutex_);
    multi_ = multi;
    return true;
}

// The loop's round: take the commands, start what has room, let curl move data, settle what ended,
// fill the freed slots, then sleep. curl's callbacks run inside multi_perform, on this thread,
// which is why they may touch the loop's own fields without a lock.
void Engine::run() {
    const bool started = startCurl();
    if (!started) std::cerr << "url session: " << unavailable_ << "; every transfer fails\n";
    for (;;) {
        std::deque<std::function<void()>> commands;
        {
            std::unique_lock lock(mutex_);
            // Without curl the loop only runs commands, which fail the transfers they start.
            if (!started) woken_.wait(lock, [this] { return stopping_ || !commands_.empty(); });
            if (stopping_) return;
            // Takes the whole batch, so that commands run without the mutex. A command may itself
            // call post(); what it adds runs in the next round.
            commands.swap(commands_);
        }
        for (auto& command : commands) command();
        if (!started) continue;
        schedule();
        int running = 0;
        curl().multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* message = curl().multi_info_read(multi_, &left)) {
            // Handle and result are passed by value, since curl's message is no longer valid once
            // finished() has removed the handle.
            if (message->msg == CURLMSG_DONE) finished(message->easy_handle, message->data.result);
        }
        // Finished transfers may have made room, and a download that starts over has been put back
        // in line.
        schedule();
        // Sleeps for up to a second, less when a socket is ready, curl has a timer due or post()
        // wakes it.
        curl().multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
}

void Engine::enqueue(const std::shared_ptr<URLSessionTask>& task) {
    {
        std::lock_guard lock(task->impl().mutex);
        // cancel() may come between resume() and this command. Its own command, abort(), does the
        // clearing up, so the task must not enter the queue here.
        if (task->impl().cancelled) return;
    }
    auto session = task->impl().session.lock();
    if (!session) {
        complete(task, Error::cancelled());
        return;
    }
    if (!multi_) {
        complete(task, urlError(kURLErrorUnknown, task->impl().request.url, unavailable_));
        return;
    }
    if (auto invalid = prepare(task->impl(), *session)) {
        complete(task, *invalid);
        return;
    }
    // A new number at each entry, so a download retried after a cut goes behind waiting tasks of
    // equal priority. One that starts over from zero does not pass here and keeps its number.
    task->impl().sequence = ++sequence_;
    pending_.push_back(task);
}

void Engine::schedule() {
    for (;;) {
        // The waiting task of highest priority (then the earliest) whose host has room.
        auto best = pending_.end();
        // Below the lowest priority a task can have, which setPriority clamps to 0.
        float bestPriority = -1;
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            auto& t = (*it)->impl();
            auto session = t.session.lock();
            // At least one, so that a limit of zero or less cannot leave a task waiting for ever.
            // A task whose session has gone also gets one, and start() then ends it as cancelled.
            int limit = session ? std::max(1, session->configuration().httpMaximumConnectionsPerHost) : 1;
            // A full host is passed over and does not hold up the others: with a limit of 2 and
            // two transfers running to A, a waiting task for B at 0.5 starts before one for A at
            // 1.0.
            if (perHost_[t.hostKey] >= limit) continue;
            float p;
            {
                std::lock_guard lock(t.mutex);
                p = t.priority;
            }
            if (best == pending_.end() || p > bestPriority ||
                (p == bestPriority && t.sequence < (*best)->impl().sequence)) {
                best = it;
                bestPriority = p;
            }
        }
        if (best == pending_.end()) return;
        // Copied before the erase, which would otherwise drop the list's reference and leave the
        // iterator pointing at nothing.
        auto task = *best;
        pending_.erase(best);
        start(task);
    }
}

bool Engine::start(const std::shared_ptr<URLSessionTask>& task) {
    auto& t = task->impl();
    auto session = t.session.lock();
    const URLRequest& request = t.request;
    if (!session) {
        complete(task, Error::cancelled());
        return false;
    }
    const auto& config = session->configuration();

    // A download continues from the bytes already on disk.
    std::string rangeValidator;
    if (t.kind == URLSessionTaskKind::Download) {
        fs::path file = session->impl().partialFile(t.identifier);
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        // Opened without truncation, since what is there may be continued. The file is readable by
        // its owner alone and is not passed on to child processes.
        t.fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (t.fd < 0) {
            complete(task, urlError(kURLErrorCannotCreateFile, request.url, file.string()));
            return false;
        }
        // Gives the size and also leaves the position at the end, where the next bytes belong.
        off_t size = ::lseek(t.fd, 0, SEEK_END);
        t.resumeOffset = size > 0 ? size : 0;
        if (session->impl().store && t.resumeOffset > 0) {
            auto stored = session->impl().store->downloads();
            if (auto it = stored.find(t.identifier); it != stored.end()) {
                // The entity tag is preferred and the modification date is the fallback; If-Range
                // accepts either. Unnamed sessions have no store, hence no validator, and start
                // from zero.
                rangeValidator = !it->second.entityTag.empty() ? it->second.entityTag : it->second.lastModified;
            }
        }
        if (rangeValidator.empty() && t.resumeOffset > 0) {
            // Nothing guards the old bytes: start over.
            if (::ftruncate(t.fd, 0) != 0 || ::lseek(t.fd, 0, SEEK_SET) != 0) {
                complete(task, urlError(kURLErrorCannotWriteToFile, request.url, file.string()));
                return false;
            }
            t.resumeOffset = 0;
        }
    }

    CURL* easy = curl().easy_init();
    t.easy = easy;
    // Each run of a task begins with a fresh handle and fresh reply state. `restarted`,
    // `cutRetries` and `deadline` are not reset here, since they limit the task as a whole.
    t.body.clear();
    t.replyHeaders = HTTPHeaders();
    t.bodyStarted = t.discardBody = t.restartFromZero = false;
    t.fileBytes = 0;
    t.failure.reset();

    curl().easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // curl keeps the bare pointer, here and in the three callbacks' data. It stays valid because
    // active_ holds the task until detach() removes the handle.
    curl().easy_setopt(easy, CURLOPT_PRIVATE, task.get());
    // Keeps curl from using signals for its time-outs, which does not go together with several
    // threads.
    curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // Follows up to 16 redirects; one more ends the transfer as kURLErrorHTTPTooManyRedirects.
    curl().easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
    curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl().easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    // Never destroyed: the engine thread may still start a transfer while the process exits.
    static const std::string& noProxy = *new std::string(noProxyList());
    // The list was built from the environment at the first transfer; later changes to the
    // variables have no effect.
    curl().easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
    curl().easy_setopt(easy, CURLOPT_USERAGENT, "KelvraPRO");
    curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Engine::onHeader);
    curl().easy_setopt(easy, CURLOPT_HEADERDATA, task.get());
    curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Engine::onWrite);
    curl().easy_setopt(easy, CURLOPT_WRITEDATA, task.get());
    curl().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Engine::onProgress);
    curl().easy_setopt(easy, CURLOPT_XFERINFODATA, task.get());
    // curl leaves out the progress callback unless this is switched off.
    curl().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    {
        float p;
        {
            std::lock_guard lock(t.mutex);
            p = t.priority;
        }
        // Maps 0..1 onto HTTP/2's weights of 1..256: 0 gives 1, 0.5 gives 129 and 1 gives 256. It
        // is read once here, so a later setPriority does not alter a running transfer.
        curl().easy_setopt(easy, CURLOPT_STREAM_WEIGHT, static_cast<long>(1 + std::lround(p * 255)));
    }

    // Method and body.
    const std::string& method = request.httpMethod;
    bool sendsBody = false;
    if (method == "GET") {
        curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl().easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        // Methods such as POST and PUT announce a body even when it is empty; DELETE does so only
        // when it has one.
        sendsBody = method != "DELETE" || !request.httpBody.empty();
        if (sendsBody) {
            // The size is given outright because the body may contain zero bytes. curl does not
            // copy the data; it stays valid because the task's request is fixed at creation.
            curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.httpBody.size()));
            curl().easy_setopt(easy, CURLOPT_POSTFIELDS,
                             request.httpBody.empty() ? "" : reinterpret_cast<const char*>(request.httpBody.data()));
        }
        // The options above make the request a POST, or a GET when no body is sent. This replaces
        // just the word on the request line, so PUT travels as a POST named PUT.
        if (method != "POST") curl().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // Headers: the session's, then the request's (which win), never a stale length.
    HTTPHeaders headers = config.httpAdditionalHeaders;
    for (const auto& [name, value] : request.headers.fields()) headers.setValue(value, name);
    // curl writes the length itself from the body's size; one from the caller could contradict it.
    headers.remove("Content-Length");
    if (t.kind == URLSessionTaskKind::DataTask) {
        auto accept = headers.value("Accept-Encoding");
        headers.remove("Accept-Encoding");
        // Set through curl's option and not as a header, because the option also makes curl decode
        // the reply.
        curl().easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, accept ? accept->c_str() : "");
    } else {
        // A download is stored as it arrives and resumed by byte position, so it asks for no
        // encoding. The range headers are the loop's to set, and the caller's are dropped.
        headers.remove("Accept-Encoding");
        headers.remove("Range");
        headers.remove("If-Range");
        if (t.resumeOffset > 0) {
            // With 4000 bytes on disk this asks for "bytes=4000-". If-Range makes the server send
            // the rest only if the resource is unchanged, and the whole of it otherwise.
            headers.setValue("bytes=" + std::to_string(t.resumeOffset) + "-", "Range");
            headers.setValue(rangeValidator, "If-Range");
        }
    }
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers.fields()) {
        // In curl's syntax "Name;" sends a header with an empty value, whereas "Name:" would
        // remove the header.
        std::string line = name + (value.empty() ? ";" : ": " + value);
        list = curl().slist_append(list, line.c_str());
    }
    // Removes the Expect header that curl adds to larger uploads, which would make it wait for the
    // server's consent before sending the body.
    list = curl().slist_append(list, "Expect:");
    // curl reads the list during the transfer without copying it, so it is kept here until
    // detach() frees it.
    t.headerList = list;
    curl().easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    if (config.httpShouldSetCookies && request.httpShouldHandleCookies) {
        auto& impl = session->impl();
        if (!impl.cookieShare) {
            impl.cookieShare = curl().share_init();
            curl().share_setopt(impl.cookieShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        }
        curl().easy_setopt(easy, CURLOPT_SHARE, impl.cookieShare);
        curl().easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }

    {
        std::lock_guard lock(t.mutex);
        t.progress = TransferProgress{};
        t.progress.bytesExpectedToSend = sendsBody ? static_cast<std::int64_t>(request.httpBody.size()) : 0;
        // A resumed download starts from what it already has, so its progress does not fall back
        // to zero.
        t.progress.bytesReceived = t.resumeOffset;
    }

    // The request's own interval goes before the session's. If neither is positive, there is no
    // idle time-out.
    t.timeout = request.timeoutInterval > 0 ? request.timeoutInterval : config.timeoutIntervalForRequest;
    t.lastActivity.store(now());
    if (!t.deadline) {
        // The deadline counts from the first start; a download carried on after a cut keeps it.
        double total = request.timeoutIntervalForResource;
        // The session's total applies to data tasks alone; a download has a deadline only if its
        // request sets one. A negative value in the request is not replaced, and so means none.
        if (total == 0) total = t.kind == URLSessionTaskKind::DataTask ? config.timeoutIntervalForResource : 0;
        if (total > 0) t.deadline = t.lastActivity.load() + total;
    }
    curl().multi_add_handle(multi_, easy);
    active_[easy] = task;
    // Raised together with the entry in active_; detach() undoes both.
    ++perHost_[t.hostKey];
    armTimeoutTimer(task);
    return true;
}

// The timer is not moved with each piece of data. It fires at the earliest possible moment, and
// checkTimeouts() then sets it again for whatever time is left.
void Engine::armTimeoutTimer(const std::shared_ptr<URLSessionTask>& task) {
    auto& t = task->impl();
    if (t.timer) t.timer->invalidate();
    t.timer.reset();
    const double at = now();
    std::optional<double> wait;
    if (t.timeout > 0) wait = t.lastActivity.load() + t.timeout - at;
    // With the last activity at 100, a time-out of 60 and the clock at 130, the idle wait is 30
    // seconds; a deadline at 140 shortens it to 10.
    if (t.deadline) wait = std::min(wait.value_or(*t.deadline - at), *t.deadline - at);
    if (!wait) return;
    std::weak_ptr<URLSessionTask> weak = task;
    // Fires on another queue, so it does no more than post the check to the loop. Holding the task
    // weakly, it does not prolong a finished one.
    t.timer = dispatchAfter(std::max(*wait, 0.0), globalQueue(QualityOfService::Utility), [weak] {
        if (auto alive = weak.lock()) Engine::shared().post([alive] { Engine::shared().checkTimeouts(alive); });
    });
}

void Engine::checkTimeouts(const std::shared_ptr<URLSessionTask>& task) {
    auto& t = task->impl();
    // The check may have been posted just before the transfer ended or was detached for a retry;
    // then there is nothing to judge.
    if (!t.easy || !active_.count(t.easy)) return;
    const double at = now();
    // The small tolerance absorbs rounding, so that a timer firing right at the limit is not
    // judged too early and set again for a wait of almost nothing.
    const bool late = t.deadline && at + 1e-9 >= *t.deadline;
    const bool idle = t.timeout > 0 && at - t.lastActivity.load() + 1e-9 >= t.timeout;
    if (!late && !idle) {
        armTimeoutTimer(task);
        return;
    }
    t.failure = urlError(kURLErrorTimedOut, t.request.url,
                         late ? "the transfer went on past its deadline" : "the transfer was idle too long");
    // Ends by the same path as a transfer curl has finished. With `failure` set, it is not taken
    // for a cut and retried.
    finished(t.easy, CURLE_OPERATION_TIMEDOUT);
}

// Gives back what start() took: timer, handle, slot, headers and file. Each part is checked and
// then cleared, so calling it for a task that is waiting or already detached does no harm.
void Engine::detach(URLSessionTask::Impl& t) {
    if (t.timer) {
        t.timer->invalidate();
        t.timer.reset();
    }
    if (t.easy) {
        // libcurl wants the handle out of the multi before it is cleaned up. The erase after it
        // may drop a reference to the task, so callers hold one of their own.
        curl().multi_remove_handle(multi_, t.easy);
        active_.erase(t.easy);
        curl().easy_cleanup(t.easy);
        t.easy = nullptr;
        if (--perHost_[t.hostKey] <= 0) perHost_.erase(t.hostKey);
    }
    if (t.headerList) {
        curl().slist_free_all(t.headerList);
        t.headerList = nullptr;
    }
    if (t.fd >= 0) {
        ::close(t.fd);
        t.fd = -1;
    }
}

// Runs after cancel(), wherever the task is by then: in line, under way, waiting for a retry or
// finished. Steps that do not apply change nothing. The transfer stops and its file is closed
// before forget() deletes it.
void Engine::abort(const std::shared_ptr<URLSessionTask>& task) {
    auto& t = task->impl();
    std::erase(pending_, task);
    detach(t);
    forget(t);
}

void Engine::finished(CURL* easy, CURLcode code) {
    auto it = active_.find(easy);
    // A handle that has already been detached is no longer listed, so a second report for it ends
    // here.
    if (it == active_.end()) return;
    // A copy, because detach() erases the entry it comes from.
    auto task = it->second;
    auto& t = task->impl();

    long status = 0;
    curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    long osErrno = 0;
    curl().easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
    char* effective = nullptr;
    curl().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    // Copied now, since the pointer belongs to the handle that detach() frees. The other values
    // are read before that for the same reason.
    std::string effectiveURL = effective ? effective : t.request.url;

    // A reply without body bytes does not reach onWrite, so its status, range and validators are
    // examined here.
    if (code == CURLE_OK && t.kind == URLSessionTaskKind::Download && !t.bodyStarted) beginDownloadBody(t);

    HTTPURLResponse response;
    response.url = effectiveURL;
    response.statusCode = status;
    response.headers = t.replyHeaders;
    if (auto length = t.replyHeaders.value("Content-Length")) response.expectedContentLength = parseHeadInt64(*length).value_or(-1);

    // A resumed download the server says is already whole.
    if (code == CURLE_OK && t.kind == URLSessionTaskKind::Download && t.discardBody) {
        auto range = parseContentRange(t.replyHeaders.value("Content-Range").value_or(""));
        if (status == 416 && range && range->first < 0 && range->second == t.resumeOffset) {
            response.statusCode = 200;
            response.expectedContentLength = t.resumeOffset;
        } else {
            t.restartFromZero = true;
        }
    }

    std::optional<Error> error;
    // Tested before the result code, because onWrite stops such a transfer on purpose and curl
    // then reports a write error.
    if (t.restartFromZero && !t.restarted) {
        // The server would not continue where we stopped: start over, in the same place in line.
        fs::path file;
        if (auto session = t.session.lock()) file = session->impl().partialFile(t.identifier);
        // Closes the file before it is cut to zero and frees the connection slot for the new
        // attempt.
        detach(t);
        std::error_code ec;
        fs::resize_file(file, 0, ec);
        if (auto session = t.session.lock(); session && session->impl().store) {
            (void)session->impl().store->setValidators(t.identifier, "", "");
        }
        t.restarted = true;
        // The task keeps its sequence number, which is what schedule() goes by among equal
        // priorities.
        pending_.insert(pending_.begin(), task);
        return;
    }
    if (t.failure) {
        error = t.failure;
    } else if (code != CURLE_OK) {
        error = errorForCurl(code, osErrno, t.request.url, nullptr);
        // Reached only for curl's own errors; time-outs, exceeded bounds and file errors are in
        // `failure` and are not retried.
        if (retryCutDownload(task, code)) return;
    }
    {
        // The last counts, which the progress callback may not have seen (of a failed transfer
        // too: what came before it stopped).
        curl_off_t down = 0, up = 0;
        curl().easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
        curl().easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
        std::lock_guard lock(t.mutex);
        // With 4000 bytes resumed and 6000 fetched this gives 10000. For a discarded body curl's
        // count is the error text's, so it is left out.
        if (!t.discardBody) t.progress.bytesReceived = t.resumeOffset + down;
        t.progress.bytesSent = up;
        if (!error) {
            t.response = response;
            // Fills in a total that curl did not report, as for an empty body. An encoded reply is
            // left out, because its Content-Length is not the size of the decoded body.
            if (t.progress.bytesExpectedToReceive < 0 && response.expectedContentLength >= 0 && !t.discardBody &&
                !response.value("Content-Encoding")) {
                t.progress.bytesExpectedToReceive = t.resumeOffset + response.expectedContentLength;
            }
        }
    }
    // Swapping with an empty buffer releases the memory; clear() would keep it allocated.
    if (error) Data().swap(t.body);  // a failed task hands over no body: let it go now
    // Comes before complete(), so the file is closed by the time a callback is given its location.
    detach(t);
    complete(task, std::move(error));
}

// Requires a named session, because without a stored validator start() would empty the file and
// nothing would be carried on. The task stays Running meanwhile: if a transfer resumed at 4000 is
// cut after 2500 more bytes, the next one asks for "bytes=6500-".
bool Engine::retryCutDownload(const std::shared_ptr<URLSessionTask>& task, CURLcode code) {
    auto& t = task->impl();
    const bool cut = code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR ||
                     code == CURLE_GOT_NOTHING;
    auto session = t.session.lock();
    if (!cut || t.kind != URLSessionTaskKind::Download || !session || !session->impl().store ||
        t.cutRetries >= URLSessionTask::kMaxCutRetries)
        return false;
    ++t.cutRetries;
    // Must come before the new timer is set, since detach() cancels whatever timer the task has.
    detach(t);
    // The wait holds the task (nothing else may) and sits where the time-out timer does: a cancel
    // (detach) ends it.
    t.timer = dispatchAfter(URLSessionTask::kCutRetryDelay, globalQueue(QualityOfService::Utility),
                                [task] { Engine::shared().post([task] { Engine::shared().enqueue(task); }); });
    return true;
}

// Each end of a task that was not cancelled passes through here, whether it failed before starting
// or ran to its end. The outcome is stored under the lock, and deliverEnd then runs on the task's
// queue.
void Engine::complete(const std::shared_ptr<URLSessionTask>& task, std::optional<Error> error) {
    auto& t = task->impl();
    auto session = t.session.lock();
    if (session && session->configuration().reportsReachability) {
        if (!error) Reachability::shared().noteTransferSucceeded(t.request.url);
        else Reachability::shared().noteTransferFailed(*error);
    }
    {
        std::lock_guard lock(t.mutex);
        // cancel() has already set state and error, and these must stand. It can still win after
        // this point, as long as deliverEnd has not claimed the delivery.
        if (t.cancelled) return;
        t.state = URLSessionTaskState::Completed;
        t.error = std::move(error);
    }
    postToQueue(task, deliverEnd);
}

std::size_t Engine::onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = static_cast<URLSessionTask*>(user)->impl();
    const std::size_t length = size * count;
    t.lastActivity.store(now());
    const std::string_view line(data, length);
    readReplyHeadLine(line, t.replyHeaders);
    // A blank line closes a head, and there can be several heads, from interim replies and
    // redirects. Returning less than was given makes curl stop, with the reason already in
    // `failure`.
    if ((line == "\r\n" || line == "\n") && announcesTooMuch(t)) return 0;  // ends the transfer
    return length;
}

// Turns an oversized body away before it is fetched. When the head gives no usable length, onWrite
// still counts the bytes as they come.
bool Engine::announcesTooMuch(URLSessionTask::Impl& t) {
    const std::int64_t bound = t.request.maximumBodyBytes;
    // A reply to HEAD states a length but sends no body, so there is nothing to limit.
    if (bound <= 0 || t.request.httpMethod == "HEAD") return false;
    long status = 0;
    curl().easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    // Heads without a body of their own, and redirects, which are followed.
    if (status < 200 || status == 204 || status == 304 || (status >= 300 && status < 400 && t.replyHeaders.value("Location")))
        return false;
    auto length = parseHeadInt64(t.replyHeaders.value("Content-Length").value_or(""));
    if (!length) return false;
    std::int64_t total = *length;
    if (t.kind == URLSessionTaskKind::DataTask) {
        // A data task's bound is on the decoded body, whose size the encoded length does not tell.
        auto encoding = t.replyHeaders.value("Content-Encoding");
        if (encoding && !encoding->empty() && !headerNameEquals(*encoding, "identity")) return false;
    } else if (status == 206) {
        // A 206 states the length of the remainder, so 4000 on disk and 6000 announced make 10000
        // to hold against the bound. A sum that would overflow is taken as the largest value,
        // which is still too much for a smaller bound.
        total = *length > std::numeric_limits<std::int64_t>::max() - t.resumeOffset ? std::numeric_limits<std::int64_t>::max()
                                                                                   : t.resumeOffset + *length;
    }
    if (total <= bound) return false;
    t.failure = tooMuchError(t, total);
    return true;
}

// A negative `bytes` means the full size is unknown. With a bound of 1000, 1500 gives "the body
// has 1500 bytes" and -1 gives "the body has more than 1000 bytes".
Error Engine::tooMuchError(const URLSessionTask::Impl& t, std::int64_t bytes) {
    return urlError(kURLErrorDataLengthExceedsMaximum, t.request.url,
                    "the body has " + std::string(bytes < 0 ? "more than " : "") +
                        std::to_string(bytes < 0 ? t.request.maximumBodyBytes : bytes) + " bytes; at most " +
                        std::to_string(t.request.maximumBodyBytes) + " are taken");
}

// Decides, before the first byte is written, how the reply fits the bytes on disk: append to them,
// drop them, ignore the reply's body or start over. `bodyStarted` keeps it to once per transfer.
void Engine::beginDownloadBody(URLSessionTask::Impl& t) {
    t.bodyStarted = true;
    long status = 0;
    curl().easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (t.resumeOffset > 0) {
        if (status == 206) {
            auto range = parseContentRange(t.replyHeaders.value("Content-Range").value_or(""));
            // A piece that begins anywhere else would leave a gap or overlap the old bytes.
            if (!range || range->first != t.resumeOffset) t.restartFromZero = true;
        } else if (status == 416) {
            t.discardBody = true;
        } else {
            // The whole body follows.
            if (::ftruncate(t.fd, 0) != 0 || ::lseek(t.fd, 0, SEEK_SET) != 0) {
                t.failure = urlError(kURLErrorCannotWriteToFile, t.request.url, "cannot truncate partial file");
            }
            // The old bytes are gone, so progress, the bound and the final count must start from
            // zero as well.
            t.resumeOffset = 0;
        }
    }
    // The validators are stored as the body begins and not at its end, so that a transfer cut
    // halfway can be resumed.
    if ((status == 200 || status == 206) && !t.restartFromZero) {
        auto session = t.session.lock();
        if (session && session->impl().store) {
            std::string etag = t.replyHeaders.value("ETag").value_or("");
            if (etag.substr(0, 2) == "W/") etag.clear();  // a weak tag cannot guard a byte range
            (void)session->impl().store->setValidators(t.identifier, etag,
                                                        t.replyHeaders.value("Last-Modified").value_or(""));
        }
    }
}

std::size_t Engine::onWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = static_cast<URLSessionTask*>(user)->impl();
    std::size_t length = size * count;
    t.lastActivity.store(now());
    const std::int64_t bound = t.request.maximumBodyBytes;
    if (t.kind == URLSessionTaskKind::DataTask) {
        // The body never grows beyond the bound, so the difference cannot wrap.
        if (bound > 0 && length > static_cast<std::uint64_t>(bound) - t.body.size()) {
            t.failure = tooMuchError(t, -1);
            return 0;  // ends the transfer
        }
        t.body.insert(t.body.end(), reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + length);
        return length;
    }
    if (!t.bodyStarted) beginDownloadBody(t);
    if (t.failure || t.restartFromZero) return 0;  // ends the transfer
    // Reports the bytes as taken, so that curl reads the reply to its end and finished() can judge
    // the 416.
    if (t.discardBody) return length;
    // Signed arithmetic on purpose: if the partial file alone is larger than the bound, the
    // remainder is negative and the next piece is refused.
    if (bound > 0 && static_cast<std::int64_t>(length) > bound - t.resumeOffset - t.fileBytes) {
        t.failure = tooMuchError(t, -1);
        return 0;
    }
    std::size_t written = 0;
    while (written < length) {
        // write() may take fewer bytes than offered, or be interrupted by a signal before taking
        // any, so the loop goes on until the piece is complete. A result of zero counts as
        // failure, since repeating it might never end.
        ssize_t n = ::write(t.fd, data + written, length - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            t.failure = urlError(kURLErrorCannotWriteToFile, t.request.url, "cannot write partial file");
            return 0;
        }
        written += static_cast<std::size_t>(n);
    }
    t.fileBytes += static_cast<std::int64_t>(length);
    return length;
}

// curl calls this often, even when nothing moves. Returning 0 lets the transfer go on.
int Engine::onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* task = static_cast<URLSessionTask*>(user);
    auto& t = task->impl();
    if (t.discardBody) return 0;
    bool post = false;
    {
        std::lock_guard lock(t.mutex);
        TransferProgress p = t.progress;
        p.bytesReceived = t.resumeOffset + dlnow;
        // curl reports 0 when it does not know the total; -1 marks that for the fraction and for
        // finished().
        p.bytesExpectedToReceive = dltotal > 0 ? t.resumeOffset + dltotal : -1;
        p.bytesSent = ulnow;
        if (ultotal > 0) p.bytesExpectedToSend = ultotal;
        // Unchanged counts leave `lastActivity` alone. If each call counted as activity, the idle
        // time-out would not fire.
        if (p == t.progress) return 0;
        t.progress = p;
        t.lastActivity.store(now());
        bool wants = t.progressHandler || (t.kind == URLSessionTaskKind::Download && !t.downloadCompletion);
        if (wants && !t.progressPosted) {
            t.progressPosted = true;
            post = true;
        }
    }
    // Posted after the lock is released. The strong reference comes from shared_from_this, because
    // curl holds only a bare pointer.
    if (post) postToQueue(task->shared_from_this(), deliverProgress);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tasks

URLSessionTask::URLSessionTask(Key, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, as its unique_ptr requires.
URLSessionTask::~URLSessionTask() = default;

// Identifier, kind and request are fixed at creation, so these three read without the lock.
std::uint64_t URLSessionTask::taskIdentifier() const { return impl_->identifier; }
URLSessionTaskKind URLSessionTask::kind() const { return impl_->kind; }
const URLRequest& URLSessionTask::originalRequest() const { return impl_->request; }

std::string URLSessionTask::taskDescription() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->description;
}

void URLSessionTask::setTaskDescription(std::string description) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->description = description;
    }
    // The store is written without the task's mutex, so a slow disk does not hold up the loop
    // thread.
    if (auto session = impl_->session.lock(); session && session->impl().store) {
        (void)session->impl().store->setTaskDescription(impl_->identifier, description);
    }
}

float URLSessionTask::priority() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->priority;
}

void URLSessionTask::setPriority(float priority) {
    // clamp() would let a NaN through, and comparisons with it are false, which would upset the
    // order in schedule().
    if (std::isnan(priority)) priority = kDefaultPriority;
    std::lock_guard lock(impl_->mutex);
    impl_->priority = std::clamp(priority, 0.0f, 1.0f);
}

URLSessionTaskState URLSessionTask::state() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state;
}

std::optional<HTTPURLResponse> URLSessionTask::response() const {
    // Set by finished() when a transfer succeeds; a failed or cancelled task has none.
    std::lock_guard lock(impl_->mutex);
    return impl_->response;
}

std::optional<Error> URLSessionTask::error() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->error;
}

TransferProgress URLSessionTask::progress() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->progress;
}

void URLSessionTask::setProgressHandler(ProgressHandler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->progressHandler = std::move(handler);
}

void URLSessionTask::resume() {
    auto session = impl_->session.lock();
    {
        std::lock_guard lock(impl_->mutex);
        // Makes a second call harmless, and keeps tasks made after invalidation, which are already
        // Completed, from starting.
        if (impl_->state != URLSessionTaskState::Suspended) return;
        impl_->state = URLSessionTaskState::Running;
        impl_->keepSession = session;
    }
    // The record is stored before the transfer is queued, so a download interrupted at any later
    // moment is found again when the session is next created.
    if (impl_->kind == URLSessionTaskKind::Download && session && session->impl().store) {
        auto stored = session->impl().store->downloads();
        StoredDownload record;
        // Starts from the record already there, to keep the validators of an earlier run. Without
        // them start() would throw away the partial file.
        if (auto it = stored.find(impl_->identifier); it != stored.end()) record = it->second;
        record.identifier = impl_->identifier;
        record.request = impl_->request;
        record.taskDescription = taskDescription();
        record.priority = priority();
        if (auto saved = session->impl().store->put(record); !saved) {
            // A record that could not be saved is reported, and the download runs all the same.
            std::cerr << "url session: " << saved.error() << '\n';
        }
    }
    auto self = shared_from_this();
    Engine::shared().post([self] { Engine::shared().enqueue(self); });
}

// Takes effect at once for the caller: the state is Completed, and neither a completion nor
// didComplete follows. The transfer itself ends a little later, when the loop runs abort().
void URLSessionTask::cancel() {
    DataTaskCompletion data;
    DownloadTaskCompletion download;
    ProgressHandler progress;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->cancelled || impl_->delivered) return;
        impl_->cancelled = true;
        impl_->state = URLSessionTaskState::Completed;
        impl_->error = Error::cancelled();
        impl_->response.reset();
        // Moved into locals declared outside the locked block, so what the closures captured is
        // destroyed after the mutex is released.
        data = std::move(impl_->dataCompletion);
        download = std::move(impl_->downloadCompletion);
        progress = std::move(impl_->progressHandler);
    }
    auto self = shared_from_this();
    Engine::shared().post([self] { Engine::shared().abort(self); });
}

// ---------------------------------------------------------------------------------------------
// Sessions

URLSessionConfiguration URLSessionConfiguration::background(std::string identifier) {
    URLSessionConfiguration configuration;
    // The identifier is the whole difference from a default configuration: it makes create() open
    // a store on disk and continue unfinished downloads.
    configuration.identifier = std::move(identifier);
    return configuration;
}

URLSession& URLSession::shared() {
    // Allocated and not destroyed, so it stays usable until the process ends.
    static auto* session = new std::shared_ptr<URLSession>(create(URLSessionConfiguration::defaultConfiguration()));
    return **session;
}

URLSession::URLSession(Key, URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
                       std::shared_ptr<DispatchQueue> delegateQueue)
    : configuration_(std::move(configuration)), delegateQueue_(std::move(delegateQueue)), impl_(std::make_unique<Impl>()) {
    impl_->delegate = delegate;
}

URLSession::~URLSession() {
    if (impl_->cookieShare) {
        // Copies the bare pointer, because the session no longer exists when the loop thread runs
        // the command.
        CURLSH* share = impl_->cookieShare;
        Engine::shared().post([share] { Engine::shared().releaseShare(share); });
    }
}

namespace {
// A directory name for an identifier: kept as it is when it is a plain name, else its digest.
std::string directoryName(const std::string& identifier) {
    // A slash or a name such as ".." would lead to another directory, and a very long name may not
    // be allowed. "mail-sync.1" is kept; "a/b" becomes 64 hexadecimal digits.
    bool plain = !identifier.empty() && identifier != "." && identifier != ".." && identifier.size() <= 100 &&
                 std::all_of(identifier.begin(), identifier.end(), [](char c) {
                     return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_' || c == '.';
                 });
    return plain ? identifier : digest::sha256Hex(identifier);
}
}  // namespace

std::shared_ptr<URLSession> URLSession::create(URLSessionConfiguration configuration,
                                               std::shared_ptr<URLSessionDelegate> delegate,
                                               DispatchQueue* delegateQueue) {
    std::shared_ptr<DispatchQueue> queue = delegateQueue ? delegateQueue->shared_from_this()
                                                         : std::shared_ptr<DispatchQueue>(SerialQueue::create("url-session"));
    auto& registry = SessionRegistry::shared();
    // Held from the lookup of the name to its entry, so two threads cannot open the same name at
    // once.
    std::unique_lock lock(registry.mutex);
    const std::string identifier = configuration.identifier;
    if (!identifier.empty()) {
        if (auto it = registry.named.find(identifier); it != registry.named.end() && !it->second.expired()) {
            std::cerr << "url session: a session named \"" << identifier << "\" is already open\n";
            // Callers must expect null, here and when the directory cannot be made: two sessions
            // on one store would both write its records and files.
            return nullptr;
        }
    }
    auto session = std::make_shared<URLSession>(Key{}, std::move(configuration), std::move(delegate), std::move(queue));
    session->impl_->serial = ++registry.serial;
    std::error_code ec;
    if (!identifier.empty()) {
        fs::path directory = session->configuration_.storageDirectory;
        if (directory.empty()) directory = Paths::dataDirectory() / "url-sessions" / directoryName(identifier);
        fs::create_directories(directory, ec);
        if (ec) {
            std::cerr << "url session: cannot make " << directory << ": " << ec.message() << '\n';
            return nullptr;
        }
        session->impl_->store = std::make_unique<SessionStore>(directory);
        session->impl_->store->load();
        // Entered only after the directory and the store are ready, so a failed attempt leaves the
        // name free.
        registry.named[identifier] = session;
    } else {
        session->impl_->scratchDirectory = Paths::temporaryDirectory() / "downloads";
        // Unnamed sessions share one directory and all number their tasks from 1; the random
        // prefix keeps their files apart.
        session->impl_->scratchPrefix = uuidString() + "-";
    }
    lock.unlock();

    // Downloads the program left unfinished carry on.
    if (session->impl_->store) {
        // Restored tasks have no completion, since closures do not outlast a process, so their
        // progress and end go to the delegate. They are resumed before create() returns, and the
        // delegate may hear of them before the caller has the session.
        for (const auto& [id, stored] : session->impl_->store->downloads()) {
            auto impl = std::make_unique<URLSessionTask::Impl>();
            impl->identifier = id;
            impl->kind = URLSessionTaskKind::Download;
            impl->request = stored.request;
            impl->description = stored.taskDescription;
            impl->priority = stored.priority;
            impl->session = session;
            impl->queue = session->delegateQueue_;
            auto task = std::make_shared<URLSessionTask>(URLSessionTask::Key{}, std::move(impl));
            {
                std::lock_guard sessionLock(session->impl_->mutex);
                session->impl_->tasks[id] = task;
            }
            task->resume();
        }
    }
    return session;
}

std::shared_ptr<URLSessionTask> URLSession::makeTask(URLSessionTaskKind kind, URLRequest request,
                                                     std::shared_ptr<DispatchQueue> queue,
                                                     DataTaskCompletion dataCompletion,
                                                     DownloadTaskCompletion downloadCompletion) {
    auto impl = std::make_unique<URLSessionTask::Impl>();
    impl->identifier = impl_->newIdentifier();
    impl->kind = kind;
    impl->request = std::move(request);
    // Requires that the session is owned by a shared_ptr, as create() arranges.
    impl->session = weak_from_this();
    impl->queue = queue ? std::move(queue) : delegateQueue_;
    impl->dataCompletion = std::move(dataCompletion);
    impl->downloadCompletion = std::move(downloadCompletion);
    auto task = std::make_shared<URLSessionTask>(URLSessionTask::Key{}, std::move(impl));
    bool invalid;
    {
        std::lock_guard lock(impl_->mutex);
        invalid = impl_->invalidated;
        // The flag is read and the task entered under one lock. A task is therefore either seen by
        // invalidateAndCancel() or itself sees that the session is closed.
        if (!invalid) impl_->tasks[task->taskIdentifier()] = task;
    }
    if (invalid) {
        std::lock_guard lock(task->impl().mutex);
        task->impl().state = URLSessionTaskState::Completed;
        task->impl().error = Error::cancelled();
        // A task made too late is handed out as already cancelled: it cannot be resumed, and its
        // completion is dropped without being called.
        task->impl().cancelled = true;
        task->impl().dataCompletion = nullptr;
        task->impl().downloadCompletion = nullptr;
    }
    // The task is still Suspended, and the session's list is weak, so the caller must hold it
    // until resume().
    return task;
}

std::shared_ptr<URLSessionTask> URLSession::dataTask(URLRequest request, DataTaskCompletion completion) {
    return makeTask(URLSessionTaskKind::DataTask, std::move(request), nullptr, std::move(completion), nullptr);
}

std::shared_ptr<URLSessionTask> URLSession::dataTask(URLRequest request, DispatchQueue& queue,
                                                     DataTaskCompletion completion) {
    return makeTask(URLSessionTaskKind::DataTask, std::move(request), queue.shared_from_this(), std::move(completion), nullptr);
}

std::shared_ptr<URLSessionTask> URLSession::downloadTask(URLRequest request, DownloadTaskCompletion completion) {
    return makeTask(URLSessionTaskKind::Download, std::move(request), nullptr, nullptr, std::move(completion));
}

std::shared_ptr<URLSessionTask> URLSession::downloadTask(URLRequest request, DispatchQueue& queue,
                                                         DownloadTaskCompletion completion) {
    return makeTask(URLSessionTaskKind::Download, std::move(request), queue.shared_from_this(), nullptr,
                    std::move(completion));
}

std::vector<std::shared_ptr<URLSessionTask>> URLSession::allTasks() const {
    std::vector<std::shared_ptr<URLSessionTask>> result;
    std::lock_guard lock(impl_->mutex);
    for (const auto& [id, weak] : impl_->tasks) {
        // state() takes the task's mutex while the session's is held. Code that holds a task's
        // mutex must therefore not take the session's, or the two could block each other.
        if (auto task = weak.lock(); task && task->state() != URLSessionTaskState::Completed) result.push_back(task);
    }
    return result;
}

void URLSession::getAllTasks(std::function<void(std::vector<std::shared_ptr<URLSessionTask>>)> completion) {
    auto tasks = allTasks();
    // The list is taken now and handed over later, so some of its tasks may have ended by the time
    // `completion` sees them.
    delegateQueue_->async([tasks = std::move(tasks), completion = std::move(completion)] { completion(tasks); });
}

void URLSession::invalidateAndCancel() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set before the tasks are listed, so none can be added in between. The lock is released
        // first, because allTasks() takes it too.
        impl_->invalidated = true;
    }
    // Includes tasks not yet resumed. For a named session's downloads abort() also deletes file
    // and record, so they do not come back when the session is next created.
    for (auto& task : allTasks()) task->cancel();
}

void URLSession::finishTasksAndInvalidate() {
    std::lock_guard lock(impl_->mutex);
    // Only new tasks are turned away; those already made run on, and a suspended one may still be
    // resumed.
    impl_->invalidated = true;
}

}  // namespace kelvra::net
