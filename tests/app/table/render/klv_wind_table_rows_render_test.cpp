// Renders a small forecast table with every kind of drawn row (and the day headers above it), in
// both colour themes, for people to look at.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/table/model/klv_forecast_table_profile.h"
#include "app/table/model/klv_wind_color_calculator.h"
#include "app/table/klv_wind_table_day_view.h"
#include "app/table/klv_wind_table_drawn_row.h"
#include "app/table/klv_wind_table_moon_rows.h"
#include "app/table/klv_wind_table_precipitation_row.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "app/table/klv_wind_table_value_rows.h"
#include "app/table/klv_wind_table_wind_rows.h"
#include "app/styles/fonts.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/image.h"
#include "screens.h"

namespace kelvra {
namespace {

// Builds a forecast table picture from invented numbers, using the same row and header classes as
// the app, and saves it once for each colour theme. A fixed set of steps feeds a list of row
// makers; rendering asks each maker for a fresh row per column, stacks the rows by height, and
// paints legend, columns and day headers into a single image. The order of the makers decides both
// the vertical layout and which legend titles apply. The assertions cover little: that the images
// get saved and which header is active. Whether the rows look right is left to the viewer.
constexpr int kColumns = 12;
constexpr double kRowsColumn = 32;
constexpr double kLegend = 128;
// Seconds per column: 10800 is three hours, so 8 columns make a day and the 12 columns cover a day
// and a half.
constexpr double kRowsStep = 10800;
// 2024-06-01 00:00 UTC.
constexpr double kDay0 = 1717200000;

// One forecast step's values.
struct Step {
    // Wind and gust are in m/s and pressure is in pascals; the row makers convert both for
    // display. Cloud cover is in percent.
    double wind, gust, direction, tempC, pressure, rain, cloudHigh, cloudMid, cloudLow;
    int condition;
    // The moon phase runs from -100 to 100: 0 is a new moon, either end is a full one, and the
    // sign tells which side is lit.
    double swell, swellDirection, moonPhase, fish;
};

// Needs one entry for each of the kColumns columns, because stepAt limits its index by kColumns
// and not by the size of this list. The list is static, so references to its steps stay valid
// between calls.
const std::vector<Step>& steps() {
    static const std::vector<Step> s = {
        // wind gust dir  temp pressure  rain hi  mid  low cond swell dir  moon  fish
        {1.5, 3.0, 0, 12, 100800, 0.0, 10, 0, 0, 1, 0.4, 0, -100, 0.1},
        {3.0, 5.5, 30, 11, 100600, 0.0, 40, 10, 0, 2, 0.6, 30, -75, 0.35},
        {5.5, 8.0, 60, 13, 100300, 0.1, 70, 30, 10, 3, 0.9, 60, -50, 0.45},
        {7.5, 11.0, 90, 17, 100000, 0.6, 90, 60, 40, 5, 1.2, 90, -25, 0.6},
        {9.5, 14.0, 135, 21, 99600, 2.4, 100, 90, 80, 6, 1.6, 120, 0, 0.75},
        {12.0, 17.0, 180, 24, 99200, 5.0, 100, 100, 100, 7, 2.1, 150, 25, 0.9},
        {14.0, 20.0, 225, 22, 99000, 1.2, 80, 80, 60, 11, 2.6, 180, 50, 0.65},
        {11.0, 16.0, 270, 18, 99300, 0.3, 50, 50, 30, 8, 2.2, 210, 75, 0.5},
        {8.0, 12.0, 315, 14, 99700, 0.8, 30, 20, 10, 9, 1.8, 240, 100, 0.32},
        {6.0, 9.0, 330, 9, 100100, 2.0, 10, 10, 0, 10, 1.3, 270, 60, 0.2},
        {4.0, 6.0, 350, 6, 100500, 0.0, 0, 0, 0, 1, 0.9, 300, 30, 0.4},
        {2.0, 4.0, 10, 4, 101000, 0.0, 0, 0, 0, 1, 0.5, 330, 10, 0.55},
    };
    return s;
}

// Clamping lets makers ask for the neighbours of the edge columns: stepAt(-1) gives step 0 and
// stepAt(12) gives step 11, so the first and last columns see their own values repeated outside
// the table.
const Step& stepAt(int i) { return steps()[static_cast<std::size_t>(std::clamp(i, 0, kColumns - 1))]; }
double kelvin(double c) { return c + 273.15; }

// The rows of one column, top to bottom, made by `make(column)`.
using RowMaker = std::function<std::unique_ptr<KLVWindTableRow>(int column)>;

// A maker may be called several times for the same column (column 0 is built for its height, for
// its title and for drawing), so it must return an equal row each time. Makers leave frame and
// offsetX unset; renderTable fills them in before drawing. Inserting or moving a maker shifts the
// positions that legendTitleOf relies on.
std::vector<RowMaker> rowMakers() {
    std::vector<RowMaker> makers;
    makers.push_back([](int) { return std::make_unique<KLVWindTableWindDayRow>(); });
    makers.push_back([](int i) {
        auto row = std::make_unique<KLVWindTableWindHourRow>();
        const double t = kDay0 + i * kRowsStep;
        row->date = Date(t);
        // The column is centred on its time: column 2 stands for 06:00 and covers 04:30 to 07:30.
        // Column 6 covers 16:30 to 19:30, so sunset at 19:12 falls inside it and its night shade
        // starts part of the way across.
        row->startTime = t - kRowsStep / 2;
        row->endTime = t + kRowsStep / 2;
        // Midnight of the day the column belongs to, so that sunrise and sunset are taken from the
        // right day: column 8 lies 86400 seconds after the start and already gets the second
        // day's.
        const double day = kDay0 + std::floor((t - kDay0) / 86400) * 86400;
        row->sunriseTime = day + 4.5 * 3600;
        row->sunsetTime = day + 19.2 * 3600;
        row->paddingTop = 30;
        return row;
    });
    makers.push_back([](int i) {
        auto row = std::make_unique<KLVWindTableWindDirectionRow>();
        row->direction = stepAt(i).direction;
        row->isDataAvailable = i != 10;  // one step without data shows the no-data symbol
        row->setLegendTitle(KLVWindTableWindDirectionRow::classLegendTitle());
        return row;
    });
    // Serves both the wind and the gust row. The inner lambdas capture gust by value because the
    // maker outlives this call.
    const auto windRow = [](bool gust) {
        return [gust](int i) {
            auto row = std::make_unique<KLVWindTableNumberValueRow>();
            const auto speed = [gust](int k) { return gust ? stepAt(k).gust : stepAt(k).wind; };
            row->value = speed(i);
            row->prevValue = speed(i - 1);
            row->nextValue = speed(i + 1);
            row->isDataAvailable = true;
            row->useLumaForWind = true;
            row->colorFunctor = KLVWindTableRowColorUtil::windSpeedColorFunctor();
            // Affects only the printed number: 7.5 m/s becomes 14.58 and prints as 15. The colour
            // scale still receives m/s, at the value itself and halfway to each neighbour.
            row->valueUnitsTransformer = [](double ms) { return ms / 0.514444; };
            row->valueToStringTransformer = [](double kn) { return std::to_string(static_cast<int>(std::lround(kn))); };
            return std::unique_ptr<KLVWindTableRow>(std::move(row));
        };
    };
    makers.push_back(windRow(false));
    makers.push_back(windRow(true));
    makers.push_back([](int i) {
        auto row = std::make_unique<KLVWindTableWindTempRow>();
        row->prevTempKelvin = kelvin(stepAt(i - 1).tempC);
        row->tempKelvin = kelvin(stepAt(i).tempC);
        row->nextTempKelvin = kelvin(stepAt(i + 1).tempC);
        row->isDataAvailable = true;
        return row;
    });
    makers.push_back([](int i) {
        // A number without a colour scale prints in the theme's tint.
        auto row = std::make_unique<KLVWindTableNumberValueRow>();
        row->value = stepAt(i).pressure;
        row->isDataAvailable = true;
        // Pascals to hectopascals: 100800 prints as 1008.
        row->valueToStringTransformer = [](double pa) { return std::to_string(static_cast<int>(std::lround(pa / 100))); };
        return row;
    });
    makers.push_back([](int i) {
        auto row = std::make_unique<KLVWindTableImageRow>();
        const int condition = stepAt(i).condition;
        row->image = renderImage(Size(26, 26), 2, false, [condition](GraphicsContext& ctx) {
            if (condition <= 3) {
                ctx.setFillColor(Color::fromHex(0xFFC94A));
                ctx.fillEllipse(Rect(3, 3, 14, 14));
            }
            if (condition >= 2) {
                ctx.setFillColor(Color::fromHex(0xC9D6E0));
                ctx.fillEllipse(Rect(6, 10, 12, 10));
                ctx.fillEllipse(Rect(12, 8, 12, 12));
                ctx.fillRect(Rect(10, 15, 10, 5));
            }
        });
        row->isDataAvailable = true;
        return row;
    });
    makers.push_back([](int i) {
        auto row = std::make_unique<KLVWindTableKiteSizeRow>();
        row->speedMS = stepAt(i).wind;
        row->isDataAvailable = true;
        return row;
    });
    makers.push_back([](int i) {
        auto row = std::make_unique<KLVWindTableSailSizeRow>();
        const double ms = stepAt(i).wind;
        row->speedColor = colorForWindSpeed(static_cast<float>(ms)).withAlpha(1);
        // Below 4 m/s there is no sail, and the column counts as having no data. Otherwise the
        // size shrinks as the wind grows, within limits: 5.5 m/s would give 16.4 and is held at
        // 10, while 14 m/s gives 6.43.
        const double size = ms < 4 ? 0 : std::clamp(90.0 / ms, 3.2, 10.0);
        // Prints one decimal, cut off and not rounded: 9.47 becomes "9.4".
        if (size > 0) row->sailSizeString = std::to_string(static_cast<int>(size)) + "." +
                                            std::to_string(static_cast<int>(size * 10) % 10);
        row->isDataAvailable = size > 0;
        return row;
    });
    makers.push_back([](int i) {
        auto row = std::make_unique<KLVWindTablePrecipitationRow>();
        // The neighbours let the water area and the cloud bands meet those of the adjoining
        // columns at the shared edge.
        const Step &p = stepAt(i - 1), &c = stepAt(i), &n = stepAt(i + 1);
        row->prevPrecipitationMM = p.rain, row->precipitationMM = c.rain, row->nextPrecipitationMM = n.rain;
        row->prevCloudHigh = p.cloudHigh, row->cloudHigh = c.cloudHigh, row->nextCloudHigh = n.cloudHigh;
        row->prevCloudMid = p.cloudMid, row->cloudMid = c.cloudMid, row->nextCloudMid = n.cloudMid;
        row->prevCloudLow = p.cloudLow, row->cloudLow = c.cloudLow, row->nextCloudLow = n.cloudLow;
        row->condition = c.condition;
        return row;
    });
    makers.push_back([](int i) {
        auto row = std::make_unique<KLVWindTableSeaRow>();
        row->haveSwellData = true;
        row->swellSize = static_cast<float>(stepAt(i).swell);
        // The same maximum in every column keeps the bars comparable; the tallest swell, 2.6,
        // still fits under it.
        row->swellSizeScaleMax = 3;
        row->swellDirection = static_cast<float>(stepAt(i).swellDirection);
        return row;
    });
    makers.push_back([](int) { return std::make_unique<KLVWindTableTideRow>(); });
    makers.push_back([](int i) {
        auto row = std::make_unique<KLVWindTablePressureGraphRow>();
        // Drawing this row clamps its pressures to 98500 to 103500; the steps stay between 99000
        // and 101000, so the curve is not flattened.
        row->prevPressure = stepAt(i - 1).pressure;
        row->pressure = stepAt(i).pressure;
        row->nextPressure = stepAt(i + 1).pressure;
        return row;
    });
    makers.push_back([](int i) {
        auto row = std::make_unique<KLVWindTableMoonRow>();
        row->haveData = true;
        row->moonPhase = stepAt(i).moonPhase;
        // Only two columns get a time, to show both layouts side by side: with text the disc moves
        // down until just its upper half is visible.
        if (i == 2) row->dateString = "06:12";
        if (i == 9) row->dateString = "21:47";
        return row;
    });
    makers.push_back([](int i) {
        auto row = std::make_unique<KLVWindTableSolunarFishRow>();
        row->fishActivity = stepAt(i).fish;
        return row;
    });
    makers.push_back([](int) { return std::make_unique<KLVWindTableChartCompareRow>(); });
    return makers;
}

// The rows without a title of their own are named by their builders; these stand in for them.
std::string legendTitleOf(const KLVWindTableRow& row, std::size_t index) {
    // Indexed by position in rowMakers. An empty entry means the row supplies its own title, as do
    // rows past the end of the list.
    static const std::vector<std::string> named = {"", "", "", "Wind speed, kn", "Wind gusts, kn", "", "Pressure, hPa",
                                                   "Weather", "", "Sail size, m²"};
    if (index < named.size() && !named[index].empty()) return named[index];
    if (dynamic_cast<const KLVWindTableChartCompareRow*>(&row)) return "Compare chart (a view)";
    return row.legendTitle();
}

// Reads the current theme, so the caller must set it first. The wind colour source and the day
// row's title are shared by the whole process and are reset before returning.
Image renderTable() {
    // Static, so the colour source lambda can use it without a capture and it outlives the call.
    static KLVWindColorCalculator calculator(KLVForecastTableProfile::defaultColorItems());
    setWindSpeedColorSource([](double ms) { return calculator.colorStructForSpeedMS(ms); });
    const auto session = YQSession::session();
    session->setTimeUnit(YQTimeUnit24);
    session->setTemperatureUnit(YQTemperatureUnitCelsius);
    session->setPrateUnit(YQPrateUnitMM);
    session->setHeightUnit(YQHeightUnitMeters);
    KLVWindTableWindDayRow::setLegendTitle("Day");

    const auto makers = rowMakers();
    // Each row's top is the sum of the heights above it, measured on column 0 only. The columns
    // therefore line up only as long as a row kind has the same height in every column.
    double height = 0;
    std::vector<double> tops;
    for (const auto& make : makers) {
        tops.push_back(height);
        height += make(0)->rowHeight();
    }
    const double width = kLegend + kColumns * kRowsColumn;
    ImageContext image(Size(width, height), true, 2);
    GraphicsContext& ctx = image.context();
    const bool light = KLVAppTheme::colorTheme()->type == KLVColorThemeType::Light;
    // Rows leave much of their frame unpainted, so the background has to be down before them.
    ctx.setFillColor(light ? Color::whiteColor() : Color::fromHex(0x0E2233));
    ctx.fillRect(Rect(0, 0, width, height));

    // Legend column.
    TextAttributes legend;
    legend.font = ztmFontOfSize(10).value_or(Font::systemFont(10));
    legend.foregroundColor = light ? Color::fromHex(0x27465A) : Color(1, 1, 1, 0.7);
    // Column 0's rows are built here just for their titles. The separator lines go in before the
    // columns, so the rows paint over them.
    for (std::size_t r = 0; r < makers.size(); ++r) {
        const auto row = makers[r](0);
        ctx.drawText(AttributedString(legendTitleOf(*row, r), legend), Rect(6, tops[r] + 4, kLegend - 10, 30));
        ctx.setStrokeColor(legend.foregroundColor->withAlpha(0.15));
        ctx.setLineWidth(1);
        ctx.strokeLine(Point(0, tops[r]), Point(width, tops[r]));
    }

    // Columns: each draws its rows one after another into the same state, as the table does.
    for (int i = 0; i < kColumns; ++i) {
        // Saving and restoring around each column undoes its shift and clip. Otherwise the shifts
        // would add up and each new clip would be cut down by the previous ones.
        ctx.save();
        ctx.translate(kLegend + kRowsColumn * i, 0);
        ctx.clipToRect(Rect(0, 0, kRowsColumn, height));
        ctx.setLineWidth(1);
        for (std::size_t r = 0; r < makers.size(); ++r) {
            auto row = makers[r](i);
            row->frame = Rect(0, tops[r], kRowsColumn, row->rowHeight());
            // The frame's x stays 0 because the context is already shifted; offsetX carries the
            // column's real place, which the cloud ripple needs to run on from one column to the
            // next.
            row->offsetX = kRowsColumn * i;
            row->drawInContext(ctx);
            if (dynamic_cast<KLVWindTableTideRow*>(row.get()) || dynamic_cast<KLVWindTableChartCompareRow*>(row.get())) {
                // Rows that only reserve their height: show the space they keep.
                ctx.setStrokeColor(legend.foregroundColor->withAlpha(0.25));
                ctx.setLineDash(0, {2, 3});
                ctx.strokeRect(Rect(0.5, tops[r] + 4, kRowsColumn - 1, row->rowHeight() - 8));
                // Rows in a column share the drawing state, so a dash left on here would carry
                // over into the pressure graph below the tide row.
                ctx.setLineDash(0, {});
            }
        }
        ctx.restore();
    }

    // Day headers over the day rows: the first day starts at the scroll position (active), the
    // second is 256 points away (inactive).
    auto content = std::make_shared<View>(Rect(0, 0, kColumns * kRowsColumn, 30));
    // Eight columns are one full day, 256 points; the second header gets the remaining four.
    auto today = std::make_shared<KLVWindTableDayView>(Rect(0, 0, 8 * kRowsColumn, 30));
    auto tomorrow = std::make_shared<KLVWindTableDayView>(Rect(8 * kRowsColumn, 0, 4 * kRowsColumn, 30));
    today->setDate(Date(kDay0), 0);
    today->setRise(Date(kDay0 + 4.5 * 3600));
    today->setSet(Date(kDay0 + 19.2 * 3600));
    tomorrow->setDate(Date(kDay0 + 86400), 0);
    tomorrow->setRise(Date(kDay0 + 86400 + 4.5 * 3600));
    tomorrow->setSet(Date(kDay0 + 86400 + 19.2 * 3600));
    content->addSubview(today);
    content->addSubview(tomorrow);
    // Headers follow scroll posts only while they sit in a parent view, so both are added first.
    // The layout pass then places their title blocks before they are checked and drawn.
    postWindTableViewDidScroll(0);
    content->layoutIfNeeded();
    EXPECT_TRUE(today->titleIsActive());
    EXPECT_FALSE(tomorrow->titleIsActive());
    ctx.save();
    // The headers are laid out from x 0, so they are shifted past the legend, and they come last
    // to lie on top of the columns.
    ctx.translate(kLegend, 0);
    content->drawHierarchy(ctx);
    ctx.restore();

    setWindSpeedColorSource(nullptr);
    KLVWindTableWindDayRow::setLegendTitle(std::nullopt);
    return image.image();
}

// The theme is shared with other tests, so the one found at the start is put back at the end.
TEST(KLVWindTableRowRender, EveryRowKindInBothThemes) {
    const auto theme = KLVAppTheme::defaultTheme();
    const auto previous = theme->currentColorTheme();

    theme->setCurrentColorTheme(KLVColorTheme::mainColorTheme());
    const Image dark = renderTable();
    ASSERT_FALSE(dark.isNull());
    EXPECT_TRUE(::kelvra::testing::saveScreen("table-rows.png", dark.pngData()));

    theme->setCurrentColorTheme(KLVColorTheme::lightColorTheme());
    const Image light = renderTable();
    EXPECT_TRUE(::kelvra::testing::saveScreen("table-rows-light.png", light.pngData()));

    theme->setCurrentColorTheme(previous);
}

}  // namespace
}  // namespace kelvra
