/*
 * Drives the default workers end to end: an event or user id enters through the analytics object,
 * and the calls received by each service are compared as JSON. Product, cloud, reporter and
 * install attribution accept names without a special rule, whereas the social and token services
 * react to names they recognise. Fresh recorders for each test make the call counts start at zero.
 * The launch-counter test uses the shared logger and an installed session instead, and has to undo
 * both changes itself.
 */
#include "app/analytics/klv_analytics_workers.h"

#include <gtest/gtest.h>

#include "analytics_test_support.h"
#include "app/analytics/klv_analytics_session.h"
#include "app/analytics/klv_event_logger.h"

namespace kelvra {
namespace {

using Json = nlohmann::json;

// The application's seven workers over recording services.
class WorkersTest : public ::testing::Test {
protected:
    // Runs after the fixture's members are built, so the recorders are installed before the
    // workers are created.
    void SetUp() override { KLVAddDefaultWorkers(analytics); }

    testing::ScopedRecordingServices services;
    KLVAnalytics analytics;
};

TEST_F(WorkersTest, DefaultListHasTheSevenWorkersInOrder) {
    // The list must not change while this reference is in use, since a change replaces the list
    // and may free the old one.
    const auto& list = *analytics.workers();
    // Stops the test on a wrong size, because the indexed reads below are unchecked.
    ASSERT_EQ(list.size(), 7u);
    auto* filter = dynamic_cast<KLVAnalyticsProductWithFilterWorker*>(list[0].get());
    ASSERT_NE(filter, nullptr);
    EXPECT_NE(dynamic_cast<KLVAnalyticsProductWorker*>(filter->origin().get()), nullptr);
    // The filter wraps the product worker and holds back the names in this set; other workers in
    // the list are not affected by it.
    EXPECT_EQ(filter->stopEvents(), (std::set<std::string>{"screen_spot"}));
    EXPECT_NE(dynamic_cast<KLVAnalyticsLinkWorker*>(list[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<KLVAnalyticsReporterWorker*>(list[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<KLVAnalyticsSocialWorker*>(list[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<KLVAnalyticsCloudWorker*>(list[4].get()), nullptr);
    EXPECT_NE(dynamic_cast<KLVAnalyticsAttributionWorker*>(list[5].get()), nullptr);
    EXPECT_NE(dynamic_cast<KLVAnalyticsInstallWorker*>(list[6].get()), nullptr);
}

TEST_F(WorkersTest, ScreenSpotNeverReachesProductAnalytics) {
    const Json params{{"spot_id", "42"}, {"model", "gfs"}};
    analytics.logWithName("screen_spot", params);
    EXPECT_TRUE(services.product->calls().empty());
    // at() throws when the expected call is missing, which fails the test instead of reading past
    // the end.
    EXPECT_EQ(services.cloud->calls("logEvent").at(0).arguments, (Json{{"name", "screen_spot"}, {"parameters", params}}));
    // The same JSON travels under a different key for each service: parameters for cloud,
    // attributes here, values for install attribution.
    EXPECT_EQ(services.reporter->calls("logCustomEvent").at(0).arguments,
              (Json{{"name", "screen_spot"}, {"attributes", params}}));
    EXPECT_EQ(services.install->calls("trackEvent").at(0).arguments, (Json{{"name", "screen_spot"}, {"values", params}}));
    EXPECT_TRUE(services.social->calls().empty());
    EXPECT_TRUE(services.token->calls().empty());

    analytics.logWithName("launch");
    // Comparing the whole call list also proves that the earlier screen_spot left nothing behind.
    // An event without parameters arrives with null properties.
    EXPECT_EQ(services.product->calls(), (std::vector<ServiceCall>{{"product-analytics", "logEvent",
                                                                    {{"name", "launch"}, {"properties", nullptr}}}}));
}

TEST_F(WorkersTest, ShareSpotIsRenamedForInstallAttributionAndTokenisedWithoutParameters) {
    analytics.logWithName("share_spot", {{"spot_id", "7"}});
    // Only the name is replaced; the parameters pass through as they were.
    EXPECT_EQ(services.install->calls(), (std::vector<ServiceCall>{{"install-attribution", "trackEvent",
                                                                    {{"name", "share_forecast"}, {"values", {{"spot_id", "7"}}}}}}));
    // The token stands in for the event name, and spot_id is not passed on.
    EXPECT_EQ(services.token->calls(),
              (std::vector<ServiceCall>{{"token-attribution", "trackEvent", {{"token", "w6pf1n"}}}}));
}

// Both events become the same social event and differ only in the registration method: signin_fb
// gives "facebook", sign_up gives "custom". The event's own parameter x is dropped.
TEST_F(WorkersTest, SignInWithTheNetworkIsACompletedRegistrationByFacebook) {
    analytics.logWithName("signin_fb", {{"x", "1"}});
    analytics.logWithName("sign_up", {{"x", "1"}});
    EXPECT_EQ(services.social->calls(),
              (std::vector<ServiceCall>{
                  {"social-app-events", "logEvent",
                   {{"name", SocialAppEventsClient::kEventNameCompletedRegistration},
                    {"parameters", {{SocialAppEventsClient::kParameterRegistrationMethod, "facebook"}}}}},
                  {"social-app-events", "logEvent",
                   {{"name", SocialAppEventsClient::kEventNameCompletedRegistration},
                    {"parameters", {{SocialAppEventsClient::kParameterRegistrationMethod, "custom"}}}}},
              }));
    // Only the first recorded call is examined, and it belongs to signin_fb. Nothing is asserted
    // here about what sign_up sends to these two services.
    EXPECT_EQ(services.token->calls().at(0).arguments, (Json{{"token", "e4zn6k"}}));
    EXPECT_EQ(services.install->calls().at(0).arguments["name"], "login");
}

TEST_F(WorkersTest, EventNamesAreMappedPerService) {
    struct Row {
        const char* event;
        const char* installName;
        const char* token;  // nullptr: dropped
    };
    // Several names may share one target: signin_email maps to login with the same token as
    // signin_fb in the test above, while signup_email keeps its own name for install attribution.
    const Row rows[] = {
        {"tutorial_start", "onboarding_start", "h5rk2w"}, {"tutorial_complete", "onboarding_complete", "m8ud3q"},
        {"home_shown", "home_screen", "t7wy9f"},          {"signin_email", "login", "e4zn6k"},
        {"signup_email", "signup_email", "r2vj8c"},       {"add_report", "add_report", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.event);
        // Cleared for each row so that at(0) is this row's call. The other recorders keep filling
        // up, which is why the checks after the loop use back() to reach the last row, add_report.
        services.install->clear();
        services.token->clear();
        analytics.logWithName(row.event);
        EXPECT_EQ(services.install->calls().at(0).arguments, (Json{{"name", row.installName}, {"values", nullptr}}));
        if (row.token) {
            EXPECT_EQ(services.token->calls().at(0).arguments, (Json{{"token", row.token}}));
        } else {
            EXPECT_TRUE(services.token->calls().empty());
        }
    }
    // "add_report" went by its own name to the four open services, to none of the others.
    EXPECT_EQ(services.product->calls("logEvent").back().arguments["name"], "add_report");
    EXPECT_EQ(services.cloud->calls("logEvent").back().arguments["name"], "add_report");
    EXPECT_EQ(services.reporter->calls("logCustomEvent").back().arguments["name"], "add_report");
    // Neither signin_email nor signup_email counts as a registration for the social service,
    // unlike signin_fb and sign_up.
    EXPECT_TRUE(services.social->calls().empty());
    EXPECT_TRUE(services.link->calls().empty());
}

TEST_F(WorkersTest, UserIdReachesEachServiceInItsOwnWay) {
    analytics.setUserID("u-1");
    analytics.setUserID(std::nullopt);
    // An absent id is expected as an explicit JSON null under the key, not as a missing key.
    const Json present{{"userId", "u-1"}}, absent{{"userId", nullptr}};
    EXPECT_EQ(services.product->calls("setUserId").at(1).arguments, absent);
    EXPECT_EQ(services.product->calls("setUserId").at(0).arguments, present);
    EXPECT_EQ(services.cloud->calls("setUserID").size(), 2u);
    EXPECT_EQ(services.social->calls("setUserID").at(1).arguments, absent);
    EXPECT_EQ(services.link->calls("setIdentity").at(0).arguments, (Json{{"identity", "u-1"}}));
    EXPECT_EQ(services.install->calls("setCustomerUserID").at(1).arguments, absent);
    // The crash reporter receives events but no user id, so its recorder stays empty.
    EXPECT_TRUE(services.reporter->calls().empty());
    // The absent id leaves the token service's callback parameter as it was.
    EXPECT_EQ(services.token->calls().size(), 1u);
    // Still the first id: nullopt made no call, so it does not clear the parameter.
    EXPECT_EQ(services.token->sessionCallbackParameters(), (Json{{"userID", "u-1"}}));
}

TEST(ProductAnalyticsHelperTest, LaunchCounterInitialisesFirstLaunchAndLogsSecondLaunch) {
    testing::ScopedRecordingServices services;
    int firstLaunchInits = 0;
    std::int64_t launches = 0;
    // The callbacks capture this test's locals by reference, so the session must be reset before
    // they go out of scope.
    KLVAnalyticsSession::install({.userID = nullptr,
                                  .numberOfLaunches = [&] { return launches; },
                                  .setNumberOfLaunches = [&](std::int64_t n) { launches = n; },
                                  .initLikeFirstLaunch = [&] { ++firstLaunchInits; }});
    auto worker = std::make_shared<testing::RecordingWorker>();
    // The logger is shared by the process, so this worker has to be removed again at the end.
    KLVEventLogger::logger()->analyticsManager()->addWorker(worker);

    ProductAnalyticsHelper::increaseNumberOfLaunches();
    // The counter goes from 0 to 1 here, which runs the first-launch setup and logs no event. The
    // step from 1 to 2 logs "Second launch", and the step from 2 to 3 does neither.
    EXPECT_EQ(firstLaunchInits, 1);
    EXPECT_TRUE(worker->events.empty());
    ProductAnalyticsHelper::increaseNumberOfLaunches();
    ProductAnalyticsHelper::increaseNumberOfLaunches();
    EXPECT_EQ(worker->names(), (std::vector<std::string>{"Second launch"}));
    EXPECT_EQ(firstLaunchInits, 1);
    EXPECT_EQ(launches, 3);
    // The product service is told to add 1 on each of the three launches, whatever else the launch
    // triggers.
    EXPECT_EQ(services.product->calls("identifyAdd").size(), 3u);
    EXPECT_EQ(services.product->calls("identifyAdd").at(0).arguments,
              (Json{{"property", "Number of launches"}, {"amount", 1}}));

    ProductAnalyticsHelper::increaseNumberOfSharing();
    ProductAnalyticsHelper::increaseNumberOfSpotsSeen();
    ProductAnalyticsHelper::increaseNumberOfMapsSeen();
    // Read after six increments: entries 0 to 2 are the launches, so sharing, spots and maps
    // follow at 3, 4 and 5.
    const auto adds = services.product->calls("identifyAdd");
    EXPECT_EQ(adds.at(3).arguments["property"], "Number of sharing");
    EXPECT_EQ(adds.at(4).arguments["property"], "Number of spots viewed");
    EXPECT_EQ(adds.at(5).arguments["property"], "Number of maps viewed");

    KLVEventLogger::logger()->analyticsManager()->removeWorker(worker);
    KLVAnalyticsSession::reset();
}

}  // namespace
}  // namespace kelvra
