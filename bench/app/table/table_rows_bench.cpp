// Drawing the forecast table's rows at scale 2, as the table does when a column comes into view:
// one 32-point column of every drawn row kind (the rows made once, drawn on every iteration), and
// the precipitation row alone, whose three cloud bands stroke a line every half point, and each
// row of the column alone.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/forecast/color_utils.h"
#include "program_wiring.h"
#include "app/table/klv_wind_table_drawn_row.h"
#include "app/table/klv_wind_table_moon_rows.h"
#include "app/table/klv_wind_table_precipitation_row.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "app/table/klv_wind_table_value_rows.h"
#include "app/table/klv_wind_table_wind_rows.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/graphics_context.h"

namespace kelvra {
namespace {

// Twelve rows come out, the wind speed kind twice, and their order fixes the index that
// BM_DrawOneRow takes: 0 is the hour, 1 the direction, 2 and 3 the wind speeds, 7 the
// precipitation, 11 the fish activity. A row put in or taken out in the middle shifts the results
// of all rows after it.
std::vector<std::unique_ptr<KLVWindTableRow>> columnRows() {
    std::vector<std::unique_ptr<KLVWindTableRow>> rows;
    auto hour = std::make_unique<KLVWindTableWindHourRow>();
    hour->date = Date(1717210800);
    // The column spans three hours, 5400 s on either side of its date. Sunrise falls 200 s before
    // the end and sunset long after it, so the change from night to day lies inside the column.
    hour->startTime = 1717205400, hour->endTime = 1717216200;
    hour->sunriseTime = 1717216000, hour->sunsetTime = 1717268000;
    rows.push_back(std::move(hour));
    auto direction = std::make_unique<KLVWindTableWindDirectionRow>();
    direction->direction = 135, direction->isDataAvailable = true;
    rows.push_back(std::move(direction));
    for (double v : {7.5, 11.0}) {
        auto wind = std::make_unique<KLVWindTableNumberValueRow>();
        wind->value = v, wind->prevValue = v - 2, wind->nextValue = v + 2, wind->isDataAvailable = true;
        wind->useLumaForWind = true;
        wind->colorFunctor = KLVWindTableRowColorUtil::windSpeedColorFunctor();
        // 7.5 m/s divided by 0.514444 is 14.58 knots; the string transformer adds a half and cuts
        // the fraction, which gives "15". 11 m/s is 21.38 knots and gives "21". Adding a half
        // rounds correctly only for values that are not negative.
        wind->valueUnitsTransformer = [](double ms) { return ms / 0.514444; };
        wind->valueToStringTransformer = [](double kn) { return std::to_string(static_cast<int>(kn + 0.5)); };
        rows.push_back(std::move(wind));
    }
    auto temp = std::make_unique<KLVWindTableWindTempRow>();
    temp->prevTempKelvin = 288, temp->tempKelvin = 291, temp->nextTempKelvin = 293, temp->isDataAvailable = true;
    rows.push_back(std::move(temp));
    auto kite = std::make_unique<KLVWindTableKiteSizeRow>();
    kite->speedMS = 8, kite->isDataAvailable = true;
    rows.push_back(std::move(kite));
    auto sail = std::make_unique<KLVWindTableSailSizeRow>();
    sail->speedColor = colorForWindSpeed(8).withAlpha(1), sail->sailSizeString = "6.4", sail->isDataAvailable = true;
    rows.push_back(std::move(sail));
    auto rain = std::make_unique<KLVWindTablePrecipitationRow>();
    rain->prevPrecipitationMM = 0.4, rain->precipitationMM = 1.2, rain->nextPrecipitationMM = 0.8;
    rain->cloudHigh = rain->cloudMid = rain->cloudLow = 70, rain->condition = 6;
    rows.push_back(std::move(rain));
    auto sea = std::make_unique<KLVWindTableSeaRow>();
    sea->haveSwellData = true, sea->swellSize = 1.4f, sea->swellSizeScaleMax = 3, sea->swellDirection = 250;
    rows.push_back(std::move(sea));
    auto pressure = std::make_unique<KLVWindTablePressureGraphRow>();
    pressure->prevPressure = 100800, pressure->pressure = 101000, pressure->nextPressure = 101300;
    rows.push_back(std::move(pressure));
    auto moon = std::make_unique<KLVWindTableMoonRow>();
    moon->haveData = true, moon->moonPhase = 35;
    rows.push_back(std::move(moon));
    auto fish = std::make_unique<KLVWindTableSolunarFishRow>();
    fish->fishActivity = 0.6;
    rows.push_back(std::move(fish));
    // The rows are stacked without gaps: each starts at the sum of the heights above it. The
    // heights are read after the rows' values are set.
    double y = 0;
    for (auto& row : rows) {
        row->frame = Rect(0, y, 32, row->rowHeight());
        y += row->rowHeight();
    }
    return rows;
}

void BM_DrawColumnOfEveryRow(benchmark::State& state) {
    graphics::setScreenScale(2);
    testing::wireAsTheProgram();
    auto rows = columnRows();
    // The bottom edge of the last row is the height of the whole column. This relies on the
    // stacking in columnRows and on there being at least one row.
    const double height = rows.back()->frame.origin.y + rows.back()->frame.size.height;
    // One image serves all iterations, so making it is not timed and each pass draws over the
    // pixels of the one before. 32 points at scale 2 are 64 pixels across.
    ImageContext image(Size(32, height), false, 2);
    for (auto _ : state) {
        GraphicsContext& ctx = image.context();
        // The context lives on between iterations; saving and restoring its state keeps clips or
        // transforms left by the rows from piling up over the passes.
        ctx.save();
        for (auto& row : rows) row->drawInContext(ctx);
        ctx.restore();
    }
}
BENCHMARK(BM_DrawColumnOfEveryRow)->Unit(benchmark::kMicrosecond);

// The values equal those of row 7 in columnRows, but the frame is fixed at 60 points high instead
// of following rowHeight().
void BM_DrawPrecipitationRow(benchmark::State& state) {
    graphics::setScreenScale(2);
    KLVWindTablePrecipitationRow row;
    row.frame = Rect(0, 0, 32, 60);
    row.prevPrecipitationMM = 0.4, row.precipitationMM = 1.2, row.nextPrecipitationMM = 0.8;
    row.cloudHigh = row.cloudMid = row.cloudLow = 70, row.condition = 6;
    ImageContext image(Size(32, 60), false, 2);
    for (auto _ : state) row.drawInContext(image.context());
}
BENCHMARK(BM_DrawPrecipitationRow)->Unit(benchmark::kMicrosecond);

// Each row of the column alone, by its index in the column.
void BM_DrawOneRow(benchmark::State& state) {
    graphics::setScreenScale(2);
    testing::wireAsTheProgram();
    auto rows = columnRows();
    // The row keeps the frame it was given in the column, so its y is still the sum of the heights
    // above it, not 0.
    auto& row = rows[static_cast<std::size_t>(state.range(0))];
    ImageContext image(Size(32, 600), false, 2);
    for (auto _ : state) row->drawInContext(image.context());
}
// The range must follow the number of rows in columnRows: 0 to 11 covers the twelve, and a larger
// bound would index past the end of the vector.
BENCHMARK(BM_DrawOneRow)->DenseRange(0, 11)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvra
