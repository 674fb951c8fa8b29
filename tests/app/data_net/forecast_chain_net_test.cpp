// The query layer's web service and the forecast chain against real HTTP servers.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include <gtest/gtest.h>

#include "app/data/klv_forecast_executors.h"
#include "app/data/klv_multi_spot_forecast.h"
#include "app/data/kws_web_service.h"
#include "data_net_support.h"
#include "forecast_series_facts.h"
#include "loopback_server.h"
#include "platform/foundation/run_loop.h"
#include "pump.h"
#include "temp_dir.h"

namespace kelvra::testing {
namespace {

using json = nlohmann::json;

// Holds every request until it is released; records the order of arrival.
class HoldingServer {
public:
    // Each request is noted on arrival and then blocked, so a test can see how many were let
    // through at once and in which order.
    HoldingServer() {
        server.http().Get(R"(/hold/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            const int id = std::stoi(req.matches[1]);
            std::unique_lock lock(mutex);
            arrived.push_back(id);
            ++inFlight;
            changed.notify_all();
            // Waiting gives up the mutex, so other handlers can arrive meanwhile. The 20-second
            // limit keeps a failed test from blocking the server for good.
            changed.wait_for(lock, std::chrono::seconds(20), [&] { return released.count(id) > 0 || releaseAll; });
            --inFlight;
            // The id is echoed in a success envelope, so a test can match a reply to its request.
            res.set_content(R"({"status":"success","response":{"id":)" + std::to_string(id) + "}}", "application/json");
        });
        server.start();
    }
    // Waiting handlers are let go before stop(), which could otherwise be held up by them until
    // their time limit. The lock ends with the inner block because woken handlers need the mutex
    // to finish.
    ~HoldingServer() {
        {
            std::lock_guard lock(mutex);
            releaseAll = true;
        }
        changed.notify_all();
        server.stop();
    }
    void release(int id) {
        std::lock_guard lock(mutex);
        released.insert(id);
        // All waiters are woken and each checks for its own id; waking just one could pick a
        // handler that has to go on waiting.
        changed.notify_all();
    }
    std::vector<int> arrivals() {
        std::lock_guard lock(mutex);
        return arrived;
    }

    // Handlers use the members declared below, which are destroyed before this one, so the
    // destructor has to stop the server itself.
    LoopbackServer server;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> arrived;
    std::set<int> released;
    int inFlight = 0;
    bool releaseAll = false;
};

TEST(KwsWebServiceNet, AtMostTwentyAtOnceAndHighPriorityFirst) {
    HoldingServer holding;
    net::URLSessionConfiguration configuration;
    // Well above 20, so the limit seen below is the service's own and not the session's connection
    // limit.
    configuration.httpMaximumConnectionsPerHost = 64;
    auto session = net::URLSession::create(configuration);
    KwsWebServiceOnUrlSession service(session, 20, nullptr);
    std::vector<Promise<KwsWebResponse>> promises;
    auto send = [&](int id, double priority) {
        promises.push_back(service.execute(
            std::make_shared<KwsRequestURL>(holding.server.url("/hold/" + std::to_string(id)), ""), {}, priority));
    };
    for (int i = 0; i < 20; ++i) send(i, 0.5);
    ASSERT_TRUE(RunLoop::runUntil([&] { return holding.arrivals().size() == 20; }));
    send(100, 0.2);  // the 21st waits
    send(101, 0.2);
    send(200, 1.0);  // overtakes the waiting low ones
    // Waits 0.3 seconds for something that should not happen. Running into the time limit is the
    // expected outcome, so the return value is ignored and the count is checked next.
    RunLoop::runUntil([&] { return holding.arrivals().size() > 20; }, 0.3);
    EXPECT_EQ(holding.arrivals().size(), 20u);

    holding.release(0);
    ASSERT_TRUE(RunLoop::runUntil([&] { return holding.arrivals().size() == 21; }));
    // Index 20 is the 21st arrival. Request 200 was sent last, yet it takes the first slot that
    // frees up.
    EXPECT_EQ(holding.arrivals()[20], 200);
    // The next arrival can be seen before the first reply has been delivered, so the promise is
    // awaited separately.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !promises[0].isPending(); }));
    ASSERT_TRUE(promises[0].isFulfilled());
    KqsKelvraAPIResponseFromData reply(promises[0].value()->data);
    ASSERT_TRUE(reply.result());
    EXPECT_EQ((*reply.result())["id"], 0);
    // One slot at a time, so the two equal-priority requests cannot race each other to the server.
    holding.release(1);
    ASSERT_TRUE(RunLoop::runUntil([&] { return holding.arrivals().size() == 22; }));
    holding.release(2);
    ASSERT_TRUE(RunLoop::runUntil([&] { return holding.arrivals().size() == 23; }));
    const auto arrivals = holding.arrivals();
    // Among equal priorities the order of sending decides: 100 comes before 101.
    EXPECT_EQ(std::vector<int>(arrivals.begin() + 21, arrivals.end()), (std::vector<int>{100, 101}));
}

// The memory sink of the default log area while a test runs.
class DefaultLogCapture {
public:
    // Member initialisers run before the constructor body, so `log` already exists here although
    // it is declared last.
    DefaultLogCapture() { KlvLog::setDefault(std::make_shared<KlvLog>(log)); }
    ~DefaultLogCapture() { KlvLog::setDefault(nullptr); }
    // Looks at info records only; the same text at another level does not count.
    bool contains(const std::string& text) const {
        for (const auto& r : log->records())
            if (r.message.find(text) != std::string::npos && r.level == KlgLogLevel::info) return true;
        return false;
    }
    std::shared_ptr<KlgMemoryLog> log = std::make_shared<KlgMemoryLog>();
};

TEST(ForecastChainNet, SpotQueryPostsItsBodyAndTheRepeatComesFromTheCache) {
    clearReceivedRequests();
    DefaultLogCapture capture;
    TempDir dir;
    auto api = KLVAPI::create();
    const std::string base = KLVAPI::kelvraBaseURLString();
    auto web = std::make_shared<KLVForecastWebQueryExecutor>(nullptr, api, base);
    auto online = std::make_shared<KLVForecastOnlineExecutor>(web, nullptr);
    auto cache = std::make_shared<KLVPersistentCache>(dir.path());
    // Built from the inside out: a query enters at the cache and, on a miss, goes through the
    // online executor to the web executor.
    auto chain = std::make_shared<KLVForecastCacheableQueryExecutor>(online, cache);

    auto query = std::make_shared<KLVForecastByCoordinateQuery>(
        KLVForecastCoordinate{36.01, -5.6}, 3600, std::vector<std::uint64_t>{100500, 1, 1}, 66, std::string("1"),
        Date(1'700'000'000), std::nullopt, true);
    auto first = chain->executeQuery(query);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !first.isPending(); }, 20));
    ASSERT_TRUE(first.isFulfilled()) << first.error()->description;
    EXPECT_FALSE((*first.value())->forecast()->gfsDataItems().empty());
    EXPECT_TRUE((*first.value())->backendText()) << "the backend's reply is read from its text";

    const auto sent = receivedRequests("", "forecastConstructor");
    ASSERT_EQ(sent.size(), 1u);
    // Both sides are parsed from text, so key order and number types introduced by serialising
    // cannot make equal bodies differ. A body that is not JSON yields a discarded value instead of
    // an exception, and the comparison fails.
    EXPECT_EQ(json::parse(sent[0].value("body", std::string("null")), nullptr, false),
              json::parse(query->p_postBody().dump()));

    auto repeat = chain->executeQuery(query);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !repeat.isPending(); }, 20));
    ASSERT_TRUE(repeat.isFulfilled());
    // What is read back from the cache must carry the same backend object as the answer from the
    // network.
    EXPECT_EQ((*repeat.value())->backendObject(), (*first.value())->backendObject());
    EXPECT_EQ(receivedRequests("", "forecastConstructor").size(), 1u);  // no second request
    EXPECT_TRUE(capture.contains("[MEASURE] ForecastByCoordinate unpack cached data"));
}

// The web executor reads a reply's response from its text. Whatever the body, the query settles as
// it settles when the body is parsed whole into a tree, the envelope read from it and the response
// parsed from the tree.
TEST(ForecastChainNet, RepliesSettleAsTheyDoWhenReadAsATree) {
    // Guards status and body, which the test changes between cases while the handler reads them on
    // a server thread.
    std::mutex mutex;
    int status = 200;
    std::string body;
    LoopbackServer server;
    server.http().Post("/", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        res.status = status;
        if (!body.empty()) res.set_content(body, "application/json");
    });
    server.start();

    const std::string forecast =
        json{{"forecastTimestamp", 1'700'000'000},
             {"forecast", {{{"timestamp", 1'700'000'000}, {"TMP", 290}}, {{"timestamp", 1'700'003'600}, {"TMP", 291}}}}}
            .dump();
    // The cases aim at points where reading text could part from parsing a tree: the response
    // placed before the status, a fault deep inside the response, and text after a complete
    // envelope. The rest cover replies with no usable response and an HTTP error.
    const struct {
        const char* name;
        int status;
        std::string body;
    } cases[] = {
        {"a forecast", 200, R"({"status":"success","response":)" + forecast + "}"},
        {"a forecast in an indented envelope", 200, "{\n  \"response\" : " + forecast + ",\n  \"status\" : \"success\"\n}"},
        {"no content", 204, ""},
        {"no JSON", 200, "<html>"},
        {"a fault inside the response", 200, R"({"status":"success","response":{"forecast":[{"timestamp":1,"zz":tru}]}})"},
        {"text after the envelope", 200, R"({"status":"success","response":{}} x)"},
        {"an error envelope", 200, R"({"status":"error","description":"Spot not found"})"},
        {"a response that is no object", 200, R"({"status":"success","response":[1,2]})"},
        {"no response", 200, R"({"status":"success"})"},
        {"a server error", 500, R"({"status":"error","description":"down"})"},
    };
    auto api = KLVAPI::create();
    auto web = std::make_shared<KLVForecastWebQueryExecutor>(nullptr, api, server.url("/"));
    auto query = std::make_shared<KLVForecastByCoordinateQuery>(KLVForecastCoordinate{36.01, -5.6}, 3600,
                                                                std::vector<std::uint64_t>{1}, 0, std::nullopt,
                                                                Date(1'700'000'000), std::nullopt, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            status = c.status;
            body = c.body;
        }
        // First route: the executor under test. It has settled before the second route sends its
        // request, and both get the same case's reply.
        auto read = awaitSettled(web->executeQuery(query));
        auto request = query->webRequestWithBaseURL(server.url("/"))->urlRequest();
        ASSERT_TRUE(request);
        // Second route, used as the reference: the same request goes through the API, which parses
        // the whole body, and the query then reads the resulting tree.
        auto tree = awaitSettled(
            api->asyncSendRequestParseKelvraError(KLVAPIRequest(*request), true, 1.0f)
                .then(globalQueue(QualityOfService::Background), [query](const KLVAPIReply& reply) {
                    // A reply without an object is passed on as JSON null, so the query's own
                    // parser decides how that settles.
                    return query->parseBackendResponse(reply.object.value_or(json()));
                }));
        // Stops the test on a mismatch, since the lines below read a value or an error from both
        // promises.
        ASSERT_EQ(read.isFulfilled(), tree.isFulfilled());
        if (tree.isFulfilled()) {
            EXPECT_TRUE((*read.value())->backendText()) << "read from the reply's text";
            EXPECT_EQ(testing::seriesFacts(*(*read.value())->forecast()), testing::seriesFacts(*(*tree.value())->forecast()));
            EXPECT_EQ((*read.value())->backendObject(), (*tree.value())->backendObject());
            continue;
        }
        // The executor names a reply without content for what it is.
        Error expected = *tree.error();
        // Only this one code in this one domain is translated; other errors must agree in domain,
        // code and description.
        if (expected.domain == kKLVAPIErrorDomain && expected.code == kKLVAPIEmptyReplyErrorCode) {
            expected = KLVForecastNotAvailableError();
        }
        EXPECT_EQ(read.error()->domain, expected.domain);
        EXPECT_EQ(read.error()->code, expected.code);
        EXPECT_EQ(read.error()->description, expected.description);
    }
}

// A forecast request cancelled in flight (code -999) settles the chain's answer as cancelled:
// nothing waiting on it hangs, and neither a value nor an error reaches the caller.
TEST(ForecastChainNet, ACancelledRequestSettlesTheQueryAsCancelled) {
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        int arrived = 0;
        bool released = false;
    };
    // Shared with the handler, which keeps its own reference, so the state lives as long as either
    // side uses it.
    auto hold = std::make_shared<Hold>();
    LoopbackServer server;
    server.http().Post("/", [hold](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(hold->mutex);
        ++hold->arrived;
        hold->changed.wait_for(lock, std::chrono::seconds(20), [&] { return hold->released; });
        res.status = 204;
    });
    server.start();
    TempDir dir;
    auto api = KLVAPI::create();
    auto web = std::make_shared<KLVForecastWebQueryExecutor>(nullptr, api, server.url("/"));
    auto online = std::make_shared<KLVForecastOnlineExecutor>(web, nullptr);
    auto chain = std::make_shared<KLVForecastCacheableQueryExecutor>(online, std::make_shared<KLVPersistentCache>(dir.path()));
    auto query = std::make_shared<KLVForecastByCoordinateQuery>(KLVForecastCoordinate{36.01, -5.6}, 3600,
                                                                std::vector<std::uint64_t>{1}, 0, std::nullopt,
                                                                Date(1'700'000'000), std::nullopt, false);
    auto answer = chain->executeQuery(query);
    std::atomic<int> continuations{0};
    // An error skips the first step and lands in catchError, so one counter covers both outcomes.
    // It is atomic because the continuations run on a background queue.
    answer.then(globalQueue(QualityOfService::Background), [&](const KLVForecastResponsePtr&) { ++continuations; })
        .catchError(globalQueue(QualityOfService::Background), [&](const Error&) { ++continuations; });
    // Cancelling waits until the server has the request; earlier, it might still be queued and the
    // test would cover a different path.
    ASSERT_TRUE(RunLoop::runUntil([&] {
        std::lock_guard lock(hold->mutex);
        return hold->arrived == 1;
    }));

    api->apiQueue().cancelAllOperations();
    // Ten seconds is less than the handler's 20, so an answer that settles in time was settled by
    // the cancellation and not by the late 204.
    EXPECT_TRUE(RunLoop::runUntil([&] { return !answer.isPending(); }, 10)) << "the answer settles";
    EXPECT_TRUE(answer.isCancelled());
    {
        // Released only after the checks, so no reply could settle the answer first, and the
        // server need not sit out its wait on shutdown.
        std::lock_guard lock(hold->mutex);
        hold->released = true;
    }
    hold->changed.notify_all();
    RunLoop::runPending();
    EXPECT_EQ(continuations, 0);
}

TEST(ForecastChainNet, MultispotServiceAgainstTheBackend) {
    clearReceivedRequests();
    TempDir dir;
    auto api = KLVAPI::create();
    auto apiService = std::make_shared<KLVForecastOnlineAPIService>(KLVAPIRequestBuilder::sharedInstance(), api);
    auto service = std::make_shared<KLVForecastOnlineService>(
        apiService, std::make_shared<KLVForecastOnlineCacheService>(std::make_shared<KLVPersistentCache>(dir.path())));
    // Two ids the backend knows and one it does not. The unknown one is simply absent from the
    // answer and does not fail the others.
    auto query = std::make_shared<KLVForecastMultispotQuery>(std::vector<std::string>{"1", "2", "999999"}, 2, 1,
                                                             Date(1'700'000'000), Date(1'700'086'400));
    auto result = service->forecastsForMultispots(query, true);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !result.isPending(); }, 20));
    ASSERT_TRUE(result.isFulfilled()) << result.error()->description;
    ASSERT_TRUE(result.value()->has_value());
    // The settled value is itself an optional, checked above, hence the two dereferences.
    const auto forecasts = **result.value();
    EXPECT_TRUE(forecasts.contains("1"));
    EXPECT_TRUE(forecasts.contains("2"));
    EXPECT_FALSE(forecasts.contains("999999"));  // the backend knows no such spot
    // Three spots fit into one request, so they are not asked for one by one.
    EXPECT_EQ(receivedRequests("", "forecastForSpots").size(), 1u);
}

TEST(ForecastChainNet, TwoHundredFavouritesComeInBatchesTheReplyBoundTakes) {
    // Ten days of hourly steps, as the favourites ask: about 13 MB for 200 spots in one reply.
    clearReceivedRequests();
    TempDir dir;
    auto service = std::make_shared<KLVForecastOnlineService>(
        std::make_shared<KLVForecastOnlineAPIService>(KLVAPIRequestBuilder::sharedInstance(), KLVAPI::create()),
        std::make_shared<KLVForecastOnlineCacheService>(std::make_shared<KLVPersistentCache>(dir.path())));
    std::vector<std::string> ids;
    for (int i = 1; i <= 200; ++i) ids.push_back(std::to_string(i));
    const Date now = Date::now();
    auto result = service->forecastsForMultispots(
        std::make_shared<KLVForecastMultispotQuery>(ids, 0, 1, now - 86400, now + 691200), true);
    // Gets 60 seconds where the smaller queries get 20, because several large replies have to
    // arrive and be parsed.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !result.isPending(); }, 60));
    ASSERT_TRUE(result.isFulfilled()) << result.error()->description;
    ASSERT_TRUE(result.value()->has_value());
    EXPECT_EQ((*result.value())->size(), 200u);
    const auto sent = receivedRequests("", "forecastForSpots");
    // Holds only while the batch size divides 200 evenly. A size of 50 would give 4 requests of 50
    // ids, but one of 60 would need a fourth request for the last 20 and break this check and the
    // one in the loop.
    EXPECT_EQ(sent.size(), 200 / KLVForecastOnlineService::kSpotsPerRequest);
    for (const auto& request : sent) {
        const json body = json::parse(request.value("body", std::string("null")), nullptr, false);
        // Each request must be full, which together with the count accounts for 200 ids.
        EXPECT_EQ(body["spot_ids"].size(), KLVForecastOnlineService::kSpotsPerRequest);
    }
}

}  // namespace
}  // namespace kelvra::testing
