/*
 * Runs the A/B flags against a real configuration: one with all its boolean keys on and one left
 * at its defaults. Both are read through a single reader installed on the service, and each flag
 * in the table must be true with the first and false with the second. The reader is shared by the
 * whole class rather than held by one service object, so the test installs it first and clears it
 * at the end. The table of member pointers lets one loop cover the flags, and a failing check
 * prints the index of its flag.
 */
#include "app/data/klv_analytics_backend.h"

#include <gtest/gtest.h>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using Flag = bool (KLVABTestingService::*)() const;

// Every configuration flag of the A/B service, so that a key it asks for that the configuration
// does not know shows up as a flag that never turns on.
const Flag kConfigFlags[] = {
    &KLVABTestingService::abTipsOnSportFilter,
    &KLVABTestingService::abSelectColorProfileInSettings,
    &KLVABTestingService::abColoredPinsOnMap,
    &KLVABTestingService::showMapAfterOnboarding,
    &KLVABTestingService::showStoriesOnMain,
    &KLVABTestingService::smallWidgetOnMain,
    &KLVABTestingService::hideMenuUnderTable,
    &KLVABTestingService::favButtonAnimation,
    &KLVABTestingService::abSpotFavHintSecondLaunchEnabled,
    &KLVABTestingService::abCompareHintSecondLaunchEnabled,
    &KLVABTestingService::disabledAllHints,
    &KLVABTestingService::redBadgeAfterFirstLaunch,
    &KLVABTestingService::abMapButtonOnMapEnabled,
    &KLVABTestingService::abWindAlertButtonOnRoseEnabled,
    &KLVABTestingService::abSelectColorProfileThroughModelsEnabled,
    &KLVABTestingService::abMainLiteVersionEnabled,
    &KLVABTestingService::abMapUnderWeatherWidgetEnabled,
    &KLVABTestingService::abOnboardingWelcomeScreen,
    &KLVABTestingService::abPopularSpotFirstLaunch,
    &KLVABTestingService::abSearchIconMain,
    &KLVABTestingService::liteWidgetOnSpotEnabled,
    &KLVABTestingService::abTextOnWeatherBlocks,
    &KLVABTestingService::abSportProfilesOnSpot,
    &KLVABTestingService::abCompareUnderTable,
    &KLVABTestingService::abSpotInfoAvatar,
    &KLVABTestingService::abPopupNotes,
    &KLVABTestingService::abPersonalizationScreen,
    &KLVABTestingService::abBannerOnMain,
    &KLVABTestingService::abColorProfileOnTop,
    &KLVABTestingService::abValueGeolock,
    &KLVABTestingService::abLightThemeByDefault,
    &KLVABTestingService::abAddSpotMap,
    &KLVABTestingService::abPopularFirstLaunch,
    &KLVABTestingService::abFaveToSharing,
    &KLVABTestingService::abScrollOnSpot,
};

TEST(KLVABTestingServiceOnTheConfiguration, EveryFlagFollowsItsConfigurationKey) {
    nlohmann::json all = nlohmann::json::object();
    for (const auto key : KLVAppConfig::booleanKeys()) all[std::string(key)] = true;
    // Written after the loop so that the number stands even if this key is also among the boolean
    // ones; abTips is compared as the number 2, not as a yes or no.
    all[std::string(KLVAppConfig::kAbTipsKey)] = 2;
    const KLVAppConfig on(all);
    const KLVAppConfig off;
    // The reader captures this pointer by reference, so pointing it at another configuration
    // changes the answers without installing a new reader.
    const KLVAppConfig* current = &on;
    KLVABTestingService::setConfigValueReader(
        [&current](std::string_view key) { return KLVAppConfigValueForKey(*current, key); });

    testing::TempDir dir;
    UserDefaults defaults(dir / "defaults.json");
    KLVABTestingService ab(defaults, nullptr, nullptr);
    // Each flag is read through a copy of its member pointer: GCC's bounds check misreads a call
    // through an element of the array itself.
    for (std::size_t i = 0; i < std::size(kConfigFlags); ++i) {
        const auto flag = kConfigFlags[i];
        EXPECT_TRUE((ab.*flag)()) << "flag " << i;
    }
    EXPECT_EQ(ab.abTips(), 2);
    // The service object stays the same here. A flag that remembered its first answer would still
    // be true and fail in the loop below.
    current = &off;
    for (std::size_t i = 0; i < std::size(kConfigFlags); ++i) {
        const auto flag = kConfigFlags[i];
        EXPECT_FALSE((ab.*flag)()) << "flag " << i;
    }
    EXPECT_EQ(KLVAppConfigValueForKey(on, "no_such_key"), 0);
    // The installed lambda refers to a local of this test, so it must be gone before the test
    // returns. The checks above are EXPECT, not ASSERT, so a failed one still reaches this line.
    KLVABTestingService::setConfigValueReader({});
}

}  // namespace
}  // namespace kelvra
