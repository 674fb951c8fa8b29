/*
 * Tests how events travel from an analytics object to its workers. Logging walks the worker list
 * in order and hands the same event object to each entry that supports it, while user ids are
 * passed on without that question. A change replaces the list, so a walk already under way keeps
 * the old one. A wrapper in front of the analytics object diverts timed events to one dedicated
 * worker, writes a log line for them and lets the rest through.
 */
#include "app/analytics/klv_analytics.h"

#include <gtest/gtest.h>

#include "analytics_test_support.h"
#include "app/analytics/klv_analytics_time_event.h"
#include "app/analytics/klv_analytics_workers.h"
#include "app/analytics/klv_log.h"

namespace kelvra {
namespace {

using testing::RecordingWorker;

TEST(KLVAnalyticsEventTest, DefaultEventCarriesNameParametersAndDescription) {
    auto bare = KLVAnalyticsEventDefault::eventWithName("launch");
    EXPECT_EQ(bare->eventName(), "launch");
    EXPECT_TRUE(bare->parameters().is_null());
    // Null parameters print as (null). The text before this ending holds an address that varies
    // between runs, so only the start and the end are compared.
    EXPECT_TRUE(bare->description().ends_with("> eventName: launch, parameters: (null)"));
    EXPECT_TRUE(bare->description().starts_with("<KLVAnalyticsEventDefault: 0x"));
    auto full = KLVAnalyticsEventDefault::eventWithName("screen_spot", {{"spot_id", "7"}});
    EXPECT_TRUE(full->description().ends_with(R"(> eventName: screen_spot, parameters: {"spot_id":"7"})"));
}

TEST(KLVAnalyticsTimeEventTest, ParametersCarryRoundedTimeThatReplacesAdditionalOne) {
    // 1234.6 is rounded to 1235 and carried as a string. It takes the place of the caller's "x"
    // under the same key, while the number under a is kept.
    KLVAnalyticsTimeEvent event("method_forecastConstructor", 1234.6, {{"timeMsec", "x"}, {"a", 1}});
    EXPECT_EQ(event.eventName(), "time_method_forecastConstructor");
    EXPECT_EQ(event.parameters(), (nlohmann::json{{"timeMsec", "1235"}, {"a", 1}}));
    // The caller's parameters stay as given, so the merge must not write into them.
    EXPECT_EQ(event.additionalParameters()["timeMsec"], "x");
}

TEST(KLVAnalyticsTest, FanOutFollowsListOrderSupportAndDuplicates) {
    KLVAnalytics analytics;
    auto a = std::make_shared<RecordingWorker>();
    auto refusing = std::make_shared<RecordingWorker>(false);
    analytics.addWorker(a);
    analytics.addWorker(refusing);
    // The second entry for the same worker is kept, so each event and user id reaches it twice.
    analytics.addWorker(a);

    // An empty name or a null event is dropped before any worker sees it, even when parameters are
    // given.
    analytics.logWithName("");
    analytics.logWithName("", {{"x", 1}});
    analytics.log(nullptr);
    EXPECT_TRUE(a->events.empty());

    analytics.logWithName("launch");
    analytics.logWithName("share_spot", {{"spot_id", "1"}});
    // Delivery goes event by event: both entries get launch before either gets share_spot.
    EXPECT_EQ(a->names(), (std::vector<std::string>{"launch", "launch", "share_spot", "share_spot"}));
    EXPECT_EQ(a->events[2], a->events[3]);  // the same event object, not a copy
    EXPECT_EQ(a->events[2]->parameters(), (nlohmann::json{{"spot_id", "1"}}));
    EXPECT_TRUE(refusing->events.empty());

    analytics.setUserID("u1");
    analytics.setUserID(std::nullopt);
    // Support is asked about events only, so the worker that refuses them still receives both ids.
    EXPECT_EQ(refusing->userIDs, (std::vector<std::optional<std::string>>{"u1", std::nullopt}));
    // Two ids delivered to two list entries make four calls.
    EXPECT_EQ(a->userIDs.size(), 4u);
}

TEST(KLVAnalyticsTest, RemoveWorkerRemovesEveryOccurrenceAndIgnoresStrangers) {
    KLVAnalytics analytics;
    auto a = std::make_shared<RecordingWorker>();
    auto b = std::make_shared<RecordingWorker>();
    analytics.addWorker(a);
    analytics.addWorker(b);
    analytics.addWorker(a);
    const auto before = analytics.workers();

    analytics.removeWorker(std::make_shared<RecordingWorker>());
    // Compares contents, not pointers, so removing an unknown worker may or may not build a new
    // list.
    EXPECT_EQ(*analytics.workers(), *before);

    analytics.removeWorker(a);
    EXPECT_EQ(*analytics.workers(), (KLVAnalyticsWorkerList{b}));
    EXPECT_EQ(before->size(), 3u);  // lists are replaced, never changed in place
}

// A worker that changes the list while an event is being delivered.
class ListChangingWorker final : public KLVAnalyticsWorkerInterface {
public:
    // The analytics object is held by reference and has to outlive every delivery made to this
    // worker.
    ListChangingWorker(KLVAnalytics& analytics, KLVAnalyticsWorkerPtr late) : analytics_(analytics), late_(late) {}
    void setUserID(const std::optional<std::string>&) override {}
    void sendEvent(const KLVAnalyticsEventPtr&) override { analytics_.addWorker(late_); }

private:
    KLVAnalytics& analytics_;
    KLVAnalyticsWorkerPtr late_;
};

TEST(KLVAnalyticsTest, ListChangedDuringFanOutAffectsOnlyLaterEvents) {
    KLVAnalytics analytics;
    auto late = std::make_shared<RecordingWorker>();
    analytics.addWorker(std::make_shared<ListChangingWorker>(analytics, late));
    analytics.logWithName("first");
    EXPECT_TRUE(late->events.empty());
    analytics.logWithName("second");
    // While "second" is delivered the list holds late once. That delivery adds it again, which
    // would show only from a third event on.
    EXPECT_EQ(late->names(), (std::vector<std::string>{"second"}));
}

TEST(KLVAnalyticsTimeEventWrapperTest, TimedEventsReachOnlyTheTimeWorkerAndAreLogged) {
    auto sink = std::make_shared<KlgMemoryLog>();
    // The default log is process-wide, so the test puts null back at its end.
    KlvLog::setDefault(std::make_shared<KlvLog>(sink));
    auto origin = std::make_shared<KLVAnalytics>();
    auto listed = std::make_shared<RecordingWorker>();
    auto timeWorker = std::make_shared<RecordingWorker>(/*supports=*/false);  // not asked
    KLVAnalyticsTimeEventWrapper wrapper(origin, timeWorker);
    wrapper.addWorker(listed);
    // The worker was added through the wrapper but landed in the origin's list; the wrapper passes
    // list changes on.
    EXPECT_EQ(origin->workers()->size(), 1u);

    auto timed = std::make_shared<KLVAnalyticsTimeEvent>("messages", 12.4);
    wrapper.log(timed);
    wrapper.logWithName("launch");
    wrapper.setUserID("u1");

    EXPECT_EQ(timeWorker->names(), (std::vector<std::string>{"time_messages"}));
    // User ids go to the origin's workers only, so the dedicated worker must not expect one.
    EXPECT_TRUE(timeWorker->userIDs.empty());
    EXPECT_EQ(listed->names(), (std::vector<std::string>{"launch"}));
    EXPECT_EQ(listed->userIDs.size(), 1u);
    // The ordinary launch event leaves no record; only the timed one is logged.
    ASSERT_EQ(sink->records().size(), 1u);
    EXPECT_EQ(sink->records()[0].level, KlgLogLevel::info);
    EXPECT_EQ(sink->records()[0].message, "TIME_EVENT " + timed->description());
    KlvLog::setDefault(nullptr);
}

TEST(KLVAnalyticsTimeEventWrapperTest, SharedInstanceSendsTimedEventsToCloudAnalyticsOnly) {
    testing::ScopedRecordingServices services;
    auto shared = KLVAnalytics::sharedInstance();
    EXPECT_EQ(shared, KLVAnalytics::sharedInstance());
    auto* wrapper = dynamic_cast<KLVAnalyticsTimeEventWrapper*>(shared.get());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(dynamic_cast<KLVAnalyticsCloudWorker*>(wrapper->timeEventWorker().get()), nullptr);

    const auto workers = KLVDefaultAnalyticsWorkers();
    for (const auto& worker : workers) shared->addWorker(worker);
    shared->log(std::make_shared<KLVAnalyticsTimeEvent>("method_appConfigIOS", 80.0));
    // The shared instance outlives this test, so each worker added above must be taken off again
    // or later tests would find it.
    for (const auto& worker : workers) shared->removeWorker(worker);

    // The default list has a cloud worker of its own, yet exactly one call is expected: a timed
    // event skips the list and goes through the dedicated worker alone.
    EXPECT_EQ(services.cloud->calls(),
              (std::vector<ServiceCall>{{"cloud-analytics", "logEvent",
                                         {{"name", "time_method_appConfigIOS"}, {"parameters", {{"timeMsec", "80"}}}}}}));
    EXPECT_TRUE(services.product->calls().empty());
    EXPECT_TRUE(services.reporter->calls().empty());
    EXPECT_TRUE(services.install->calls().empty());
    // Holds only if earlier tests in the process also removed the workers they added to the shared
    // instance.
    EXPECT_TRUE(shared->workers()->empty());
}

}  // namespace
}  // namespace kelvra
