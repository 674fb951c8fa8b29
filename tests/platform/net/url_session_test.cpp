/*
 * Drives URLSession against a real HTTP server on the loopback interface and checks what both ends
 * saw. The fixture sets up routes that echo, stall, trickle or send bodies of a chosen size, and
 * the recorders, gate and semaphore they share with the tests let a test know where a request
 * stands without sleeping. Most tests go through send(), which blocks until the completion has run
 * on the fixture's serial queue. Because that queue is serial, a further send() also serves as a
 * fence: a late callback would have run before it returned. Time limits are tested with a virtual
 * clock where the real wait would be long, and a missing libcurl is tested in a child process.
 */
#include "platform/net/url_session.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <semaphore>
#include <set>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "platform/store/shared_library.h"
#include "net_test_support.h"
#include "recorder.h"
#include "sized_body_route.h"
#include "virtual_clock.h"

namespace kelvra::net {
namespace {

using testing::Gate;
using testing::LoopbackServer;
using testing::Recorder;
using testing::Slot;

// Compresses in a single deflate call, which can finish the stream only because the output buffer
// is sized for the worst case beforehand. Empty text still gives a valid gzip stream of header and
// trailer.
std::string gzip(const std::string& text) {
    z_stream stream{};
    // 15 is the largest window; adding 16 makes zlib write a gzip header and trailer instead of
    // its own, which is what "Content-Encoding: gzip" promises.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // compressBound reckons with zlib's 6 bytes of wrapping, while gzip's takes 18; the extra 32
    // bytes cover the difference.
    std::string out(compressBound(static_cast<uLong>(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the unused tail off the worst-case buffer. It would otherwise follow the gzip trailer
    // as stray zero bytes.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Linux lists one directory per thread of the process under /proc/self/task. Threads of a server
// running in this process count too, so only a difference between two calls means anything.
std::size_t threadCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

class URLSessionTest : public ::testing::Test {
protected:
    // The routes are in place before the server starts, and the session comes last. Handlers run
    // on the server's threads, so they talk to the test only through the recorders, the gate and
    // the semaphore.
    void SetUp() override {
        // Replies with the request as the server parsed it, so tests check what went over the wire
        // and not what the request object holds. An absent header reads as an empty string here;
        // "injected" uses has_header because it must tell presence itself.
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            nlohmann::json reply{{"method", req.method},
                                 {"body", req.body},
                                 {"x-test", req.get_header_value("X-Test")},
                                 {"injected", req.has_header("X-Injected")},
                                 {"cookie", req.get_header_value("Cookie")},
                                 {"content-type", req.get_header_value("Content-Type")}};
            res.set_content(reply.dump(), "application/json");
        };
        auto& http = server_.http();
        http.Get("/echo", echo);
        http.Post("/echo", echo);
        http.Put("/echo", echo);
        http.Patch("/echo", echo);
        http.Delete("/echo", echo);
        http.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status " + std::string(req.matches[1]), "text/plain");
        });
        http.Get("/gzip", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            // A type the server would not compress again on its own.
            res.set_content(gzip(std::string(5000, 'w') + "ind"), "application/octet-stream");
        });
        http.Get("/set-cookie", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "a=1; Path=/");
            res.set_content("ok", "text/plain");
        });
        // The arrival is noted before the handler blocks, so waiting on arrivals_ tells a test
        // that the request has reached the server and is still unanswered. The order of arrivals_
        // also shows the order in which requests were started.
        http.Get(R"(/hold/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            arrivals_.add(req.matches[1]);
            release_.wait();
            res.set_content(std::string(req.matches[1]), "text/plain");
        });
        http.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(testing::patternBytes(kBig), "application/octet-stream");
        });
        // Answers with the number of bytes that arrived, so the reply stays tiny however large the
        // upload is.
        http.Post("/size", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::to_string(req.body.size()), "text/plain");
        });
        testing::addSizedBodyRoute(http, served_);
        // "size" counts the bytes after decoding. A run of one letter shrinks to a tiny fraction
        // of that, so a limit near "size" can be passed only by the decoded bytes, not by those on
        // the wire.
        http.Get("/gzip-sized", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(gzip(std::string(std::stoull(req.get_param_value("size")), 'x')), "application/octet-stream");
        });
        // One byte for each tick the test gives, until the client goes away.
        http.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            // The server calls the provider again after each byte, and each call uses up one tick.
            // The last callback runs when the reply is over, which is how a test learns that the
            // server has noticed a closed connection.
            res.set_chunked_content_provider(
                "application/octet-stream",
                [this](std::size_t, httplib::DataSink& sink) {
                    // These ten seconds are real time, whatever a virtual clock says. Returning
                    // false ends the reply, so a handler that gets no more ticks does not hold its
                    // server thread for good.
                    if (!trickleTicks_.try_acquire_for(std::chrono::seconds(10))) return false;
                    return sink.write("x", 1);
                },
                [this](bool) { trickleEnded_.add(true); });
        });
        server_.start();
        session_ = URLSession::create(URLSessionConfiguration::defaultConfiguration(), nullptr, queue_.get());
    }

    // Handlers may still be blocked here, for instance in /hold after a request timed out or was
    // cancelled. Opening the gate and handing out more ticks than a test uses lets them run to
    // their end.
    void TearDown() override {
        release_.open();
        trickleTicks_.release(1000);
    }

    // Sends `request` and waits for its completion, noting whether it ran on the session's queue.
    Result<URLSessionResponse> send(URLRequest request, URLSession* session = nullptr) {
        // The completion refers to this local slot, so the function must not return before the
        // completion has run; take() does the waiting.
        Slot<Result<URLSessionResponse>> slot;
        auto task = (session ? session : session_.get())->dataTask(std::move(request), [&](Result<URLSessionResponse> r) {
            // Set before the slot is filled, so that a caller reading ranOnQueue_ after send()
            // returns sees the value of this request.
            ranOnQueue_ = queue_->isCurrent();
            slot.set(std::move(r));
        });
        task->resume();
        auto result = slot.take();
        // An empty slot means that no completion came in time. It is turned into an error of
        // domain "test", which cannot be mistaken for one that the session reported.
        if (!result) return Error::make("test", 0, "no completion");
        return std::move(*result);
    }

    // 1 MiB, the size of both the download from /big and the upload to /size in the progress test.
    static constexpr std::size_t kBig = 1 << 20;
    LoopbackServer server_;
    std::shared_ptr<SerialQueue> queue_ = SerialQueue::create("test.url-session");
    std::shared_ptr<URLSession> session_;
    Recorder<std::string> arrivals_;
    Recorder<testing::ServedBody> served_;
    // Starts at zero, so /trickle sends nothing until a test releases a tick.
    std::counting_semaphore<> trickleTicks_{0};
    Recorder<bool> trickleEnded_;
    Gate release_;
    // Holds the answer for the latest send() only; requests that a test starts by itself do not
    // touch it.
    std::atomic<bool> ranOnQueue_{false};
};

// Each case sends a method, body and headers to /echo and compares the server's view of them. GET
// and DELETE carry no body or content type, so they also check that the session does not make up a
// Content-Type of its own.
TEST_F(URLSessionTest, MethodsCarryHeadersAndBodiesAndCompleteOnTheNamedQueue) {
    struct Case {
        std::string method;
        std::string body;
        std::string contentType;
    };
    const Case cases[] = {
        {"GET", "", ""},
        {"POST", "a=1&b=%20", "application/x-www-form-urlencoded"},
        {"PUT", R"({"k":[1,2]})", "application/json"},
        {"PATCH", R"({"k":3})", "application/json"},
        {"DELETE", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        URLRequest request(server_.url("/echo"));
        request.httpMethod = c.method;
        request.setBody(c.body);
        request.setValue("value-" + c.method, "X-Test");
        // A stale length must not reach the wire.
        request.setValue("9999", "Content-Length");
        if (!c.contentType.empty()) request.setValue(c.contentType, "Content-Type");
        auto reply = send(request);
        ASSERT_TRUE(reply.ok()) << reply.error();
        EXPECT_TRUE(ranOnQueue_);
        EXPECT_EQ(reply->response.statusCode, 200);
        auto echoed = nlohmann::json::parse(stringFromData(reply->data));
        EXPECT_EQ(echoed["method"], c.method);
        EXPECT_EQ(echoed["body"], c.body);
        EXPECT_EQ(echoed["x-test"], "value-" + c.method);
        EXPECT_EQ(echoed["content-type"], c.contentType);
    }
}

// The value is cut at the line break and the request still goes out: "ok\r\nX-Injected: 1" arrives
// as "ok". Both checks are needed, since the first alone would pass if the rest had become a
// header of its own.
TEST_F(URLSessionTest, HeaderValuesCannotStartLinesOfTheirOwn) {
    URLRequest request(server_.url("/echo"));
    request.setValue("ok\r\nX-Injected: 1", "X-Test");
    auto reply = send(request);
    ASSERT_TRUE(reply.ok()) << reply.error();
    auto echoed = nlohmann::json::parse(stringFromData(reply->data));
    EXPECT_EQ(echoed["x-test"], "ok");
    EXPECT_EQ(echoed["injected"], false);
}

// A status such as 404 or 500 is a successful result, and only transport failures become errors.
// Callers must therefore look at statusCode themselves. The lower-case "content-type" also checks
// that header lookup ignores case.
TEST_F(URLSessionTest, HttpErrorStatusesAreRepliesWithTheirBodies) {
    for (int status : {201, 404, 500}) {
        auto reply = send(URLRequest(server_.url("/status/" + std::to_string(status))));
        ASSERT_TRUE(reply.ok()) << reply.error();
        EXPECT_EQ(reply->response.statusCode, status);
        EXPECT_EQ(stringFromData(reply->data), "status " + std::to_string(status));
        EXPECT_EQ(reply->response.value("content-type"), "text/plain");
    }
}

// The body is decoded, yet the response keeps its Content-Encoding header, so code that reads the
// header must not decode the data a second time.
TEST_F(URLSessionTest, GzipBodiesArriveDecoded) {
    auto reply = send(URLRequest(server_.url("/gzip")));
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply->response.value("Content-Encoding"), "gzip");
    EXPECT_EQ(stringFromData(reply->data), std::string(5000, 'w') + "ind");
}

// Each round creates its own session, so a cookie stored in one cannot show up in the other. The
// first request receives the cookie, and the second, on the same session, shows whether it was
// sent back.
TEST_F(URLSessionTest, CookiesAreKeptOnlyWhenTheConfigurationAsks) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        auto configuration = URLSessionConfiguration::defaultConfiguration();
        configuration.httpShouldSetCookies = keep;
        auto session = URLSession::create(configuration, nullptr, queue_.get());
        ASSERT_TRUE(send(URLRequest(server_.url("/set-cookie")), session.get()).ok());
        auto reply = send(URLRequest(server_.url("/echo")), session.get());
        ASSERT_TRUE(reply.ok()) << reply.error();
        EXPECT_EQ(nlohmann::json::parse(stringFromData(reply->data))["cookie"], keep ? "a=1" : "");
    }
}

// Failures before any connection (a bad scheme or URL) and at the connection arrive the same way:
// as an error in the URL domain, through the completion, on the session's queue.
TEST_F(URLSessionTest, TransportFailuresReportURLErrors) {
    // A port that was free a moment ago: nothing listens there.
    LoopbackServer closed;
    closed.start();
    const std::string refused = closed.url("/x");
    closed.stop();

    struct Case {
        std::string url;
        long code;
    };
    const Case cases[] = {
        {refused, kURLErrorCannotConnectToHost},
        {"ftp://127.0.0.1/file", kURLErrorUnsupportedURL},
        {"http://", kURLErrorBadURL},
        {"not a url", kURLErrorBadURL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto reply = send(URLRequest(c.url));
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(reply.error().domain, Error::kURLDomain);
        EXPECT_EQ(reply.error().code, c.code) << reply.error();
        EXPECT_TRUE(ranOnQueue_);
    }
    URLRequest badMethod(server_.url("/echo"));
    // Written out as it stands, this would put a whole request line of its own on the wire. The
    // method must be refused before sending, and the refusal is reported as a bad URL.
    badMethod.httpMethod = "GET /other HTTP/1.1\r\n";
    auto reply = send(badMethod);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().code, kURLErrorBadURL);
}

// Runs on the real clock, hence the short interval. /hold/stalled does not answer until TearDown
// opens the gate, so only the timeout can end this request.
TEST_F(URLSessionTest, AnIdleRequestTimesOutAfterItsTimeout) {
    URLRequest request(server_.url("/hold/stalled"));
    request.timeoutInterval = 0.2;
    auto reply = send(request);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().code, kURLErrorTimedOut);
    EXPECT_EQ(reply.error().description, "The request timed out.");
}

TEST_F(URLSessionTest, TimeOutsFollowTheFoundationClock) {
    testing::ScopedVirtualClock clock;
    URLRequest request(server_.url("/hold/stalled"));
    request.timeoutInterval = 15;
    Slot<Result<URLSessionResponse>> slot;
    auto task = session_->dataTask(request, [&](Result<URLSessionResponse> r) { slot.set(std::move(r)); });
    task->resume();
    // The clock may move only once the request is at the server. Moved earlier, it could jump
    // before the transfer has begun to measure its idle time, and the timeout would then not fall
    // due.
    ASSERT_TRUE(arrivals_.waitForCount(1));
    clock.advance(15);
    auto reply = slot.take();
    ASSERT_TRUE(reply.has_value());
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(reply->error().code, kURLErrorTimedOut);
}

// Two limits are at work: 10 s without data, and 30 s in total. Bytes arrive at 0, 6, 12, 18 and
// 24 s, so the idle limit is not reached, and the step to 30 s must end the task through the total
// one.
TEST_F(URLSessionTest, ATrickleThatIsNeverIdleFailsAtTheTotalDeadline) {
    struct Case {
        const char* name;
        // 0 sets no deadline on the request, so the session's applies. In the first case the
        // request's 30 s must win over the session's 1000 s.
        double requestDeadline;        // the request's timeoutIntervalForResource
        double configurationDeadline;  // the session's
    };
    const Case cases[] = {
        {"the request's deadline", 30, 1000},
        {"the session's default", 0, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScopedVirtualClock clock;
        auto configuration = URLSessionConfiguration::defaultConfiguration();
        configuration.timeoutIntervalForResource = c.configurationDeadline;
        auto session = URLSession::create(configuration, nullptr, queue_.get());
        URLRequest request(server_.url("/trickle"));
        request.timeoutInterval = 10;
        request.timeoutIntervalForResource = c.requestDeadline;
        Slot<Result<URLSessionResponse>> slot;
        std::atomic<bool> done{false};
        auto task = session->dataTask(request, [&](Result<URLSessionResponse> r) {
            done = true;
            slot.set(std::move(r));
        });
        Recorder<std::int64_t> received;
        task->setProgressHandler([&](const TransferProgress& p) { received.add(p.bytesReceived); });
        task->resume();
        // A byte every 6 s: never idle for 10 s, and at 30 s past the start it is still coming.
        for (int byte = 1; byte <= 5; ++byte) {
            trickleTicks_.release();
            // Waits up to 200 times 0.05 s, about 10 s of real time, for the byte to be counted. A
            // progress event ends a wait early, and the count is then read again, since one event
            // need not mean that this byte is in.
            for (int i = 0; i < 200 && task->progress().bytesReceived < byte; ++i) {
                received.waitForCount(received.size() + 1, 0.05);
            }
            // The byte must be counted before the clock moves on. If the clock went from 6 to 12 s
            // with the second byte still under way, 12 s would have passed since the first, and
            // the idle limit of 10 s would end the task instead.
            ASSERT_EQ(task->progress().bytesReceived, byte);
            EXPECT_FALSE(done) << "failed before its deadline, " << (byte - 1) * 6 << " s in";
            clock.advance(6);
        }
        auto reply = slot.take();
        ASSERT_TRUE(reply.has_value());
        ASSERT_FALSE(reply->ok());
        EXPECT_EQ(reply->error().code, kURLErrorTimedOut) << reply->error();
        // The server's next write finds the connection closed, so the next case starts afresh.
        trickleTicks_.release();
        // The position of the case in the array gives the number of replies that must have ended:
        // 1 after the first case, 2 after the second.
        ASSERT_TRUE(trickleEnded_.waitForCount(static_cast<std::size_t>(&c - cases) + 1));
    }
}

// The bound is inclusive and counts decoded bytes: exactly 1 MiB passes, and one byte more fails,
// even when the gzip stream itself is small. It must hold whether the length is announced up front
// or shows only as the data comes in.
TEST_F(URLSessionTest, ARequestTakesNoMoreBodyThanItsBound) {
    constexpr std::int64_t kBound = 1 << 20;
    constexpr std::size_t kHuge = 64 << 20;
    // What may arrive after the bound is passed, before the session stops: one read of curl's
    // (its receive buffer, 16 KiB).
    constexpr std::int64_t kOneBuffer = 16 << 10;
    auto body = [](std::size_t size, const char* framing) {
        return "/body?size=" + std::to_string(size) + "&framing=" + framing;
    };
    struct Case {
        std::string name;
        std::string path;
        std::string method;
        long error;            // 0: a reply of `size` bytes
        std::size_t size;
        bool served;           // the sized body route answered (and says how far it got)
    };
    const Case cases[] = {
        {"announced length over the bound", body(kHuge, "length"), "GET", kURLErrorDataLengthExceedsMaximum, 0, true},
        {"chunked over the bound", body(kHuge, "chunked"), "GET", kURLErrorDataLengthExceedsMaximum, 0, true},
        {"close-delimited over the bound", body(kHuge, "close"), "GET", kURLErrorDataLengthExceedsMaximum, 0, true},
        {"announced length at the bound", body(kBound, "length"), "GET", 0, kBound, true},
        {"chunked at the bound", body(kBound, "chunked"), "GET", 0, kBound, true},
        {"close-delimited at the bound", body(kBound, "close"), "GET", 0, kBound, true},
        {"gzip decoding to more than the bound", "/gzip-sized?size=" + std::to_string(kBound + 1), "GET",
         kURLErrorDataLengthExceedsMaximum, 0, false},
        {"gzip decoding to the bound", "/gzip-sized?size=" + std::to_string(kBound), "GET", 0, kBound, false},
        // A head announces the length of a body it does not carry.
        {"HEAD announcing more", body(kHuge, "length"), "HEAD", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The route adds one entry per reply, so the entry for this case will be at this index.
        const std::size_t servedBefore = served_.size();
        URLRequest request(server_.url(c.path));
        request.httpMethod = c.method;
        request.maximumBodyBytes = kBound;
        Slot<Result<URLSessionResponse>> slot;
        auto task = session_->dataTask(request, [&](Result<URLSessionResponse> r) { slot.set(std::move(r)); });
        task->resume();
        auto reply = slot.take(30);
        ASSERT_TRUE(reply.has_value());
        if (c.error == 0) {
            ASSERT_TRUE(reply->ok()) << reply->error();
            EXPECT_EQ((*reply)->response.statusCode, 200);
            // Compared inside EXPECT_TRUE so that a mismatch prints the size and not a megabyte of
            // data.
            EXPECT_TRUE((*reply)->data == dataFromString(std::string(c.size, 'x'))) << (*reply)->data.size() << " bytes";
        } else {
            ASSERT_FALSE(reply->ok());
            EXPECT_EQ(reply->error().domain, Error::kURLDomain);
            EXPECT_EQ(reply->error().code, c.error) << reply->error();
            EXPECT_EQ(reply->error().description, "resource exceeds maximum size");
            // At most 1048576 + 16384 = 1064960 bytes may have been counted, so the transfer has
            // to stop as it passes the bound and not after the whole 64 MiB.
            EXPECT_LE(task->progress().bytesReceived, kBound + kOneBuffer);
        }
        if (c.served) {
            // The server hears of the end: the whole body went out, or the connection closed early.
            ASSERT_TRUE(served_.waitForCount(servedBefore + 1, 30));
            const auto served = served_.values()[servedBefore];
            EXPECT_EQ(served.whole, c.error == 0) << served.sent << " bytes sent";
            if (c.error != 0) {
                // The server can write more than the client reads, because socket buffers take up
                // the difference. The limit is therefore a loose one: less than 32 of the 64 MiB.
                EXPECT_LT(served.sent, kHuge / 2);
            }
        }
    }
}

// /hold keeps all the requests open together, so the thread count can be taken while they are in
// flight. Then 5 of the 30 are cancelled and the gate is opened, which must give exactly 25
// completions.
TEST_F(URLSessionTest, ThirtyRequestsInFlightOnOneThreadAndCancelledOnesNeverComplete) {
    auto configuration = URLSessionConfiguration::defaultConfiguration();
    // With fewer connections than requests, some would wait in the session and the thirty arrivals
    // below would not come before the gate opens.
    configuration.httpMaximumConnectionsPerHost = 30;
    auto session = URLSession::create(configuration, nullptr, queue_.get());
    ASSERT_TRUE(send(URLRequest(server_.url("/echo")), session.get()).ok());  // the loop and pools are up
    const std::size_t threadsBefore = threadCount();

    Recorder<std::string> completed;
    std::vector<std::shared_ptr<URLSessionTask>> tasks;
    const float priorities[] = {URLSessionTask::kLowPriority, URLSessionTask::kDefaultPriority,
                                URLSessionTask::kHighPriority};
    for (int i = 0; i < 30; ++i) {
        auto task = session->dataTask(URLRequest(server_.url("/hold/r" + std::to_string(i))),
                                      [&completed, i](Result<URLSessionResponse> r) {
                                          completed.add("r" + std::to_string(i) + (r.ok() ? "" : " failed"));
                                      });
        task->setPriority(priorities[i % 3]);
        task->resume();
        tasks.push_back(task);
    }
    ASSERT_TRUE(arrivals_.waitForCount(30));  // all thirty are at the server at once
    EXPECT_LT(threadCount() - threadsBefore, 3u);

    const std::set<int> cancelled = {2, 9, 14, 21, 28};
    for (int i : cancelled) {
        // cancel() takes effect at once for the caller: state and error are set when it returns.
        // The error is found on the task only, since the completion of a cancelled task is not
        // called.
        tasks[i]->cancel();
        EXPECT_EQ(tasks[i]->state(), URLSessionTaskState::Completed);
        ASSERT_TRUE(tasks[i]->error().has_value());
        EXPECT_TRUE(tasks[i]->error()->isCancelled());
    }
    release_.open();
    ASSERT_TRUE(completed.waitForCount(25));
    // Anything late would run on the same serial queue before this one's completion.
    ASSERT_TRUE(send(URLRequest(server_.url("/echo")), session.get()).ok());

    std::set<std::string> expected;
    for (int i = 0; i < 30; ++i) {
        if (!cancelled.count(i)) expected.insert("r" + std::to_string(i));
    }
    auto values = completed.values();
    EXPECT_EQ(std::set<std::string>(values.begin(), values.end()), expected);
    // The set above hides duplicates; the count shows that no task completed twice.
    EXPECT_EQ(values.size(), 25u);
}

// One connection per host makes the tasks run one after another, so the server's arrivals show the
// order in which the session picked them. Higher priority goes first, and equal priorities keep
// the order of resume(): "middle" before "alsomiddle".
TEST_F(URLSessionTest, WaitingTasksStartInOrderOfPriority) {
    auto configuration = URLSessionConfiguration::defaultConfiguration();
    configuration.httpMaximumConnectionsPerHost = 1;
    auto session = URLSession::create(configuration, nullptr, queue_.get());
    Recorder<std::string> done;
    auto start = [&](const std::string& name, float priority) {
        auto task = session->dataTask(URLRequest(server_.url("/hold/" + name)),
                                      [&done, name](Result<URLSessionResponse>) { done.add(name); });
        task->setPriority(priority);
        task->resume();
        return task;
    };
    auto blocker = start("blocker", 0.5f);
    // The blocker must hold the only connection before the others are started, or one of them
    // could take it and arrive first.
    ASSERT_TRUE(arrivals_.waitForCount(1));
    auto low = start("low", 0.1f);
    auto middle = start("middle", 0.5f);
    auto high = start("high", 0.9f);
    auto alsoMiddle = start("alsomiddle", 0.5f);
    // The three are queued behind the blocker before it is let go.
    ASSERT_TRUE(send(URLRequest(server_.url("/status/200"))).ok());
    release_.open();
    ASSERT_TRUE(done.waitForCount(5));
    EXPECT_EQ(arrivals_.values(), (std::vector<std::string>{"blocker", "high", "middle", "alsomiddle", "low"}));
}

TEST_F(URLSessionTest, ProgressIsReportedBothWaysAndEndsBeforeTheCompletion) {
    struct Event {
        bool done;
        TransferProgress progress;
    };
    // Records progress and completion in one list, so their order can be checked. The request sent
    // after the completion gives a late progress event the chance to appear at the end of the
    // list, where the checks on back() would find it.
    auto run = [&](URLRequest request) {
        Recorder<Event> events;
        Slot<bool> done;
        auto task = session_->dataTask(request, [&](Result<URLSessionResponse> r) {
            events.add({true, {}});
            done.set(r.ok());
        });
        task->setProgressHandler([&](const TransferProgress& p) { events.add({false, p}); });
        task->resume();
        EXPECT_EQ(done.take(), true);
        EXPECT_TRUE(send(URLRequest(server_.url("/status/200"))).ok());  // anything late would come first
        return events.values();
    };

    auto download = run(URLRequest(server_.url("/big")));
    ASSERT_GE(download.size(), 2u);
    EXPECT_TRUE(download.back().done);
    // The completion is the last entry, so the one before it is the final progress report, which
    // must show the full size.
    const auto& last = download[download.size() - 2].progress;
    EXPECT_EQ(last.bytesReceived, static_cast<std::int64_t>(kBig));
    EXPECT_EQ(last.bytesExpectedToReceive, static_cast<std::int64_t>(kBig));
    EXPECT_DOUBLE_EQ(last.downloadFraction(), 1.0);
    // Stops before the last entry: the completion carries an empty progress, whose zero bytes
    // would look like a step backwards.
    for (std::size_t i = 1; i + 1 < download.size(); ++i) {
        EXPECT_LE(download[i - 1].progress.bytesReceived, download[i].progress.bytesReceived);
    }

    URLRequest upload(server_.url("/size"));
    upload.httpMethod = "POST";
    upload.setBody(testing::patternBytes(kBig));
    auto sent = run(upload);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_TRUE(sent.back().done);
    const auto& up = sent[sent.size() - 2].progress;
    EXPECT_EQ(up.bytesSent, static_cast<std::int64_t>(kBig));
    EXPECT_EQ(up.bytesExpectedToSend, static_cast<std::int64_t>(kBig));
    EXPECT_DOUBLE_EQ(up.uploadFraction(), 1.0);
}

// resume() after cancel() must do nothing. The request sent in between gives a wrongly queued
// completion time to run before `called` is read, and the empty arrivals_ shows that nothing
// reached the server.
TEST_F(URLSessionTest, ATaskCancelledBeforeItStartsNeverSendsAnything) {
    bool called = false;
    auto task = session_->dataTask(URLRequest(server_.url("/hold/never")), [&](Result<URLSessionResponse>) { called = true; });
    task->cancel();
    task->resume();
    EXPECT_EQ(task->state(), URLSessionTaskState::Completed);
    ASSERT_TRUE(send(URLRequest(server_.url("/status/200"))).ok());
    EXPECT_FALSE(called);
    EXPECT_EQ(arrivals_.size(), 0u);
}

// In a fresh process on a system without libcurl: every request fails with an error that names the
// missing library, and the process ends cleanly. Ends the process with 0 when it went so.
void requestsWithoutCurl() {
    // Must come before the first use of a session, because the substitution can only matter while
    // the library has not been loaded.
    SharedLibrary::substituteForTesting("libcurl.so.4", "libkelvra-absent.so.4");
    auto session = URLSession::create(URLSessionConfiguration::defaultConfiguration());
    // The malformed URL must give the same error as the good one: a missing library is reported
    // ahead of anything wrong with the request.
    for (const char* url : {"http://127.0.0.1:9/forecast", "not a url"}) {
        Slot<Result<URLSessionResponse>> reply;
        session->dataTask(URLRequest(url), [&](Result<URLSessionResponse> result) { reply.set(std::move(result)); })
            ->resume();
        const auto result = reply.take();
        // The exit code tells the failures apart: 3 when there was no reply or an unexpected
        // success, 4 when the error has the wrong code or its detail does not begin with the
        // library's name.
        if (!result || result->ok()) std::_Exit(3);
        const Error& error = result->error();
        const auto detail = error.userInfo->value("detail", std::string());
        std::fprintf(stderr, "%s: %s\n", url, detail.c_str());
        if (error.code != kURLErrorUnknown || detail.find("libcurl.so.4 cannot be loaded") != 0) std::_Exit(4);
    }
    // exit() and not _Exit(), so that the exit handlers and static destructors run and a crash or
    // hang in them fails the test.
    std::exit(0);
}

TEST(URLSessionWithoutCurlTest, RequestsFailNamingTheMissingLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child has loaded nothing yet
    // Both conditions must hold: the child ends with code 0, and its standard error, where the
    // details are printed, matches the pattern.
    EXPECT_EXIT(requestsWithoutCurl(), ::testing::ExitedWithCode(0), "libcurl.so.4 cannot be loaded");
}

}  // namespace
}  // namespace kelvra::net
