/*
 * Builds the display titles of table rows and forecast models. A row's type leads through the kind
 * table to a string key, the key to a localized text, and p_rowNameFromString strips placeholders
 * and units from that text before it appends the model's title in brackets.
 */
#include "app/table/model/klv_forecast_table_row_helper.h"

#include <array>
#include <utility>

#include "app/table/model/klv_forecast_table_row_kind.h"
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

// Searched by number, not by position: 13 has no entry, and 6 and 9 share a key.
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

// The search resumes where the last part was cut out, so "a::b" without ":" becomes "ab". The part
// must not be empty, or the loop would not end.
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
    const KLVForecastTableRowKind* kind = KLVForecastTableRowKind::forType(type);
    if (!kind || kind->titleKey.empty()) return std::nullopt;
    return kind->titleKey;
}

std::string KLVForecastTableRowHelper::titleForRow(const KLVForecastTableRow& row) {
    const std::optional<std::string_view> key = titleKeyForRowType(row.type());
    if (!key) return {};  // no title, and no model title hanging on nothing
    const std::string text = localizedOrEmpty(*key);
    std::uint64_t model = row.model();
    // Compare is a kind without model, yet supportedRows() lists it for models 1 and 14; naming
    // model 14 keeps the two titles apart.
    if (row.type() == KLVForecastTableRowTypeCompare && row.model() == 14) {
        model = 14;
    } else if (KLVForecastTableRow::isNoModelRowType(row.type())) {
        model = 0;
    }
    return p_rowNameFromString(text, model);
}

std::string KLVForecastTableRowHelper::p_rowNameFromString(std::string_view input, std::uint64_t model) {
    std::string text(input);
    // Longer parts come before the shorter ones they contain: taking ", %" out before ", %s" would
    // leave a stray "s" behind.
    for (std::string_view part : {":,", ":", ", %s", ",%s", ",%", ", %"}) removeAll(text, part);
    const std::string afterRemoval = text;
    const std::size_t open = text.find('(');
    if (open != std::string::npos && text.find(')') != std::string::npos) text.erase(open);
    // The comma's position also fits afterRemoval, since text is at most cut at its end. The
    // length counts a bracket already cut off: "Height, m" becomes "Height", but "Height, m (max)"
    // has 9 units from the comma on and becomes "Height, m".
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
