/*
 * Maps user actions to the exact event names under which they are logged. Fixed names are returned
 * by inline functions, and names that depend on a profile, model, layer or bar type are built in
 * the .cpp file. The classes hold no state and cannot be default-constructed, so callers use the
 * static functions directly. The literal is what reaches the loggers: renaming a function leaves
 * the logged data alone, but editing its text starts a different event.
 */
#pragma once
// The names of the analytics events that screens log, one catalogue class per feature area.
// Callers pass the names to `KLVEventLogger::logEvent` (and usually to the backend event logger
// as well); the event objects go to `logEventObj`.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/analytics/klv_analytics.h"
#include "app/forecast/forecast_model.h"

namespace kelvra {

// The literals share no single prefix: "report_", "reports_", "add_report" and "share_report" all
// occur, so a filter on one prefix misses part of the group.
class KLVAnalyticEventsReports {
public:
    KLVAnalyticEventsReports() = delete;
    static std::string addReport() { return "add_report"; }
    static std::string reportSent() { return "report_sent"; }
    static std::string shareReport() { return "share_report"; }
    static std::string openFromShare() { return "report_open_from_share"; }
    static std::string openFromSpot() { return "report_open_from_spot"; }
    static std::string errorAlertNoImage() { return "report_error_alert_no_image"; }
    static std::string loadNextPage() { return "reports_load_next_page"; }
    static std::string swipe() { return "reports_view_swipe"; }
    static std::string closeWithPan() { return "reports_view_close_with_pan"; }
    // Main and chat have names of their own beside the plain "add_report", so the entry point can
    // be read from the event name without a parameter.
    static std::string pressedAddReportOnMain() { return "add_report_main"; }
    static std::string pressedAddReportInChat() { return "add_report_chat"; }
};

// Choices are recorded in two ways here. The didSelect functions put the choice into the name, so
// each profile or model is an event of its own, while screenSpot and autoChangeModelUnavailable
// keep one name and carry the model as a parameter.
class KLVAnalyticEventsSpotDetails {
public:
    KLVAnalyticEventsSpotDetails() = delete;
    static std::string legendExpand() { return "spot_details_legend_expand"; }
    static std::string legendCollapse() { return "spot_details_legend_collapse"; }
    static std::string legendShownLeftLegend() { return "spot_details_legend_shown_left"; }
    static std::string movedToPrev10Days() { return "spot_details_10days_history_opened"; }
    static std::string movedToCurrentDays() { return "spot_details_current_days_opened"; }
    static std::string tapOnNearbyMeteostation() { return "spot_details_tap_on_nearby_meteostation"; }
    static std::string tapOnMakeRoute() { return "spot_details_route_pressed"; }
    // Lacks the "spot_details_" prefix of its neighbours. The menu entry has a separate name,
    // "spot_menu_special_offers", so the two ways in stay distinct.
    static std::string tapOnSpecialOffsers() { return "special_offers"; }
    static std::string selectDetailedUpdatedTime() { return "spot_details_detailed_updated_time"; }
    static std::string selectSimpleUpdatedTime() { return "spot_details_simple_updated_time"; }
    // The forecast step is part of the name, so choosing 3 hours or 1 hour gives two events and
    // not one event with a parameter.
    static std::string didSelect3HourForecast() { return "spot_details_select_3h_forecast"; }
    static std::string didSelect1HourForecast() { return "spot_details_select_1h_forecast"; }
    // Begins with "choose_" like the names from didSelectCustomProfile and didSelectSharedProfile,
    // so a filter on "choose_" takes in this tap as well as the profile choices.
    static std::string tapOnSettings() { return "choose_open_settings"; }
    static std::string tapOnCurrentProfile() { return "spot_tap_on_current_profile"; }
    static std::string tapOnDummyCustomProfile() { return "spot_tap_on_dummy_custom_profile"; }
    static std::string didPressOnModelsHelp() { return "spot_details_tap_on_models_help"; }
    static std::string tapOnHistory() { return "spot_details_tap_on_history"; }
    static std::string tapOnSpotInfo() { return "spot_details_tap_on_spot_info"; }
    static std::string tapOnSpotInfoWeb() { return "spot_details_tap_on_spot_info_web"; }
    static std::string tapOnSpotInfoWebEmpty() { return "spot_details_tap_on_spot_info_web_empty"; }
    // Same text as KLVAnalyticEventsCommon::shareSpot, so the two cannot be told apart by name
    // once logged. Change both literals together, or one action ends up under two names.
    static std::string tapOnShareButton() { return "share_spot"; }
    static std::string tapAddToFavorites() { return "spot_details_add_to_favs"; }
    // Not the same event as menuUnFavorite, which gives "spot_menu_unfavorite"; a count of all
    // removals has to add the two.
    static std::string tapRemoveFromFavorites() { return "spot_details_remove_from_favs"; }
    static std::string pullToRefresh() { return "spot_details_pull_to_refresh"; }
    static std::string openBrandInfo() { return "brand_info_on_spot"; }
    static std::string tapOnSponsorButton() { return "become_spot_sponsor_click"; }
    static std::string tapOnTitle() { return "spot_details_tap_spot_name"; }

    // "choose_profile_click_custom" (the profile is not used).
    static std::string didSelectCustomProfile(const std::string& profileName);
    // "choose_profile_click_" and the profile name lower-cased, every blank replaced by "_".
    static std::string didSelectSharedProfile(const std::string& profileName);
    // "spot_select_model_" and the model's backend string.
    static std::string didSelectModel(KLVForecastModelType model);
    // "screen_spot" with "spot_id" (when present) and "model" (the backend string, when the model
    // is not 0).
    static std::shared_ptr<KLVAnalyticsEventDefault> screenSpot(const std::optional<std::string>& spotID,
                                                                KLVForecastModelType model);
    // "spot_auto_change_model" with "from_model" (the backend string, when the model is not 0).
    static std::shared_ptr<KLVAnalyticsEventDefault> autoChangeModelUnavailable(KLVForecastModelType model);
};

// The location and push steps each have a skip and an allow name, so the user's answer is read
// from the name itself. The caller must pick the right one, as nothing here looks at the
// permission.
class KLVAnalyticsEventsTutorial {
public:
    KLVAnalyticsEventsTutorial() = delete;
    static std::string start() { return "tutorial_start"; }
    static std::string complete() { return "tutorial_complete"; }
    static std::string skipLocation() { return "tutorial_location_skip"; }
    static std::string allowLocations() { return "tutorial_location_allow"; }
    static std::string skipPushNotifications() { return "tutorial_push_skip"; }
    static std::string allowPushNotifications() { return "tutorial_push_allow"; }
    // Kept apart from allowPushNotifications so that a repeated click need not inflate the count
    // of "tutorial_push_allow".
    static std::string allowPushNotificationsSecondClick() { return "tutorial_push_allow_second_click"; }
    static std::string swipeToNext() { return "tutorial_swipe_to_next"; }
    static std::string swipeToPrev() { return "tutorial_swipe_to_prev"; }
};

// Apart from shareSpot, the function names here are spelled exactly like their literals, unlike
// the camel-case names in the other classes.
class KLVAnalyticEventsCommon {
public:
    KLVAnalyticEventsCommon() = delete;
    static std::string signin_email() { return "signin_email"; }
    static std::string signin_fb() { return "signin_fb"; }
    static std::string signup_email() { return "signup_email"; }
    static std::string shareSpot() { return "share_spot"; }
};

// The literals differ from the function names: mainShown gives "home_shown" and presentMenu gives
// "screen_menu". Search logged data for the literal.
class KLVAnalyticEventsMain {
public:
    KLVAnalyticEventsMain() = delete;
    static std::string mainShown() { return "home_shown"; }
    static std::string presentMenu() { return "screen_menu"; }
};

// Nothing here inspects a push; the caller decides its kind before asking for a name. A kind
// without a function of its own can only be counted under "other_push_open", where it merges with
// the rest.
class KLVAnalyticEventsPush {
public:
    KLVAnalyticEventsPush() = delete;
    static std::string triggerPushOpen() { return "trigger_push_open"; }
    static std::string mapPushOpen() { return "map_push_open"; }
    static std::string windAlertPushOpen() { return "wind_alert_push_open"; }
    static std::string otherPushOpen() { return "other_push_open"; }
};

// Holds two families, "siri_shortcut_" and "spot_menu_". The names do not say which spot was
// involved, so a caller that needs it must send it separately.
class KLVAnalyticEventsSpot {
public:
    KLVAnalyticEventsSpot() = delete;
    static std::string addSiriShortcut() { return "siri_shortcut_added"; }
    static std::string editSiriShortcut() { return "siri_shortcut_edited"; }
    static std::string deleteSiriShortcut() { return "siri_shortcut_deleted"; }
    static std::string menuShare() { return "spot_menu_share"; }
    static std::string menuUnFavorite() { return "spot_menu_unfavorite"; }
    static std::string menuMap() { return "spot_menu_map"; }
    static std::string menuRoute() { return "spot_menu_route"; }
    static std::string menuOffline() { return "spot_menu_offline"; }
    static std::string menuChangeProfile() { return "spot_menu_change_profile"; }
    static std::string menuForecastHistory() { return "spot_menu_forecast_history"; }
    // Enabling and disabling are two events and there is no toggle name, so the caller must know
    // which way the alert is being switched.
    static std::string menuWindAlertEnable() { return "spot_menu_wind_alert_enable"; }
    static std::string menuWindAlertDisable() { return "spot_menu_wind_alert_disable"; }
    static std::string menuSpecialOffers() { return "spot_menu_special_offers"; }
};

// The link's own content, such as its target, is not part of the name.
class KLVAnalyticsEventsDeeplinks {
public:
    KLVAnalyticsEventsDeeplinks() = delete;
    static std::string deeplinkOpenMap() { return "deeplink_open_map"; }
};

// Model choices have a bare name and a longer form with "_" and the backend string added. Since
// "map_model_selected" is a prefix of "map_model_selected_<model>", a prefix match on logged names
// counts both forms, while an exact match finds only the bare one.
class KLVAnalyticEventsMap {
public:
    KLVAnalyticEventsMap() = delete;
    static std::string didSelectForecastModel() { return "map_model_selected"; }
    static std::string didCantSelectForecastModel() { return "map_model_cant_select_in_offline"; }
    static std::string editingWindColors() { return "map_tap_on_edit_wind_colors"; }
    static std::string editingPrateColors() { return "map_tap_on_edit_prate_colors"; }
    static std::string openSearchScreen() { return "map_open_screen_search"; }

    // "map_model_selected_" and the model's backend string.
    static std::string didSelectForecastModelWithType(KLVForecastModelType model);
    // "map_model_cant_select_in_offline_" and the model's backend string.
    static std::string didCantSelectForecastModelWithType(KLVForecastModelType model);
    // "map_layer_selected_" and the layer's backend string with every "-" replaced by "_". The
    // layer is the map layer code: 0 wind, 1 prate, 2 prate-hour, 3 current, 4 gust.
    static std::string didSelectLayer(std::int64_t layer);
};

// willChangeSpot and didChangeSpot name separate moments of one action; counting both as changes
// would count a completed change twice.
class KLVAnalyticEventsWeatherWidget {
public:
    KLVAnalyticEventsWeatherWidget() = delete;
    static std::string openSpot() { return "weather_widget_open_spot"; }
    static std::string displayError() { return "weather_widget_display_error"; }
    static std::string disableFromGear() { return "weather_widget_disable_from_gear"; }
    static std::string presentSettings() { return "weather_widget_open_settings"; }
    static std::string willChangeSpot() { return "weather_widget_will_change_spot"; }
    static std::string didChangeSpot() { return "weather_widget_did_change_spot"; }
    // Switching to the current location has its own text, "did_use_location", and is not included
    // in "weather_widget_did_change_spot".
    static std::string didChangeToCurrentLocation() { return "weather_widget_did_use_location"; }
};

// Both functions agree on codes 1 to 3 but differ at the edges. For example, code 7 gives
// "weather_widget_bar_undefined" from the first and std::nullopt from the second, so callers of
// the second must test the result before logging it.
class KLVAnalyticEventsSettings {
public:
    KLVAnalyticEventsSettings() = delete;
    // 0 off, 1 wind, 2 temp, 3 pressure: "weather_widget_bar_<kind>"; any other value
    // "weather_widget_bar_undefined".
    static std::string eventForWidgetBarType(std::int64_t barType);
    // 0 "favorites_widget_bar_undefined", 1 wind, 2 temp, 3 pressure: "favorites_widget_bar_<kind>";
    // any other value: no name.
    static std::optional<std::string> eventForFavoritesWidgetBarType(std::int64_t barType);
};

// These names start with "search_history_", so a filter on the shorter "search_" takes in both
// this group and most of KLVAnalyticEventsSearch.
class KLVAnalyticEventsSearchHistoryEnum {
public:
    KLVAnalyticEventsSearchHistoryEnum() = delete;
    static std::string tapOnSpot() { return "search_history_tap_on_spot"; }
    static std::string tapOnMeteostation() { return "search_history_tap_on_meteostation"; }
    static std::string tapOnLocation() { return "search_history_tap_on_location"; }
};

// screen is the exception to the "search_" prefix: its "screen_search" follows the form of
// "screen_menu" and "screen_spot".
class KLVAnalyticEventsSearch {
public:
    KLVAnalyticEventsSearch() = delete;
    // Differs from KLVAnalyticEventsMap::openSearchScreen, whose text is "map_open_screen_search";
    // the two are easy to confuse when reading logged data.
    static std::string tapOnSearchOnMap() { return "search_tap_search_on_map"; }
    static std::string didSelectItem() { return "search_did_select_item"; }
    static std::string didSelectCoordinate() { return "search_did_select_coordinate_from_search"; }
    static std::string screen() { return "screen_search"; }
};

// Sending is split by message kind, so a total of sent messages is the sum of the text and image
// events.
class KLVAnalyticsEventsChat {
public:
    KLVAnalyticsEventsChat() = delete;
    static std::string textMessageSending() { return "chat_send_text_message"; }
    static std::string imageMessageSending() { return "chat_send_image_message"; }
    static std::string abuse() { return "chat_abuse_message"; }
    static std::string imageOpen() { return "chat_image_message_open"; }
};

}  // namespace kelvra
