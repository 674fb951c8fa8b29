#pragma once
// The remote application configuration: the feature switches and A/B-test variants that the
// backend decides per installation ("appConfigIOS"). An immutable record: build it from a
// dictionary, turn it back into one. Readers treat a missing configuration as every flag off.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kelvra {

class KLVAppConfig {
public:
    static constexpr std::size_t kBooleanCount = 39;

    // Every flag off, abTips 0.
    KLVAppConfig() = default;
    // Each flag is the tolerant boolean reading of its key's value (absent, null or an object or
    // array: off; a number or a text: its boolean reading); abTips the tolerant integer reading.
    // Unknown keys are ignored.
    explicit KLVAppConfig(const nlohmann::json& dictionary);

    // Every key: the flags as booleans, abTips as an integer.
    nlohmann::json dictionaryRepresentation() const;
    // "<KLVAppConfig: 0x...>, mapOnMainDisabled: 0, ..., abScrollOnSpot: 0"
    std::string description() const;

    // The keys of the flags, in the order of the record, and the key of abTips.
    static const std::array<std::string_view, kBooleanCount>& booleanKeys();
    static const std::array<std::string_view, kBooleanCount>& booleanPropertyNames();
    static constexpr std::string_view kAbTipsKey = "ab_test_tips";

    // A flag by its position in booleanKeys().
    bool booleanAt(std::size_t index) const { return flags_.at(index); }

    bool mapOnMainDisabled() const { return flags_[0]; }  // "map_on_main_disabled"
    bool animatedMapOnMainEnabled() const { return flags_[1]; }  // "animated_map_on_main_enabled"
    bool showMapAfterOnboardingEnabled() const { return flags_[2]; }  // "ab_test_screen_map_after_onboarding"
    bool showSignUpOnSecondDayEnabled() const { return flags_[3]; }  // "ab_test_registration_pop_up_second_day"
    bool abStoriesOnMainEnabled() const { return flags_[4]; }  // "ab_stories_on_main"
    bool smallWidgetOnMain() const { return flags_[5]; }  // "ab_small_widget_on_main"
    bool spotHideMenuUnderTable() const { return flags_[6]; }  // "ab_spot_hide_menu_under_table"
    bool redBadgeAfterFirstLaunch() const { return flags_[7]; }  // "ab_red_badge_after_first_launch"
    bool spotFavButtonAnimation() const { return flags_[8]; }  // "ab_spot_fav_button_animation"
    bool abMapButtonOnMapEnabled() const { return flags_[9]; }  // "ab_map_button_on_map"
    bool disabledAllHints() const { return flags_[10]; }  // "ab_disabled_all_hints"
    bool abSelectColorProfileThroughModelsEnabled() const { return flags_[11]; }  // "ab_select_color_profile_through_models"
    bool abMainLiteVersionEnabled() const { return flags_[12]; }  // "ab_main_lite_version"
    bool abSpotFavHintSecondLaunchEnabled() const { return flags_[13]; }  // "ab_fave_hint_on_2nd_launch"
    bool abCompareHintSecondLaunchEnabled() const { return flags_[14]; }  // "ab_compare_on_2nd_launch"
    bool abWindAlertButtonOnRoseEnabled() const { return flags_[15]; }  // "ab_wind_alert_on_rose_of_wind"
    bool abMapUnderWeatherWidgetEnabled() const { return flags_[16]; }  // "ab_map_under_weather_widget"
    bool abOnboardingWelcomeScreen() const { return flags_[17]; }  // "ab_onboarding_welcome_screen"
    bool abPopularSpotFirstLaunch() const { return flags_[18]; }  // "ab_popular_spot_1st_launch"
    bool abSearchIconMain() const { return flags_[19]; }  // "ab_new_search_icon"
    bool liteWidgetOnSpotEnabled() const { return flags_[20]; }  // "ab_widget_lite"
    bool abTipsOnSportFilter() const { return flags_[21]; }  // "ab_tips_on_sport_filter"
    bool abTextOnWeatherBlocks() const { return flags_[22]; }  // "ab_text_on_weather_blocks"
    bool abSelectColorProfileInSettings() const { return flags_[23]; }  // "ab_select_color_profile_in_settings"
    bool abSportProfilesOnSpot() const { return flags_[24]; }  // "ab_sport_profiles_on_spot"
    bool abPopupNotes() const { return flags_[25]; }  // "ab_popup_notes"
    bool abPersonalizationScreen() const { return flags_[26]; }  // "ab_personalisation_screen"
    bool abColoredPinsOnMap() const { return flags_[27]; }  // "ab_colored_pins_on_map"
    bool abBannerOnMain() const { return flags_[28]; }  // "ab_banner_on_main"
    bool abCompareUnderTable() const { return flags_[29]; }  // "ab_compare_under_table"
    bool abSpotInfoAvatar() const { return flags_[30]; }  // "ab_spot_info_avatar"
    bool kelvraCommunityDisabled() const { return flags_[31]; }  // "kelvra_community_disabled"
    bool abColorProfileOnTop() const { return flags_[32]; }  // "ab_color_profile_on_top"
    bool abValueGeolock() const { return flags_[33]; }  // "ab_value_geolock"
    bool abLightThemeByDefault() const { return flags_[34]; }  // "ab_light_theme_by_default"
    bool abAddSpotMap() const { return flags_[35]; }  // "ab_add_spot_map"
    bool abPopularFirstLaunch() const { return flags_[36]; }  // "ab_popular_first_launch"
    bool abFaveToSharing() const { return flags_[37]; }  // "ab_fave_to_sharing"
    bool abScrollOnSpot() const { return flags_[38]; }  // "ab_scroll_on_spot"
    std::int64_t abTips() const { return abTips_; }  // "ab_test_tips"

    friend bool operator==(const KLVAppConfig&, const KLVAppConfig&) = default;

private:
    std::array<bool, kBooleanCount> flags_{};
    std::int64_t abTips_ = 0;
};

std::ostream& operator<<(std::ostream& os, const KLVAppConfig& config);

}  // namespace kelvra
