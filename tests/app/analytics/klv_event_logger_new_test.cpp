#include "app/analytics/klv_event_logger_new.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "app/analytics/klv_event_batch.h"

namespace kelvra {
namespace {

using Sent = std::tuple<std::string, std::string, std::string>;

struct SenderFixture : ::testing::Test {
    void SetUp() override {
        KLVEventLoggerNew::setIdentitySender(
            [this](const std::string& op, const std::string& name, const std::string& value) {
                sent.emplace_back(op, name, value);
            });
        KLVEventLoggerNew::setEventSink([this](const std::string& name, Date date, const nlohmann::json& params) {
            events.push_back(KqsKelvraEventQuery{name, date, params});
        });
    }
    void TearDown() override {
        KLVEventLoggerNew::setIdentitySender({});
        KLVEventLoggerNew::setEventSink({});
    }
    std::vector<Sent> sent;
    std::vector<KqsKelvraEventQuery> events;
    KLVEventLoggerNew logger;
};

TEST_F(SenderFixture, IdentityKindsAndTypedValues) {
    logger.setIdentity("a", std::nullopt);
    logger.setIdentity(std::nullopt, "x");  // no name: nothing
    logger.setIdentityAddInt("b", 3);
    logger.setIdentityFloat("c", 1.5f);
    logger.setIdentityOnceNSInt("d", -9'000'000'000LL);
    logger.setIdentityOnce("e", "v");
    const std::vector<Sent> expected{
        {"analyticsSetUserIdentity", "a", ""},
        {"analyticsSetUserIdentityAdd", "b", "3"},
        {"analyticsSetUserIdentity", "c", "1.500000"},
        {"analyticsSetUserIdentityOnce", "d", "-9000000000"},
        {"analyticsSetUserIdentityOnce", "e", "v"},
    };
    EXPECT_EQ(sent, expected);
}

struct RecordingDelegate : KLVEventLoggerNewDelegate {
    void eventLoggerDidLoggedEvent(KLVEventLoggerNew&, const std::string& name) override { names.push_back(name); }
    std::vector<std::string> names;
};

TEST_F(SenderFixture, EveryEventIsQueuedAndReachesTheDelegate) {
    auto delegate = std::make_shared<RecordingDelegate>();
    logger.setDelegate(delegate);
    logger.logEvent(std::nullopt);
    logger.logEvent(std::string("screen"), nlohmann::json{{"spot_id", 7}});
    logger.logLaunch();
    EXPECT_EQ(delegate->names, (std::vector<std::string>{"", "screen", "launch"}));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].eventName, "");
    EXPECT_TRUE(events[0].params.is_null());
    EXPECT_EQ(events[1].params["spot_id"], 7);

    delegate.reset();  // held weakly
    logger.logEvent(std::string("after"));
    EXPECT_EQ(events.size(), 4u);
}

}  // namespace
}  // namespace kelvra

#include "app/analytics/yq_iad_attribution.h"

namespace kelvra {
namespace {

TEST_F(SenderFixture, AttributionReplySetsThePresentProperties) {
    YQiAdAttribution::logAttributionData(
        nlohmann::json{{"Version3.1", {{"iad-campaign-name", "spring"}, {"iad-adgroup-name", "kites"}}}});
    const std::vector<Sent> expected{{"analyticsSetUserIdentity", "iad_campaign_name", "spring"},
                                     {"analyticsSetUserIdentity", "iad_adgroup_name", "kites"}};
    EXPECT_EQ(sent, expected);
}

}  // namespace
}  // namespace kelvra
