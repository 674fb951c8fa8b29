// Backend events, identities and call times against the development backend.

#include <gtest/gtest.h>

#include <atomic>

#include "app/analytics/klv_analytics_time_event.h"
#include "app/analytics/klv_event_batch.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/data/klv_analytics_backend.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api.h"
#include "app/data/kws_request.h"
#include "data_net_support.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

namespace kelvra::testing {
namespace {

// Drives the event batch executor, the shared event logger, the identity calls and the API time
// handler, then reads back what arrived. The fixture notes how many batches the backend already
// holds, so batchesSince() returns just those added during the current test. Uploads finish
// asynchronously, so the tests pump the main queue with RunLoop::runUntil before they check
// results. The last test does without the fixture and collects events in a worker of its own.
class EventUploadNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        KLVInstallBackendHooks();
        // As the start-up command does: the query layer's requests carry the session's user.
        KwsRequestInjectKelvraParams::setSharedGetUserId(
            [] { return YQSession::session()->userID().value_or(std::string()); });
        // The failure count lives on the backend, not in this process, so a test that stopped
        // early could leave one behind and make this test's batch fail.
        putJson("/_devbackend/event-batches", {{"failNext", 0}});
        // Batches of earlier tests stay on the backend, so their number serves as an offset: with
        // 4 already there, batchesSince() starts copying at index 4.
        before = getJson("/_devbackend/event-batches")["batches"].size();
    }
    // The getter is static and would otherwise stay in force for tests that do not use this
    // fixture.
    void TearDown() override { KwsRequestInjectKelvraParams::setSharedGetUserId(nullptr); }
    nlohmann::json batchesSince() const {
        auto all = getJson("/_devbackend/event-batches")["batches"];
        nlohmann::json out = nlohmann::json::array();
        for (std::size_t i = before; i < all.size(); ++i) out.push_back(all[i]);
        return out;
    }
    static std::vector<std::string> names(const nlohmann::json& events) {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e["name"]);
        return out;
    }
    std::vector<std::string> queued() const {
        std::vector<std::string> out;
        for (const auto& e : executor->eventsArray()) out.push_back(e.eventName);
        return out;
    }
    // The default params become JSON null, and an event logged that way is expected to leave
    // without a "params" key at all.
    void log(const std::string& name, double at, nlohmann::json params = nullptr) {
        executor->execute(KqsKelvraEventQuery{name, Date(at), std::move(params)});
    }

    std::size_t before = 0;
    // Made without an origin: it sends through the query-layer chain that the hooks installed.
    std::shared_ptr<KqsZipEventsQueryExecutor> executor = KqsZipEventsQueryExecutor::create(3600, MainQueue::shared());
};

TEST_F(EventUploadNetTest, ThreeEventsLeaveInOnePost) {
    // The fraction shows that times are cut to whole seconds, not rounded: 1700000000.9 must
    // arrive as 1700000000, where rounding would give 1700000001.
    log("launch", 1700000000.9);
    log("screen_spot", 1700000001.0, {{"spot_id", "12"}});
    log("third", 1700000002.0);
    // Cleared between logging and sending, so the single request counted below can only come from
    // the send.
    clearReceivedRequests();
    executor->sendAccumulatedEvents();
    ASSERT_TRUE(RunLoop::runUntil([&] { return batchesSince().size() == 1; }));
    const auto batch = batchesSince()[0];
    EXPECT_EQ(batch["body"], nlohmann::json::parse(R"({"events":[{"name":"launch","ts":1700000000},
        {"name":"screen_spot","ts":1700000001,"params":{"spot_id":"12"}},{"name":"third","ts":1700000002}]})"));
    EXPECT_EQ(batch["userID"], kTestUserID);
    const auto sent = receivedRequests("/apiV9.php", "analyticsLogEvents");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["method"], "POST");
    EXPECT_TRUE(executor->eventsArray().empty());
}

TEST_F(EventUploadNetTest, AFailedBatchGoesBackAfterTheEventsQueuedMeanwhile) {
    // Just the next batch is refused, so the second send in this test goes through.
    putJson("/_devbackend/event-batches", {{"failNext", 1}});
    log("old1", 10), log("old2", 11);
    executor->sendAccumulatedEvents();
    // The failure is handled on the main queue, which does not run before the wait below.
    log("new1", 12), log("new2", 13);
    // The queue holds only the two new events while the first batch is under way, and reaches 4
    // once the failed pair has been put back.
    ASSERT_TRUE(RunLoop::runUntil([&] { return executor->eventsArray().size() == 4; }));
    EXPECT_EQ(queued(), (std::vector<std::string>{"new1", "new2", "old1", "old2"}));

    executor->sendAccumulatedEvents();
    ASSERT_TRUE(RunLoop::runUntil([&] { return batchesSince().size() == 1; }));
    EXPECT_EQ(names(batchesSince()[0]["body"]["events"]), (std::vector<std::string>{"new1", "new2", "old1", "old2"}))
        << "nothing lost across a failure";
    EXPECT_TRUE(executor->eventsArray().empty());
}

TEST_F(EventUploadNetTest, EnteringTheBackgroundSendsTheLoggersEvents) {
    // This goes through the process-wide logger, not the fixture's executor, so its batch may also
    // hold events from elsewhere. That is why only the last event is checked.
    KLVEventLoggerNew::logger()->logEvent(std::string("went_away"), nlohmann::json{{"screen", "map"}});
    NotificationCenter::defaultCenter().post("UIApplicationDidEnterBackgroundNotification");
    ASSERT_TRUE(RunLoop::runUntil([&] { return !batchesSince().empty(); }));
    const auto events = batchesSince()[0]["body"]["events"];
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["name"], "went_away");
    EXPECT_EQ(events.back()["params"], (nlohmann::json{{"screen", "map"}}));
}

TEST_F(EventUploadNetTest, IdentitiesReachTheBackend) {
    KLVEventLoggerNew logger;
    logger.setIdentityAddInt("count", 3);
    logger.setIdentityFloat("ratio", 1.5f);
    logger.setIdentityOnce("first", "a");
    logger.setDefaultUserIdentities();
    const auto user = [] { return getJson("/_devbackend/identities")["users"][kTestUserID]; };
    // Each identity call arrives on its own, so the wait lasts until all five keys are there. A
    // shorter condition could let the checks below read a half-filled user.
    ASSERT_TRUE(RunLoop::runUntil([&] {
        const auto u = user();
        return u.contains("count") && u.contains("ratio") && u.contains("first") && u.contains("platform") &&
               u.contains("install_date");
    }));
    // A second value for a key that is already stored. "last" is sent after it and gives the wait
    // below something new to look for.
    logger.setIdentityOnce("first", "b");
    logger.setIdentity("last", "z");
    ASSERT_TRUE(RunLoop::runUntil([&] { return user().contains("last"); }));
    const auto u = user();
    // Numbers travel as text with six decimals. 1.5 has an exact float value, so the text carries
    // no rounding error.
    EXPECT_EQ(u["ratio"], "1.500000");
    EXPECT_EQ(u["first"], "a") << "the backend keeps the first value";
    EXPECT_EQ(u["platform"], "iOS");
    // The install date is a number in text form too, and it falls on a whole second, so its six
    // decimals are zeros.
    EXPECT_TRUE(u["install_date"].get<std::string>().ends_with(".000000"));
    std::vector<std::string> counts;
    // The list of calls is not filtered by user or by test, so the single "3" expected below also
    // means that no other "count" call is on record.
    const auto identities = getJson("/_devbackend/identities");
    for (const auto& call : identities["calls"]) {
        if (call["name"] == "count") counts.push_back(call["value"]);
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"3"}));
}

// Keeps every event it is given. The appending side and the reading test take the same mutex, so
// events may arrive on a thread other than the test's.
struct TimeRecordingWorker final : KLVAnalyticsWorkerInterface {
    void setUserID(const std::optional<std::string>&) override {}
    void sendEvent(const KLVAnalyticsEventPtr& event) override {
        std::lock_guard lock(mutex);
        events.push_back(event);
    }
    std::mutex mutex;
    std::vector<KLVAnalyticsEventPtr> events;
};

TEST(APITimeInfoNetTest, TrackedCallsOfTheClientAreTimed) {
    auto worker = std::make_shared<TimeRecordingWorker>();
    auto analytics = std::make_shared<KLVAnalytics>();
    analytics->addWorker(worker);
    auto api = KLVAPI::create();
    const auto delegate = KLVInstallAPITimeInfoHandler(
        *api, KlvAPITimeInfoKelvraHandler::withKelvraMethods({"appConfigIOS"}, analytics));
    // Both callbacks count, so the wait ends whether a request succeeds or fails. The counter is
    // atomic because they may run off the test's thread.
    std::atomic<int> finished{0};
    for (const char* method : {"appConfigIOS", "getSpot"}) {
        api->sendRequest(KLVAPI::requestWithMehod(method), [&](const std::optional<nlohmann::json>&) { ++finished; },
                         [&](const Error&) { ++finished; });
    }
    ASSERT_TRUE(RunLoop::runUntil([&] { return finished == 2; }));
    std::lock_guard lock(worker->mutex);
    // Two calls ended but one event is expected: "getSpot" is not in the list handed to the
    // handler. Only the presence of "timeMsec" is checked, as the duration differs from run to
    // run.
    ASSERT_EQ(worker->events.size(), 1u);
    EXPECT_EQ(worker->events[0]->eventName(), "time_method_appConfigIOS");
    EXPECT_TRUE(worker->events[0]->parameters().contains("timeMsec"));
}

}  // namespace
}  // namespace kelvra::testing
