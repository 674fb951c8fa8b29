/*
 * Downloads from loopback servers and checks what the delegate hears, which Range headers the
 * server gets and what stays in the session's store. The servers misbehave on purpose: they stall,
 * close the connection half-way, ignore ranges or send more than the bound. One test runs this
 * binary again as a child, kills it in mid-download and lets a session of the same name and
 * directory carry on. Server handlers run on other threads than the test, so results pass through
 * recorders, slots and gates, and the tests wait for a completion event before they check the
 * outcome.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <vector>

#include "child_test.h"
#include "loopback_server.h"
#include "net_test_support.h"
#include "platform/net/session_store.h"
#include "platform/net/url_session.h"
#include "recorder.h"
#include "sized_body_route.h"
#include "temp_dir.h"

namespace kelvra::net {
namespace {

namespace fs = std::filesystem;
using testing::Gate;
using testing::LoopbackServer;
using testing::Recorder;
using testing::Slot;
using testing::TempDir;

// A file that cannot be opened gives an empty string, since the iterators of a failed stream are
// at their end from the start.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 2 MiB in all, with the stall after 512 KiB. Bodies are sent in pieces of 64 KiB, so the stall
// comes after exactly 8 of them.
constexpr std::size_t kSize = 2 << 20;
constexpr std::size_t kFirstPart = 512 << 10;
// The quotes belong to the tag's value: the same text is sent as ETag, expected back in If-Range
// and expected in the store.
constexpr const char* kETag = "\"v1\"";
// The child and the test that kills it must use the same name, because the second session finds
// the first one's download by name and directory.
constexpr const char* kSessionName = "resume-test";
constexpr const char* kDescription = "region-7";

// Records what the session tells its delegate; the file is read while it still exists.
class RecordingDelegate : public URLSessionDelegate {
public:
    // One record serves the three kinds of event. A field that a kind does not use keeps an empty
    // or zero value, so total means something only for "write" and bytes only for "finish".
    struct Event {
        std::string what;
        std::string description;
        std::int64_t total = 0;
        std::string bytes;
        std::optional<Error> error;
        std::uint64_t task = 0;
    };
    void didWriteData(URLSession&, URLSessionTask& task, std::int64_t, std::int64_t total, std::int64_t) override {
        // The event is recorded before onWrite runs, so the hook can rely on it being there.
        events.add({"write", task.taskDescription(), total, {}, {}, task.taskIdentifier()});
        if (onWrite) onWrite(total);
    }
    void didFinishDownloading(URLSession&, URLSessionTask& task, const fs::path& location) override {
        events.add({"finish", task.taskDescription(), 0, readFile(location), {}, task.taskIdentifier()});
    }
    void didComplete(URLSession&, URLSessionTask& task, const std::optional<Error>& error) override {
        events.add({"complete", task.taskDescription(), 0, {}, error, task.taskIdentifier()});
    }
    // Returns copies in the order of arrival, taken from the events recorded so far; later events
    // do not change the result.
    std::vector<Event> named(const std::string& what) const {
        std::vector<Event> out;
        for (auto& e : events.values()) {
            if (e.what == what) out.push_back(e);
        }
        return out;
    }
    Recorder<Event> events;
    // Optional hook, called with the running total; it must be set before the task starts. Only
    // the child program uses it.
    std::function<void(std::int64_t)> onWrite;
};

// A large body with an ETag. The first request without a Range stalls after kFirstPart bytes
// until `stall` opens. `honoursRanges` decides whether a guarded Range is answered with 206.
class LargeFileServer {
public:
    explicit LargeFileServer(bool honoursRanges) {
        server.http().Get("/large", [this, honoursRanges](const httplib::Request& req, httplib::Response& res) {
            std::string range = req.get_header_value("Range");
            ranges.add(range);
            std::size_t start = 0;
            // The range counts only if If-Range carries the current tag. Otherwise start stays 0
            // and the whole body goes out with 200, which tells the client to discard what it had.
            if (honoursRanges && range.rfind("bytes=", 0) == 0 && req.get_header_value("If-Range") == kETag) {
                // Drops the 6 characters of "bytes=" and stoul stops at the dash: "bytes=524288-"
                // gives 524288.
                start = std::stoul(range.substr(6));
            }
            res.set_header("ETag", kETag);
            if (start > 0) {
                res.status = 206;
                // The last position in Content-Range is inclusive, hence kSize - 1, while the
                // number after the slash is the full size.
                res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(kSize - 1) +
                                                    "/" + std::to_string(kSize));
            } else {
                res.status = 200;
            }
            // Depends on the header alone, not on honoursRanges, so a resuming request runs
            // through even when the server ignores its range.
            bool stalls = range.empty();
            res.set_chunked_content_provider("application/octet-stream",
                                             [this, stalls, sent = start](std::size_t, httplib::DataSink& sink) mutable {
                if (sent == kSize) {
                    sink.done();
                    return true;
                }
                if (stalls && sent >= kFirstPart) {
                    // Blocks the server's thread for at most 30 s. Clearing stalls afterwards
                    // keeps the next pieces from waiting again.
                    stall.wait(30);
                    stalls = false;  // goes on, if the client is still there
                }
                std::size_t n = std::min<std::size_t>(64 << 10, kSize - sent);
                // The pattern is taken at the body position, so a resumed part joins the kept one
                // without a seam. A failed write means the client is gone, and false ends the
                // response.
                if (!sink.write(testing::patternBytes(n, sent).data(), n)) return false;
                sent += n;
                return true;
            });
        });
        server.start();
    }
    // Opens the gate before the members are torn down, so a response still waiting there is
    // released instead of holding on until its timeout.
    ~LargeFileServer() { stall.open(); }

    LoopbackServer server;
    Recorder<std::string> ranges;
    Gate stall;
};

// The program that dies mid-download: started by the test below as a copy of this test binary.
TEST(DownloadChild, Run) {
    const char* url = std::getenv("KELVRA_NET_CHILD_URL");
    // In an ordinary run of the tests the variables are not set and the test skips itself.
    if (!std::getenv("KELVRA_NET_CHILD") || !url) GTEST_SKIP() << "runs only as the child of a resume test";
    const int signalFd = std::atoi(std::getenv("KELVRA_NET_CHILD_FD"));
    auto configuration = URLSessionConfiguration::background(kSessionName);
    configuration.storageDirectory = std::getenv("KELVRA_NET_CHILD_STORE");
    auto delegate = std::make_shared<RecordingDelegate>();
    bool signalled = false;
    delegate->onWrite = [&](std::int64_t total) {
        // Signals once, at the first total of 256 KiB or more. The server stalls at 512 KiB, so
        // the download cannot finish before the parent's kill arrives.
        if (!signalled && total >= static_cast<std::int64_t>(kFirstPart / 2)) {
            signalled = true;
            (void)::write(signalFd, "w", 1);
        }
    };
    auto session = URLSession::create(configuration, delegate);
    ASSERT_TRUE(session);
    auto task = session->downloadTask(URLRequest(url));
    task->setTaskDescription(kDescription);
    task->resume();
    // Nobody can open this temporary gate, so it just keeps the process and its download alive.
    Gate().wait(30);  // killed long before
}

// Passes everything the child needs through its environment, including the number of the pipe end
// it inherits. Its output goes to a log in the store directory, which a failed check prints.
pid_t startChild(const std::string& url, const fs::path& store, int signalFd) {
    return testing::startChildTest("DownloadChild.Run",
                                   {"KELVRA_NET_CHILD=1", "KELVRA_NET_CHILD_URL=" + url,
                                    "KELVRA_NET_CHILD_STORE=" + store.string(),
                                    "KELVRA_NET_CHILD_FD=" + std::to_string(signalFd)},
                                   store / "child.log");
}

TEST(DownloadTest, ANamedSessionResumesADownloadWhoseProgramWasKilled) {
    struct Case {
        bool serverHonoursRanges;
        bool expectResumed;
    };
    // The client behaves alike in both cases and asks for a range. Only the server's answer
    // decides whether it goes on from the kept bytes or starts over.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.serverHonoursRanges ? "server answers ranges" : "server ignores ranges");
        LargeFileServer server(c.serverHonoursRanges);
        TempDir store("kelvra-net-session");
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        pid_t child = startChild(server.server.url("/large"), store.path(), pipeFds[1]);
        ASSERT_GT(child, 0);
        ::close(pipeFds[1]);
        // Waits up to 30 s for the child's signal that part of the body has arrived.
        pollfd ready{pipeFds[0], POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 30000), 1) << "the child never wrote its first bytes";
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipeFds[0]);
        // SIGKILL cannot be caught, so no destructor or exit handler ran in the child. What the
        // store holds was written while the download was going on.
        ASSERT_TRUE(WIFSIGNALED(status));
        // Lets the stalled response go on and find its client gone.
        server.stall.open();

        // What the dead program left: its task and a part of the body.
        SessionStore left(store.path());
        left.load();
        auto tasks = left.downloads();
        ASSERT_EQ(tasks.size(), 1u) << readFile(store.path() / "child.log");
        const auto& stored = tasks.begin()->second;
        EXPECT_EQ(stored.taskDescription, kDescription);
        EXPECT_EQ(stored.entityTag, kETag);
        // Remembered because the resuming request must ask for exactly this offset.
        const auto partial = fs::file_size(left.partialFile(stored.identifier));
        EXPECT_GE(partial, kFirstPart / 2);
        EXPECT_LT(partial, kSize);

        auto configuration = URLSessionConfiguration::background(kSessionName);
        configuration.storageDirectory = store.path();
        auto delegate = std::make_shared<RecordingDelegate>();
        // No task is created or resumed here: a session with the same name and directory picks up
        // the stored download by itself.
        auto session = URLSession::create(configuration, delegate);
        ASSERT_TRUE(session);

        auto complete = [&] { return !delegate->named("complete").empty(); };
        // Each round waits up to 0.1 s for one more event than there are now. An event that slips
        // in between size() and the wait costs at most that time, and 300 rounds bound the whole
        // wait to about 30 s.
        for (int i = 0; i < 300 && !complete(); ++i) delegate->events.waitForCount(delegate->events.size() + 1, 0.1);
        auto finished = delegate->named("finish");
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0].description, kDescription);
        // The task keeps its identifier across the two processes, so an application can match it
        // to what it started.
        EXPECT_EQ(finished[0].task, stored.identifier);
        // Compared inside EXPECT_TRUE so that a failure does not print 2 MiB of bytes.
        EXPECT_TRUE(finished[0].bytes == testing::patternBytes(kSize)) << "the downloaded bytes differ";
        auto completed = delegate->named("complete");
        ASSERT_EQ(completed.size(), 1u);
        EXPECT_FALSE(completed[0].error.has_value());

        auto ranges = server.ranges.values();
        // One request from the child without a range and one from the new session with it. A
        // server that ignores the range still gets no third request, as its 200 is used as the new
        // beginning.
        ASSERT_EQ(ranges.size(), 2u);
        EXPECT_EQ(ranges[0], "");
        EXPECT_EQ(ranges[1], "bytes=" + std::to_string(partial) + "-");
        auto writes = delegate->named("write");
        ASSERT_FALSE(writes.empty());
        // A resumed transfer counts from the bytes it kept; one that started over, from zero.
        if (c.expectResumed) {
            EXPECT_GE(writes.front().total, static_cast<std::int64_t>(partial));
        }
        EXPECT_EQ(writes.back().total, static_cast<std::int64_t>(kSize));

        // Nothing is left to resume.
        SessionStore after(store.path());
        after.load();
        EXPECT_TRUE(after.downloads().empty());
        // The partial file must go along with the entry, or it would stay on disk with nothing
        // referring to it.
        EXPECT_FALSE(fs::exists(after.partialFile(stored.identifier)));
        session->finishTasksAndInvalidate();
    }
}

TEST(DownloadTest, ADownloadTheNetworkCutsCarriesOnByRangeAFewTimesWithinTheRun) {
    struct Case {
        // With kMaxCutRetries + 1 cuts the first request and all its retries are cut, so the
        // download has to fail. With a single cut the second request completes it.
        int cuts;  // requests whose connection closes half-way through their body
        bool whole;
    };
    for (const Case c : {Case{1, true}, Case{URLSessionTask::kMaxCutRetries + 1, false}}) {
        SCOPED_TRACE(std::to_string(c.cuts) + " cuts");
        // Atomic because the handler counts it down on a server thread.
        std::atomic<int> cutsLeft{c.cuts};
        LoopbackServer server;
        Recorder<std::string> ranges;
        server.http().Get("/cut", [&](const httplib::Request& req, httplib::Response& res) {
            const std::string range = req.get_header_value("Range");
            ranges.add(range);
            std::size_t start = 0;
            if (range.rfind("bytes=", 0) == 0 && req.get_header_value("If-Range") == kETag) start = std::stoul(range.substr(6));
            res.set_header("ETag", kETag);
            if (start > 0) {
                res.status = 206;
                res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(kSize - 1) + "/" +
                                                    std::to_string(kSize));
            }
            // fetch_sub returns the value before the subtraction: starting from 1, the first
            // request sees 1 and is cut, the second sees 0 and is served whole.
            const bool cut = cutsLeft.fetch_sub(1) > 0;
            res.set_chunked_content_provider("application/octet-stream",
                                             [sent = start, start, cut](std::size_t, httplib::DataSink& sink) mutable {
                if (sent == kSize) {
                    sink.done();
                    return true;
                }
                // Half of what this request still had to send, not half of the file. The first is
                // cut at 1 MiB and the next, starting there, after another 512 KiB, so each retry
                // makes progress. Returning false without done() leaves the chunked body without
                // its end, which is how the client can tell a cut from a finished body.
                if (cut && sent - start >= (kSize - start) / 2) return false;  // the connection closes
                const std::size_t n = std::min<std::size_t>(64 << 10, kSize - sent);
                if (!sink.write(testing::patternBytes(n, sent).data(), n)) return false;
                sent += n;
                return true;
            });
        });
        server.start();
        TempDir store("kelvra-net-session");
        auto configuration = URLSessionConfiguration::background("cut-test");
        configuration.storageDirectory = store.path();
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session = URLSession::create(configuration, delegate);
        ASSERT_TRUE(session);
        auto task = session->downloadTask(URLRequest(server.url("/cut")));
        task->setTaskDescription("region-cut");
        task->resume();
        for (int i = 0; i < 300 && delegate->named("complete").empty(); ++i)
            delegate->events.waitForCount(delegate->events.size() + 1, 0.1);

        const auto completed = delegate->named("complete");
        ASSERT_EQ(completed.size(), 1u);
        EXPECT_EQ(completed[0].error.has_value(), !c.whole);
        const auto finished = delegate->named("finish");
        ASSERT_EQ(finished.size(), c.whole ? 1u : 0u);
        if (c.whole) {
            EXPECT_TRUE(finished[0].bytes == testing::patternBytes(kSize)) << "the downloaded bytes differ";
        }
        const auto asked = ranges.values();
        // One retry after one cut makes 2 requests. In the failing case the first request and
        // kMaxCutRetries retries make kMaxCutRetries + 1.
        ASSERT_EQ(asked.size(), static_cast<std::size_t>(c.whole ? 2 : URLSessionTask::kMaxCutRetries + 1));
        EXPECT_EQ(asked[0], "");
        // Each retry must ask for the rest; a retry without a range would download the first part
        // again.
        for (std::size_t i = 1; i < asked.size(); ++i) EXPECT_EQ(asked[i].rfind("bytes=", 0), 0u) << asked[i];
        session->finishTasksAndInvalidate();
    }
}

TEST(DownloadTest, ADownloadOverItsBoundFailsAndLeavesNoFile) {
    // The bound is 1 MiB and the oversized body 64 MiB, far enough above it that a slight overrun
    // in buffering cannot reach the end.
    constexpr std::int64_t kBound = 1 << 20;
    constexpr std::size_t kHuge = 64 << 20;
    struct Case {
        const char* framing;
        std::size_t size;
        bool whole;
    };
    LoopbackServer server;
    Recorder<testing::ServedBody> served;
    testing::addSizedBodyRoute(server.http(), served);
    server.start();
    // The oversized body is requested in both framings. The last case has exactly kBound bytes and
    // must succeed, so the bound is inclusive.
    for (const Case c : {Case{"length", kHuge, false}, Case{"chunked", kHuge, false}, Case{"chunked", kBound, true}}) {
        SCOPED_TRACE(std::string(c.framing) + ", " + std::to_string(c.size) + " bytes");
        TempDir store("kelvra-net-session");
        auto configuration = URLSessionConfiguration::background("bound-test");
        configuration.storageDirectory = store.path();
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session = URLSession::create(configuration, delegate);
        ASSERT_TRUE(session);
        URLRequest request(server.url("/body?size=" + std::to_string(c.size) + "&framing=" + c.framing));
        // The bound belongs to the request, not to the session's configuration.
        request.maximumBodyBytes = kBound;
        auto task = session->downloadTask(request);
        task->resume();
        for (int i = 0; i < 300 && delegate->named("complete").empty(); ++i)
            delegate->events.waitForCount(delegate->events.size() + 1, 0.1);

        const auto completed = delegate->named("complete");
        ASSERT_EQ(completed.size(), 1u);
        const auto finished = delegate->named("finish");
        if (c.whole) {
            EXPECT_FALSE(completed[0].error.has_value());
            ASSERT_EQ(finished.size(), 1u);
            EXPECT_EQ(finished[0].bytes, std::string(c.size, 'x'));
        } else {
            ASSERT_TRUE(completed[0].error.has_value());
            EXPECT_EQ(completed[0].error->code, kURLErrorDataLengthExceedsMaximum) << *completed[0].error;
            // A failed download must not hand over a file, not even the part that was within the
            // bound.
            EXPECT_TRUE(finished.empty());
        }
        SessionStore after(store.path());
        after.load();
        EXPECT_TRUE(after.downloads().empty());
        // The identifier comes from the task, as the store no longer has an entry to read it from.
        EXPECT_FALSE(fs::exists(after.partialFile(task->taskIdentifier())));
        session->finishTasksAndInvalidate();
    }
}

TEST(DownloadTest, ASecondLiveSessionOfTheSameNameIsRefused) {
    TempDir store("kelvra-net-session");
    auto configuration = URLSessionConfiguration::background("only-one");
    configuration.storageDirectory = store.path();
    auto first = URLSession::create(configuration);
    ASSERT_TRUE(first);
    // While the first session lives, a second of the same name gets an empty result from create,
    // so two sessions do not work on the same stored downloads.
    EXPECT_FALSE(URLSession::create(configuration));
    // Dropping the last reference is enough to free the name; no explicit invalidation is needed
    // here.
    first.reset();
    EXPECT_TRUE(URLSession::create(configuration));
}

TEST(DownloadTest, ACompletionGetsTheFileWhichIsGoneAfterwards) {
    LargeFileServer server(true);
    // Opened before the request, so this download does not stall.
    server.stall.open();
    auto queue = SerialQueue::create("test.download");
    auto session = URLSession::create(URLSessionConfiguration::defaultConfiguration(), nullptr, queue.get());
    Slot<std::pair<std::string, fs::path>> slot;
    auto task = session->downloadTask(URLRequest(server.server.url("/large")), [&](Result<DownloadResult> r) {
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->response.statusCode, 200);
        // The file has to be read inside the completion. The path is passed along only to check
        // later that nothing is there any more.
        slot.set({readFile(r->location), r->location});
    });
    task->resume();
    auto result = slot.take(30);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->first == testing::patternBytes(kSize));
    // The slot is filled while the completion is still running, so the file may exist at that
    // moment. A block queued behind it on the same serial queue runs only after the completion has
    // returned, and the check waits for that.
    Slot<bool> drained;
    queue->async([&] { drained.set(true); });
    ASSERT_TRUE(drained.take());
    EXPECT_FALSE(fs::exists(result->second));
}

TEST(DownloadTest, ACancelledDownloadLeavesNothingAndTellsNoOne) {
    LargeFileServer server(true);
    TempDir store("kelvra-net-session");
    auto configuration = URLSessionConfiguration::background("cancel-test");
    configuration.storageDirectory = store.path();
    auto delegate = std::make_shared<RecordingDelegate>();
    auto session = URLSession::create(configuration, delegate);
    ASSERT_TRUE(session);
    auto task = session->downloadTask(URLRequest(server.server.url("/large")));
    task->setTaskDescription("doomed");
    task->resume();
    // Waits for a first event, so the cancel hits a transfer already under way. The stall at 512
    // KiB keeps it from completing first.
    ASSERT_TRUE(delegate->events.waitForCount(1));
    task->cancel();
    // The error is there as soon as cancel() returns, without waiting for the delegate.
    EXPECT_TRUE(task->error() && task->error()->isCancelled());

    // A second download through the same delegate queue: when it is done, anything late for the
    // first one would have been told already.
    server.stall.open();
    auto other = session->downloadTask(URLRequest(server.server.url("/large")));
    other->setTaskDescription("other");
    other->resume();
    for (int i = 0; i < 300 && delegate->named("complete").empty(); ++i) {
        delegate->events.waitForCount(delegate->events.size() + 1, 0.1);
    }
    // Completions are told apart by description. One with "doomed" would mean that the cancelled
    // task still reported to the delegate; its earlier write events are allowed.
    for (const auto& e : delegate->named("complete")) EXPECT_EQ(e.description, "other");
    for (const auto& e : delegate->named("finish")) EXPECT_EQ(e.description, "other");
    EXPECT_EQ(delegate->named("complete").size(), 1u);
    SessionStore after(store.path());
    after.load();
    EXPECT_TRUE(after.downloads().empty());
    EXPECT_FALSE(fs::exists(after.partialFile(task->taskIdentifier())));
}

}  // namespace
}  // namespace kelvra::net
