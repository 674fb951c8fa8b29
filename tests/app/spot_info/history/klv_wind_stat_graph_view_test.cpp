// The wind distribution graph: its curves, the morph between them and what it draws.
#include "app/spot_info/history/klv_wind_stat_graph_view.h"

#include <gtest/gtest.h>

#include "app/settings/klv_color_profile_manager.h"
#include "history_fixture.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using history_test::smallStat;

// Checks the wind distribution graph by its numbers: axis mapping, stacked curves, the morph
// between two statistics and the grid labels. Setting statistics prepares one curve per speed
// grade; from the second time on, the old curves are kept and a display link advances the progress
// from 0. Ticks move the virtual clock one frame and pump the loop, and drawing is requested
// separately. Several tests draw only to show that unusual curve sets can be painted.
class KLVWindStatGraphViewTest : public ::testing::Test {
protected:
    void SetUp() override { KLVColorProfileManager::installForecastColorSources(); }
    void tick() {
        clock.advance(1.0 / 60);
        pump();
    }
    // Draws the graph into an image, as a screen refresh would.
    void draw() { renderViewToImage(*graph, 2); }

    // Declared before the graph, so the clock is created first and destroyed last, after any
    // display link the graph still holds.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<KLVWindStatGraphView> graph = View::create<KLVWindStatGraphView>(Rect(0, 0, 360, 250));
};

// Twelve columns of 360 / 12 = 30 points put January's centre at 15. The top 30 points are the
// month band, so a share v lies at 250 - 220 * v: 0.5 gives 140 and 0.2 gives 206.
TEST_F(KLVWindStatGraphViewTest, AxesMapMonthsToColumnCentresAndSharesBelowTheMonthBand) {
    graph->setStat(smallStat(), 2016);
    EXPECT_EQ(graph->minX(), 0.5);
    EXPECT_EQ(graph->maxX(), 12.5);
    const struct {
        float x;
        float screen;
    } xs[] = {{0.5f, 0}, {1, 15}, {12, 345}, {12.5f, 360}};
    for (const auto& c : xs) EXPECT_FLOAT_EQ(graph->xScreenValueByX(c.x), c.screen) << c.x;
    const struct {
        float v;
        float screen;
    } ys[] = {{1, 30}, {0, 250}, {0.5f, 140}, {0.2f, 206}};
    for (const auto& c : ys) EXPECT_FLOAT_EQ(graph->yScreenValueByY(c.v), c.screen) << c.v;
}

TEST_F(KLVWindStatGraphViewTest, CurvesStackTheSharesFromTheTop) {
    graph->setStat(smallStat(), 2016);
    ASSERT_EQ(graph->splines().size(), 3u);
    for (const auto& spline : graph->splines()) {
        // Twelve months plus the two edges are 14 points, so 13 segments and 13 * 8 + 1 = 105
        // samples.
        ASSERT_EQ(spline.size(), 13u * 8 + 1) << "8 samples per segment and the right edge";
        EXPECT_EQ(spline.back().x, 12.5);
        EXPECT_NEAR(spline.back().y, spline.front().y, 1e-9) << "December joins January";
    }
    // The first sample is the left edge: the mean of January (0.56, 0.3, 0.14) and December
    // (0.6, 0.3, 0.1), stacked and turned upside down.
    EXPECT_NEAR(graph->splines()[0][0].y, 1 - 0.58, 1e-6);
    // Shares are added grade by grade: 0.58 + 0.3 = 0.88, turned upside down to 0.12.
    EXPECT_NEAR(graph->splines()[1][0].y, 1 - 0.88, 1e-6);
    EXPECT_NEAR(graph->splines()[2][0].y, 0, 1e-6) << "shares adding up to 1 reach the bottom";
    // Sample 8 is January itself.
    EXPECT_NEAR(graph->splines()[0][8].x, 1, 1e-9);
    // The first segment runs from 0.5 to 1 in eight samples, so the curve passes exactly through
    // January's own share.
    EXPECT_NEAR(graph->splines()[0][8].y, 1 - 0.56, 1e-6);
}

TEST_F(KLVWindStatGraphViewTest, MissingMonthsAndShortArraysCountAsZero) {
    graph->setStat(smallStat(), 2017);  // no January; March has one share for three grades
    ASSERT_EQ(graph->splines().size(), 3u);
    // The edge averages December's 0.6 with 0 for the missing January, which makes 0.3.
    EXPECT_NEAR(graph->splines()[0][0].y, 1 - 0.6 / 2, 1e-6) << "January counts 0 in the edge";
    // January adds no point of its own: 11 months and two edges make 12 segments, or 97 samples.
    ASSERT_EQ(graph->splines()[1].size(), 12u * 8 + 1);
    // Sample 16 is March (the curve runs 0.5, 2, 3, ...): grades 1 and 2 add nothing there.
    EXPECT_NEAR(graph->splines()[1][16].x, 3, 1e-9);
    // Only the first share, 0.5, is present in March, so all three curves meet at the same height.
    EXPECT_NEAR(graph->splines()[1][16].y, 1 - 0.5, 1e-6);
    EXPECT_NEAR(graph->splines()[2][16].y, 1 - 0.5, 1e-6);
    draw();
}

// Three different kinds of nothing: grades with empty curves, no statistics at all, and statistics
// whose list of grades is empty.
TEST_F(KLVWindStatGraphViewTest, NothingToDrawGivesAnEmptyPlotWithoutReadingMissingCurves) {
    graph->setStat(smallStat(), 0);  // a year without monthly shares: two points per grade
    ASSERT_EQ(graph->splines().size(), 3u);
    for (const auto& spline : graph->splines()) EXPECT_TRUE(spline.empty());
    draw();
    graph->setStat(nullptr, std::nullopt);
    EXPECT_FALSE(graph->speedGrades());
    EXPECT_TRUE(graph->splines().empty());
    draw();
    graph->setStat(KLVStat::initWithDict({{"grades", nlohmann::json::array()}}), std::nullopt);
    // An empty list of grades is kept apart from a missing one, which the null statistics gave
    // above.
    ASSERT_TRUE(graph->speedGrades());
    EXPECT_TRUE(graph->speedGrades()->empty());
    draw();
}

// With no earlier curves there is nothing to morph from, so the first statistics start at progress
// 1 without a display link.
TEST_F(KLVWindStatGraphViewTest, FirstStatisticsShowAtOnceLaterOnesMorphFifteenFrames) {
    graph->setStat(smallStat(), 2016);
    EXPECT_EQ(graph->animationProgressValue(), 1);
    EXPECT_FALSE(graph->displayLink());
    EXPECT_FALSE(graph->previousSplines());

    graph->setStat(smallStat(), 2017);
    ASSERT_TRUE(graph->previousSplines());
    EXPECT_EQ(graph->previousSplines()->size(), 3u);
    EXPECT_EQ(graph->animationProgressValue(), 0);
    ASSERT_TRUE(graph->displayLink());
    for (int frame = 1; frame <= 15; ++frame) {
        tick();
        // The link is still alive on the 15th tick, although the progress has reached 1 by then.
        ASSERT_TRUE(graph->displayLink()) << "frame " << frame;
        EXPECT_NEAR(graph->animationProgressValue(), frame / 15.0, 1e-9);
        // Each frame mixes curves of different lengths, 105 samples for 2016 and 97 for 2017.
        draw();
    }
    tick();
    EXPECT_FALSE(graph->displayLink()) << "the 16th tick ends the morph";
    // The last tick goes past the end to 16 / 15, so drawing has to accept a progress above 1.
    EXPECT_GT(graph->animationProgressValue(), 1);
}

TEST_F(KLVWindStatGraphViewTest, ANewMorphRestartsFromTheLastPreparedCurves) {
    graph->setStat(smallStat(), 2016);
    const auto first = graph->splines();
    graph->setStat(smallStat(), 2017);
    // Five ticks leave the morph a third of the way, where the curves on screen lie between the
    // two years.
    for (int i = 0; i < 5; ++i) tick();
    const auto second = graph->splines();
    graph->setStat(smallStat(), 2016);
    // The new morph starts from the full 2017 curves, not from the mixture shown at the moment of
    // the change.
    EXPECT_EQ(*graph->previousSplines(), second);
    EXPECT_EQ(graph->splines(), first);
    EXPECT_EQ(graph->animationProgressValue(), 0);
}

// Progress outside 0 to 1 is clamped, and a missing side yields the other point unchanged. In
// between, x comes from the new point and only y moves: 0.5 + 0.25 * (1 - 0.5) = 0.625.
TEST_F(KLVWindStatGraphViewTest, PointMorphIsLinearInTheProgress) {
    const YQSplineCalculatorValue n{2, 1};
    const YQSplineCalculatorValue p{5, 0.5};
    const struct {
        std::optional<YQSplineCalculatorValue> n, p;
        double percent;
        std::optional<YQSplineCalculatorValue> drawn;
    } cases[] = {
        {n, std::nullopt, 0.5, n},  {std::nullopt, p, 0.5, p}, {n, p, 0, p}, {n, p, -1, p},
        {n, p, 1, n},               {n, p, 1.2, n},            {n, p, 0.25, YQSplineCalculatorValue{2, 0.625}},
        {std::nullopt, std::nullopt, 0.5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(KLVWindStatGraphView::morphValueBetweenValue1(c.n, c.p, c.percent), c.drawn);
    }
}

TEST_F(KLVWindStatGraphViewTest, GridLabelsStandAboveTheirLinesFromTheBottom) {
    const auto labels = graph->gridLabels();
    ASSERT_EQ(labels.size(), 5u);
    const char* texts[] = {"%", "20", "40", "60", "80"};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(labels[i].text, texts[i]);
        // The percent sign marks the bottom edge and is the only label without a line.
        EXPECT_EQ(labels[i].hasLine, i > 0);
        EXPECT_FLOAT_EQ(labels[i].origin.x, 4);
    }
    EXPECT_FLOAT_EQ(labels[0].origin.y, 250 - 22);
    // The 20 percent line lies at 250 - 0.2 * 220 = 206, and its label starts 22 points higher, at
    // 184.
    EXPECT_FLOAT_EQ(labels[1].origin.y, 206 - 22);
}

}  // namespace
}  // namespace kelvra
