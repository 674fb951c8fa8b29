/*
 * Checks how analytics events are queued, written as one JSON body and handed to an origin in
 * batches, and what becomes of a batch whose promise fails. The fixture logs into an executor with
 * a 20-second interval, a virtual clock moves time, and an origin settled by hand keeps each batch
 * beside its promise. The outcome of a promise reaches the queue only when the main queue is
 * drained, so a test settles, drains and then looks.
 */
#include "app/analytics/klv_event_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

std::vector<std::string> namesOf(const std::vector<KqsKelvraEventQuery>& events) {
    std::vector<std::string> names;
    for (const auto& event : events) names.push_back(event.eventName);
    return names;
}

// An origin whose batches the test settles by hand.
struct ManualOrigin {
    KqsZipEventsQueryExecutor::Origin origin() {
        // The lambda holds a pointer to this object, so the object must outlive every call to the
        // origin. The promise it returns is a copy that shares its state with the stored one,
        // which is why settling promises[i] later decides the fate of batches[i].
        return [this](const std::vector<KqsKelvraEventQuery>& events) {
            batches.push_back(events);
            promises.emplace_back();
            return promises.back();
        };
    }
    std::vector<std::vector<KqsKelvraEventQuery>> batches;
    std::vector<Promise<void>> promises;
};

struct BatchFixture : ::testing::Test {
    void log(const std::string& name, double at = 1) {
        executor->execute(KqsKelvraEventQuery{name, Date(at), nullptr});
    }
    std::vector<std::string> queued() const { return namesOf(executor->eventsArray()); }

    // Declared first so that virtual time is in place before the executor is built and is removed
    // only after the executor is gone. The sink likewise precedes the executor that calls it.
    testing::ScopedVirtualClock clock;
    ManualOrigin sink;
    std::shared_ptr<KqsZipEventsQueryExecutor> executor =
        KqsZipEventsQueryExecutor::create(20, MainQueue::shared(), sink.origin());
};

TEST_F(BatchFixture, BodyShape) {
    // Times are cut to whole seconds, not rounded: 1700000000.9 gives 1700000000. Null params
    // leave the key out, while an empty object is kept as {}. An array, a NaN or an invalid UTF-8
    // byte costs the event its params but not its place, and an invalid byte in a name becomes
    // U+FFFD.
    const auto body = KLVEventsBatchBody({
        {"launch", Date(1700000000.9), nullptr},
        {"screen_spot", Date(1700000001.0), nlohmann::json{{"spot_id", "12"}}},
        {"empty", Date(5), nlohmann::json::object()},
        {"bad", Date(5), nlohmann::json::array({1})},
        {"nan", Date(5), nlohmann::json{{"v", std::nan("")}}},
        {"bytes", Date(5), nlohmann::json{{"v", {std::string("\xff")}}}},
        {std::string("a\xff") + "b", Date(5), nullptr},
    });
    const auto expected = nlohmann::json::parse(R"({"events":[
        {"name":"launch","ts":1700000000},
        {"name":"screen_spot","ts":1700000001,"params":{"spot_id":"12"}},
        {"name":"empty","ts":5,"params":{}},
        {"name":"bad","ts":5},
        {"name":"nan","ts":5},
        {"name":"bytes","ts":5},
        {"name":"a\ufffdb","ts":5}]})");
    EXPECT_EQ(body, expected) << "one event that cannot be written must not stop the batch";
}

TEST_F(BatchFixture, TimerSendsOneBatchAndNothingWhenEmpty) {
    clock.advance(20);
    MainQueue::shared().drain();
    EXPECT_TRUE(sink.batches.empty());

    log("a"), log("b"), log("c");
    clock.advance(20);
    MainQueue::shared().drain();
    ASSERT_EQ(sink.batches.size(), 1u);
    EXPECT_EQ(namesOf(sink.batches[0]), (std::vector<std::string>{"a", "b", "c"}));
    // The promise is still open here: events leave the queue when they are handed over, not when
    // the send succeeds.
    EXPECT_TRUE(executor->eventsArray().empty());
}

TEST_F(BatchFixture, FailedBatchGoesBackAfterNewerEventsOnTheMainQueue) {
    log("a"), log("b");
    executor->sendAccumulatedEvents();
    log("c"), log("d");
    sink.promises[0].reject(Error::make("test", 1, "offline"));
    EXPECT_EQ(queued(), (std::vector<std::string>{"c", "d"})) << "the failure is handled on the main queue";
    MainQueue::shared().drain();
    // The returned events are appended as a block, so the queue is no longer in logging order.
    EXPECT_EQ(queued(), (std::vector<std::string>{"c", "d", "a", "b"}));

    executor->sendAccumulatedEvents();
    sink.promises[1].fulfill();
    MainQueue::shared().drain();
    EXPECT_EQ(namesOf(sink.batches[1]), (std::vector<std::string>{"c", "d", "a", "b"}));
    EXPECT_TRUE(executor->eventsArray().empty());
}

TEST_F(BatchFixture, SharedOriginIsReadWhenSendingAndEventsWaitWithoutOne) {
    auto unrouted = KqsZipEventsQueryExecutor::create(20, MainQueue::shared());
    unrouted->execute({"a", Date(1), nullptr});
    unrouted->sendAccumulatedEvents();
    // Without an origin the send is a no-op that keeps the event, so the same executor can deliver
    // it once a shared origin is set.
    EXPECT_EQ(unrouted->eventsArray().size(), 1u);

    ManualOrigin shared;
    KqsZipEventsQueryExecutor::setSharedOrigin(shared.origin());
    unrouted->sendAccumulatedEvents();
    // The shared origin is static and points at a local object, so it is cleared before the
    // assertion that could leave the test early.
    KqsZipEventsQueryExecutor::setSharedOrigin({});
    ASSERT_EQ(shared.batches.size(), 1u);
    EXPECT_TRUE(unrouted->eventsArray().empty());
}

TEST(DizEdavidIdeZaveZezavod, EnteringTheBackgroundSendsTheQueue) {
    testing::ScopedVirtualClock clock;
    ManualOrigin sink;
    {
        DizEdavidIdeZaveZezavod log(20, sink.origin());
        log.logEventWithEventName("launch", Date(1), nullptr);
        NotificationCenter::defaultCenter().post(DizEdavidIdeZaveZezavod::kDidEnterBackgroundNotification);
        // Neither the clock nor the main queue has been run, so the batch must be sent inside the
        // post itself.
        ASSERT_EQ(sink.batches.size(), 1u);
        EXPECT_EQ(namesOf(sink.batches[0]), (std::vector<std::string>{"launch"}));
        // Leaves an event in the queue, so a log that still observed after its destruction would
        // have something to send.
        log.logEventWithEventName("later", Date(2), nullptr);
    }
    NotificationCenter::defaultCenter().post(DizEdavidIdeZaveZezavod::kDidEnterBackgroundNotification);
    EXPECT_EQ(sink.batches.size(), 1u) << "a destroyed log stops observing";
}

}  // namespace
}  // namespace kelvra
