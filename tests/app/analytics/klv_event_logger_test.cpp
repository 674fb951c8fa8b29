/*
 * Checks the logger that passes events to an analytics fan-out and identities to product
 * analytics. A recording worker stands at the end of the fan-out and recording services take the
 * identity calls, so both paths can be read back. The new-user event waits on the virtual clock,
 * so a test has to advance the clock and then run the run loop before it looks at the worker. The
 * logger also listens for auth-state notifications and forwards the session's current user id.
 */
#include "app/analytics/klv_event_logger.h"

#include <gtest/gtest.h>

#include "analytics_test_support.h"
#include "app/analytics/klv_analytics_session.h"
#include "app/analytics/klv_log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using Json = nlohmann::json;

class KLVEventLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        analytics->addWorker(worker);
        KlvLog::setDefault(std::make_shared<KlvLog>(log));
        // The callbacks read the fixture's fields at each call, so a test can change userID or
        // launches halfway through without installing a new session.
        KLVAnalyticsSession::install({.userID = [this] { return userID; },
                                      .numberOfLaunches = [this] { return launches; }});
    }
    void TearDown() override {
        KLVAnalyticsSession::reset();
        KlvLog::setDefault(nullptr);
        // Runs what the test left pending while the worker, log and services still exist.
        RunLoop::runPending();
    }

    void newUser(KLVEventLogger& logger) {
        // The missing argument is the creation source. It yields no identity call, so six
        // properties are expected, not seven.
        logger.logNewUserWithTags("t1,t2", "ch", "camp", "feat", std::nullopt, "1125x2436", "iPhone XS");
    }

    testing::ScopedVirtualClock clock;
    testing::TempDir dir;
    UserDefaults defaults{dir / "defaults.json"};
    testing::ScopedRecordingServices services;
    std::shared_ptr<KLVAnalytics> analytics = std::make_shared<KLVAnalytics>();
    std::shared_ptr<testing::RecordingWorker> worker = std::make_shared<testing::RecordingWorker>();
    std::shared_ptr<KlgMemoryLog> log = std::make_shared<KlgMemoryLog>();
    std::optional<std::string> userID;
    std::int64_t launches = 3;
};

TEST_F(KLVEventLoggerTest, NewUserFiresOnceTwoSecondsLaterWithIdentities) {
    KLVEventLogger logger(analytics, &defaults);
    newUser(logger);

    // Flag and identities at once; the event waits for the clock.
    EXPECT_EQ(defaults.integer(KLVEventLogger::kIsNewUserEventSentKey), 1);
    // A second instance reads the same file, which proves that the flag is already on disk and not
    // just in memory. It would hold even if the app ended before the delayed event.
    EXPECT_EQ(UserDefaults(dir / "defaults.json").integer(KLVEventLogger::kIsNewUserEventSentKey), 1);
    const auto sets = services.product->calls("identifySet");
    std::vector<std::string> properties;
    for (const auto& call : sets) properties.push_back(call.arguments["property"]);
    EXPECT_EQ(properties, (std::vector<std::string>{"branch_tags", "branch_channel", "branch_campaign", "branch_feature",
                                                    "device_resolution", "device_model"}));
    EXPECT_EQ(sets.back().arguments["value"], "iPhone XS");
    EXPECT_EQ(log->records().front(), (KlgMemoryLog::Record{KlgLogLevel::info, "set identity branch_tags = t1,t2"}));

    RunLoop::runPending();
    // 1.9 seconds is just short of the delay, and the further 0.1 brings the total to 2.0, so the
    // two checks enclose the moment of firing.
    clock.advance(1.9);
    RunLoop::runPending();
    EXPECT_TRUE(worker->events.empty());
    clock.advance(0.1);
    RunLoop::runPending();
    ASSERT_EQ(worker->names(), (std::vector<std::string>{"newUser"}));
    EXPECT_EQ(worker->events[0]->parameters(), (Json{{"resolution", "1125x2436"}, {"device_model", "iPhone XS"}}));

    // A second call does nothing at all.
    newUser(logger);
    // Waits well beyond two seconds, so that an event wrongly scheduled by the second call would
    // have fired before the count is read.
    clock.advance(5);
    RunLoop::runPending();
    EXPECT_EQ(worker->events.size(), 1u);
    EXPECT_EQ(services.product->calls("identifySet").size(), sets.size());
}

TEST_F(KLVEventLoggerTest, NewUserAfterTheFourthLaunchDoesNothingAndLeavesTheFlagUnset) {
    // One launch past the limit. The whole call is refused: no identities, no event and no flag.
    launches = 5;
    KLVEventLogger logger(analytics, &defaults);
    newUser(logger);
    clock.advance(3);
    RunLoop::runPending();
    EXPECT_FALSE(defaults.contains(KLVEventLogger::kIsNewUserEventSentKey));
    EXPECT_TRUE(worker->events.empty());
    EXPECT_TRUE(services.product->calls().empty());
}

TEST_F(KLVEventLoggerTest, IdentitiesNeedNameAndValue) {
    KLVEventLogger logger(analytics, &defaults);
    // A missing value is skipped here, not sent as an empty string, and it leaves no log record
    // either.
    logger.setIdentity("device_model", std::nullopt);
    logger.setIdentity(std::nullopt, "x");
    EXPECT_TRUE(services.product->calls().empty());
    EXPECT_TRUE(log->records().empty());
    logger.setIdentity("device_model", "iPhone 11");
    EXPECT_EQ(services.product->calls(), (std::vector<ServiceCall>{{"product-analytics", "identifySet",
                                                                    {{"property", "device_model"}, {"value", "iPhone 11"}}}}));
    EXPECT_TRUE(services.cloud->calls().empty());  // identities go to product analytics only
}

TEST_F(KLVEventLoggerTest, AuthStateChangesPassTheSessionUserIdUntilTheLoggerIsGone) {
    {
        KLVEventLogger logger(analytics, &defaults);
        userID = "u-9";
        NotificationCenter::defaultCenter().post(KLVEventLogger::kAuthStateChangedNotification);
        // Signing out is reported as well: the worker receives an empty user id instead of no
        // call.
        userID.reset();
        NotificationCenter::defaultCenter().post(KLVEventLogger::kAuthStateChangedNotification);
        EXPECT_EQ(worker->userIDs, (std::vector<std::optional<std::string>>{"u-9", std::nullopt}));
    }
    // The logger left its scope above, so the count must stay at two; a remaining observer would
    // add a third entry.
    NotificationCenter::defaultCenter().post(KLVEventLogger::kAuthStateChangedNotification);
    EXPECT_EQ(worker->userIDs.size(), 2u);
}

TEST_F(KLVEventLoggerTest, EventsPassToTheFanOut) {
    KLVEventLogger logger(analytics, &defaults);
    logger.logLaunch();
    logger.logEvent("share_spot", {{"spot_id", "1"}});
    auto event = KLVAnalyticsEventDefault::eventWithName("screen_spot");
    logger.logEventObj(event);
    // An event with an empty name is dropped and never reaches the worker, so three names are
    // expected from four calls.
    logger.logEvent("");
    EXPECT_EQ(worker->names(), (std::vector<std::string>{"launch", "share_spot", "screen_spot"}));
    // Compares pointers: the worker gets the very object that was logged, not a copy of it.
    EXPECT_EQ(worker->events[2], event);
}

}  // namespace
}  // namespace kelvra
