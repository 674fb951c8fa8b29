/*
 * Turns each row choice of the table into a detailed and a compact legend line. The row type
 * selects a KLVForecastTableRowKind entry that names title, units and icon, and the helpers
 * resolve these with the session's settings at that moment, so a later change of units does not
 * reach lines already made. Localised titles pass through titlePartsFromText, which splits off
 * units and the model chip. Rows have to be added before their views are replaced, because the
 * replacement searches only the lines already in the lists. build() then hands over lists that
 * share the line objects with the builder.
 */
#include "app/table/legend/klv_spot_forecast_legend_builder.h"

#include <string>

#include "app/core/yq_session.h"
#include "app/styles/style_values.h"
#include "app/table/model/klv_forecast_table_row_helper.h"
#include "app/table/model/klv_forecast_table_row_kind.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {

namespace {

// Searches on from the place of the last cut, so a match that begins there once the text has
// closed up is removed too, but not one that begins before it. The part must not be empty: an
// empty one is found at the same place again and the loop would not end.
void removeAll(std::string& text, std::string_view part) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

// Builds the result apart from the source, so inserted text is not searched again: three line
// breaks with two replaced by one become two, not one. `from` must not be empty, or `start` would
// never advance.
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

// Line breaks are not blanks here and survive at both ends. After the early return at least one
// other character exists, so the second search cannot fail.
std::string trimBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Decimal text, 23 becomes "23". The line makers and replaceRows both use it, so the identifiers
// compare equal as strings.
std::string identifierForType(std::int64_t type) { return stringWithFormat("%i", {type}); }

// 1 with hourly forecasts, else 3.
int stepHours(YQSession& session) { return session.isEveryHourForecastEnabled() ? 1 : 3; }

// Without a unit name the result is empty, and texts built on it keep their other parts, such as
// "/3h".
std::string prateShort(YQSession& session) { return session.prateUnitsStringShort().value_or(""); }

// The precipitation title: the text's lines but the last, then "<unit>/<N>h".
std::string precipitationTitle(const std::string& key, YQSession& session) {
    std::string text = localizedString(key);
    // Closes up empty lines first, so that the last line dropped below is a line of text and not
    // the gap before it.
    replaceAll(text, "\n\n", "\n");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    lines.push_back(text.substr(start));
    // There is at least one line here, since the rest after the last break is added even when
    // empty. A text of one line leaves nothing, and the title then starts with the line break
    // added below.
    lines.pop_back();
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) joined += '\n';
        joined += lines[i];
    }
    // Two passes: the inner one puts in the unit and turns "%%d" into "%d", so "mm" gives
    // "mm/%dh"; the last call fills in the hours, giving "mm/3h". That call reads the whole title
    // as a format, so a percent sign in the kept lines counts as a placeholder as well.
    joined += stringWithFormat("\n%@", {stringWithFormat("%@/%%dh", {prateShort(session)})});
    return stringWithFormat(joined, {stepHours(session)});
}

// An empty title differs from none: detailedRowForRow takes over the units only when a title is
// present, so a line with units alone needs the empty string.
struct DetailedEntry {
    std::optional<std::string> title;  // none: an empty line
    std::optional<std::string> units;
};

// The text of a unit under the session's choices; none for no unit.
std::optional<std::string> unitText(KLVRowUnit unit, YQSession& s) {
    switch (unit) {
        case KLVRowUnit::none: return std::nullopt;
        case KLVRowUnit::windSpeed: return s.windSpeedUnitString();
        case KLVRowUnit::windSpeedShort: return s.windSpeedUnitStringShort();
        case KLVRowUnit::temperature: return s.tempUnitString();
        case KLVRowUnit::pressure: return s.airPressureUnitString();
        case KLVRowUnit::heightShort: return s.heightUnitStringShort();
        case KLVRowUnit::seconds: return localizedString("unit_s");
        case KLVRowUnit::metresShort: return localizedString("unit_m_short");
        case KLVRowUnit::percent: return std::string("%");
        case KLVRowUnit::kilojoules: return std::string("kJ");
        // Snow is given in cm when precipitation is in mm; under another choice it shares the
        // precipitation unit.
        case KLVRowUnit::snowHeight: return s.prateUnit() == YQPrateUnitMM ? std::string("cm") : prateShort(s);
        case KLVRowUnit::degree: return std::string("\u02DA");
        case KLVRowUnit::prateShort: return prateShort(s);
        case KLVRowUnit::prateShortAndSnowCm:
            // Only the unit choice 0 gets two lines, the precipitation unit above the localised
            // cm; the line break is part of the unit text.
            if (s.prateUnit() != 0) return prateShort(s);
            return stringWithFormat("%@\n%@", {prateShort(s), localizedString("unit_cm")});
        case KLVRowUnit::pratePerStep: return stringWithFormat("%@/%dh", {prateShort(s), stepHours(s)});
        case KLVRowUnit::uviShort: return localizedString("hint_short_uvi_uvi");
    }
    // Reached only by a value outside the cases above. The switch has no default, so a new unit
    // needs its own case or it shows no unit.
    return std::nullopt;
}

// The kind's legendTitle decides how the key is used: as plain text, as a format that takes the
// step hours, or through precipitationTitle. The blank choice ignores the key but still delivers
// the unit.
DetailedEntry detailedEntryForType(std::int64_t type, YQSession& s) {
    const KLVForecastTableRowKind* kind = KLVForecastTableRowKind::forType(type);
    if (!kind) return {};  // an empty line
    const std::string key(kind->legendTitleKey);
    switch (kind->legendTitle) {
        case KLVRowLegendTitle::none: return {};
        case KLVRowLegendTitle::key: return {localizedString(key), unitText(kind->legendUnit, s)};
        case KLVRowLegendTitle::stepFormat:
            return {stringWithFormat(localizedString(key), {stepHours(s)}), unitText(kind->legendUnit, s)};
        case KLVRowLegendTitle::precipitation: return {precipitationTitle(key, s), unitText(kind->legendUnit, s)};
        case KLVRowLegendTitle::blank: return {std::string(), unitText(kind->legendUnit, s)};
    }
    return {};
}

struct CompactEntry {
    std::string_view icon;  // empty: none
    std::optional<std::string> units;
};

// An unknown type gives an entry without icon or units; compactRowForRow still makes a line of it,
// which keeps the two lists equally long.
CompactEntry compactEntryForType(std::int64_t type, YQSession& s) {
    const KLVForecastTableRowKind* kind = KLVForecastTableRowKind::forType(type);
    if (!kind) return {};  // an empty line
    return {kind->compactIcon, unitText(kind->compactUnit, s)};
}

}  // namespace

KLVSpotForecastLegendBuilder::TitleParts KLVSpotForecastLegendBuilder::titlePartsFromText(std::string_view input) {
    std::string cleaned(input);
    // Longer parts stand before the shorter ones they contain. With ", %" ahead of ", %s", the
    // title "Wind, %s" would become "Winds" instead of "Wind".
    for (std::string_view part : {":,", ":", ", %s", ",%s", ",%", ", %"}) removeAll(cleaned, part);
    TitleParts parts;
    std::string candidate = cleaned;
    const std::size_t open = cleaned.find('(');
    const std::size_t close = cleaned.find(')');
    // Both brackets are needed; with only one of them the text stays whole and there is no chip.
    // "Wind (AB) x" gives the chip "AB" and the candidate "Wind ", whose blank is trimmed at the
    // end.
    if (open != std::string::npos && close != std::string::npos) {
        // A ")" before the "(" gives no chip text.
        parts.model = close > open ? cleaned.substr(open + 1, close - open - 1) : std::string();
        candidate = cleaned.substr(0, open);
    }
    // The comma is looked for before the bracket, but its distance is measured to the end of the
    // whole cleaned text. "Wind, m/s" loses ", m/s" (5 units), while "Wind, m (AB)" keeps "Wind,
    // m", as 8 units follow from the comma on.
    const std::size_t comma = candidate.rfind(',');
    // Counted in UTF-16 units, as the translators count characters (", м/с" is 5).
    if (comma != std::string::npos && text::utf16Length(std::string_view(cleaned).substr(comma)) <= 5)
        candidate.erase(comma);
    parts.title = trimBlanks(candidate);
    return parts;
}

// Fills the line from the title first and from the row's own model afterwards, so the later source
// wins the chip. Height and legend view are left to addDetailedView.
KLVWindTableLegendRowViewModelPtr KLVSpotForecastLegendBuilder::detailedRowForRow(const KLVForecastTableRow& row) const {
    auto session = YQSession::session();
    const std::int64_t type = row.type();
    auto line = std::make_shared<KLVWindTableLegendRowViewModel>();
    const auto entry = detailedEntryForType(type, *session);
    if (entry.title) {
        auto parts = titlePartsFromText(*entry.title);
        line->title = parts.title;
        // Empty brackets give an empty chip text, which is dropped here so that the line has no
        // chip at all.
        if (parts.model && !parts.model->empty()) line->model = parts.model;
        // The choice yields a temporary copy, which the const reference keeps alive to the end of
        // the block. Other row types get an empty value and keep their plain title.
        const auto& altitude = type == KLVForecastTableRowTypeAirTemperatureTop      ? topAltitudeNum
                               : type == KLVForecastTableRowTypeAirTemperatureBottom ? bottomAltitudeNum
                                                                                     : std::optional<double>();
        if (altitude) line->title = stringWithFormat("%@ %@", {parts.title, session->heightShortWithUnitString(*altitude)});
        line->units = entry.units;
    }
    // Replaces a chip taken from the title's brackets. It stands outside the title block, so a
    // line without a title can get a chip too.
    if (row.model() != 0 && !KLVForecastTableRow::isNoModelRowType(type))
        line->model = KLVWindTableProfileBaseHelper::titleForForecastModelType(row.model());
    // Lets replaceRows find the detailed lines of the two comparison rows.
    if (type == KLVForecastTableRowTypeCompare || type == KLVForecastTableRowTypeCompareGust)
        line->setIdentifier(identifierForType(type));
    return line;
}

// Takes no localised title: the title stays unset except on the two lift temperature rows, where
// it is the altitude alone.
KLVWindTableLegendRowViewModelPtr KLVSpotForecastLegendBuilder::compactRowForRow(const KLVForecastTableRow& row) const {
    auto session = YQSession::session();
    const std::int64_t type = row.type();
    auto line = std::make_shared<KLVWindTableLegendRowViewModel>();
    const auto entry = compactEntryForType(type, *session);
    if (!entry.icon.empty()) line->icon = imageNamed(entry.icon);
    line->units = entry.units;
    const auto& altitude = type == KLVForecastTableRowTypeAirTemperatureTop      ? topAltitudeNum
                           : type == KLVForecastTableRowTypeAirTemperatureBottom ? bottomAltitudeNum
                                                                                 : std::optional<double>();
    if (altitude) line->title = session->heightShortWithUnitString(*altitude);
    line->setIdentifier(identifierForType(type));
    return line;
}

void KLVSpotForecastLegendBuilder::addDayTitleRowWithTimezone(const TimeZone&) {
    // Each list gets a line object of its own, so a later change to one does not show in the
    // other.
    for (auto* list : {&detailedRows, &compactRows}) {
        auto line = std::make_shared<KLVWindTableLegendRowViewModel>();
        line->rowHeight = 20;
        list->push_back(std::move(line));
    }
}

void KLVSpotForecastLegendBuilder::addRow(const KLVForecastTableRow& row, double rowHeight) {
    addDetailedView(nullptr, nullptr, row, rowHeight);
}

// Common path of all row additions. Both lines get the same height and are appended together,
// which keeps equal indexes on the same table row.
void KLVSpotForecastLegendBuilder::addDetailedView(std::shared_ptr<View> detailedView,
                                                   std::shared_ptr<View> compactView,
                                                   const KLVForecastTableRow& row, double rowHeight) {
    auto compact = compactRowForRow(row);
    auto detailed = detailedRowForRow(row);
    compact->rowHeight = rowHeight;
    detailed->rowHeight = rowHeight;
    // A null view leaves the line's legend view as it was made.
    if (compactView) compact->legendView = std::move(compactView);
    if (detailedView) detailed->legendView = std::move(detailedView);
    detailedRows.push_back(std::move(detailed));
    compactRows.push_back(std::move(compact));
}

void KLVSpotForecastLegendBuilder::replaceRows(std::int64_t type, std::shared_ptr<View> smallView,
                                               std::shared_ptr<View> detailedView) {
    const std::string identifier = identifierForType(type);
    // Stops at the first match, so a second line of the same type keeps its view. Unlike in
    // addDetailedView, a null view is assigned too and clears the one the line had.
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

// Here the small view comes first and the detailed one second, the reverse of addDetailedView;
// both have the same type, so the compiler does not notice a swap.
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

// Copies the lists but not the lines: a view replaced afterwards still shows in the legend, a row
// added afterwards does not.
KLVWindTableLegendViewModelPtr KLVSpotForecastLegendBuilder::build() {
    auto legend = std::make_shared<KLVWindTableLegendViewModel>();
    legend->detailedRows = detailedRows;
    legend->compactRows = compactRows;
    // The lines are shared, so the chip also goes from the builder's own compact lines.
    // compactRowForRow sets none; this concerns lines changed through the public list.
    for (auto& line : legend->compactRows) line->model.reset();
    return legend;
}

}  // namespace kelvra
