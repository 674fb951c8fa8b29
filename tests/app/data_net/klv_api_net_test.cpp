// The backend client and its request operations against the development backend.

#include <gtest/gtest.h>

#include "app/data/klv_api.h"
#include "data_net_support.h"
#include "loopback_server.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/run_loop.h"
#include "recorder.h"
#include "virtual_clock.h"

namespace kelvra::testing {
namespace {

// Sends requests through KLVAPI to the development backend, or to a loopback server for replies
// the backend does not give, and checks both the answers and the traces they leave in the log and
// the time reports. The fixture wires a fresh client to a memory log and a time recorder, and its
// blocks put results into recorders that tests wait on before reading. Some tests queue an
// operation directly, to see what it reports without the client's own handling. Where cancellation
// must call nothing, the operation is first allowed to finish and pending callbacks to run, since
// an earlier look would prove nothing.
struct TimeReport {
    std::string url;
    long status;
    double ms;
};

// Turns timing callbacks into records a test can wait for. The request comes by reference, so its
// URL is copied and the report stays valid after the call.
class TimeRecorder final : public KLVAPITimeDelegate {
public:
    void didFinishRequest(const net::URLRequest& request, long statusCode, double timeMs) override {
        reports.add({request.url, statusCode, timeMs});
    }
    Recorder<TimeReport> reports;
};

// Waits until every task already posted to the shared URL session's callback queue has run.
void drainSessionQueue() { net::URLSession::shared().delegateQueue().sync([] {}); }

// The shared blocks capture the fixture and write into its recorders, so a test has to let its
// requests end, or cancel them, before it returns.
class KLVAPINetTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearReceivedRequests();
        api->setLog(log);
        api->setTimeInfoDelegate(times);
    }

    // Selects by the start of the message. Cancelled requests and failed transfers leave no such
    // line, so for them the list is empty.
    std::vector<KlgMemoryLog::Record> endLines() const {
        std::vector<KlgMemoryLog::Record> lines;
        for (const auto& r : log->records())
            if (r.message.starts_with("end request")) lines.push_back(r);
        return lines;
    }

    // The URL already contains "?method=...", so `query` must begin with "&". Besides ordinary
    // parameters it can carry `_fault`, which asks the backend to misbehave, as in
    // "&_fault=status:500".
    net::URLRequest rpc(const std::string& method, const std::string& query = {}) const {
        auto request = KLVAPI::requestWithMehod(method);
        request.url += query;
        return request;
    }

    std::shared_ptr<KLVAPI> api = KLVAPI::create();
    std::shared_ptr<KlgMemoryLog> log = std::make_shared<KlgMemoryLog>();
    std::shared_ptr<TimeRecorder> times = std::make_shared<TimeRecorder>();
    // Keeps the optional itself, so a test can tell a success with no value from one that carries
    // JSON.
    Recorder<std::optional<nlohmann::json>> values;
    Recorder<Error> errors;
    KLVAPI::JSONBlock onValue = [this](const std::optional<nlohmann::json>& v) { values.add(v); };
    KLVAPI::ErrorBlock onError = [this](const Error& e) { errors.add(e); };
};

TEST_F(KLVAPINetTest, GetSpotLeavesDecoratedAndComesBackParsed) {
    api->sendRequest(rpc("getSpot", "&spotID=42"), onValue, onError);
    ASSERT_TRUE(values.waitForCount(1));
    const auto reply = values.values()[0];
    ASSERT_TRUE(reply);
    // sendRequest hands over the whole envelope, so the spots sit under "response"; the variants
    // that check the envelope hand over its content.
    EXPECT_EQ((*reply)["response"]["spots"][0]["id"], 42);

    const auto sent = receivedRequests("/apiV9.php", "getSpot");
    ASSERT_EQ(sent.size(), 1u);
    // The client appends the user and the position after the caller's own query; comparing the
    // whole target pins that order as well.
    EXPECT_EQ(sent[0]["target"],
              "/apiV9.php?method=getSpot&spotID=42&userID=u-1001&ulat=-1000.000000&ulon=-1000.000000");
    const auto& headers = sent[0]["headers"];
    EXPECT_EQ(headers["App-Platform"], "ios");
    EXPECT_EQ(headers["App-Version"], Bundle::main().shortVersion() + " (" + Bundle::main().build() + ")");
    EXPECT_TRUE(headers.contains("App-Identifier"));

    // A 200 reply: one "end request" line at info level, timed.
    ASSERT_TRUE(times->reports.waitForCount(1));
    EXPECT_EQ(times->reports.values()[0].status, 200);
    EXPECT_EQ(times->reports.values()[0].url, rpc("getSpot", "&spotID=42").url);  // as the caller gave it
    // Read without a further wait, so the end line has to be in the log by the time the time
    // report is delivered.
    ASSERT_EQ(endLines().size(), 1u);
    EXPECT_EQ(endLines()[0].level, KlgLogLevel::info);
}

TEST_F(KLVAPINetTest, EnvelopeFailureOfA500ReachesTheErrorBlockAndIsLoggedAsError) {
    api->sendRequestWithParsingError(rpc("noSuchMethod", "&_fault=status:500"), onValue, onError);
    ASSERT_TRUE(errors.waitForCount(1));
    const Error error = errors.values()[0];
    EXPECT_EQ(error.domain, "KLVAPIErrorDomain");
    EXPECT_EQ(error.code, 2147483647);
    // The text comes from the envelope in the body: with this kind of request a status of 500 does
    // not stop the body from being read.
    EXPECT_EQ(error.description, "Unknown method: noSuchMethod");
    EXPECT_EQ(values.size(), 0u);
    ASSERT_EQ(endLines().size(), 1u);
    EXPECT_EQ(endLines()[0].level, KlgLogLevel::error);
    EXPECT_NE(endLines()[0].message.find("\"statusCode\":500"), std::string::npos) << endLines()[0].message;

    // The older kind turns the same status into "YQAPI" 1 without the body.
    auto older = std::make_shared<KLVAPIOperation>(rpc("noSuchMethod", "&_fault=status:500"));
    Recorder<std::string> bodies;
    // KLVAPIOperation judges the status itself, so the body never reaches the success block. It is
    // queued directly, without the client's parsing, and its error becomes the second one in the
    // shared recorder.
    older->setCompletionBlockWithSuccess(
        [&](KLVAPIOperationBase&, const net::Data& body) { bodies.add(net::stringFromData(body)); },
        [&](KLVAPIOperationBase&, const Error& e) { errors.add(e); }, {});
    api->apiQueue().addOperation(older);
    ASSERT_TRUE(errors.waitForCount(2));
    EXPECT_EQ(errors.values()[1], Error::make("YQAPI", 1, "Response code is: 500"));
    EXPECT_EQ(bodies.size(), 0u);
}

TEST_F(KLVAPINetTest, RepliesTheBackendDoesNotGive) {
    LoopbackServer server;
    server.http().Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    server.http().Get("/no-content", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.http().Get("/bare", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"status": "success"})", "application/json");
    });
    server.start();

    // An empty body: nothing with parsing asked, the empty-reply error through the envelope check.
    api->sendRequest(net::URLRequest(server.url("/empty")), onValue, onError);
    ASSERT_TRUE(values.waitForCount(1));
    EXPECT_FALSE(values.values()[0]);
    api->sendRequestWithParsingError(net::URLRequest(server.url("/empty")), onValue, onError);
    ASSERT_TRUE(errors.waitForCount(1));
    EXPECT_EQ(errors.values()[0], klvAPIEmptyReplyError());
    // A 204 answers as an empty body does; each empty reply leaves one error line with its status.
    api->sendRequestWithParsingError(net::URLRequest(server.url("/no-content")), onValue, onError);
    ASSERT_TRUE(errors.waitForCount(2));
    EXPECT_EQ(errors.values()[1], klvAPIEmptyReplyError());
    std::vector<std::string> emptyLines;
    for (const auto& r : log->records())
        if (r.message.starts_with("reply is empty") && r.level == KlgLogLevel::error) emptyLines.push_back(r.message);
    // Two lines come from the requests to /empty and one from /no-content. Each request was
    // answered before the next was sent, so index 2 belongs to the 204.
    ASSERT_EQ(emptyLines.size(), 3u);
    EXPECT_NE(emptyLines[2].find("204"), std::string::npos) << emptyLines[2];
    EXPECT_NE(emptyLines[2].find("no-content"), std::string::npos) << emptyLines[2];

    // "success" without "response": success with nothing.
    log->clear();
    api->sendRequestWithParsingError(net::URLRequest(server.url("/bare")), onValue, onError);
    ASSERT_TRUE(values.waitForCount(2));
    EXPECT_FALSE(values.values()[1]);
    EXPECT_EQ(errors.size(), 2u);
    // The body was not empty, it merely lacked "response". Clearing the log beforehand removed the
    // three earlier lines, which would have failed this check.
    for (const auto& r : log->records()) EXPECT_FALSE(r.message.starts_with("reply is empty")) << r.message;
}

TEST_F(KLVAPINetTest, OperationCancelledBeforeItStartsCallsNothing) {
    // With the queue suspended the operation cannot start before cancel() is called, so the
    // outcome does not depend on timing.
    api->apiQueue().setSuspended(true);
    auto operation = api->sendRequest(rpc("getSpot", "&spotID=7&marker=never"), onValue, onError);
    operation->cancel();
    api->apiQueue().setSuspended(false);
    // Checked without waiting: the cancelled operation must count as finished although it never
    // sent anything.
    EXPECT_TRUE(operation->isFinished());
    // A callback wrongly posted to the session's queue would run here and be counted below.
    drainSessionQueue();
    EXPECT_EQ(values.size() + errors.size(), 0u);
    EXPECT_TRUE(receivedRequests("/apiV9.php", "getSpot").empty());
}

TEST_F(KLVAPINetTest, RunningOperationCancelledEndsWithMinus999ThatTheClientDrops) {
    // The operation itself reports -999 ...
    auto raw = std::make_shared<KLVAPI2Operation>(rpc("getSpot", "&spotID=1&_fault=delay:5000"));
    Recorder<Error> rawErrors;
    Recorder<int> rawSuccesses;
    raw->setCompletionBlockWithSuccess([&](KLVAPIOperationBase&, const net::Data&) { rawSuccesses.add(1); },
                                       [&](KLVAPIOperationBase&, const Error& e) { rawErrors.add(e); }, {});
    // A queue of its own keeps KLVAPI out of the way, which would drop the error this part looks
    // for.
    OperationQueue queue;
    queue.addOperation(raw);
    // Waiting for the backend to receive the request makes sure that a running operation is
    // cancelled, not a queued one. The delayed reply keeps it running meanwhile.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !receivedRequests("/apiV9.php", "getSpot").empty(); }));
    raw->cancel();
    ASSERT_TRUE(rawErrors.waitForCount(1));
    EXPECT_EQ(rawErrors.values()[0], Error::make("YQApiOperation", -999, "Loading operation canceled"));
    EXPECT_EQ(rawSuccesses.size(), 0u);

    // ... which never reaches a caller of KLVAPI: no block, no "end request", no time report.
    clearReceivedRequests();
    auto operation = api->sendRequest(rpc("getSpot", "&spotID=2&_fault=delay:5000"), onValue, onError);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !receivedRequests("/apiV9.php", "getSpot").empty(); }));
    operation->cancel();
    ASSERT_TRUE(RunLoop::runUntil([&] { return operation->isFinished(); }));
    // Finishing alone does not show that callbacks have run, so the session's queue is emptied
    // before the counts are read.
    drainSessionQueue();
    EXPECT_EQ(values.size() + errors.size(), 0u);
    EXPECT_TRUE(endLines().empty());
    EXPECT_EQ(times->reports.size(), 0u);
}

TEST_F(KLVAPINetTest, ReplyAfterAQuarterSecondIsTimed250OnTheVirtualClock) {
    ScopedVirtualClock clock;
    auto request = rpc("getSpot", "&spotID=3");
    // The fault is asked for by a header this time, which leaves the URL alone. The held-back
    // reply keeps the request under way while the clock is moved.
    request.setValue("delay=400", "X-Devbackend-Fault");
    api->sendRequest(request, onValue, onError);
    clock.advance(0.25);
    ASSERT_TRUE(times->reports.waitForCount(1));
    // The duration is the difference on the virtual clock, 0.25 s or 250 ms, however long the
    // reply really took.
    EXPECT_DOUBLE_EQ(times->reports.values()[0].ms, 250.0);
    ASSERT_TRUE(values.waitForCount(1));
}

TEST_F(KLVAPINetTest, TransferFailureGoesToTheCallerThenToTheGlobalHandler) {
    Recorder<std::string> order;
    // Both handlers write to the same recorder, which is what makes their order visible.
    api->setGlobalErrorHandler(std::make_shared<KLVGlobalErrorHandler>(
        [&](const net::URLRequest& request, const Error&) { order.add("global " + request.url); }));
    api->sendRequest(rpc("getSpot", "&spotID=4&_fault=reset"), onValue,
                     [&](const Error& e) { order.add("caller " + e.domain); });
    ASSERT_TRUE(order.waitForCount(2));
    const auto calls = order.values();
    EXPECT_EQ(calls[0], "caller NSURLErrorDomain");
    EXPECT_TRUE(calls[1].starts_with("global ") && calls[1].find("&userID=u-1001") != std::string::npos)
        << calls[1];  // the decorated request
    // The connection was reset before an HTTP reply arrived, so there is no status to log or
    // report.
    EXPECT_TRUE(endLines().empty());
    EXPECT_EQ(times->reports.size(), 0u);

    // Without a handler the caller still hears of it.
    api->setGlobalErrorHandler(nullptr);
    api->sendRequest(rpc("getSpot", "&spotID=4&_fault=reset"), onValue, onError);
    // The first entry in `errors`, because the earlier request used an error block of its own.
    ASSERT_TRUE(errors.waitForCount(1));
}

TEST_F(KLVAPINetTest, ProgressAndRawBodies) {
    Recorder<std::tuple<std::uint64_t, std::int64_t, std::int64_t>> progress;
    Recorder<KLVAPIReply> replies;
    api->sendRequest(
        rpc("getSpot", "&spotID=5"), false, 0.75f, [&](const KLVAPIReply& r) { replies.add(r); }, onError,
        [&](std::uint64_t a, std::int64_t b, std::int64_t c) { progress.add({a, b, c}); });
    ASSERT_TRUE(replies.waitForCount(1));
    // The `false` passed above turns parsing off: the parsed object stays empty and the body is
    // found in `data`.
    EXPECT_FALSE(replies.values()[0].object);
    EXPECT_NE(net::stringFromData(replies.values()[0].data).find("\"spots\""), std::string::npos);
    // Must stop the test when nothing was reported, because back() below needs an element. How
    // many reports precede the last one is left open.
    ASSERT_GE(progress.size(), 1u);
    EXPECT_EQ(progress.values().back(), std::make_tuple(std::uint64_t(10), std::int64_t(10000), std::int64_t(10000)));
}

TEST_F(KLVAPINetTest, PromisesFulfilRejectAndCancelSilently) {
    // Raw body even though it is JSON.
    auto raw = api->asyncSendRequestParseKelvraError(rpc("getSpot", "&spotID=6"), false, 0.5f);
    auto envelope = api->asyncSendRequestWithParsingError(rpc("getSpot", "&spotID=6"), 0.3f);
    auto failing = api->asyncSendRequestWithParsingError(rpc("getSpot", "&spotID=999999"), 0.3f);
    // The three requests run side by side, so the wait ends when none is pending, whatever order
    // they settle in.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !raw.isPending() && !envelope.isPending() && !failing.isPending(); }));
    ASSERT_TRUE(raw.isFulfilled());
    EXPECT_NE(net::stringFromData(raw.value()->data).find("\"status\""), std::string::npos);
    ASSERT_TRUE(envelope.isFulfilled());
    // The first dereference reaches the optional, the second its JSON. The envelope is already
    // removed, so "spots" is at the top, while the raw body above still contains "status".
    EXPECT_EQ((**envelope.value())["spots"][0]["id"], 6);
    ASSERT_TRUE(failing.isRejected());
    EXPECT_EQ(failing.error()->description, "Spot not found");

    // A request cancelled all the same settles the promise silently instead of leaving it pending.
    clearReceivedRequests();
    auto slow = api->asyncSendRequestWithParsingError(rpc("getSpot", "&spotID=8&_fault=delay:5000"), 0.3f);
    Recorder<int> continuations;
    // Both continuations are attached before the cancellation, so whichever way the promise
    // settled, a call would leave a 1 or a 2.
    slow.then([&](const std::optional<nlohmann::json>&) { continuations.add(1); }).catchError([&](const Error&) {
        continuations.add(2);
    });
    ASSERT_TRUE(RunLoop::runUntil([&] { return !receivedRequests("/apiV9.php", "getSpot").empty(); }));
    // Cancels through the queue, not through the promise, so the promise has to learn of it from
    // the operation.
    api->apiQueue().cancelAllOperations();
    ASSERT_TRUE(RunLoop::runUntil([&] { return slow.isCancelled(); }));
    // Runs whatever was posted to the main queue, so that a count of zero means no continuation is
    // still waiting there.
    RunLoop::runPending();
    EXPECT_EQ(continuations.size(), 0u);
}

TEST_F(KLVAPINetTest, LegacyAdapterMapsRepliesOnTheMainQueue) {
    Recorder<bool> onMain;
    auto operation = std::make_shared<KLVAPIOperation>(rpc("noSuchMethod"));
    // The blocks are attached before the operation is queued, so it cannot finish without them.
    api->addToOperation(
        operation, [&](const std::optional<nlohmann::json>&) { onMain.add(true); },
        [&](const Error& e) {
            onMain.add(MainQueue::shared().isCurrent());
            errors.add(e);
        });
    api->apiQueue().addOperation(operation);
    ASSERT_TRUE(RunLoop::runUntil([&] { return errors.size() == 1; }));
    const Error error = errors.values()[0];
    EXPECT_EQ(error.domain, "KLVAppErrorDomain");
    EXPECT_EQ(error.code, 1000);
    // The adapter replaces the server's error with one of its own: a key for the user's message,
    // and the server's text kept under "serverError".
    EXPECT_EQ(error.userInfo["descriptionForUser"], "server_error_not_for_user");
    EXPECT_EQ(error.userInfo["serverError"]["description"], "Unknown method: noSuchMethod");
    EXPECT_EQ(onMain.values(), std::vector<bool>{true});
}

// A caller's blocks often hold a screen: they end on the main queue, even where the operation,
// finished on a worker, goes last.
TEST_F(KLVAPINetTest, LegacyAdapterLetsTheBlocksGoOnTheMainQueue) {
    // Its destructor notes whether the last reference was let go on the main queue.
    struct Sentinel {
        Recorder<bool>* endedOnMain;
        ~Sentinel() { endedOnMain->add(MainQueue::shared().isCurrent()); }
    };
    // One name leads to the success block and the other to the error block. The block that is not
    // called holds a reference too, so both must be released properly.
    for (const char* method : {"getSpot", "noSuchMethod"}) {
        SCOPED_TRACE(method);
        Recorder<bool> endedOnMain;
        Recorder<int> answered;
        {
            // Built directly with new: a temporary moved into a shared object would run the
            // destructor once more and add a second entry.
            std::shared_ptr<Sentinel> sentinel(new Sentinel{&endedOnMain});
            auto operation = std::make_shared<KLVAPIOperation>(rpc(method, "&spotID=1"));
            api->addToOperation(
                operation, [sentinel, &answered](const std::optional<nlohmann::json>&) { answered.add(1); },
                [sentinel, &answered](const Error&) { answered.add(2); });
            // When this scope ends the test's own references to the sentinel and the operation are
            // gone, so the copies in the blocks decide when the sentinel ends.
            api->apiQueue().addOperation(operation);
        }
        // An empty queue shows that the operation has left it; the release of the blocks may come
        // later and is awaited separately.
        ASSERT_TRUE(RunLoop::runUntil([&] { return answered.size() == 1 && api->apiQueue().operationCount() == 0; }));
        ASSERT_TRUE(RunLoop::runUntil([&] { return endedOnMain.size() == 1; }));
        EXPECT_EQ(endedOnMain.values(), std::vector<bool>{true});
    }
}

TEST_F(KLVAPINetTest, LinesCarryNoIdentityNoSecretsNoBodiesAtAnyLevel) {
    // The identity and the checksum are in the URL and the password goes into the body, so both
    // places are covered. "u-1001" below is the identity the client adds itself.
    auto request = rpc("appConfigIOS", "&userID=u-secret-id&checksum=c0ffee");
    request.httpMethod = "POST";
    request.setBody("password=hunter2");
    api->sendRequest(request, onValue, onError);
    auto failing = rpc("noSuchMethod", "&userID=u-secret-id&_fault=status:500");
    api->sendRequest(failing, onValue, onError);
    // Both answers arrive as values, even the one with status 500, because sendRequest does not
    // check the envelope.
    ASSERT_TRUE(values.waitForCount(2));
    ASSERT_TRUE(RunLoop::runUntil([&] { return endLines().size() == 2; }));
    bool sawDebugLine = false;
    for (const auto& record : log->records()) {
        sawDebugLine = sawDebugLine || record.level == KlgLogLevel::debug;
        for (const char* secret : {"u-secret-id", "c0ffee", "hunter2", "u-1001"})
            EXPECT_EQ(record.message.find(secret), std::string::npos) << secret << " in " << record.message;
    }
    // Without this the search could pass merely because no debug lines had been recorded.
    EXPECT_TRUE(sawDebugLine);
}

// A transport failure and a reply of 200 that is no JSON each leave one error line, named by the
// request and the failure.
TEST_F(KLVAPINetTest, ATransportFailureAndAnUnreadableReplyEachLeaveOneErrorLine) {
    LoopbackServer server;
    // The text is well-formed JSON, but 1e400 is beyond the range of a double (about 1.8e308), so
    // the parser rejects it with "number overflow".
    server.http().Get("/overflow", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"status": "success", "response": {"k": 1e400}})", "application/json");
    });
    server.start();
    struct Case {
        net::URLRequest request;
        const char* line;
        const char* detail;
    };
    const Case cases[] = {
        {rpc("getSpot", "&spotID=4&_fault=reset"), "request failed", "getSpot"},
        {net::URLRequest(server.url("/overflow")), "reply is not JSON", "number overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        log->clear();
        // The recorder keeps errors from earlier cases, so the wait is for one more than there
        // were: 1 in the first case, 2 in the second.
        const auto before = errors.size();
        api->sendRequestWithParsingError(c.request, onValue, onError);
        ASSERT_TRUE(errors.waitForCount(before + 1));
        std::vector<KlgMemoryLog::Record> lines;
        // The line may be written after the error block has run, so the log is polled. `lines` is
        // emptied on each try, or the same record could be collected twice.
        ASSERT_TRUE(RunLoop::runUntil([&] {
            lines.clear();
            for (const auto& r : log->records())
                if (r.message.starts_with(c.line)) lines.push_back(r);
            return !lines.empty();
        }));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, KlgLogLevel::error);
        EXPECT_NE(lines[0].message.find(c.detail), std::string::npos) << lines[0].message;
        EXPECT_EQ(lines[0].message.find("u-1001"), std::string::npos) << lines[0].message;
    }
}

}  // namespace
}  // namespace kelvra::testing
