/*
 * Turns a configuration dictionary into a fixed array of flags plus one integer, and back again.
 * Position ties it together: entry i of the key table, entry i of the name table and flags_[i] are
 * the same switch, and the header's accessors read by the same numbers. The constructor and
 * dictionaryRepresentation() walk the same key table, so a record that is written out can be read
 * in again. The name table serves description().
 */
#include "app/data/klv_app_config.h"

#include <ostream>

#include "app/categories/safe_values.h"
#include "platform/foundation/format.h"

namespace kelvra {

// A new flag needs its key here, its name in the second table, an accessor in the header and a
// higher kBooleanCount. Too many entries do not compile, but too few do: the remaining positions
// become empty texts.
const std::array<std::string_view, KLVAppConfig::kBooleanCount>& KLVAppConfig::booleanKeys() {
    static constexpr std::array<std::string_view, kBooleanCount> keys{
        "map_on_main_disabled",
        "animated_map_on_main_enabled",
        "ab_test_screen_map_after_onboarding",
        "ab_test_registration_pop_up_second_day",
        "ab_stories_on_main",
        "ab_small_widget_on_main",
        "ab_spot_hide_menu_under_table",
        "ab_red_badge_after_first_launch",
        "ab_spot_fav_button_animation",
        "ab_map_button_on_map",
        "ab_disabled_all_hints",
        "ab_select_color_profile_through_models",
        "ab_main_lite_version",
        "ab_fave_hint_on_2nd_launch",
        "ab_compare_on_2nd_launch",
        "ab_wind_alert_on_rose_of_wind",
        "ab_map_under_weather_widget",
        "ab_onboarding_welcome_screen",
        "ab_popular_spot_1st_launch",
        "ab_new_search_icon",
        "ab_widget_lite",
        "ab_tips_on_sport_filter",
        "ab_text_on_weather_blocks",
        "ab_select_color_profile_in_settings",
        "ab_sport_profiles_on_spot",
        "ab_popup_notes",
        "ab_personalisation_screen",
        "ab_colored_pins_on_map",
        "ab_banner_on_main",
        "ab_compare_under_table",
        "ab_spot_info_avatar",
        "kelvra_community_disabled",
        "ab_color_profile_on_top",
        "ab_value_geolock",
        "ab_light_theme_by_default",
        "ab_add_spot_map",
        "ab_popular_first_launch",
        "ab_fave_to_sharing",
        "ab_scroll_on_spot",
    };
    return keys;
}

// Must keep the order of booleanKeys(), since the wording often differs: position 13 is
// "ab_fave_hint_on_2nd_launch" there and "abSpotFavHintSecondLaunchEnabled" here. A swap would
// mislabel description() without changing how flags are read.
const std::array<std::string_view, KLVAppConfig::kBooleanCount>& KLVAppConfig::booleanPropertyNames() {
    static constexpr std::array<std::string_view, kBooleanCount> names{
        "mapOnMainDisabled",
        "animatedMapOnMainEnabled",
        "showMapAfterOnboardingEnabled",
        "showSignUpOnSecondDayEnabled",
        "abStoriesOnMainEnabled",
        "smallWidgetOnMain",
        "spotHideMenuUnderTable",
        "redBadgeAfterFirstLaunch",
        "spotFavButtonAnimation",
        "abMapButtonOnMapEnabled",
        "disabledAllHints",
        "abSelectColorProfileThroughModelsEnabled",
        "abMainLiteVersionEnabled",
        "abSpotFavHintSecondLaunchEnabled",
        "abCompareHintSecondLaunchEnabled",
        "abWindAlertButtonOnRoseEnabled",
        "abMapUnderWeatherWidgetEnabled",
        "abOnboardingWelcomeScreen",
        "abPopularSpotFirstLaunch",
        "abSearchIconMain",
        "liteWidgetOnSpotEnabled",
        "abTipsOnSportFilter",
        "abTextOnWeatherBlocks",
        "abSelectColorProfileInSettings",
        "abSportProfilesOnSpot",
        "abPopupNotes",
        "abPersonalizationScreen",
        "abColoredPinsOnMap",
        "abBannerOnMain",
        "abCompareUnderTable",
        "abSpotInfoAvatar",
        "kelvraCommunityDisabled",
        "abColorProfileOnTop",
        "abValueGeolock",
        "abLightThemeByDefault",
        "abAddSpotMap",
        "abPopularFirstLaunch",
        "abFaveToSharing",
        "abScrollOnSpot",
    };
    return names;
}

KLVAppConfig::KLVAppConfig(const nlohmann::json& dictionary) {
    const auto& keys = booleanKeys();
    // With {"ab_stories_on_main": true} the key matches at i = 4, so flags_[4] is set, which
    // abStoriesOnMainEnabled() returns.
    for (std::size_t i = 0; i < kBooleanCount; ++i) flags_[i] = boolValueSafe(klvValueForKey(dictionary, keys[i]));
    abTips_ = integerValueSafe(klvValueForKey(dictionary, kAbTipsKey));
}

// Flags that are off are written as false rather than left out. nlohmann::json sorts object keys,
// so the output does not follow the table's order.
nlohmann::json KLVAppConfig::dictionaryRepresentation() const {
    nlohmann::json dictionary = nlohmann::json::object();
    const auto& keys = booleanKeys();
    for (std::size_t i = 0; i < kBooleanCount; ++i) dictionary[std::string(keys[i])] = flags_[i];
    dictionary[std::string(kAbTipsKey)] = abTips_;
    return dictionary;
}

std::string KLVAppConfig::description() const {
    // The address tells record objects apart, so two equal records give different texts.
    std::string text = stringWithFormat("<KLVAppConfig: 0x%lx>", {static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this))});
    const auto& names = booleanPropertyNames();
    for (std::size_t i = 0; i < kBooleanCount; ++i) {
        text += ", ";
        text += names[i];
        text += flags_[i] ? ": 1" : ": 0";
        // abTips is no flag and has no place in the tables, so it is put in by hand after position
        // 3: "showSignUpOnSecondDayEnabled: 0, abTips: 2, abStoriesOnMainEnabled: 0".
        if (i == 3) text += ", abTips: " + std::to_string(abTips_);
    }
    return text;
}

std::ostream& operator<<(std::ostream& os, const KLVAppConfig& config) { return os << config.description(); }

}  // namespace kelvra
