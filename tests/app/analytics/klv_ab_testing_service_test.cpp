/*
 * Exercises the split-test service over a defaults file in a temporary directory, with recording
 * services and a captured identity sender. A variant is drawn, stored under a key starting with
 * "ab-" and reported once, so a later service over the same file finds the stored number.
 * Configuration flags take another path, through a static reader function that is asked at each
 * call.
 */
#include "app/analytics/klv_ab_testing_service.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "analytics_test_support.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

struct ABFixture : ::testing::Test {
    void SetUp() override {
        KLVEventLoggerNew::setIdentitySender([this](const std::string&, const std::string& name, const std::string& value) {
            sent.push_back(name + "=" + value);
        });
    }
    // The sender captures the fixture and writes to sent, so it must be cleared before the fixture
    // is destroyed.
    void TearDown() override { KLVEventLoggerNew::setIdentitySender({}); }
    // Each call builds a new service, so two of them can agree on a drawn variant only through
    // defaults.
    KLVABTestingService service(UserDefaults& defaults) {
        return KLVABTestingService(defaults, std::make_shared<KLVEventLogger>(std::make_shared<KLVAnalytics>(), &defaults),
                                   std::make_shared<KLVEventLoggerNew>());
    }

    testing::ScopedRecordingServices services;
    testing::TempDir dir;
    std::vector<std::string> sent;
};

TEST_F(ABFixture, VariantIsDrawnOnceAndSurvivesRestart) {
    int64_t variant = -1;
    {
        UserDefaults defaults(dir / "defaults.json");
        auto ab = service(defaults);
        variant = ab.abTriggerPush();
        // The draw may give either variant, so later reads are compared with the number actually
        // drawn.
        EXPECT_TRUE(variant == 0 || variant == 1);
        EXPECT_EQ(ab.abTriggerPush(), variant);
        EXPECT_EQ(sent, (std::vector<std::string>{"ab-trigger-push=" + std::to_string(variant)}));
    }
    UserDefaults reopened(dir / "defaults.json");
    // abTriggerPush() and the key trigger-push share one stored entry. Finding it sends no second
    // report, so sent stays at one.
    EXPECT_EQ(service(reopened).abForKey("trigger-push", 2), variant);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ABFixture, StoredValueAndRawDraw) {
    UserDefaults defaults(dir / "defaults.json");
    ASSERT_TRUE(defaults.setInteger("ab-outside", 5).ok());
    auto ab = service(defaults);
    // 5 lies outside the range 0 to 1, yet it is returned: a stored value is not checked against
    // the variant count.
    EXPECT_EQ(ab.abForKey("outside", 2), 5);
    // A count of 0 asks for the draw itself, not reduced to a variant, and it is stored like any
    // other.
    const int64_t raw = ab.abForKey("raw", 0);
    EXPECT_GE(raw, 0);
    EXPECT_LE(raw, 2'147'483'647);
    EXPECT_EQ(defaults.integer("ab-raw"), raw);
}

TEST_F(ABFixture, ConfigurationFlagsAreReadAtEveryCall) {
    std::map<std::string, int64_t, std::less<>> config;
    KLVABTestingService::setConfigValueReader([&config](std::string_view key) {
        auto found = config.find(key);
        return found == config.end() ? 0 : found->second;
    });
    UserDefaults defaults(dir / "defaults.json");
    auto ab = service(defaults);
    EXPECT_FALSE(ab.hideMenuUnderTable());
    config = {{"ab_spot_hide_menu_under_table", 1}, {"ab_personalisation_screen", 1}, {"ab_test_tips", 3},
              {"kelvra_community_disabled", 0}};
    EXPECT_TRUE(ab.hideMenuUnderTable()) << "nothing is cached";
    EXPECT_TRUE(ab.abPersonalizationScreen());
    EXPECT_FALSE(ab.favButtonAnimation());
    EXPECT_EQ(ab.abTips(), 3);
    EXPECT_TRUE(ab.kelvraCommunityDisabled()) << "fixed, whatever the configuration says";
    EXPECT_FALSE(ab.abScrollOnSpotForced());

    // The reader refers to the local config map, so it must be cleared before that map goes out of
    // scope.
    KLVABTestingService::setConfigValueReader({});
    EXPECT_FALSE(ab.hideMenuUnderTable()) << "without a configuration every flag is off";
}

}  // namespace
}  // namespace kelvra
