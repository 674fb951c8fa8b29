#include "app/table/legend/klv_spot_forecast_legend_builder.h"

#include <string>

#include "app/core/yq_session.h"
#include "app/styles/style_values.h"
#include "app/table/model/klv_forecast_table_row_helper.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {

namespace {

void removeAll(std::string& text, std::string_view part) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string result;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        result.append(text, start, at - start);
        result.append(to);
        start = at + from.size();
    }
    result.append(text, start);
    text = std::move(result);
}

std::string trimBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string identifierForType(std::int64_t type) { return stringWithFormat("%i", {type}); }

// 1 with hourly forecasts, else 3.
int stepHours(YQSession& session) { return session.isEveryHourForecastEnabled() ? 1 : 3; }

std::string prateShort(YQSession& session) { return session.prateUnitsStringShort().value_or(""); }

// The precipitation title: the text's lines but the last, then "<unit>/<N>h".
std::string precipitationTitle(YQSession& session) {
    std::string text = localizedString("hint_precipitation");
    replaceAll(text, "\n\n", "\n");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    lines.push_back(text.substr(start));
    lines.pop_back();
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) joined += '\n';
        joined += lines[i];
    }
    joined += stringWithFormat("\n%@", {stringWithFormat("%@/%%dh", {prateShort(session)})});
    return stringWithFormat(joined, {stepHours(session)});
}

struct DetailedEntry {
    std::optional<std::string> title;  // none: an empty line
    std::optional<std::string> units;
};

DetailedEntry detailedEntryForType(std::int64_t type, YQSession& s) {
    const auto key = [](const char* k) { return std::optional<std::string>(localizedString(k)); };
    switch (type) {
        case 1: return {key("hint_windSpeed"), s.windSpeedUnitString()};
        case 2: return {key("hint_windGust"), s.windSpeedUnitString()};
        case 3: return {key("hint_windDirection"), std::nullopt};
        case 4: return {key("hint_airTemperature"), s.tempUnitString()};
        case 5: return {precipitationTitle(s), std::nullopt};
        case 6: return {key("hint_precipitation_water_snow"), std::nullopt};
        case 7: return {key("hint_clouds"), std::nullopt};
        case 8: return {key("hint_pressure_ICOGLO"), s.airPressureUnitString()};
        case 9: return {key("legend_swell_and_tide"), s.heightUnitStringShort()};
        case 10: return {key("legend_swell_size"), s.heightUnitStringShort()};
        case 11: return {key("legend_swell_period"), localizedString("unit_s")};
        case 12: return {key("title_legend_tide"), s.heightUnitStringShort()};
        case 13: return {stringWithFormat(localizedString("title_pressure_graph"), {stepHours(s)}), std::nullopt};
        case 14: return {key("hint_waterTemperature"), s.tempUnitString()};
        case 15: return {key("hint_windDirection_degrees"), std::nullopt};
        case 16: return {key("hint_dew_point"), s.tempUnitString()};
        case 17: return {key("hint_cloud_base"), s.heightUnitStringShort()};
        case 18: return {key("hint_relative_humidity"), std::string("%")};
        case 19: return {key("hint_kite_size"), localizedString("unit_m_short")};
        case 20: return {key("hint_solunar_forecast"), std::nullopt};
        case 21: return {std::string(), std::nullopt};
        case 22: return {key("hint_solunar_moon"), std::nullopt};
        case 23: return {key("hint_wind_speed_compare"), s.windSpeedUnitStringShort()};
        case 24: return {key("hint_wind_gust_compare"), s.windSpeedUnitStringShort()};
        case 25: return {key("hint_height_of_zero_temperature_ICOGLO"), s.heightUnitStringShort()};
        case 26: return {key("hint_height_of_zero_temperature_chart_ICOGLO"), s.heightUnitStringShort()};
        case 27: return {key("hint_precipitation_clear"), std::nullopt};
        case 28: return {key("hint_swell_energy"), std::string("kJ")};
        case 30: return {key("hint_snow_depth_chart_ICOGLO"), s.heightUnitStringShort()};
        case 32: return {key("hint_snow_depth"), s.heightUnitStringShort()};
        case 33: return {key("hint_snow_precipitation_GFS"), std::string("cm")};
        case 34: return {key("hint_condition_image"), std::nullopt};
        case 35: return {key("hint_airTemperature_top"), s.tempUnitString()};
        case 36: return {key("hint_airTemperature_bottom"), s.tempUnitString()};
        case 37: return {key("hint_windsurf_sail_size"), std::nullopt};
        case 38: return {key("hint_currents_speed"), s.windSpeedUnitStringShort()};
        case 39: return {key("hint_currents_direction_to"), std::nullopt};
        case 40: return {key("hint_currents_direction_to_degree"), std::nullopt};
        case 41: return {key("hint_uvi_uvi"), std::nullopt};
        case 42: return {key("hint_feels_like"), s.tempUnitString()};
        case 43: return {key("hint_feels_like_wind_to_face"), s.tempUnitString()};
        case 44: return {key("hint_pressure_compare"), s.airPressureUnitString()};
        case 45: return {key("hint_airTemp_compare"), s.tempUnitString()};
        default: return {};  // 29, 31 and unknown types: an empty line
    }
}

struct CompactEntry {
    const char* icon = nullptr;
    std::optional<std::string> units;
};

CompactEntry compactEntryForType(std::int64_t type, YQSession& s) {
    constexpr const char* kDirection = "legend_small_wind_direction";
    switch (type) {
        case 1: case 2: case 23: case 24: case 38: return {nullptr, s.windSpeedUnitStringShort()};
        case 3: case 39: return {kDirection, std::nullopt};
        case 15: case 40: return {kDirection, std::string("\u02DA")};
        case 4: return {"legend_small_air_temp", s.tempUnitString()};
        case 14: return {"legend_small_water_temp", s.tempUnitString()};
        case 43: return {"legend_small_feels_like_wind_to_face", s.tempUnitString()};
        case 16: case 42: case 45: case 35: case 36: return {nullptr, s.tempUnitString()};
        case 8: case 13: case 44: return {nullptr, s.airPressureUnitString()};
        case 18: return {nullptr, std::string("%")};
        case 5: return {nullptr, prateShort(s)};
        case 6:
            if (s.prateUnit() != 0) return {nullptr, prateShort(s)};
            return {nullptr, stringWithFormat("%@\n%@", {prateShort(s), localizedString("unit_cm")})};
        case 27: return {nullptr, stringWithFormat("%@/%dh", {prateShort(s), stepHours(s)})};
        case 7: return {"legend_small_cloud", std::nullopt};
        case 17: return {"legend_small_cloud", s.heightUnitStringShort()};
        case 9: case 10: case 12: case 25: case 26: case 30: case 32: return {nullptr, s.heightUnitStringShort()};
        case 11: return {nullptr, localizedString("unit_s")};
        case 19: case 37: return {nullptr, localizedString("unit_m_short")};
        case 20: return {"legend_small_solunar", std::nullopt};
        case 21: case 22: return {"legend_small_sunset", std::nullopt};
        case 28: return {nullptr, std::string("kJ")};
        case 33: return {nullptr, std::string("cm")};
        case 41: return {nullptr, localizedString("hint_short_uvi_uvi")};
        default: return {};  // 34, 29, 31 and unknown types: an empty line
    }
}

}  // namespace

KLVSpotForecastLegendBuilder::TitleParts KLVSpotForecastLegendBuilder::titlePartsFromText(std::string_view input) {
    std::string cleaned(input);
    for (std::string_view part : {":,", ":", ", %s", ",%s", ",%", ", %"}) removeAll(cleaned, part);
    TitleParts parts;
    std::string candidate = cleaned;
    const std::size_t open = cleaned.find('(');
    const std::size_t close = cleaned.find(')');
    if (open != std::string::npos && close != std::string::npos) {
        // A ")" before the "(" gives no chip text.
        parts.model = close > open ? cleaned.substr(open + 1, close - open - 1) : std::string();
        candidate = cleaned.substr(0, open);
    }
    const std::size_t comma = candidate.rfind(',');
    // Counted in UTF-16 units, as the translators count characters (", м/с" is 5).
    if (comma != std::string::npos && text::utf16Length(std::string_view(cleaned).substr(comma)) <= 5)
        candidate.erase(comma);
    parts.title = trimBlanks(candidate);
    return parts;
}

KLVWindTableLegendRowViewModelPtr KLVSpotForecastLegendBuilder::detailedRowForRow(const KLVForecastTableRow& row) const {
    auto session = YQSession::session();
    const std::int64_t type = row.type();
    auto line = std::make_shared<KLVWindTableLegendRowViewModel>();
    const auto entry = detailedEntryForType(type, *session);
    if (entry.title) {
        auto parts = titlePartsFromText(*entry.title);
        line->title = parts.title;
        if (parts.model && !parts.model->empty()) line->model = parts.model;
        const auto& altitude = type == KLVForecastTableRowTypeAirTemperatureTop      ? topAltitudeNum
                               : type == KLVForecastTableRowTypeAirTemperatureBottom ? bottomAltitudeNum
                                                                                     : std::optional<double>();
        if (altitude) line->title = stringWithFormat("%@ %@", {parts.title, session->heightShortWithUnitString(*altitude)});
        line->units = entry.units;
    }
    if (row.model() != 0 && !KLVForecastTableRow::isNoModelRowType(type))
        line->model = KLVWindTableProfileBaseHelper::titleForForecastModelType(row.model());
    if (type == KLVForecastTableRowTypeCompare || type == KLVForecastTableRowTypeCompareGust)
        line->setIdentifier(identifierForType(type));
    return line;
}

KLVWindTableLegendRowViewModelPtr KLVSpotForecastLegendBuilder::compactRowForRow(const KLVForecastTableRow& row) const {
    auto session = YQSession::session();
    const std::int64_t type = row.type();
    auto line = std::make_shared<KLVWindTableLegendRowViewModel>();
    const auto entry = compactEntryForType(type, *session);
    if (entry.icon) line->icon = imageNamed(entry.icon);
    line->units = entry.units;
    const auto& altitude = type == KLVForecastTableRowTypeAirTemperatureTop      ? topAltitudeNum
                           : type == KLVForecastTableRowTypeAirTemperatureBottom ? bottomAltitudeNum
                                                                                 : std::optional<double>();
    if (altitude) line->title = session->heightShortWithUnitString(*altitude);
    line->setIdentifier(identifierForType(type));
    return line;
}

void KLVSpotForecastLegendBuilder::addDayTitleRowWithTimezone(const TimeZone&) {
    for (auto* list : {&detailedRows, &compactRows}) {
        auto line = std::make_shared<KLVWindTableLegendRowViewModel>();
        line->rowHeight = 20;
        list->push_back(std::move(line));
    }
}

void KLVSpotForecastLegendBuilder::addRow(const KLVForecastTableRow& row, double rowHeight) {
    addDetailedView(nullptr, nullptr, row, rowHeight);
}

void KLVSpotForecastLegendBuilder::addDetailedView(std::shared_ptr<View> detailedView,
                                                   std::shared_ptr<View> compactView,
                                                   const KLVForecastTableRow& row, double rowHeight) {
    auto compact = compactRowForRow(row);
    auto detailed = detailedRowForRow(row);
    compact->rowHeight = rowHeight;
    detailed->rowHeight = rowHeight;
    if (compactView) compact->legendView = std::move(compactView);
    if (detailedView) detailed->legendView = std::move(detailedView);
    detailedRows.push_back(std::move(detailed));
    compactRows.push_back(std::move(compact));
}

void KLVSpotForecastLegendBuilder::replaceRows(std::int64_t type, std::shared_ptr<View> smallView,
                                               std::shared_ptr<View> detailedView) {
    const std::string identifier = identifierForType(type);
    const auto replaceFirst = [&](std::vector<KLVWindTableLegendRowViewModelPtr>& list, std::shared_ptr<View> view) {
        for (auto& line : list) {
            if (line->identifier() != identifier) continue;
            line->legendView = std::move(view);
            return;
        }
    };
    replaceFirst(compactRows, std::move(smallView));
    replaceFirst(detailedRows, std::move(detailedView));
}

void KLVSpotForecastLegendBuilder::replaceModelsCompareRowWithSmallView(std::shared_ptr<View> smallView,
                                                                        std::shared_ptr<View> detailedView) {
    replaceRows(KLVForecastTableRowTypeCompare, std::move(smallView), std::move(detailedView));
}

void KLVSpotForecastLegendBuilder::replaceModelsCompareGustRowWithSmallView(std::shared_ptr<View> smallView,
                                                                            std::shared_ptr<View> detailedView) {
    replaceRows(KLVForecastTableRowTypeCompareGust, std::move(smallView), std::move(detailedView));
}

void KLVSpotForecastLegendBuilder::replaceHeightOfZeroChartRowWithSmallView(std::shared_ptr<View> smallView,
                                                                            std::shared_ptr<View> detailedView) {
    replaceRows(KLVForecastTableRowTypeHzerocChart, std::move(smallView), std::move(detailedView));
}

void KLVSpotForecastLegendBuilder::replacePrecipitationCompareRowWithSmallView(std::shared_ptr<View> smallView,
                                                                               std::shared_ptr<View> detailedView) {
    replaceRows(KLVForecastTableRowTypeComparePrecipitation, std::move(smallView), std::move(detailedView));
}

KLVWindTableLegendViewModelPtr KLVSpotForecastLegendBuilder::build() {
    auto legend = std::make_shared<KLVWindTableLegendViewModel>();
    legend->detailedRows = detailedRows;
    legend->compactRows = compactRows;
    for (auto& line : legend->compactRows) line->model.reset();
    return legend;
}

}  // namespace kelvra
