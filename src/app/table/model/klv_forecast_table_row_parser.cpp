/*
 * Translates between the row strings of a colour profile and row choices, using one map from name
 * to number for models and one for row types. Parsing looks for a model name at the end, removes
 * it and looks up the rest; writing searches the same maps by value and joins the names again.
 * isCompare and the profile flag decide in both directions when a missing model name stands for
 * model 1, so the two rules have to change together.
 */
#include "app/table/model/klv_forecast_table_row_parser.h"

#include "app/table/model/klv_forecast_table_row_kind.h"

namespace kelvra {

KLVForecastTableRowParser::KLVForecastTableRowParser()
    : KLVForecastTableRowParser(defaultModelsMap(), defaultRowsMap()) {}

KLVForecastTableRowParser::KLVForecastTableRowParser(ModelsMap models, RowsMap rows)
    : modelsMap(std::move(models)), rowsMap(std::move(rows)) {}

KLVForecastTableRowParser::ModelsMap KLVForecastTableRowParser::defaultModelsMap() {
    return {
        {"GFS", 1},     {"NAM", 2},      {"OS", 3},      {"OWRF", 4},  {"ICOGLO", 5},     {"ECMWF", 6},
        {"ICON_EU", 7}, {"GFSPLUS", 8}, {"WWRF8", 10}, {"AROME", 12}, {"ECMWF_ENS", 14},
    };
}

KLVForecastTableRowParser::RowsMap KLVForecastTableRowParser::defaultRowsMap() {
    RowsMap rows;
    // The names come from the kind table, so a kind added there can be parsed and written without
    // a change here.
    for (const KLVForecastTableRowKind& kind : KLVForecastTableRowKind::all()) rows.emplace(kind.backendName, kind.type);
    return rows;
}

bool KLVForecastTableRowParser::isCompare(std::int64_t type) {
    return type == KLVForecastTableRowTypeCompare || type == KLVForecastTableRowTypeCompareGust ||
           type == KLVForecastTableRowTypeComparePrecipitation || type == KLVForecastTableRowTypeComparePressure ||
           type == KLVForecastTableRowTypeCompareAirTemp;
}

std::optional<std::pair<std::string, std::uint64_t>> KLVForecastTableRowParser::p_modelTypeFromRowWithModelString(
    std::string_view string) const {
    // The map runs in name order and the first fitting ending wins, so a name that ends another
    // would make the result depend on that order. Empty names are skipped because every string
    // ends with one.
    for (const auto& [name, model] : modelsMap) {
        if (!name.empty() && string.ends_with(name)) return std::make_pair(name, model);
    }
    return std::nullopt;
}

std::optional<KLVForecastTableRow> KLVForecastTableRowParser::parseRowFromBackendString(std::string_view string,
                                                                                       bool isCustomProfile) const {
    const auto matched = p_modelTypeFromRowWithModelString(string);
    std::string rowName(string);
    if (matched) {
        // Every "_<model name>" goes, not only the ending one.
        const std::string suffix = "_" + matched->first;
        // The search resumes at the same position because the text after the erased part has moved
        // there. "row_windSpeed_ECMWF" becomes "row_windSpeed", type 1 with model 6;
        // "row_windSpeedECMWF" has no underscore to match, stays whole and is not found among the
        // default rows.
        for (std::size_t at = rowName.find(suffix); at != std::string::npos; at = rowName.find(suffix, at)) {
            rowName.erase(at, suffix.size());
        }
    }
    const auto found = rowsMap.find(rowName);
    const std::int64_t type = found == rowsMap.end() ? 0 : found->second;
    if (type == 0) return std::nullopt;
    std::uint64_t model = matched ? matched->second : 0;
    if (!matched && (isCustomProfile || isCompare(type))) model = 1;
    return KLVForecastTableRow(type, model, true);
}

std::optional<std::string> KLVForecastTableRowParser::p_backendRowForRowType(std::int64_t type) const {
    for (const auto& [name, rowType] : rowsMap) {
        if (rowType == type) return name;
    }
    return std::nullopt;
}

std::optional<std::string> KLVForecastTableRowParser::p_backendModelForModel(std::uint64_t model) const {
    for (const auto& [name, modelType] : modelsMap) {
        if (modelType == model) return name;
    }
    return std::nullopt;
}

std::optional<std::string> KLVForecastTableRowParser::backendStringForRow(const KLVForecastTableRow& row,
                                                                          bool isCustomProfile) const {
    std::optional<std::string> rowName = p_backendRowForRowType(row.type());
    if (!rowName) return std::nullopt;
    // Wind speed with model 1 is written "row_windSpeed" in a user-made profile but
    // "row_windSpeed_GFS" in a predefined one, where the bare name would read back as model 0.
    const bool bare = isCustomProfile ? (row.model() == 0 || row.model() == 1)
                                      : (row.model() == 0 || (isCompare(row.type()) && row.model() == 1));
    if (bare) return rowName;
    const std::optional<std::string> modelName = p_backendModelForModel(row.model());
    if (!modelName) return std::nullopt;
    return *rowName + "_" + *modelName;
}

std::optional<KLVForecastTableProfileIdRef> KLVForecastTableProfileIdRef::initWithString(std::string_view string) {
    const auto base = KLVEntityIdStringBased::initWithString(string, kPrefix);
    if (!base) return std::nullopt;
    // The base object only serves to take the id out of the string; the id is wrapped again to get
    // this type.
    return KLVForecastTableProfileIdRef(base->id());
}

}  // namespace kelvra
