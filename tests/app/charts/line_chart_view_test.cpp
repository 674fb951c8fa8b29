#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/charts/line_chart_limits.h"
#include "app/charts/line_chart_view.h"
#include "platform/graphics/engine.h"
#include "platform/ui/window.h"
#include "screens.h"

namespace kelvra {
namespace {

KLVLineChartDataSet::Ref wave(int columns, double base, double amplitude, Color color, const std::string& title) {
    auto set = std::make_shared<KLVLineChartDataSet>();
    set->title = title;
    set->lineColor = makeColor(color);
    set->legendColor = set->lineColor;
    for (int k = 0; k < columns; ++k)
        set->values.push_back(KLVLineChartDataValue::valueWithXY(10800.0 * k, base + amplitude * std::sin(k / 4.0)));
    return set;
}

KLVLineChartViewModelPtr comparison(int columns) {
    auto vm = std::make_shared<KLVLineChartViewModel>();
    auto ecmwf = wave(columns, 12, 7, Color::fromHex(0xF5A623), "ecmwf");
    ecmwf->colorFunctor = [](double v) { return Color(v / 25, 0.5, 1 - v / 25, 1); };
    ecmwf->fillAlpha = 0.3;
    auto gfs = wave(columns, 10, 5, Color::fromHex(0x4FC3F7), "gfs");
    gfs->lineDashLengths = {6, 4};
    vm->dataSets = {ecmwf, gfs, wave(columns - 6, 8, 4, Color::fromHex(0x81C784), "icon")};
    return vm;
}

std::vector<charts::ChartLimitLinePtr> gridFor(const KLVLineChartRange& range, const KLVLineChartCellStyle& style) {
    std::vector<charts::ChartLimitLinePtr> lines;
    for (const auto& limit : KLVLineChartCellLimitBuilder().limitsForMinY(range.minY, range.maxY)) {
        auto line = std::make_shared<charts::ChartLimitLine>();
        line->limit = limit.y();
        line->lineWidth = limit.isMajor() ? 2 : 1;
        line->lineColor = limit.isMajor() ? *style.majorGridColor : *style.gridColor;
        lines.push_back(line);
    }
    return lines;
}

class LineChartViewTest : public ::testing::Test {
protected:
    void SetUp() override { graphics::setScreenScale(2); }

    std::shared_ptr<KLVLineChartView> chartFor(const KLVLineChartViewModelPtr& vm, double width) {
        auto view = KLVLineChartView::create();
        view->setFrame(Rect(0, 0, width, 160));
        view->setStyle(KLVLineChartCellStyle::modelsCompareStyle());
        view->setViewModel(vm);
        const auto range = KLVLineChartDrawnRange(*vm);
        view->setMinMax(range.minY, range.maxY);
        view->setLimitLines(gridFor(range, *view->style()));
        view->layoutIfNeeded();
        return view;
    }
};

TEST_F(LineChartViewTest, BatchesTileTheColumns) {
    auto view = chartFor(comparison(40), 40 * 32);
    const auto& batches = view->chartViews();
    ASSERT_EQ(batches.size(), 5u);
    const double widths[] = {304, 288, 288, 288, 4 * 32 - 16};
    double x = 0;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        EXPECT_EQ(batches[i]->frame(), Rect(x, 0, widths[i], 160)) << i;
        EXPECT_EQ(batches[i]->leftInset(), i == 0 ? 0 : 32) << i;
        EXPECT_EQ(batches[i]->rightInset(), i == 4 ? 0 : 32) << i;
        EXPECT_EQ(batches[i]->chartView()->leftAxis().limitLines().size(), view->limitLines().size());
        x += widths[i];
    }
    // The first column's point half a column in: the x axis starts half a step early.
    EXPECT_EQ(batches[0]->chartView()->xAxis().axisMinimum, -5400);
    EXPECT_EQ(batches[4]->chartView()->xAxis().axisMaximum, 39 * 10800 + 5400);

    // End dots at the last column of each line, on the line's last value.
    ASSERT_EQ(view->dotViews().size(), 3u);
    EXPECT_EQ(view->dotViews()[0]->frame().origin.x, 32 * 39 + 16 - 4);
    EXPECT_EQ(view->dotViews()[2]->frame().origin.x, 32 * 33 + 16 - 4);
    const double lastY = view->viewModel()->dataSets[0]->values.back()->y();
    EXPECT_NEAR(view->dotViews()[0]->frame().origin.y,
                (view->maxValue() - lastY) * 160 / (view->maxValue() - view->minValue()) - 4, 1e-9);

    // A shorter chart leaves no stale batch behind.
    view->setViewModel(comparison(8));
    view->layoutIfNeeded();
    ASSERT_EQ(view->chartViews().size(), 1u);
    EXPECT_EQ(view->chartViews()[0]->frame().size.width, 304);
    EXPECT_EQ(view->subviews().size(), 1u + 3u);
}

TEST_F(LineChartViewTest, WritesTheComparisonChart) {
    auto view = chartFor(comparison(40), 40 * 32);
    const Image image = renderViewToImage(*view, 1);
    // The chart background shows where no line passes.
    const Color corner = *image.pixelColor(2, 2);
    const Color bg = Color::fromHex(0x224055);
    EXPECT_NEAR(corner.red, bg.red, 0.01);
    EXPECT_NEAR(corner.green, bg.green, 0.01);
    EXPECT_NEAR(corner.blue, bg.blue, 0.01);
    EXPECT_TRUE(testing::saveScreen("line_chart_comparison.png", image.pngData()));
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

KLVLineChartViewModelPtr withMarkers(std::vector<std::pair<double, bool>> points) {
    auto vm = std::make_shared<KLVLineChartViewModel>();
    auto set = std::make_shared<KLVLineChartDataSet>();
    for (std::size_t k = 0; k < points.size(); ++k) {
        KLVLineChartValueMeta meta;
        (points[k].second ? meta.topImage : meta.bottomImage) = Image::withColor(Color::redColor(), {10, 10}, 1);
        set->values.push_back(std::make_shared<KLVLineChartDataValue>(k * 3600.0, points[k].first, meta));
    }
    vm->dataSets = {set};
    return vm;
}

TEST(LineChartMarkersView, PlacesImagesBesideTheFirstLineAndHidesThoseOutside) {
    auto markers = std::make_shared<KLVLineChartCellMarkersView>();
    markers->setFrame(Rect(0, 0, 200, 100));
    markers->setMinMax(0, 100);
    // Above 50 (fits), above 95 (crosses the top), below 50 (fits), below 5 (reaches the bottom).
    markers->setViewModel(withMarkers({{50, true}, {95, true}, {50, false}, {5, false}}));
    markers->layoutIfNeeded();
    ASSERT_EQ(markers->upperMarkerViewsByIndex().size(), 2u);
    ASSERT_EQ(markers->lowerMarkerViewsByIndex().size(), 2u);
    EXPECT_EQ(markers->upperMarkerViewsByIndex().at(0)->frame(), Rect(-5, 37, 10, 10));
    EXPECT_TRUE(markers->upperMarkerViewsByIndex().at(1)->isHidden());
    EXPECT_EQ(markers->lowerMarkerViewsByIndex().at(2)->frame(), Rect(64 - 5, 53, 10, 10));
    EXPECT_FALSE(markers->lowerMarkerViewsByIndex().at(2)->isHidden());
    EXPECT_TRUE(markers->lowerMarkerViewsByIndex().at(3)->isHidden());

    // A new view model replaces every image.
    markers->setViewModel(withMarkers({{50, true}}));
    EXPECT_EQ(markers->subviews().size(), 1u);
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

// A line of five values at 5 with a gap at x 2, straight, red and 4 points wide.
std::shared_ptr<charts::LineChartDataSet> lineWithAGap() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto set = std::make_shared<charts::LineChartDataSet>(
        std::vector<charts::ChartDataEntry>{{0, 5}, {1, 5}, {2, nan}, {3, 5}, {4, 5}}, "");
    set->mode = charts::LineChartMode::Linear;
    set->lineWidth = 4;
    set->colors = {Color::fromHex(0xFF0000)};
    return set;
}

// The set alone on a chart 420 x 100 whose values run from 0 to 10: x = 10 + k × 100, the value 5
// at y 50 and the axis at y 90.
std::shared_ptr<charts::CombinedChartView> chartOf(const charts::LineChartDataSetPtr& set) {
    auto data = std::make_shared<charts::CombinedChartData>();
    data->lineData = std::make_shared<charts::LineChartData>(std::vector<charts::LineChartDataSetPtr>{set});
    auto view = View::create<charts::CombinedChartView>();
    view->setFrame(Rect(0, 0, 420, 100));
    view->leftAxis().axisMinimum = 0;
    view->leftAxis().axisMaximum = 10;
    view->setData(data);
    return view;
}

// A value that is not a number is a gap: the line stops before it and starts again after it.
TEST(CombinedChartViewGaps, LineBreaksAtMissingValues) {
    const auto view = chartOf(lineWithAGap());
    const Image image = renderViewToImage(*view, 1);
    const auto red = [&](int x) { return image.pixelColor(x, 50)->red > 0.5 && image.pixelColor(x, 50)->alpha > 0.5; };
    EXPECT_TRUE(red(60));
    EXPECT_TRUE(red(360));
    EXPECT_FALSE(red(210));
    EXPECT_FALSE(red(160));
}

// A filled line with a gap is filled under each run of values down to the axis and stroked along
// them, and one drawing works out its runs once.
TEST(CombinedChartViewGaps, FilledLineWorksOutItsRunsOncePerDrawing) {
    const auto set = lineWithAGap();
    set->drawFilledEnabled = true;
    set->fill = charts::LinearGradientFill{Gradient{{Color::fromHex(0x0000FF), Color::fromHex(0x0000FF)}, {}}, 90, std::nullopt};
    set->fillAlpha = 1;
    const auto view = chartOf(set);
    const int scansBefore = view->gapRunScans();
    const Image image = renderViewToImage(*view, 1);
    EXPECT_EQ(view->gapRunScans() - scansBefore, 1);
    const auto colour = [&](int x, int y) { return image.pixelColor(x, y).value_or(Color()); };
    for (int x : {60, 360}) {
        EXPECT_GT(colour(x, 50).red, 0.5) << x;   // the line
        EXPECT_GT(colour(x, 75).blue, 0.5) << x;  // the fill under it
    }
    for (int x : {160, 210, 260}) EXPECT_LT(colour(x, 75).alpha, 0.1) << x;  // nothing under the gap
}

}  // namespace
}  // namespace kelvra
