// The wind statistics view: its strip, marker, taps, snapping, legend and temperature strip.
#include "app/spot_info/history/klv_wind_stat_view.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "app/core/yq_session.h"
#include "app/settings/klv_color_profile_manager.h"
#include "history_fixture.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using history_test::smallStat;

// GoogleTest builds a new fixture for each test, so neither statistics nor a remembered year carry
// over from one test to the next. The view is sized and laid out once before any statistics
// arrive, and animations are timed against the virtual clock, so a test decides exactly how far
// they have run.
class KLVWindStatViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Members are initialised before SetUp runs, so the view already exists here; the colour
        // sources are in place before its first layout and before any grade is given a colour.
        KLVColorProfileManager::installForecastColorSources();
        view->setFrame(Rect(0, 0, kWidth, 300));
        view->layoutIfNeeded();
    }
    void advance(double seconds) {
        // The clock has to move before the pump, so that what the pump runs sees the new time.
        clock.advance(seconds);
        pump();
    }
    double legendWidth() const { return view->legendView()->frame().size.width; }

    static constexpr double kWidth = 360;  // columns of 30 points
    // Declared before the view, so the virtual clock is in force while the view is constructed and
    // is taken away only after the fixture has let go of the view.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<KLVWindStatView> view = View::create<KLVWindStatView>();
};

TEST_F(KLVWindStatViewTest, AtRestTheGraphFillsTheViewWithTheLegendOutOfSight) {
    view->setStat(smallStat(), 3, 2016, false);
    view->layoutIfNeeded();
    const double legend = legendWidth();
    EXPECT_GE(legend, 140);
    const Rect graph = view->graphView()->frame();
    // The legend takes x from 0 to its own width and the graph starts where it ends. With a legend
    // of height H the graph is H - 50 high and the 60 point strip follows at once, so the strip
    // ends at H + 10.
    EXPECT_EQ(graph, Rect(legend, 0, kWidth, view->legendView()->frame().size.height - 50));
    EXPECT_EQ(view->tempView()->frame(), Rect(legend, graph.maxY(), kWidth, 60));
    // Scrolled by exactly the legend's width, the 360 point viewport covers the graph and nothing
    // else; the content is wider than the view by the same amount, which leaves just enough travel
    // to bring the legend in.
    EXPECT_EQ(view->scrollView()->contentOffset(), Point(legend, 0));
    EXPECT_EQ(view->scrollView()->contentSize(), Size(kWidth + legend, 300));
    // The height on offer is not used up: the view asks for the legend's height, whatever part of
    // the 1000 points that is.
    EXPECT_EQ(view->sizeThatFits(Size(kWidth, 1000)), Size(kWidth, view->legendView()->frame().size.height));
    // March is the third column, so the marker starts (3 - 1) × 30 = 60 points right of the
    // legend. It runs the full 300 points of the view, over the graph and the strip.
    EXPECT_EQ(view->selectedMonthMarkerView()->frame(), Rect(legend + 60, 0, 30, 300)) << "March";
}

// The selected month's frame lies over everything, its wash under the temperature strip: the
// month's figures keep their colours under the marker.
TEST_F(KLVWindStatViewTest, TheMarkersWashLiesUnderTheMonthsFigures) {
    view->setStat(smallStat(), 7, 2016, false);
    view->layoutIfNeeded();
    const auto& fill = view->selectedMonthFillView();
    const auto& marker = view->selectedMonthMarkerView();
    EXPECT_FALSE(fill->isHidden());
    // Two separate views make up one marker, so whatever moves one has to move the other with it.
    EXPECT_EQ(fill->frame(), marker->frame());
    ASSERT_TRUE(fill->backgroundColor());
    EXPECT_GT(fill->backgroundColor()->alpha, 0);
    // The marker lies above the figures, so any colour of its own would tint them. A missing
    // background and a fully transparent one are equally good.
    EXPECT_TRUE(!marker->backgroundColor() || marker->backgroundColor()->alpha == 0) << "the frame alone";
    const auto& order = view->scrollView()->subviews();
    // Gives a view's index among the scroll view's direct subviews. Later subviews are drawn over
    // earlier ones, so the three comparisons read the stack from the bottom up: graph, wash,
    // temperatures, frame.
    const auto at = [&](const std::shared_ptr<View>& v) { return std::find(order.begin(), order.end(), v) - order.begin(); };
    EXPECT_LT(at(view->graphView()), at(fill));
    EXPECT_LT(at(fill), at(view->tempView()));
    EXPECT_LT(at(view->tempView()), at(marker));

    // The same view is used again, so both parts have to go from shown to hidden instead of merely
    // starting out hidden.
    view->setStat(smallStat(), std::nullopt, 2016, false);
    view->layoutIfNeeded();
    EXPECT_TRUE(fill->isHidden());
    EXPECT_TRUE(marker->isHidden());
}

TEST_F(KLVWindStatViewTest, MarkerMovesByMonthDistanceAndHidesWithoutAMonth) {
    view->setStat(smallStat(), std::nullopt, 2016, true);
    view->layoutIfNeeded();
    EXPECT_TRUE(view->selectedMonthMarkerView()->isHidden());
    view->setStat(smallStat(), 1, 2016, true);  // no month before: placed at once
    EXPECT_FALSE(view->selectedMonthMarkerView()->isHidden());
    const Rect january = view->selectedMonthMarkerView()->frame();
    // frame() is where the marker will end up and presentationFrame() is where it is drawn at this
    // moment. They agree although the clock has not moved, which shows that no animation was
    // started.
    EXPECT_EQ(view->selectedMonthMarkerView()->presentationFrame(), january);

    view->setStat(smallStat(), 12, 2016, true);
    const Rect december = view->selectedMonthMarkerView()->frame();
    // The final frame is set at once, without waiting for the animation or a layout: eleven
    // columns of 30 points, 330 in all.
    EXPECT_EQ(december.origin.x, january.origin.x + 11 * 30);
    // The move lasts 0.045 s per month. At 0.48 s it is still short of 0.495 s, and the next step
    // brings the time to 0.50 s, just past the end.
    advance(0.48);
    EXPECT_LT(view->selectedMonthMarkerView()->presentationFrame().origin.x, december.origin.x);
    advance(0.02);  // 11 × 0.045 = 0.495 s
    EXPECT_EQ(view->selectedMonthMarkerView()->presentationFrame(), december);
}

TEST_F(KLVWindStatViewTest, TapReportsTheColumnsMonthWithTheLastYearAboveZero) {
    std::vector<std::pair<std::int64_t, std::int64_t>> taps;
    view->monthTapBlock = [&](std::int64_t month, std::int64_t year) { taps.emplace_back(month, year); };
    view->setStat(smallStat(), 1, std::nullopt, false);
    view->layoutIfNeeded();
    const double legend = legendWidth();
    view->didTap(Point(legend + 1, 10));
    EXPECT_EQ(taps.back(), std::make_pair(std::int64_t{1}, std::int64_t{0})) << "no year selected yet";

    // Only a year above zero replaces the remembered one. 2016 is stored, and neither 0 nor a
    // missing year afterwards clears it, so the taps below still report 2016.
    view->setStat(smallStat(), 1, 2016, false);
    view->setStat(smallStat(), 1, 0, false);
    view->setStat(smallStat(), 1, std::nullopt, false);
    EXPECT_EQ(view->year(), 2016);
    // Taps left of the graph are reported too, not dropped or held at January, so a receiver has
    // to expect months of 0 and below. Ten points into the legend gives 0; were the legend 150
    // points wide, x = 0 would give 1 - 5 = -4.
    const struct {
        double x;
        std::int64_t month;
    } cases[] = {
        {legend + 1, 1},           {legend + 29.4, 1},  {legend + 29.5, 2},  // rounded to whole points first
        {legend + kWidth - 1, 12}, {legend - 10, 0},    {0, 1 - static_cast<std::int64_t>(legend / 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        view->didTap(Point(c.x, 100));
        EXPECT_EQ(taps.back(), std::make_pair(c.month, std::int64_t{2016}));
    }
}

TEST_F(KLVWindStatViewTest, DragsSnapToTheGraphUnlessAimedAtTheStart) {
    view->setStat(smallStat(), 1, 2016, false);
    view->layoutIfNeeded();
    const double legend = legendWidth();
    // A target strictly between 0 and the legend's width moves on to the graph's edge, so the
    // legend never rests half shown. Targets past that edge or before the start are left as they
    // are. At exactly 0 the velocity decides: -1 stays at 0, +1 goes to the graph.
    const struct {
        double target;
        double velocity;
        double offset;
        double snapped;
    } cases[] = {
        {legend / 2, -1, legend, legend},    // ends inside the legend
        {1, 0, legend, legend},              //
        {0, -1, legend / 2, 0},              // aims at the start: the legend stays
        {0, 1, legend / 2, legend},          // ... unless still moving towards the graph
        {legend + 40, 1, legend, legend + 40},
        {-5, 0, 0, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        view->scrollView()->setContentOffset(Point(c.offset, 0));
        Point target(c.target, 0);
        // The target goes in as the place where scrolling would come to rest and is rewritten in
        // place by the call.
        view->scrollViewWillEndDragging(*view->scrollView(), Point(c.velocity, 0), target);
        EXPECT_EQ(target.x, c.snapped);
    }
}

TEST_F(KLVWindStatViewTest, LegendTitlesUseTheUnitsBoundsOrConvert) {
    const auto stat = smallStat();
    const auto& g = stat->speedGrades();
    auto session = YQSession::session();
    // The session is shared with other tests in the process, so its unit is kept here and put back
    // once the titles are checked.
    const std::int32_t saved = session->windSpeedUnit();
    session->setWindSpeedUnit(2);  // km/h: the reply has no bounds for it
    // The last argument is only a label put after the numbers, which is why converted figures
    // still read "m/s". For unit 2 the grade's own 5 and 10 are multiplied by 3.6, giving 18 and
    // 36. Bounds that come out equal are printed once, and the open top grade gets a plus sign.
    const struct {
        std::size_t grade;
        std::int32_t unit;
        std::string title;
    } cases[] = {
        {0, 0, "0 - 5 m/s"}, {2, 0, "10+ m/s"}, {1, 3, "10 m/s"},  // equal bounds
        {2, 3, "19+ m/s"},   {1, 2, "18 - 36 m/s"},                // converted to km/h
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(KLVWindStatLegendView::titleForGrade(g[c.grade], c.unit, "m/s"), c.title);
    }
    session->setWindSpeedUnit(saved);

    view->setStat(stat, 1, 2016, false);
    const auto& rows = view->legendView()->gradeViews();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0]->circleView()->backgroundColor(), rows[2]->circleView()->backgroundColor());
    // An empty "grades" array still makes a statistics object, so this tests a legend without
    // grades and not a view without statistics.
    view->setStat(KLVStat::initWithDict({{"grades", nlohmann::json::array()}}), 1, 2016, false);
    EXPECT_TRUE(view->legendView()->gradeViews().empty());
    for (const auto& row : rows) EXPECT_FALSE(row->superview()) << "old rows are removed";
}

TEST_F(KLVWindStatViewTest, TemperatureStripKeepsToTheYear) {
    auto& temps = *view->tempView();
    temps.setStat(smallStat(), 2016);
    ASSERT_EQ(temps.dayRows().size(), 12u);
    ASSERT_EQ(temps.nightRows().size(), 12u);
    // Each row also knows its neighbours' temperatures. January has no month before it and
    // December none after, so they repeat their own value there: 277 as prev at index 0 and 277 as
    // next at index 11.
    const struct {
        std::size_t index;
        double prev, value, next;
    } cases[] = {{0, 277, 277, 279}, {5, 285, 287, 287}, {11, 279, 277, 277}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const auto& row = *temps.dayRows()[c.index];
        EXPECT_TRUE(row.isDataAvailable);
        EXPECT_EQ(row.prevTempKelvin, c.prev);
        EXPECT_EQ(row.tempKelvin, c.value);
        EXPECT_EQ(row.nextTempKelvin, c.next);
        EXPECT_EQ(temps.nightRows()[c.index]->tempKelvin, c.value - 7);
    }
    // A year that exists without temperatures keeps its twelve rows, each marked as unavailable. A
    // year that does not exist, as below, gives no rows at all.
    temps.setStat(smallStat(), 2017);  // no temperatures
    ASSERT_EQ(temps.dayRows().size(), 12u);
    for (const auto& row : temps.dayRows()) EXPECT_FALSE(row->isDataAvailable) << "no data, not 0 K";
    temps.setStat(smallStat(), 1999);  // no such year
    EXPECT_TRUE(temps.dayRows().empty());
    temps.setFrame(Rect(0, 0, kWidth, 60));
    // Drawing without rows only has to finish; nothing is checked in the image.
    renderViewToImage(temps, 1);
}

}  // namespace
}  // namespace kelvra
