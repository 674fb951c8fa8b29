#pragma once
// The row strings of a colour profile's "tableRows": "row_" and a row name, optionally followed by
// "_" and a model name ("row_windSpeed_ECMWF" is the wind speed row of model 6), read into row
// choices and written back; and the identity string of a colour profile ("profile://<id>").

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/forecast/entity_id.h"
#include "app/table/model/klv_forecast_table_row.h"

namespace kelvra {

class KLVForecastTableRowParser {
public:
    using ModelsMap = std::map<std::string, std::uint64_t, std::less<>>;
    using RowsMap = std::map<std::string, std::int64_t, std::less<>>;

    // Over the default tables.
    KLVForecastTableRowParser();
    KLVForecastTableRowParser(ModelsMap modelsMap, RowsMap rowsMap);

    // "GFS" 1, "NAM" 2, "OS" 3, "OWRF" 4, "ICOGLO" 5, "ECMWF" 6, "ICON_EU" 7, "GFSPLUS" 8,
    // "WWRF8" 10, "AROME" 12, "ECMWF_ENS" 14. No model name is the ending of another.
    static ModelsMap defaultModelsMap();
    // The 45 backend row names and their row types.
    static RowsMap defaultRowsMap();

    ModelsMap modelsMap;
    RowsMap rowsMap;

    // The row (enabled) of a row string, or none when the row name is unknown. A string without
    // model name gives model GFS (1) in a user-made profile and for the compare rows, else no
    // model (0).
    std::optional<KLVForecastTableRow> parseRowFromBackendString(std::string_view string, bool isCustomProfile) const;

    // The row string of a row: the bare row name for no model, for GFS in a user-made profile and
    // for a compare row with GFS in a predefined one; else the row name, "_" and the model name.
    // None when the row type has no row name, or when the model has none (models 9, 11, 13 and
    // 15-19): a bare name would read back as another model, so such a row has no string.
    std::optional<std::string> backendStringForRow(const KLVForecastTableRow& row, bool isCustomProfile) const;

    // Rows that compare several models: 23, 24, 27, 44 and 45.
    static bool isCompare(std::int64_t type);

private:
    std::optional<std::pair<std::string, std::uint64_t>> p_modelTypeFromRowWithModelString(std::string_view string) const;
    std::optional<std::string> p_backendRowForRowType(std::int64_t type) const;
    std::optional<std::string> p_backendModelForModel(std::uint64_t model) const;
};

// The identity of a colour profile among the entries of the model selector: "profile://" and the
// profile's id; the placeholder entry has the id "dummy_id".
class KLVForecastTableProfileIdRef : public KLVEntityIdStringBased {
public:
    static constexpr std::string_view kPrefix = "profile://";
    static constexpr std::string_view kDummyId = "dummy_id";

    explicit KLVForecastTableProfileIdRef(std::string id)
        : KLVEntityIdStringBased(std::move(id), std::string(kPrefix)) {}
    static KLVForecastTableProfileIdRef initDummy() { return KLVForecastTableProfileIdRef(std::string(kDummyId)); }
    // None unless the string begins with "profile://".
    static std::optional<KLVForecastTableProfileIdRef> initWithString(std::string_view string);

    bool isDummy() const { return id_ == kDummyId; }
};

}  // namespace kelvra
