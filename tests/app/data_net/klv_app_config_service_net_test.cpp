// The remote configuration service against the development backend: package default, stored copy,
// replies, triggers and failures.

#include <gtest/gtest.h>

#include "app/data/klv_api.h"
#include "app/data/klv_app_config_service.h"
#include "data_net_support.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/analytics_clients.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra::testing {
namespace {

class AppConfigServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearReceivedRequests();
        backendDefaults_ = getJson("/_devbackend/app-config");
        // A reply that differs from the packaged default in a few switches, so that the tests can
        // tell which one the client holds.
        nlohmann::json differing = backendDefaults_["response"];
        differing["ab_test_tips"] = 2;
        differing["map_on_main_disabled"] = true;
        differing["ab_test_registration_pop_up_second_day"] = false;
        putJson("/_devbackend/app-config", {{"response", differing}});
        KLVInstallBackendHooks();
        NotificationCenter::defaultCenter().addObserver(this, KLVAppConfigServiceDidUpdateAppConfigNotification,
                                                        [this](const Notification&) {
                                                            ++notifications;
                                                            offMain += MainQueue::shared().isCurrent() ? 0 : 1;
                                                        });
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        // A reply in flight holds the service: let it end before the store and the monitor go.
        std::weak_ptr<KLVAppConfigService> weak = service;
        service.reset();
        EXPECT_TRUE(RunLoop::runUntil([&] { return weak.expired(); }));
        putJson("/_devbackend/app-config", {{"response", backendDefaults_["response"]}, {"failNext", 0}, {"delayMs", 0}});
    }

    std::shared_ptr<KLVAppConfigService> start(const std::string& baseURL = KLVAPI::kelvraBaseURLString()) {
        service = KLVAppConfigService::create(std::make_shared<KLVAppConfigAPIService>(baseURL, api),
                                              std::make_shared<KLVAppConfigDBService>(&defaults), monitor);
        return service;
    }
    bool stored() const { return defaults.dictionary(KLVAppConfigDBService::kUserDefaultsKey).has_value(); }
    std::size_t configRequests() const { return receivedRequests("/apiV9.php", "appConfigIOS").size(); }
    // Runs the main queue until the refresh in flight has ended (its request operation included),
    // then what it posted.
    bool settle() {
        const bool ended =
            RunLoop::runUntil([&] { return !service->updating() && api->apiQueue().operationCount() == 0; });
        RunLoop::runPending();
        return ended;
    }

    TempDir dir;
    UserDefaults defaults{dir / "user_defaults.json"};
    net::Reachability reachability{net::Reachability::Options{dir / "no-route", dir / "no-route6", 3600}};
    std::shared_ptr<net::ReachabilityMonitor> monitor = std::make_shared<net::ReachabilityMonitor>(reachability);
    std::shared_ptr<KLVAPI> api = KLVAPI::create();
    std::shared_ptr<KLVAppConfigService> service;
    int notifications = 0;
    int offMain = 0;
    nlohmann::json backendDefaults_;
};

TEST_F(AppConfigServiceTest, TheBackendAnswersThePackagedConfigurationUnlessATestSetsAnother) {
    ASSERT_TRUE(backendDefaults_["response"].is_object());
    EXPECT_EQ(KLVAppConfig(backendDefaults_["response"]), *KLVAppConfigService::p_loadDefaultAppConfig());
    EXPECT_FALSE(KLVAppConfig(backendDefaults_["response"]).mapOnMainDisabled());
}

TEST_F(AppConfigServiceTest, OfflineFirstLaunchUsesThePackagedConfiguration) {
    start("http://127.0.0.1:1/apiV9.php");  // nothing listens there
    ASSERT_TRUE(service->appConfig());
    EXPECT_EQ(*service->appConfig(), *KLVAppConfigService::p_loadDefaultAppConfig());
    ASSERT_TRUE(settle());
    EXPECT_EQ(*service->appConfig(), *KLVAppConfigService::p_loadDefaultAppConfig());
    EXPECT_FALSE(stored());
}

TEST_F(AppConfigServiceTest, ReplyIsStoredAndNotifiedOnceOnTheMainQueue) {
    auto& analytics = dynamic_cast<RecordingProductAnalyticsClient&>(*ProductAnalyticsClient::shared());
    analytics.clear();
    start();
    RunLoop::runPending();
    const int beforeReply = notifications;
    ASSERT_TRUE(RunLoop::runUntil([&] { return stored(); }));
    RunLoop::runPending();
    EXPECT_EQ(notifications, beforeReply + 1);
    EXPECT_EQ(offMain, 0);

    const auto config = service->appConfig();
    EXPECT_EQ(config->abTips(), 2);
    EXPECT_TRUE(config->mapOnMainDisabled());
    EXPECT_EQ(KLVAppConfig(*defaults.dictionary(KLVAppConfigDBService::kUserDefaultsKey)), *config);

    const auto sent = receivedRequests("/apiV9.php", "appConfigIOS");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["params"]["version"], Bundle::main().shortVersion());
    EXPECT_EQ(sent[0]["params"]["userID"], kTestUserID);

    // The reply turns the second-day sign-up off: the identity "0" is recorded.
    const auto identities = analytics.calls("identifySet");
    ASSERT_EQ(identities.size(), 1u);
    EXPECT_EQ(identities[0].arguments["property"], "ab_test_registration_pop_up_second_day");
    // (The backend logger's first use also sends its "install_date" once.)
    const auto signUpOnce = [] {
        for (const auto& request : receivedRequests("/apiV9.php", "analyticsSetUserIdentityOnce")) {
            if (request["params"]["identityName"] == "ab_test_registration_pop_up_second_day") return request["params"];
        }
        return nlohmann::json();
    };
    ASSERT_TRUE(RunLoop::runUntil([&] { return !signUpOnce().is_null(); }));
    EXPECT_EQ(signUpOnce()["identityValue"], "0");

    // The next launch starts with the stored copy before any reply.
    std::weak_ptr<KLVAppConfigService> first = service;
    service.reset();
    ASSERT_TRUE(RunLoop::runUntil([&] { return first.expired(); }));
    putJson("/_devbackend/app-config", {{"delayMs", 300}});
    start();
    EXPECT_EQ(*service->appConfig(), *config);
    ASSERT_TRUE(settle());
}

TEST_F(AppConfigServiceTest, TwoQuickTriggersSendOneRequest) {
    putJson("/_devbackend/app-config", {{"delayMs", 300}});
    start();
    service->updateAppConfig();
    NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification);
    EXPECT_TRUE(service->updating());
    ASSERT_TRUE(settle());
    EXPECT_EQ(configRequests(), 1u);
}

// A reply that arrived is in force for a while: the triggers of one launch (start-up, becoming
// active) and a connection that comes back ask nothing; once the reply has aged, a trigger asks
// again. A refresh that failed is asked again once, when the connection comes back.
TEST_F(AppConfigServiceTest, AReplyIsNotAskedForAgainWhileFreshNorWhenTheConnectionReturns) {
    ScopedVirtualClock clock;
    // The program's own service, which the identities this test brings about make, asks once
    // when it is made: that happens before the count begins.
    auto shared = KLVAppConfigService::sharedInstance();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !shared->updating(); }));
    clearReceivedRequests();
    const auto connectionReturns = [&] {
        reachability.noteTransferFailed(net::urlError(net::kURLErrorNotConnectedToInternet));
        reachability.noteTransferSucceeded();
    };
    start();
    ASSERT_TRUE(settle());
    EXPECT_EQ(configRequests(), 1u);
    clock.advance(KLVAppConfigService::kReplyFreshness - 1);
    service->updateAppConfig();  // as the start-up and becoming active do
    connectionReturns();
    RunLoop::runUntil([] { return false; }, 0.3);
    ASSERT_TRUE(settle());
    EXPECT_EQ(configRequests(), 1u);

    clock.advance(2);
    putJson("/_devbackend/app-config", {{"failNext", 1}});
    service->updateAppConfig();
    ASSERT_TRUE(RunLoop::runUntil([&] { return configRequests() == 2u; }));
    ASSERT_TRUE(settle());
    // The failed refresh is asked again when the connection returns, and only then.
    connectionReturns();
    ASSERT_TRUE(RunLoop::runUntil([&] { return configRequests() == 3u; }));
    ASSERT_TRUE(settle());
    connectionReturns();
    RunLoop::runUntil([] { return false; }, 0.3);
    ASSERT_TRUE(settle());
    EXPECT_EQ(configRequests(), 3u);
}

TEST_F(AppConfigServiceTest, FailedRequestKeepsTheConfigurationAndTheNextTriggerSendsAgain) {
    putJson("/_devbackend/app-config", {{"failNext", 1}});
    start();
    const auto packaged = service->appConfig();
    ASSERT_TRUE(settle());
    EXPECT_EQ(configRequests(), 1u);
    EXPECT_EQ(service->appConfig(), packaged);
    EXPECT_FALSE(stored());

    service->updateAppConfig();
    ASSERT_TRUE(RunLoop::runUntil([&] { return stored(); }));
    EXPECT_EQ(configRequests(), 2u);
    EXPECT_EQ(service->appConfig()->abTips(), 2);
}

TEST_F(AppConfigServiceTest, ReplyWithoutAConfigurationObjectChangesNothing) {
    KLVAppConfig storedCopy(nlohmann::json{{"ab_test_tips", 9}, {"ab_banner_on_main", true}});
    defaults.setDictionary(KLVAppConfigDBService::kUserDefaultsKey, storedCopy.dictionaryRepresentation());
    putJson("/_devbackend/app-config", {{"response", nlohmann::json::array({1, 2})}});
    start();
    ASSERT_TRUE(settle());
    EXPECT_EQ(configRequests(), 1u);
    EXPECT_EQ(*service->appConfig(), storedCopy);
    EXPECT_EQ(KLVAppConfig(*defaults.dictionary(KLVAppConfigDBService::kUserDefaultsKey)), storedCopy);

    // And the next trigger may ask again.
    service->updateAppConfig();
    ASSERT_TRUE(settle());
    EXPECT_EQ(configRequests(), 2u);
}

}  // namespace
}  // namespace kelvra::testing
