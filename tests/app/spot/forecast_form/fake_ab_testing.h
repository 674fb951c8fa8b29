/*
 * Answers every A/B question from one public map: each override looks up its own method name there
 * and returns what it finds. A test therefore switches a flag by writing an entry under the exact
 * method name. The map is read on each call and nothing is cached, so a change made between two
 * calls shows in the second.
 */
#pragma once
// An A/B service whose answers a test sets by flag name (every flag off, every number 0 unless set).

#include <map>
#include <string>

#include "app/analytics/klv_ab_testing_service.h"

namespace kelvra::testing {

// A new pure virtual method in the interface needs an override here, or the class turns abstract
// and no fixture can hold one.
class FakeABTesting final : public KLVABTestingServiceInterface {
public:
    // Keys are plain strings that the compiler can't check, so a misspelt one leaves the intended
    // flag at 0. Entries stay until overwritten, so a loop over cases must set its flag in each
    // round.
    std::map<std::string, int64_t> flags;
    // Uses find because operator[] inserts missing names and can't be called on a const map. A
    // missing name and a stored 0 give the same answer.
    int64_t flag(const std::string& name) const {
        const auto found = flags.find(name);
        return found == flags.end() ? 0 : found->second;
    }

    // The number converts to bool implicitly: 0 is false, and 1, 2 or -1 are all true.
    bool abMainMeetKelvraVisible() const override { return flag("abMainMeetKelvraVisible"); }
    bool abPopularFirstLaunchForced() const override { return flag("abPopularFirstLaunchForced"); }
    bool abScrollOnSpotForced() const override { return flag("abScrollOnSpotForced"); }
    // The name is negative, so leaving it unset means the community is not disabled.
    bool kelvraCommunityDisabled() const override { return flag("kelvraCommunityDisabled"); }
    // Not const, unlike the other overrides, since the signature has to match the interface. The
    // number passes through unchanged.
    int64_t abTriggerPush() override { return flag("abTriggerPush"); }
    int64_t abTips() const override { return flag("abTips"); }
    bool abTipsOnSportFilter() const override { return flag("abTipsOnSportFilter"); }
    bool abSelectColorProfileInSettings() const override { return flag("abSelectColorProfileInSettings"); }
    bool abColoredPinsOnMap() const override { return flag("abColoredPinsOnMap"); }
    bool showMapAfterOnboarding() const override { return flag("showMapAfterOnboarding"); }
    bool showStoriesOnMain() const override { return flag("showStoriesOnMain"); }
    bool smallWidgetOnMain() const override { return flag("smallWidgetOnMain"); }
    bool hideMenuUnderTable() const override { return flag("hideMenuUnderTable"); }
    bool favButtonAnimation() const override { return flag("favButtonAnimation"); }
    bool abSpotFavHintSecondLaunchEnabled() const override { return flag("abSpotFavHintSecondLaunchEnabled"); }
    bool abCompareHintSecondLaunchEnabled() const override { return flag("abCompareHintSecondLaunchEnabled"); }
    bool disabledAllHints() const override { return flag("disabledAllHints"); }
    bool redBadgeAfterFirstLaunch() const override { return flag("redBadgeAfterFirstLaunch"); }
    bool abMapButtonOnMapEnabled() const override { return flag("abMapButtonOnMapEnabled"); }
    bool abWindAlertButtonOnRoseEnabled() const override { return flag("abWindAlertButtonOnRoseEnabled"); }
    bool abSelectColorProfileThroughModelsEnabled() const override { return flag("abSelectColorProfileThroughModelsEnabled"); }
    bool abMainLiteVersionEnabled() const override { return flag("abMainLiteVersionEnabled"); }
    bool abMapUnderWeatherWidgetEnabled() const override { return flag("abMapUnderWeatherWidgetEnabled"); }
    bool abOnboardingWelcomeScreen() const override { return flag("abOnboardingWelcomeScreen"); }
    bool abPopularSpotFirstLaunch() const override { return flag("abPopularSpotFirstLaunch"); }
    bool abSearchIconMain() const override { return flag("abSearchIconMain"); }
    bool liteWidgetOnSpotEnabled() const override { return flag("liteWidgetOnSpotEnabled"); }
    bool abTextOnWeatherBlocks() const override { return flag("abTextOnWeatherBlocks"); }
    bool abSportProfilesOnSpot() const override { return flag("abSportProfilesOnSpot"); }
    bool abCompareUnderTable() const override { return flag("abCompareUnderTable"); }
    bool abSpotInfoAvatar() const override { return flag("abSpotInfoAvatar"); }
    bool abPopupNotes() const override { return flag("abPopupNotes"); }
    bool abPersonalizationScreen() const override { return flag("abPersonalizationScreen"); }
    bool abBannerOnMain() const override { return flag("abBannerOnMain"); }
    bool abColorProfileOnTop() const override { return flag("abColorProfileOnTop"); }
    bool abValueGeolock() const override { return flag("abValueGeolock"); }
    bool abLightThemeByDefault() const override { return flag("abLightThemeByDefault"); }
    bool abAddSpotMap() const override { return flag("abAddSpotMap"); }
    // A separate key from abPopularFirstLaunchForced: setting one leaves the other at 0.
    bool abPopularFirstLaunch() const override { return flag("abPopularFirstLaunch"); }
    bool abFaveToSharing() const override { return flag("abFaveToSharing"); }
    bool abScrollOnSpot() const override { return flag("abScrollOnSpot"); }
};

}  // namespace kelvra::testing
