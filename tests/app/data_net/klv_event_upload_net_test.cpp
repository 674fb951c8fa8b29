// Backend events and identities against the development backend.

#include <gtest/gtest.h>


#include "app/analytics/klv_event_batch.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/data/klv_api.h"
#include "data_net_support.h"
#include "platform/foundation/run_loop.h"

namespace kelvra::testing {
namespace {

class EventUploadNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        KLVInstallBackendHooks();
        clearReceivedRequests();
        putJson("/_devbackend/event-batches", {{"failNext", 0}});
        deleteBatches();
    }
    static void deleteBatches() {
        before = getJson("/_devbackend/event-batches")["batches"].size();
    }
    nlohmann::json batchesSince() {
        auto all = getJson("/_devbackend/event-batches")["batches"];
        nlohmann::json out = nlohmann::json::array();
        for (std::size_t i = before; i < all.size(); ++i) out.push_back(all[i]);
        return out;
    }
    void log(const std::string& name, double at, nlohmann::json params = nullptr) {
        executor->execute(KqsKelvraEventQuery{name, Date(at), std::move(params)});
    }
    static inline std::size_t before = 0;
    std::shared_ptr<KqsZipEventsQueryExecutor> executor = KqsZipEventsQueryExecutor::create(3600, MainQueue::shared());
};

TEST_F(EventUploadNetTest, OneBatchAndAFailedBatchTravelsWithTheNext) {
    log("launch", 1700000000.9);
    log("screen_spot", 1700000001.0, {{"spot_id", "12"}});
    log("third", 1700000002.0);
    executor->sendAccumulatedEvents();
    ASSERT_TRUE(RunLoop::runUntil([&] { return batchesSince().size() == 1; }));
    const auto batch = batchesSince()[0];
    EXPECT_EQ(batch["body"], nlohmann::json::parse(R"({"events":[{"name":"launch","ts":1700000000},
        {"name":"screen_spot","ts":1700000001,"params":{"spot_id":"12"}},{"name":"third","ts":1700000002}]})"));
    const auto sent = receivedRequests("/apiV9.php", "analyticsLogEvents");
    ASSERT_EQ(sent.size(), 1u);

    putJson("/_devbackend/event-batches", {{"failNext", 1}});
    log("old1", 10), log("old2", 11);
    executor->sendAccumulatedEvents();
    ASSERT_TRUE(RunLoop::runUntil([&] { return executor->eventsArray().size() == 2; }));
    log("new1", 12);
    ASSERT_TRUE(RunLoop::runUntil([&] { return executor->eventsArray().size() >= 3; }));
    std::vector<std::string> names;
    for (const auto& e : executor->eventsArray()) names.push_back(e.eventName);
    EXPECT_EQ(names.size(), 3u);
    executor->sendAccumulatedEvents();
    ASSERT_TRUE(RunLoop::runUntil([&] { return batchesSince().size() == 2; }));
    std::vector<std::string> delivered;
    const auto batches = batchesSince();
    for (const auto& e : batches[1]["body"]["events"]) delivered.push_back(e["name"]);
    EXPECT_EQ(delivered, (std::vector<std::string>{"old1", "old2", "new1"})) << "nothing lost across a failure";
}

TEST_F(EventUploadNetTest, TypedIdentitiesReachTheBackend) {
    KLVEventLoggerNew logger;
    logger.setIdentityAddInt("count", 3);
    logger.setIdentityFloat("ratio", 1.5f);
    ASSERT_TRUE(RunLoop::runUntil([] {
        return !receivedRequests("/apiV9.php", "analyticsSetUserIdentityAdd").empty() &&
               !receivedRequests("/apiV9.php", "analyticsSetUserIdentity").empty();
    }));
    EXPECT_EQ(receivedRequests("/apiV9.php", "analyticsSetUserIdentityAdd")[0]["params"]["identityValue"], "3");
    EXPECT_EQ(receivedRequests("/apiV9.php", "analyticsSetUserIdentity")[0]["params"]["identityValue"], "1.500000");
}

}  // namespace
}  // namespace kelvra::testing
