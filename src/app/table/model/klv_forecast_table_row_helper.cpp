#include "app/table/model/klv_forecast_table_row_helper.h"

#include <array>
#include <utility>

#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

// The text of a key in the main table; empty when there is none. Looked up at every call, so the
// titles follow the string tables in use.
std::string localizedOrEmpty(std::string_view key) {
    return LocalizedStrings::shared()->text(key).value_or(std::string());
}

constexpr std::array<std::pair<std::uint64_t, std::string_view>, 14> kModelTitleKeys{{
    {0, "model_title_undef"},
    {1, "model_title_gfs27"},
    {2, "model_title_nam"},
    {3, "model_title_openskiron"},
    {4, "model_title_openwrf"},
    {5, "model_title_iconglo"},
    {6, "model_title_ecmwf"},
    {7, "model_title_iconeu"},
    {8, "model_title_gfsplus"},
    {9, "model_title_ecmwf"},
    {10, "model_title_wwrf8"},
    {11, "model_title_rtofs"},
    {12, "model_title_arome"},
    {14, "model_title_ecmwfens"},
}};

// Indexed by row type; empty for a type without title.
constexpr std::array<std::string_view, KLVForecastTableRowTypeCount + 1> kRowTitleKeys{
    "",
    "title_wind_speed",
    "title_wind_gust",
    "title_wind_direction",
    "title_temperature",
    "title_clouds_and_precipitation",
    "title_precipitation_water_snow",
    "title_clouds",
    "title_pressure",
    "title_swell_size_and_direction",
    "title_swell_height",
    "title_swell_period",
    "title_tide_chart",
    "title_pressure_graph",
    "title_water_temperature",
    "hint_windDirection_degrees",
    "title_dew_point",
    "title_cloud_base",
    "title_relative_humidity",
    "hint_kite_size",
    "title_solunar_forecast",
    "title_solunar_sunset",
    "title_solunar_moonset",
    "title_wind_speed_compare",
    "title_wind_gust_compare",
    "title_height_of_zero_temperature_ICOGLO",
    "title_height_of_zero_temperature_chart_ICOGLO",
    "title_precipitation_compare",
    "title_swell_energy",
    "",  // 29: no title
    "title_snow_depth_chart_ICOGLO",
    "title_snow_density_ICOGLO",
    "title_snow_depth",
    "title_snow_precipitation_GFS",
    "title_condition_image",
    "title_airTemperature_top",
    "title_airTemperature_bottom",
    "title_sail_size",
    "title_currents_speed",
    "title_currents_direction_to",
    "title_currents_direction_to_degree",
    "title_uvi",
    "title_feels_like",
    "title_feels_like_wind_to_face",
    "title_pressure_compare",
    "title_airTemp_compare",
};

void removeAll(std::string& text, std::string_view part) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
}

}  // namespace

std::optional<std::string> KLVWindTableProfileBaseHelper::titleForForecastModelType(std::uint64_t model) {
    for (const auto& [number, key] : kModelTitleKeys) {
        if (number == model) return localizedOrEmpty(key);
    }
    return std::nullopt;
}

std::optional<std::string_view> KLVForecastTableRowHelper::titleKeyForRowType(std::int64_t type) {
    if (type < 0 || type > KLVForecastTableRowTypeCount) return std::nullopt;
    const std::string_view key = kRowTitleKeys[static_cast<std::size_t>(type)];
    if (key.empty()) return std::nullopt;
    return key;
}

std::string KLVForecastTableRowHelper::titleForRow(const KLVForecastTableRow& row) {
    const std::optional<std::string_view> key = titleKeyForRowType(row.type());
    if (!key) return {};  // no title, and no model title hanging on nothing
    const std::string text = localizedOrEmpty(*key);
    std::uint64_t model = row.model();
    if (row.type() == KLVForecastTableRowTypeCompare && row.model() == 14) {
        model = 14;
    } else if (KLVForecastTableRow::isNoModelRowType(row.type())) {
        model = 0;
    }
    return p_rowNameFromString(text, model);
}

std::string KLVForecastTableRowHelper::p_rowNameFromString(std::string_view input, std::uint64_t model) {
    std::string text(input);
    for (std::string_view part : {":,", ":", ", %s", ",%s", ",%", ", %"}) removeAll(text, part);
    const std::string afterRemoval = text;
    const std::size_t open = text.find('(');
    if (open != std::string::npos && text.find(')') != std::string::npos) text.erase(open);
    const std::size_t comma = text.rfind(',');
    // Counted in UTF-16 units, as the translators count characters (", м/с" is 5).
    if (comma != std::string::npos && kelvra::text::utf16Length(std::string_view(afterRemoval).substr(comma)) <= 5) text.erase(comma);
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        text.clear();
    } else {
        text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    }
    if (model == 0) return text;
    return stringWithFormat("%@ (%@)", {text, KLVWindTableProfileBaseHelper::titleForForecastModelType(model).value_or("")});
}

}  // namespace kelvra
