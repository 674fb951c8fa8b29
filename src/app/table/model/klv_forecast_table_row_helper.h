#pragma once
// Display names of forecast models and of the rows of a colour profile, from the localised texts
// of the main string table (a missing text reads as empty).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/table/model/klv_forecast_table_row.h"

namespace kelvra {

class KLVWindTableProfileBaseHelper {
public:
    KLVWindTableProfileBaseHelper() = delete;
    // The localised title of a model ("model_title_..."); none for the models 13 and 15 to 19 and
    // any number outside the models. Model 9 shares the ECMWF title.
    static std::optional<std::string> titleForForecastModelType(std::uint64_t model);
};

class KLVForecastTableRowHelper {
public:
    KLVForecastTableRowHelper() = delete;
    // The row's title without units, followed by the model's title in brackets for rows that take
    // a model ("Wind speed (ECMWF)"). The ensemble wind comparison (type 23, model 14) names its
    // model although comparisons take none. Empty for a type without title (29, unknown types).
    static std::string titleForRow(const KLVForecastTableRow& row);

    // The localisation key of a row type's title; none for types without one (29 among them).
    static std::optional<std::string_view> titleKeyForRowType(std::int64_t type);

    // A localised title without its unit: ":,", ":", ", %s", ",%s", ",%" and ", %" removed, a part
    // in brackets cut off, a last comma within 5 characters of the end cut off with what follows,
    // blanks and tabs trimmed; then, for a model other than 0, "<title> (<model title>)".
    static std::string p_rowNameFromString(std::string_view text, std::uint64_t model);
};

}  // namespace kelvra
