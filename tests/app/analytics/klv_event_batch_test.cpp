#include "app/analytics/klv_event_batch.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "virtual_clock.h"

namespace kelvra {
namespace {

std::vector<std::string> namesIn(const nlohmann::json& body) {
    std::vector<std::string> names;
    for (const auto& event : body["events"]) names.push_back(event["name"].get<std::string>());
    return names;
}

struct BatchFixture : ::testing::Test {
    void SetUp() override {
        KqsZipEventsQueryExecutor::setBatchSender(
            [this](const nlohmann::json& body, std::function<void(bool)> done) {
                bodies.push_back(body);
                pending.push_back(std::move(done));
            });
    }
    void TearDown() override { KqsZipEventsQueryExecutor::setBatchSender({}); }
    void log(const std::string& name, double at, nlohmann::json params = nullptr) {
        executor->execute(KqsKelvraEventQuery{name, Date(at), std::move(params)});
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<KqsZipEventsQueryExecutor> executor = KqsZipEventsQueryExecutor::create(20, MainQueue::shared());
    std::vector<nlohmann::json> bodies;
    std::vector<std::function<void(bool)>> pending;
};

TEST_F(BatchFixture, BodyShape) {
    const auto body = KLVEventsBatchBody({
        {"launch", Date(1700000000.9), nullptr},
        {"screen_spot", Date(1700000001.0), nlohmann::json{{"spot_id", "12"}}},
        {"empty", Date(5), nlohmann::json::object()},
        {"bad", Date(5), nlohmann::json::array({1})},
    });
    const auto expected = nlohmann::json::parse(R"({"events":[
        {"name":"launch","ts":1700000000},
        {"name":"screen_spot","ts":1700000001,"params":{"spot_id":"12"}},
        {"name":"empty","ts":5,"params":{}},
        {"name":"bad","ts":5}]})");
    EXPECT_EQ(body, expected);
}

TEST_F(BatchFixture, TimerSendsOneBatchAndNothingWhenEmpty) {
    clock.advance(20);
    MainQueue::shared().drain();
    EXPECT_TRUE(bodies.empty());

    log("a", 1), log("b", 2), log("c", 3);
    clock.advance(20);
    MainQueue::shared().drain();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(namesIn(bodies[0]), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(executor->eventsArray().empty());
}

TEST_F(BatchFixture, FailedBatchGoesBackAfterNewerEvents) {
    log("a", 1), log("b", 2);
    executor->sendAccumulatedEvents();
    log("c", 3), log("d", 4);
    pending[0](false);
    std::vector<std::string> queued;
    for (const auto& event : executor->eventsArray()) queued.push_back(event.eventName);
    EXPECT_EQ(queued, (std::vector<std::string>{"c", "d", "a", "b"}));

    executor->sendAccumulatedEvents();
    pending[1](true);
    EXPECT_EQ(namesIn(bodies[1]), (std::vector<std::string>{"c", "d", "a", "b"}));
    EXPECT_TRUE(executor->eventsArray().empty());
}

TEST_F(BatchFixture, WithoutSenderEventsStay) {
    KqsZipEventsQueryExecutor::setBatchSender({});
    log("a", 1);
    executor->sendAccumulatedEvents();
    EXPECT_EQ(executor->eventsArray().size(), 1u);
}

}  // namespace
}  // namespace kelvra
