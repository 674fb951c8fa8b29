/*
 * Builds the event names and event objects that depend on a profile, model, map layer or widget
 * setting. Choices become a suffix of the name in most functions, while the two functions that
 * return event objects put them in JSON parameters. Codes are first turned into backend strings by
 * the helpers at the top, which give empty text for unknown codes, so those names end in a bare
 * "_".
 */
#include "app/analytics/klv_analytic_events.h"

#include "app/forecast/gfs_map_data.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"

namespace kelvra {

namespace {

// A model's backend string; the empty text for a number outside the model table.
std::string modelBackendString(KLVForecastModelType model) {
    return KLVForecastModelBackendString(model).value_or(std::string());
}

// The backend string of a map layer code; the empty text for a code outside the layers.
std::string mapLayerBackendString(std::int64_t layer) {
    // The range test must come before the cast, since the lookup expects a real layer. It relies
    // on the layer codes being contiguous from wind to gust.
    if (layer < KLVMapForecastLayerWind || layer > KLVMapForecastLayerGust) return {};
    return KLVMapForecastLayerBackendString(static_cast<KLVMapForecastLayer>(layer));
}

std::string replacingAll(std::string text, char from, char to) {
    for (char& c : text) {
        if (c == from) c = to;
    }
    return text;
}

}  // namespace

// ---- spot details

std::string KLVAnalyticEventsSpotDetails::didSelectCustomProfile(const std::string& /*profileName*/) {
    return "choose_profile_click_custom";
}

std::string KLVAnalyticEventsSpotDetails::didSelectSharedProfile(const std::string& profileName) {
    // Only the space character is replaced, so "Kite Surf" gives "choose_profile_click_kite_surf".
    // A shared profile called "Custom" gives the same text as didSelectCustomProfile.
    return stringWithFormat("choose_profile_click_%@", {replacingAll(text::lowercase(profileName), ' ', '_')});
}

std::string KLVAnalyticEventsSpotDetails::didSelectModel(KLVForecastModelType model) {
    return stringWithFormat("spot_select_model_%@", {modelBackendString(model)});
}

std::shared_ptr<KLVAnalyticsEventDefault> KLVAnalyticEventsSpotDetails::screenSpot(
    const std::optional<std::string>& spotID, KLVForecastModelType model) {
    nlohmann::json parameters = nlohmann::json::object();
    if (spotID) parameters["spot_id"] = *spotID;
    // No model leaves the key out, whereas a number outside the model table still adds "model"
    // with empty text.
    if (model != KLVForecastModelTypeNone) parameters["model"] = modelBackendString(model);
    return KLVAnalyticsEventDefault::eventWithName("screen_spot", std::move(parameters));
}

std::shared_ptr<KLVAnalyticsEventDefault> KLVAnalyticEventsSpotDetails::autoChangeModelUnavailable(
    KLVForecastModelType model) {
    nlohmann::json parameters = nlohmann::json::object();
    if (model != KLVForecastModelTypeNone) parameters["from_model"] = modelBackendString(model);
    return KLVAnalyticsEventDefault::eventWithName("spot_auto_change_model", std::move(parameters));
}

// ---- map

std::string KLVAnalyticEventsMap::didSelectForecastModelWithType(KLVForecastModelType model) {
    return stringWithFormat("map_model_selected_%@", {modelBackendString(model)});
}

std::string KLVAnalyticEventsMap::didCantSelectForecastModelWithType(KLVForecastModelType model) {
    return stringWithFormat("map_model_cant_select_in_offline_%@", {modelBackendString(model)});
}

std::string KLVAnalyticEventsMap::didSelectLayer(std::int64_t layer) {
    // Turns a backend string such as "prate-hour" into "prate_hour", so the suffix uses the same
    // separator as the prefix.
    return stringWithFormat("map_layer_selected_%@", {replacingAll(mapLayerBackendString(layer), '-', '_')});
}

// ---- settings

std::string KLVAnalyticEventsSettings::eventForWidgetBarType(std::int64_t barType) {
    switch (barType) {
        case 0: return "weather_widget_bar_off";
        case 1: return "weather_widget_bar_wind";
        case 2: return "weather_widget_bar_temp";
        case 3: return "weather_widget_bar_pressure";
        // Unknown codes still produce a name, so the caller can log the result without a test.
        default: return "weather_widget_bar_undefined";
    }
}

std::optional<std::string> KLVAnalyticEventsSettings::eventForFavoritesWidgetBarType(std::int64_t barType) {
    switch (barType) {
        // Here 0 means "undefined", not "off" as in eventForWidgetBarType; the two mappings cannot
        // be merged.
        case 0: return "favorites_widget_bar_undefined";
        case 1: return "favorites_widget_bar_wind";
        case 2: return "favorites_widget_bar_temp";
        case 3: return "favorites_widget_bar_pressure";
        default: return std::nullopt;
    }
}

}  // namespace kelvra
