// The configuration record and the packaged default.

#include <gtest/gtest.h>

#include "app/data/klv_app_config.h"
#include "app/data/klv_app_config_service.h"

namespace kelvra {
namespace {

// Each key is paired with one shape of value: the text "1" and the number 1 read as true, "0",
// null and an array as false, and the text "7" as the number 7. A key the record doesn't know is
// ignored.
TEST(KLVAppConfig, ReadsValuesTolerantly) {
    const KLVAppConfig config(nlohmann::json{{"map_on_main_disabled", "1"},
                                             {"ab_stories_on_main", nullptr},
                                             {"ab_new_search_icon", nlohmann::json::array({1})},
                                             {"ab_banner_on_main", 1},
                                             {"ab_scroll_on_spot", true},
                                             {"kelvra_community_disabled", "0"},
                                             {"ab_test_tips", "7"},
                                             {"unknown_key", true}});
    EXPECT_TRUE(config.mapOnMainDisabled());
    EXPECT_FALSE(config.abStoriesOnMainEnabled());
    EXPECT_FALSE(config.abSearchIconMain());
    EXPECT_TRUE(config.abBannerOnMain());
    EXPECT_TRUE(config.abScrollOnSpot());
    EXPECT_FALSE(config.kelvraCommunityDisabled());
    EXPECT_FALSE(config.abPopupNotes());  // absent
    EXPECT_EQ(config.abTips(), 7);

    const KLVAppConfig none;
    for (std::size_t i = 0; i < KLVAppConfig::kBooleanCount; ++i) EXPECT_FALSE(none.booleanAt(i));
    EXPECT_EQ(none.abTips(), 0);
    // A value that isn't an object at all gives the same record as no value.
    EXPECT_EQ(KLVAppConfig(nlohmann::json::array()), none);
}

TEST(KLVAppConfig, DictionaryRoundTripKeepsEveryField) {
    nlohmann::json dictionary = nlohmann::json::object();
    const auto& keys = KLVAppConfig::booleanKeys();
    // Every third flag is on, so a key written under its neighbour's name, or a flag lost on the
    // way, changes the dictionary.
    for (std::size_t i = 0; i < keys.size(); ++i) dictionary[std::string(keys[i])] = (i % 3 == 0);
    dictionary["ab_test_tips"] = -4;
    const KLVAppConfig config(dictionary);
    const auto written = config.dictionaryRepresentation();
    // 39 flags plus ab_test_tips. The comparison below also needs flags written as JSON booleans,
    // since true and 1 are unequal there.
    EXPECT_EQ(written.size(), 40u);
    EXPECT_EQ(written, dictionary);
    EXPECT_EQ(KLVAppConfig(written), config);
    EXPECT_NE(config.description().find(", showSignUpOnSecondDayEnabled: 1, abTips: -4, abStoriesOnMainEnabled: 0"),
              std::string::npos)
        << config.description();
}

TEST(KLVAppConfig, PackagedDefaultIsRead) {
    const auto packaged = KLVAppConfigService::p_loadDefaultAppConfig();
    ASSERT_TRUE(packaged);
    EXPECT_TRUE(packaged->showSignUpOnSecondDayEnabled());  // so that it differs from the all-off record
    EXPECT_NE(*packaged, KLVAppConfig());
    // A missing file still yields an object, the all-off record, which is why the result is
    // dereferenced without a check.
    EXPECT_EQ(*KLVAppConfigService::p_loadAppConfigFromFileName("no_such_config.json"), KLVAppConfig());
    // This compares addresses, while the check against KLVAppConfig() above compares contents.
    EXPECT_NE(KLVAppConfigService::p_loadDefaultAppConfig(), packaged);  // a fresh object each time
}

}  // namespace
}  // namespace kelvra
