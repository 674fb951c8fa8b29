#pragma once
// Everything the program knows about one kind of forecast table row, in one table: its backend
// name, its titles, how the legend labels it, who builds it and whether it takes a model. The row
// parser, the title helper, the legend and the row builders all read this table, so a new kind of
// row is one new line here (and its drawing code).

#include <cstdint>
#include <span>
#include <string_view>

#include "app/table/model/klv_forecast_table_row.h"

namespace kelvra {

// The unit a legend shows beside a row's title, resolved against the session's unit choices.
enum class KLVRowUnit : std::uint8_t {
    none,
    windSpeed,             // "knots"
    windSpeedShort,        // "kn"
    temperature,           // "°C"
    pressure,              // "hPa"
    heightShort,           // "m"
    seconds,               // localised "s"
    metresShort,           // localised "m" (kite and sail sizes in square metres)
    percent,               // "%"
    kilojoules,            // "kJ"
    snowHeight,            // "cm" (metric), else the precipitation unit ("in")
    degree,                // "˚"
    prateShort,            // "mm"
    prateShortAndSnowCm,   // "mm" over localised "cm" (metric), else "in"
    pratePerStep,          // "mm/3h"
    uviShort,              // the UV index's short name
};

// How the detailed legend titles a row.
enum class KLVRowLegendTitle : std::uint8_t {
    none,           // an empty line (no title, no unit)
    key,            // the localised text of `legendTitleKey`
    stepFormat,     // `legendTitleKey`'s text formatted with the forecast step in hours
    precipitation,  // the precipitation hint's lines but the last, then "<unit>/<N>h"
    blank,          // an empty title (the sun row is drawn under the moon row's title)
};

// Who makes a row of this kind: one of the row builders, the table builder itself (tide,
// solunar, zero-degree height, snow depth, precipitation comparison), or nobody.
enum class KLVRowBuilderKind : std::uint8_t {
    none,
    table,
    wind,
    temperature,
    dewPoint,
    pressure,
    humidity,
    cloudBase,
    swell,
    precipitation,
    precipitationWaterSnow,
    clouds,
    snow,
    wave,
    uv,
    sailSize,
    kiteSize,
    pressureGraph,
    condition,
    currents,
    windSpeedChart,
    pressureChart,
    airTempChart,
};

struct KLVForecastTableRowKind {
    KLVForecastTableRowType type;
    std::string_view backendName;  // "row_windSpeed"; a model's name may follow ("_ECMWF")
    std::string_view titleKey;     // the row's title in lists; empty: none
    KLVRowLegendTitle legendTitle;
    std::string_view legendTitleKey;
    KLVRowUnit legendUnit;
    std::string_view compactIcon;  // built-in image of the compact legend; empty: none
    KLVRowUnit compactUnit;
    KLVRowBuilderKind builder;
    bool noModel;  // shown without a model choice

    // The kind of `type`; none for 0 and numbers outside the enumeration.
    static const KLVForecastTableRowKind* forType(std::int64_t type);
    // Every kind, in type order (types 1 to KLVForecastTableRowTypeCount).
    static std::span<const KLVForecastTableRowKind> all();
};

}  // namespace kelvra
