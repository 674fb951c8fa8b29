#pragma once
// The A/B-testing answers with which screens switch between alternative designs.
//
// Most flags are read from the remote application configuration in force at each call (nothing
// is cached here); the configuration belongs to the data layer, which installs a reader of its
// values by configuration key (KLVInstallBackendHooks). Without a reader every flag is off and
// abTips is 0. A few flags are fixed. A test's variant drawn on the device (`abForKey`) is kept in
// user defaults under "ab-<test name>" and reported as a user property to both event loggers, so
// the device stays in its group for as long as its user defaults exist.
//
// Threads: the flags may be asked from any thread; `abForKey` is serialised by a lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

#include "platform/foundation/user_defaults.h"

namespace kelvra {

class KLVEventLogger;
class KLVEventLoggerNew;

class KLVABTestingServiceInterface {
public:
    virtual ~KLVABTestingServiceInterface() = default;

    virtual bool abMainMeetKelvraVisible() const = 0;
    virtual bool abPopularFirstLaunchForced() const = 0;
    virtual bool abScrollOnSpotForced() const = 0;
    virtual bool kelvraCommunityDisabled() const = 0;
    virtual int64_t abTriggerPush() = 0;

    virtual int64_t abTips() const = 0;
    virtual bool abTipsOnSportFilter() const = 0;
    virtual bool abSelectColorProfileInSettings() const = 0;
    virtual bool abColoredPinsOnMap() const = 0;
    virtual bool showMapAfterOnboarding() const = 0;
    virtual bool showStoriesOnMain() const = 0;
    virtual bool smallWidgetOnMain() const = 0;
    virtual bool hideMenuUnderTable() const = 0;
    virtual bool favButtonAnimation() const = 0;
    virtual bool abSpotFavHintSecondLaunchEnabled() const = 0;
    virtual bool abCompareHintSecondLaunchEnabled() const = 0;
    virtual bool disabledAllHints() const = 0;
    virtual bool redBadgeAfterFirstLaunch() const = 0;
    virtual bool abMapButtonOnMapEnabled() const = 0;
    virtual bool abWindAlertButtonOnRoseEnabled() const = 0;
    virtual bool abSelectColorProfileThroughModelsEnabled() const = 0;
    virtual bool abMainLiteVersionEnabled() const = 0;
    virtual bool abMapUnderWeatherWidgetEnabled() const = 0;
    virtual bool abOnboardingWelcomeScreen() const = 0;
    virtual bool abPopularSpotFirstLaunch() const = 0;
    virtual bool abSearchIconMain() const = 0;
    virtual bool liteWidgetOnSpotEnabled() const = 0;
    virtual bool abTextOnWeatherBlocks() const = 0;
    virtual bool abSportProfilesOnSpot() const = 0;
    virtual bool abCompareUnderTable() const = 0;
    virtual bool abSpotInfoAvatar() const = 0;
    virtual bool abPopupNotes() const = 0;
    virtual bool abPersonalizationScreen() const = 0;
    virtual bool abBannerOnMain() const = 0;
    virtual bool abColorProfileOnTop() const = 0;
    virtual bool abValueGeolock() const = 0;
    virtual bool abLightThemeByDefault() const = 0;
    virtual bool abAddSpotMap() const = 0;
    virtual bool abPopularFirstLaunch() const = 0;
    virtual bool abFaveToSharing() const = 0;
    virtual bool abScrollOnSpot() const = 0;
};

class KLVABTestingService final : public KLVABTestingServiceInterface {
public:
    // The value of a configuration key in the configuration in force (a flag as 0 or 1).
    using ConfigValueReader = std::function<int64_t(std::string_view key)>;

    static KLVABTestingService& sharedInstance();
    KLVABTestingService(UserDefaults& defaults, std::shared_ptr<KLVEventLogger> logger,
                        std::shared_ptr<KLVEventLoggerNew> backendLogger);

    // Installed by the data layer; empty: every configuration flag off.
    static void setConfigValueReader(ConfigValueReader reader);

    // The variant of this device: the stored value, or else a number drawn from 0 to 2^31-1
    // modulo `maxVariants` (the raw number when it is 0), stored and reported.
    int64_t abForKey(const std::string& test, int32_t maxVariants);

    bool abMainMeetKelvraVisible() const override { return false; }
    bool abPopularFirstLaunchForced() const override { return false; }
    bool abScrollOnSpotForced() const override { return false; }
    // The configuration's "kelvra_community_disabled" is not read: the community is off.
    bool kelvraCommunityDisabled() const override { return true; }
    int64_t abTriggerPush() override { return abForKey("trigger-push", 2); }

    int64_t abTips() const override { return configValue("ab_test_tips"); }
    bool abTipsOnSportFilter() const override { return configValue("ab_tips_on_sport_filter") != 0; }
    bool abSelectColorProfileInSettings() const override { return configValue("ab_select_color_profile_in_settings") != 0; }
    bool abColoredPinsOnMap() const override { return configValue("ab_colored_pins_on_map") != 0; }
    bool showMapAfterOnboarding() const override { return configValue("ab_test_screen_map_after_onboarding") != 0; }
    bool showStoriesOnMain() const override { return configValue("ab_stories_on_main") != 0; }
    bool smallWidgetOnMain() const override { return configValue("ab_small_widget_on_main") != 0; }
    bool hideMenuUnderTable() const override { return configValue("ab_spot_hide_menu_under_table") != 0; }
    bool favButtonAnimation() const override { return configValue("ab_spot_fav_button_animation") != 0; }
    bool abSpotFavHintSecondLaunchEnabled() const override { return configValue("ab_fave_hint_on_2nd_launch") != 0; }
    bool abCompareHintSecondLaunchEnabled() const override { return configValue("ab_compare_on_2nd_launch") != 0; }
    bool disabledAllHints() const override { return configValue("ab_disabled_all_hints") != 0; }
    bool redBadgeAfterFirstLaunch() const override { return configValue("ab_red_badge_after_first_launch") != 0; }
    bool abMapButtonOnMapEnabled() const override { return configValue("ab_map_button_on_map") != 0; }
    bool abWindAlertButtonOnRoseEnabled() const override { return configValue("ab_wind_alert_on_rose_of_wind") != 0; }
    bool abSelectColorProfileThroughModelsEnabled() const override { return configValue("ab_select_color_profile_through_models") != 0; }
    bool abMainLiteVersionEnabled() const override { return configValue("ab_main_lite_version") != 0; }
    bool abMapUnderWeatherWidgetEnabled() const override { return configValue("ab_map_under_weather_widget") != 0; }
    bool abOnboardingWelcomeScreen() const override { return configValue("ab_onboarding_welcome_screen") != 0; }
    bool abPopularSpotFirstLaunch() const override { return configValue("ab_popular_spot_1st_launch") != 0; }
    bool abSearchIconMain() const override { return configValue("ab_new_search_icon") != 0; }
    bool liteWidgetOnSpotEnabled() const override { return configValue("ab_widget_lite") != 0; }
    bool abTextOnWeatherBlocks() const override { return configValue("ab_text_on_weather_blocks") != 0; }
    bool abSportProfilesOnSpot() const override { return configValue("ab_sport_profiles_on_spot") != 0; }
    bool abCompareUnderTable() const override { return configValue("ab_compare_under_table") != 0; }
    bool abSpotInfoAvatar() const override { return configValue("ab_spot_info_avatar") != 0; }
    bool abPopupNotes() const override { return configValue("ab_popup_notes") != 0; }
    bool abPersonalizationScreen() const override { return configValue("ab_personalisation_screen") != 0; }
    bool abBannerOnMain() const override { return configValue("ab_banner_on_main") != 0; }
    bool abColorProfileOnTop() const override { return configValue("ab_color_profile_on_top") != 0; }
    bool abValueGeolock() const override { return configValue("ab_value_geolock") != 0; }
    bool abLightThemeByDefault() const override { return configValue("ab_light_theme_by_default") != 0; }
    bool abAddSpotMap() const override { return configValue("ab_add_spot_map") != 0; }
    bool abPopularFirstLaunch() const override { return configValue("ab_popular_first_launch") != 0; }
    bool abFaveToSharing() const override { return configValue("ab_fave_to_sharing") != 0; }
    bool abScrollOnSpot() const override { return configValue("ab_scroll_on_spot") != 0; }

private:
    static int64_t configValue(std::string_view key);

    UserDefaults& defaults_;
    std::shared_ptr<KLVEventLogger> logger_;
    std::shared_ptr<KLVEventLoggerNew> backendLogger_;
    std::mutex mutex_;
    std::mt19937 generator_;  // the service's own: the process-wide generator is left alone
};

}  // namespace kelvra
