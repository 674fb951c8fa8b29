/*
 * Joins callers of one URL onto a single Fetch, runs it on a background queue and posts the
 * outcome to each caller's own queue. A load registers a waiter under the state's mutex and, for a
 * new URL, queues a start; that tries the cached file, then a transfer, and both end in finish.
 * Failures are remembered per URL and answered without a transfer until their retry time. The live
 * map decides between delivery and cancel: whichever removes the token first wins.
 */
#include "platform/net/image_data_loader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/foundation/clock.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/paths.h"

namespace kelvra::net {

namespace fs = std::filesystem;

namespace {

std::atomic<std::size_t> gStartsPending{0};

// Counts a fetch from the moment it is asked for until its start has run (or was dropped).
struct PendingStart {
    PendingStart() { gStartsPending.fetch_add(1); }
    ~PendingStart() { gStartsPending.fetch_sub(1); }
    PendingStart(const PendingStart&) = delete;
    PendingStart& operator=(const PendingStart&) = delete;
};

// One caller's share of a fetch: the completion, and the queue it is kept alive for and posted to.
struct Waiter {
    std::shared_ptr<DispatchQueue> queue;
    ImageDataLoader::Completion completion;
};

// One piece of work for a URL, shared by its waiters. The state's mutex guards waiters, task and
// abandoned; url is set before the fetch is shared and stays as it is.
struct Fetch {
    std::string url;
    std::map<ImageDataLoader::Token, Waiter> waiters;
    std::shared_ptr<URLSessionTask> task;
    bool abandoned = false;
};

// Failed transfers in a row for one URL. retryAt is in seconds of the foundation's clock, the same
// clock that pendingFailure compares it with.
struct Failure {
    Error error;
    int count = 0;
    double retryAt = 0;
};

}  // namespace

// Owned through a shared pointer so that queued blocks can outlast the loader. The mutex guards
// the maps and nextToken; pendingFailure and noteOutcome expect it to be held already, while the
// disk methods run without it.
struct ImageDataLoader::State : std::enable_shared_from_this<ImageDataLoader::State> {
    URLSession* session = nullptr;
    Options options;
    std::mutex mutex;
    Token nextToken = 1;
    std::map<std::string, std::shared_ptr<Fetch>> fetches;  // by URL
    // A token is here until its completion is about to run or is cancelled, so it outlasts the
    // entry in fetches while a delivery sits in a queue.
    std::map<Token, std::shared_ptr<Fetch>> live;
    std::map<std::string, Failure> failures;  // by URL

    // The error of a URL that is still waiting for its retry time.
    std::optional<Error> pendingFailure(const std::string& url) const {
        auto it = failures.find(url);
        // An expired record is passed over but not erased: if the retry fails too, its count goes
        // on from where it was and the wait keeps growing.
        if (it == failures.end() || Clock::current().now() >= it->second.retryAt) return std::nullopt;
        return it->second.error;
    }

    void noteOutcome(const std::string& url, const Result<Bytes>& result) {
        if (result) {
            failures.erase(url);
            return;
        }
        if (result.error().domain == Error::kURLDomain && result.error().code == kURLErrorCancelled) return;
        Failure& failure = failures[url];
        failure.error = result.error();
        failure.count += 1;
        failure.retryAt = Clock::current().now() + retryDelayAfterFailures(failure.count, options);
    }

    // Hashing turns a URL of any length, slashes included, into a valid file name of fixed length.
    fs::path fileFor(const std::string& url) const { return options.diskDirectory / digest::sha256Hex(url); }

    // Gives none for a missing, unreadable, empty or stale file. A stale one is left in place
    // until the next successful transfer replaces it.
    std::optional<Bytes> readDisk(const std::string& url) const {
        if (options.diskDirectory.empty()) return std::nullopt;
        fs::path file = fileFor(url);
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) return std::nullopt;
        double written = static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9;
        if (Clock::current().now() - written > options.maxAge) return std::nullopt;
        std::ifstream in(file, std::ios::binary);
        if (!in) return std::nullopt;
        auto data = std::make_shared<Data>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (data->empty()) return std::nullopt;
        return Bytes(std::move(data));
    }

    // Best effort: an error leaves the URL uncached and is not reported. Writing aside and
    // renaming means a concurrent readDisk finds either the former file or the complete new one.
    void writeDisk(const std::string& url, const Data& data) const {
        if (options.diskDirectory.empty()) return;
        std::error_code ec;
        fs::create_directories(options.diskDirectory, ec);
        fs::path file = fileFor(url);
        fs::path temporary = file;
        // A name of its own for each write keeps two writers of one URL out of each other's
        // temporary file.
        temporary += ".tmp" + uuidString();
        {
            // The block closes the stream before the time is stamped; bytes flushed later would
            // set the modification time anew.
            std::ofstream out(temporary, std::ios::binary);
            out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
            if (!out) {
                fs::remove(temporary, ec);
                return;
            }
        }
        // Stamped with the foundation's clock, which decides the age.
        double now = Clock::current().now();
        struct timespec times[2];
        // Splits seconds into whole and nano parts: 12.25 becomes 12 s and 250000000 ns.
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(std::floor(now));
        times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((now - std::floor(now)) * 1e9);
        ::utimensat(AT_FDCWD, temporary.c_str(), times, 0);
        fs::rename(temporary, file, ec);
        if (ec) fs::remove(temporary, ec);
    }

    // Ends a fetch for all its waiters. Must be called without the mutex, which it takes itself.
    void finish(const std::shared_ptr<Fetch>& fetch, const Result<Bytes>& result) {
        std::map<Token, Waiter> waiters;
        {
            std::lock_guard lock(mutex);
            // Only the fetch registered for the URL records an outcome. An abandoned one, or one
            // answered with a remembered failure, is not in the map; counting the latter would
            // lengthen the wait with every load.
            if (auto it = fetches.find(fetch->url); it != fetches.end() && it->second == fetch) {
                fetches.erase(it);
                noteOutcome(fetch->url, result);
            }
            waiters.swap(fetch->waiters);
        }
        auto self = shared_from_this();
        for (auto& [token, waiter] : waiters) {
            waiter.queue->async([self, token = token, completion = std::move(waiter.completion), result] {
                {
                    std::lock_guard lock(self->mutex);
                    // Checked here and not when posting, so that a cancel made while the block is
                    // queued still stops the completion.
                    if (self->live.erase(token) == 0) return;  // cancelled meanwhile
                }
                // Called with the mutex released, since the completion may call load or cancel.
                completion(result);
            });
        }
    }

    void start(const std::shared_ptr<Fetch>& fetch) {
        if (auto cached = readDisk(fetch->url)) {
            finish(fetch, *cached);
            return;
        }
        URLRequest request(fetch->url);
        request.timeoutInterval = options.timeoutInterval;
        request.maximumBodyBytes = options.maximumBytes;
        // Weak, so that a transfer under way does not keep the state of a destroyed loader alive.
        std::weak_ptr<State> weak = shared_from_this();
        auto task = session->dataTask(request, globalQueue(QualityOfService::Utility),
                                      [weak, fetch](Result<URLSessionResponse> reply) {
            auto self = weak.lock();
            if (!self) return;
            if (!reply) {
                self->finish(fetch, reply.error());
                return;
            }
            long status = reply->response.statusCode;
            // An empty body fails even with a 2xx status, and the error then carries that status.
            if (status < 200 || status > 299 || reply->data.empty()) {
                Error error = urlError(kURLErrorBadServerResponse, fetch->url, "HTTP status " + std::to_string(status));
                error.userInfo["statusCode"] = status;
                self->finish(fetch, error);
                return;
            }
            auto bytes = std::make_shared<const Data>(std::move(reply->data));
            self->writeDisk(fetch->url, *bytes);
            self->finish(fetch, Bytes(bytes));
        });
        {
            std::lock_guard lock(mutex);
            // A cancel that came before the task was stored had no task to stop, so the transfer
            // is given up here, before it is resumed.
            if (fetch->abandoned) return;
            fetch->task = task;
        }
        task->resume();
    }
};

ImageDataLoader& ImageDataLoader::shared() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static auto* loader = new ImageDataLoader(URLSession::shared(), Options{Paths::cachesDirectory() / "images"});
    return *loader;
}

ImageDataLoader::ImageDataLoader(URLSession& session, Options options) : state_(std::make_shared<State>()) {
    // Kept as a plain pointer: the session must outlive the loader.
    state_->session = &session;
    state_->options = std::move(options);
}

ImageDataLoader::~ImageDataLoader() {
    std::vector<Token> tokens;
    {
        std::lock_guard lock(state_->mutex);
        // Tokens are copied first because cancel takes the same mutex and erases from this map.
        for (auto& [token, fetch] : state_->live) tokens.push_back(token);
    }
    for (Token token : tokens) cancel(token);
}

double ImageDataLoader::retryDelayAfterFailures(int failures, const Options& options) {
    double delay = options.failureRetryInterval;
    // Doubling stops once the limit is reached, so a large count cannot overflow. With 60 and 3600
    // s, failures 1, 2 and 3 wait 60, 120 and 240 s; the seventh reaches 3840 and is cut to 3600.
    for (int i = 1; i < failures && delay < options.maxFailureRetryInterval; ++i) delay *= 2;
    return std::min(delay, options.maxFailureRetryInterval);
}

ImageDataLoader::Token ImageDataLoader::load(const std::string& url, DispatchQueue& queue, Completion completion) {
    std::shared_ptr<Fetch> fetch;
    bool isNew = false;
    std::optional<Error> failed;
    Token token;
    {
        std::lock_guard lock(state_->mutex);
        token = state_->nextToken++;
        auto it = state_->fetches.find(url);
        // A remembered failure matters only when no fetch is running; otherwise the caller joins
        // that fetch.
        if (it == state_->fetches.end() && (failed = state_->pendingFailure(url))) {
            // Answered with the remembered failure; this fetch is never shared nor started.
            fetch = std::make_shared<Fetch>();
            fetch->url = url;
        } else if (it == state_->fetches.end()) {
            fetch = std::make_shared<Fetch>();
            fetch->url = url;
            state_->fetches[url] = fetch;
            isNew = true;
        } else {
            fetch = it->second;
        }
        // Registered under the same lock as the lookup, so finish cannot take the waiters between
        // the two and miss this one.
        fetch->waiters[token] = Waiter{queue.shared_from_this(), std::move(completion)};
        state_->live[token] = fetch;
    }
    if (failed) {
        state_->finish(fetch, *failed);
        return token;
    }
    if (isNew) {
        std::weak_ptr<State> weak = state_;
        // Shared because the type cannot be copied. The count drops when the block is destroyed,
        // whether it started the fetch or returned early.
        auto pending = std::make_shared<PendingStart>();
        globalQueue(QualityOfService::Utility).async([weak, fetch, pending] {
            if (auto self = weak.lock()) {
                {
                    std::lock_guard lock(self->mutex);
                    if (fetch->abandoned) return;
                }
                self->start(fetch);
            }
        });
    }
    return token;
}

std::size_t ImageDataLoader::startsPendingCount() { return gStartsPending.load(); }

// Does nothing for 0 or for a token already delivered or cancelled. The transfer stops only when
// its last waiter leaves.
void ImageDataLoader::cancel(Token token) {
    std::shared_ptr<URLSessionTask> task;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->live.find(token);
        if (it == state_->live.end()) return;
        auto fetch = it->second;
        state_->live.erase(it);
        fetch->waiters.erase(token);
        // The fetch may already have finished and another taken its URL; the comparison keeps that
        // newer one untouched.
        if (fetch->waiters.empty() && state_->fetches.count(fetch->url) && state_->fetches[fetch->url] == fetch) {
            fetch->abandoned = true;
            state_->fetches.erase(fetch->url);
            task = fetch->task;
        }
    }
    if (task) task->cancel();
}

std::optional<ImageDataLoader::Bytes> ImageDataLoader::cachedData(const std::string& url) const {
    return state_->readDisk(url);
}

// Remembered failures stay, and a transfer still running will create the directory again when it
// writes.
void ImageDataLoader::removeAllCachedData() {
    if (state_->options.diskDirectory.empty()) return;
    std::error_code ec;
    fs::remove_all(state_->options.diskDirectory, ec);
}

}  // namespace kelvra::net
