#pragma once
// The two forecast table rows that show a line chart across the whole table: the height of the
// 0 °C level (with the spot's lift or altitude lines) and the precipitation of several models.
// A builder turns the forecast into the chart's view model; the row reserves its place, and the
// table puts a line-chart cell with the view model into it as its full-width view.
//
// Main thread only (the builders read the session's units and the colour theme).

#include <map>
#include <string>
#include <vector>

#include "app/charts/line_chart_data.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/table/klv_wind_table_value_rows.h"

namespace kelvra {

inline constexpr const char* KLVForecastHeightOfZeroTempChartIdentifier = "KLVForecastHeightOfZeroTempChartIdentifier";
inline constexpr const char* KLVForecastPrecipitationChartIdentifier = "KLVForecastPrecipitationChartIdentifier";

// Reserves the height of the 0 °C level chart; draws nothing.
class KLVWindTableChartHeightOfZeroTempChartRow : public KVLWindTableFullwidthRow {
public:
    static double height() { return 125; }
    double rowHeight() const override { return height(); }
};

// Reserves the height of the precipitation comparison chart; draws nothing.
class KLVWindTableChartPrecipitationRow : public KVLWindTableFullwidthRow {
public:
    static double height() { return 100; }
    double rowHeight() const override { return height(); }
};

// The chart of the ICOGLO 0 °C level: one point per step that has the height (in the user's
// height unit, never below 0), with rain / snow icons below / above the line for wet steps; then
// the lift lines of a spot with spot information, else the spot altitude line.
class KLVForecastHeightOfZeroTempChartBuilder {
public:
    // The 0 °C points of the last build.
    std::vector<KLVLineChartDataValue::Ref> values;

    KLVLineChartViewModelPtr viewModelsForGFSStorage(const GFSDataStorage& forecast);
};

// Precipitation of each model (GFS, GFSPLUS, ECMWF, NAM, OS, OWRF, ICOGLO, ICON_EU, WWRF8, AROME)
// that has any, one point per step that has the model's value, in the user's unit.
class KLVPrecipitationChartBuilder {
public:
    // The points of the last build by model.
    std::map<KLVForecastModelType, std::vector<KLVLineChartDataValue::Ref>> valuesByModelType;

    static const std::vector<KLVForecastModelType>& modelOrder();
    KLVLineChartViewModelPtr viewModelsForGFSStorage(const GFSDataStorage& forecast);
};

}  // namespace kelvra
