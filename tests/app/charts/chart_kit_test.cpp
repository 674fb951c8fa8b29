/*
 * Exercises a scrolling chart canvas, its line layers and a spline calculator by comparing ranges,
 * frames and curve points with worked-out values. Adding a layer recalculates the value ranges of
 * the canvas, layout gives the layers their frames, and a line copies the ranges when it is drawn.
 * The tests that map values to points therefore add, lay out and draw in that order. The spline
 * tests need no canvas and work on plain point lists.
 */
#include "app/charts/chart_kit.h"
#include "app/charts/chart_legends.h"
#include "app/charts/chart_line.h"
#include "app/charts/spline_calculator.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

// Keeps the points in the order given, without sorting. An empty list makes a data layer with no
// values, which is not the same as no layer.
std::shared_ptr<YQChartLine> lineOf(std::vector<Point> points) {
    auto line = std::make_shared<YQChartLine>();
    YQChartValues values;
    for (auto p : points) values.push_back(YQChartXYValue::valueWithX(p.x, p.y));
    line->setValues(std::move(values));
    return line;
}

TEST(ChartViewRangesTest, HeadroomAndMinimumHeight) {
    struct Case {
        double dataMax;
        double expectedMaxY;
    };
    // The top is the largest value, taken as at least 10, plus a tenth: 20 gives 22, while 5 and
    // -3 both give 11. The bottom stays 0 even for negative data, and the x range gets no
    // headroom.
    for (const Case c : {Case{5, 11}, Case{20, 22}, Case{-3, 11}}) {
        auto canvas = YQChartView::create();
        canvas->addChart(lineOf({{0, c.dataMax}, {10, c.dataMax / 2}}));
        EXPECT_DOUBLE_EQ(canvas->minY(), 0) << c.dataMax;
        EXPECT_NEAR(canvas->maxY(), c.expectedMaxY, 1e-9) << c.dataMax;
        EXPECT_EQ(canvas->maxX(), 10);
    }
}

TEST(ChartViewRangesTest, LegendOnlyCanvasGrowsAtEveryAdd) {
    auto canvas = YQChartView::create();
    // Without data each add raises the previous top by a tenth, from 10 to 11, 12.1 and 13.31, so
    // the number of adds matters.
    const double expected[] = {11, 12.1, 13.31};
    for (double e : expected) {
        canvas->addChart(std::make_shared<YQChartLegendY>());
        EXPECT_NEAR(canvas->maxY(), e, 1e-9);
        EXPECT_EQ(canvas->minY(), 0);
    }
    // A data layer starts again from the data.
    canvas->addChart(lineOf({{0, 20}, {5, 3}}));
    EXPECT_NEAR(canvas->maxY(), 22, 1e-9);
}

TEST(ChartViewRangesTest, EmptyDataLayerCountsAsOrigin) {
    auto canvas = YQChartView::create();
    canvas->addChart(lineOf({{100, 30}, {200, 40}}));
    // A layer without values reports 0 for its extremes. That pulls the left end from 100 down to
    // 0, while the right end stays at 200 and the top at 40 plus a tenth.
    canvas->addChart(lineOf({}));
    EXPECT_EQ(canvas->minX(), 0);
    EXPECT_EQ(canvas->maxX(), 200);
    EXPECT_NEAR(canvas->maxY(), 44, 1e-9);
}

TEST(ChartViewRangesTest, ValuesSetAfterAddWaitForTheNextCalculation) {
    auto canvas = YQChartView::create();
    auto line = lineOf({{0, 5}, {1, 5}});
    canvas->addChart(line);
    line->setValues({YQChartXYValue::valueWithX(0, 50)});
    EXPECT_NEAR(canvas->maxY(), 11, 1e-9);
    // Setting values doesn't reach the canvas by itself. Until this call its top is still 11, from
    // the old values of 5; afterwards it is 50 plus a tenth.
    canvas->calculateMinMax();
    EXPECT_NEAR(canvas->maxY(), 55, 1e-9);
}

TEST(ChartExtremesTest, EarliestOfEqualPointsIsCached) {
    // The points are out of x order and x = 1 occurs twice, so the extremes can't be taken from
    // the first and last point.
    auto line = lineOf({{3, 1}, {1, 7}, {1, 9}, {4, 7}});
    EXPECT_EQ(line->minXValue(), 1);
    EXPECT_EQ(line->maxYValue(), 9);
    EXPECT_EQ(line->minYValue(), 1);
    EXPECT_EQ(line->maxXValue(), 4);
    EXPECT_EQ(std::make_shared<YQChartLine>()->maxYValue(), 0);
}

TEST(ChartViewLayoutTest, OpensAtRightEndAndKeepsStaticLayersInView) {
    auto canvas = YQChartView::create();
    canvas->setFrame(Rect(0, 0, 100, 50));
    auto line = lineOf({{0, 1}, {10, 2}});
    auto labels = std::make_shared<YQChartLegendYStatic>();
    labels->isStatic = true;
    canvas->addChart(line);
    canvas->addChart(labels);
    canvas->layoutIfNeeded();
    EXPECT_TRUE(canvas->scrolledRight());
    // The content is four times as wide as the frame, so the right end lies at offset 400 - 100 =
    // 300. An ordinary layer spans the whole content, a static one just the visible window.
    EXPECT_EQ(canvas->contentSize(), Size(400, 50));
    EXPECT_EQ(canvas->contentOffset(), Point(300, 0));
    EXPECT_EQ(line->frame(), Rect(0, 0, 400, 50));
    EXPECT_EQ(labels->frame(), Rect(300, 0, 100, 50));

    // The jump to the right end belongs to the first layout; a later one must keep the offset set
    // here and move the static layer to it.
    canvas->setContentOffset(Point(120, 0));
    canvas->layoutIfNeeded();
    EXPECT_EQ(canvas->contentOffset(), Point(120, 0));
    EXPECT_EQ(labels->frame(), Rect(120, 0, 100, 50));
}

TEST(ChartMappingTest, ValuesMapIntoTheLayerAndEmptyRangeStaysAtZero) {
    auto canvas = YQChartView::create();
    canvas->setFrame(Rect(0, 0, 100, 110));
    auto line = lineOf({{10, 5}, {20, 10}});
    canvas->addChart(line);
    canvas->layoutIfNeeded();
    line->drawRect(line->bounds());  // copies the ranges
    // The x range 10 to 20 spans 400 points, so 15 lands at 200. The y range 0 to 11 spans 110,
    // with 0 at the bottom edge and 11 at the top.
    EXPECT_EQ(line->pointFromValuePoint(Point(15, 0)), Point(200, 110));
    EXPECT_NEAR(line->pointFromValuePoint(Point(20, 11)).y, 0, 1e-9);

    auto flat = YQChartView::create();
    flat->setFrame(Rect(0, 0, 100, 110));
    // Both points share x = 7, so the x range has no width, and dividing by it would give NaN
    // instead of a position.
    auto single = lineOf({{7, 5}, {7, 6}});
    flat->addChart(single);
    flat->layoutIfNeeded();
    single->drawRect(single->bounds());
    EXPECT_EQ(single->pointFromValuePoint(Point(7, 0)).x, 0);
}

TEST(ChartLineCurveTest, ControlPointRules) {
    auto canvas = YQChartView::create();
    canvas->setFrame(Rect(0, 0, 100, 110));
    // Each segment meets a different rule: the first starts at zero, the second joins nearly equal
    // values, the third falls close to zero.
    auto line = lineOf({{0, 0}, {10, 5}, {20, 5.005}, {30, 0.05}});
    canvas->addChart(line);
    canvas->layoutIfNeeded();
    line->drawRect(line->bounds());
    const auto elements = line->cubicPathForLine(line->values()).elements();
    // One move and three curves. The curve at index i ends at point i, with its two handles in
    // points 0 and 1 and the end in point 2.
    ASSERT_EQ(elements.size(), 4u);
    // Next to a zero the segment is straight: its handles sit on its end points.
    EXPECT_EQ(elements[1].points[0], line->pointFromValuePoint(Point(0, 0)));
    EXPECT_EQ(elements[1].points[1], line->pointFromValuePoint(Point(10, 5)));
    // Nearly equal values: horizontal handles.
    EXPECT_DOUBLE_EQ(elements[2].points[0].y, line->pointFromValuePoint(Point(10, 5)).y);
    EXPECT_DOUBLE_EQ(elements[2].points[1].y, elements[2].points[2].y);
    // Falling towards a value below 0.1: flat handles, never below 0.
    const double y0 = line->pointFromValuePoint(Point(0, 0)).y;
    // View y grows downwards, so "never below the value 0" means no y greater than that of the
    // zero line.
    for (const auto& e : elements) {
        for (const auto& p : e.points) EXPECT_LE(p.y, y0 + 1e-9);
    }
    EXPECT_EQ(elements[3].points[0].y, elements[2].points[2].y);

    EXPECT_TRUE(lineOf({{0, 1}})->cubicPathForLine({}).isEmpty());
    // The variant for filling begins and ends on the bottom edge, at height 110, across the full
    // content width of 400.
    const auto fill = line->cubicPathForLine(line->values(), true).elements();
    EXPECT_EQ(fill.front().points[0], Point(0, 110));
    EXPECT_EQ(fill.back().points[0], Point(400, 110));
}

TEST(SplineCalculatorTest, PointCountsAndEnds) {
    const std::vector<YQSplineCalculatorValue> three = {{0, 0}, {1, 2}, {2, 1}};
    const auto spline = YQSplineCalculator::splineForValues(three, 32);
    // Two segments of 32 samples each. A segment includes its start and leaves out its end, so the
    // first point appears in the result and the last one doesn't.
    ASSERT_EQ(spline.size(), 64u);
    EXPECT_EQ(spline.front(), three.front());
    for (const auto& v : spline) EXPECT_NE(v, three.back());
    EXPECT_EQ(YQSplineCalculator::splineForValues(three).size(), 64u);

    struct Case {
        std::size_t points;
        double resolution;
        std::size_t expected;
    };
    // The count is (points - 1) times the resolution: 5 points at 8 give 32, and 4 at 16 give 48.
    // Fewer than three points, or a resolution of zero or less, give an empty result.
    for (const Case c : {Case{2, 32, 0}, Case{3, 0, 0}, Case{3, -1, 0}, Case{5, 8, 32}, Case{4, 16, 48}}) {
        std::vector<YQSplineCalculatorValue> in;
        for (std::size_t i = 0; i < c.points; ++i) in.push_back({double(i), double(i % 2)});
        EXPECT_EQ(YQSplineCalculator::splineForValues(in, c.resolution).size(), c.expected) << c.points;
    }
}

TEST(SplineCalculatorTest, FlatSegmentStaysStraightAndOvershootIsClamped) {
    std::vector<YQSplineBezierSegment> segments;
    const std::vector<Point> flat = {{0, 1}, {1, 1}, {2, 3}};
    ASSERT_TRUE(YQSplineCalculatorBezierSegments(flat, segments));
    // Handles lying on the segment's own ends make the curve a straight line.
    EXPECT_EQ(segments[0].control1, flat[0]);
    EXPECT_EQ(segments[0].control2, flat[1]);

    // An arch: the tangent lines of the middle segment cross between its ends, so one handle is 0.
    const std::vector<Point> arch = {{0, 0}, {1, 1}, {2, 1.5}, {3, 0}};
    ASSERT_TRUE(YQSplineCalculatorBezierSegments(arch, segments));
    ASSERT_EQ(segments.size(), 3u);
    // A handle equal to its own end point counts as dropped. The comparison of the two flags asks
    // that exactly one is dropped, without saying which.
    const bool firstKept = segments[1].control1 != arch[1];
    const bool secondKept = segments[1].control2 != arch[2];
    EXPECT_NE(firstKept, secondKept);
    // The last segment ends on its end point.
    EXPECT_EQ(segments[2].control2, arch[3]);

    // The vector still holds the three segments of the arch, so a refused input must also empty
    // it; a caller would otherwise read stale segments.
    EXPECT_FALSE(YQSplineCalculatorBezierSegments(std::vector<Point>{{0, 0}, {1, 1}}, segments));
    EXPECT_TRUE(segments.empty());
}

}  // namespace
}  // namespace kelvra
