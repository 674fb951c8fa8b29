#pragma once
// The builders of the model comparison charts across the whole table: air temperature (45),
// pressure (44) and wind speed or gust (23, 24). Every column gets a full-width row of the
// chart's height; only the first column (its own previous step) builds the chart, a line-chart
// cell that becomes the row's full-width view, with the cell's value axis as compact legend.

#include <memory>

#include "app/table/builders/klv_wind_table_row_builder.h"
#include "app/table/klv_wind_table_value_rows.h"

namespace kelvra {

inline constexpr const char* KLVForecastCompareChartIdentifier = "KLVForecastCompareChartIdentifier";

// Reserves the height of the gust comparison chart, which the table view places itself; draws
// nothing and has no legend title. No builder makes it: the wind builder answers both comparison
// types with KLVWindTableChartCompareRow.
class KLVWindTableChartCompareGustRow : public KVLWindTableFullwidthRow {
public:
    static double height() { return 140; }
    static std::string classLegendTitle() { return ""; }
    double rowHeight() const override { return height(); }
    std::string legendTitle() const override { return classLegendTitle(); }
};

class KLVWindTableRowAirTempChartBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
};

class KLVWindTableRowPressureChartBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
};

// Wind speed for type 23, gust for type 24.
class KLVWindTableRowWindSpeedChartBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
};

}  // namespace kelvra
