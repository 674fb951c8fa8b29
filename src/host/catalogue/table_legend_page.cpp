/*
 * Builds two copies of a forecast table over one computed forecast, the first with the detailed
 * legend and the second with the compact one. For each copy, one walk over the row list feeds the
 * legend builder and records where the charts go; the bands, tide strip and charts are then placed
 * in a sideways scrolling area. The legend lies over that area as a sibling, so it stays put while
 * the table moves. Row heights and the column width tie these parts together and must agree.
 */
#include "host/catalogue/table_legend_page.h"

#include <cmath>
#include <numbers>

#include "app/charts/line_chart_cell.h"
#include "app/styles/app_theme.h"
#include "app/styles/wind_table_legend_row_cell_style.h"
#include "app/table/charts/klv_table_charts.h"
#include "app/table/legend/klv_spot_forecast_legend_builder.h"
#include "app/table/legend/klv_wind_table_legend_overlay_view.h"
#include "app/table/tide/klv_tide_view.h"
#include "platform/foundation/time_zone.h"
#include "platform/ui/scroll_view.h"

namespace kelvra::catalogue {
namespace {

constexpr double kStart = 1717200000;  // 2024-06-01 00:00 GMT
// Three hours in seconds, so the 40 steps cover 120 hours, or five days.
constexpr double kLegendStep = 10800;
constexpr int kSteps = 40;
constexpr double kColumn = 32;

// The table's rows, top to bottom, below the day and hour rows.
struct TableRow {
    std::int64_t type;
    std::uint64_t model;
    double height;
};
// The heights appear again below, in `bands`, in the tide strip's frame (120) and in the chart
// frames (125 and 100). Change them together, or the drawn rows drift away from their legend
// entries.
const TableRow kRows[] = {{KLVForecastTableRowTypeWindSpeed, KLVForecastModelTypeGFS27, 25},
                          {KLVForecastTableRowTypeWindGust, KLVForecastModelTypeGFS27, 25},
                          {KLVForecastTableRowTypeAirTemperature, KLVForecastModelTypeECMWF, 25},
                          {KLVForecastTableRowTypeCloudsAndPrecipitation, KLVForecastModelTypeGFS27, 40},
                          {KLVForecastTableRowTypeTideChart, 0, 120},
                          {KLVForecastTableRowTypeHzerocChart, 0, 125},
                          {KLVForecastTableRowTypeComparePrecipitation, 0, 100}};

// One table with its legend overlay: rows drawn as faint bands, the tide strip and the two charts.
// The page keeps the tide strips: the table view model holds them in the application.
class TableLegendPage : public View {
public:
    std::vector<std::shared_ptr<KLVTideView>> strips;
};

// Returns a block at the origin, which the caller moves into place. The tide strip is handed to
// `page`, which keeps it alive after this function returns.
std::shared_ptr<View> tableBlock(const GFSDataStorage& forecast, TableLegendPage& page, bool small, double width) {
    auto block = std::make_shared<View>();
    const auto theme = KLVAppTheme::colorTheme();
    block->setBackgroundColor(*theme->mainBgColor);
    auto scroll = std::make_shared<ScrollView>();
    block->addSubview(scroll);

    KLVSpotForecastLegendBuilder legend;
    legend.addDayTitleRowWithTimezone(TimeZone::gmt());
    auto zeroChart = KLVForecastHeightOfZeroTempChartBuilder().viewModelsForGFSStorage(forecast);
    auto rainChart = KLVPrecipitationChartBuilder().viewModelsForGFSStorage(forecast);
    std::vector<std::pair<double, std::shared_ptr<KLVLineChartCell>>> charts;
    // Starts below the day row (30) and the hour row (20). The rows then put the tide strip at
    // 165, the zero-degree chart at 285 and the precipitation chart at 410, and the table ends at
    // 510.
    double y = 30 + 20;
    for (const auto& row : kRows) {
        legend.addRow(KLVForecastTableRow(row.type, row.model, true), row.height);
        if (row.type == KLVForecastTableRowTypeHzerocChart || row.type == KLVForecastTableRowTypeComparePrecipitation) {
            auto cell = std::make_shared<KLVLineChartCell>();
            cell->setStyle(KLVLineChartCellStyle::modelsCompareStyle());
            cell->setViewModel(row.type == KLVForecastTableRowTypeHzerocChart ? zeroChart : rainChart);
            // The chart cell supplies the small legend view for its own row. The replacement
            // follows addRow, so the row is already in the builder.
            if (row.type == KLVForecastTableRowTypeHzerocChart) {
                legend.replaceHeightOfZeroChartRowWithSmallView(cell->smallLegendView(), nullptr);
            } else {
                legend.replacePrecipitationCompareRowWithSmallView(cell->smallLegendView(), nullptr);
            }
            // Only the position is noted here. The frame has to wait, because the legend's width
            // is known only after all rows are in and the overlay has been measured.
            charts.push_back({y, cell});
        }
        y += row.height;
    }
    const double tableHeight = y;
    const auto built = legend.build();

    auto overlay = std::make_shared<KLVWindTableLegendOverlayView>();
    overlay->setStyle(small ? KLVWindTableLegendRowCellStyle::smallLegend()
                            : KLVWindTableLegendRowCellStyle::detailedLegend());
    overlay->setIsSmall(small);
    overlay->setBackgroundColor(*theme->mainBgColor);
    overlay->setViewModel(std::make_shared<KLVWindTableLegendRowsViewModel>(small ? built->compactRows
                                                                                  : built->detailedRows));
    const Size fit = overlay->sizeThatFits(Size(width, tableHeight));
    // The compact legend is at least 44 wide, even if its contents need less; the detailed one
    // takes the width it measures.
    const double legendWidth = small ? std::max(fit.width, 44.0) : fit.width;
    overlay->setFrame(Rect(0, 0, legendWidth, fit.height));

    // The columns begin to the right of the legend, so its width is added to 40 x 32 = 1280. At
    // the far left of the scroll range the legend covers no column.
    const double contentWidth = legendWidth + kSteps * kColumn;
    scroll->setFrame(Rect(0, 0, width, tableHeight));
    scroll->setContentSize(Size(contentWidth, tableHeight));

    // Faint bands for the rows the table draws cell by cell, and the day band.
    double bandY = 0;
    // These add up to 165, so after the loop `bandY` is the top of the tide strip.
    const double bands[] = {30, 20, 25, 25, 25, 40};
    for (std::size_t i = 0; i < std::size(bands); ++i) {
        auto band = std::make_shared<View>();
        band->setFrame(Rect(legendWidth, bandY, kSteps * kColumn, bands[i]));
        band->setBackgroundColor(theme->mainTintColor->withAlpha(i % 2 ? 0.04 : 0.08));
        scroll->addSubview(band);
        bandY += bands[i];
    }

    auto tide = std::make_shared<KLVTideView>(Rect(0, 0, 500, 40));
    tide->setTideValues(forecast.tidalValues());
    tide->minTideValue = forecast.minTideValue();
    tide->maxTideValue = forecast.maxTideValue();
    tide->startTimestamp = static_cast<std::int64_t>(forecast.startTideTimestamp());
    tide->endTimestamp = static_cast<std::int64_t>(forecast.endTideTimestamp());
    tide->showTideViewInView(*scroll, Rect(legendWidth, bandY, contentWidth - legendWidth, 120));

    for (const auto& [chartY, cell] : charts) {
        // Comparing the view model pointers tells which chart the cell holds, and so which height
        // its row has.
        cell->setFrame(Rect(legendWidth, chartY, kSteps * kColumn, cell->viewModel() == zeroChart ? 125 : 100));
        cell->superviewLeftMargin = legendWidth;
        scroll->addSubview(cell);
    }
    // Added after the scroll view, so the legend is drawn above the columns that slide beneath it.
    block->addSubview(overlay);
    block->setFrame(Rect(0, 0, width, tableHeight));
    page.strips.push_back(tide);
    return block;
}

}  // namespace

// Everything is computed from sines of the step number or time, without randomness or a clock, so
// each call gives the same forecast.
GFSDataStoragePtr tableLegendFixtureForecast() {
    GFSDataStorageBuilder builder;
    builder.altitude = 1200;
    for (int i = 0; i < kSteps; ++i) {
        const double t = kStart + kLegendStep * i;
        // Eight three-hour steps make a day, so step 12 is day 1.5.
        const double day = i / 8.0;
        std::vector<KLVForecastParameter> p{
            {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindSpeed, 6 + 4 * std::sin(day * 1.7)},
            {KLVForecastModelTypeIconGlobal, KLVForecastParameterTypeHZeroC, 1700 + 1100 * std::sin(day * 1.3 + 0.4)},
            {KLVForecastModelTypeECMWF, KLVForecastParameterTypePrecipitation,
             std::max(0.0, 3.5 * std::sin(day * 2.1 + 1.0))},
            {KLVForecastModelTypeIconGlobal, KLVForecastParameterTypePrecipitation,
             std::max(0.0, 2.0 * std::sin(day * 1.6 + 2.0))},
        };
        // GFS: wet spells with snow in the coldest of them.
        const double gfsRain = std::max(0.0, 5.0 * std::sin(day * 1.9));
        p.push_back({KLVForecastModelTypeGFS27, KLVForecastParameterTypePrecipitation, gfsRain});
        // Snow falls only on odd days, counted from 0, and equals the full precipitation amount.
        // Step 12 is wet (about 1.4) and 12 / 8 = 1 is odd, so it gets snow; step 4 is wetter
        // (about 4.1) but lies in day 0 and stays rain.
        if (gfsRain > 0 && (i / 8) % 2 == 1) p.push_back({KLVForecastModelTypeGFS27, KLVForecastParameterTypeSnowfall, gfsRain});
        builder.addGFSDataItem(std::make_shared<GFSDataItem>(Date(t), std::move(p)));
    }
    // The curve starts one forecast step early and runs to the end of the last step, so it covers
    // every column from edge to edge.
    for (double t = kStart - kLegendStep; t <= kStart + kLegendStep * kSteps; t += 1800) {
        // One full turn takes 44,712 seconds, or 12.42 hours, so high water comes a little later
        // each day.
        const double phase = 2 * std::numbers::pi * (t - kStart) / 44712;
        builder.addTidalValue({t, -0.15 + (0.95 + 0.1 * std::sin((t - kStart) / 400000)) * std::cos(phase + 0.8)});
    }
    return builder.build();
}

std::shared_ptr<View> tableLegendCataloguePage(Size size) {
    const auto forecast = tableLegendFixtureForecast();
    auto page = std::make_shared<TableLegendPage>();
    page->setFrame(Rect(0, 0, size.width, size.height));
    page->setBackgroundColor(*KLVAppTheme::colorTheme()->mainBgColor);
    auto scroll = std::make_shared<ScrollView>();
    scroll->setFrame(page->bounds());
    page->addSubview(scroll);
    double y = 0;
    for (const bool small : {false, true}) {
        auto block = tableBlock(*forecast, *page, small, size.width);
        // Moves the block down by the height used so far. Each block is 510 high and followed by a
        // gap of 12, so the second starts at 522 and the content ends at 1044.
        Rect f = block->frame();
        f.origin.y = y;
        block->setFrame(f);
        scroll->addSubview(block);
        y += f.height() + 12;
    }
    scroll->setContentSize(Size(size.width, y));
    return page;
}

}  // namespace kelvra::catalogue
