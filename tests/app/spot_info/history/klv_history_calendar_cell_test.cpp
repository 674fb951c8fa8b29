// The wind calendar: weeks of a month, day cells and their paint, day taps, the month selector,
// the cell's actions, and the calendar-to-table connector.
#include "app/spot_info/history/klv_history_calendar_cell.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/core/yq_session.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/spot_info/history/klv_spot_calendar_and_table_scroll_connector.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/table/view/klv_forecast_table_cell.h"
#include "platform/foundation/calendar.h"

namespace kelvra {
namespace {

// A month series with one step an hour from `from` to `to` (seconds since 1970); the speed of
// a step comes from `speed` (none: the step has no wind).
std::shared_ptr<const KLVHistData> hourlySeries(double from, double to,
                                                const std::function<std::optional<double>(double)>& speed) {
    // Keys are whole seconds written as text, the same form the JSON series uses for its steps.
    nlohmann::json stat = nlohmann::json::object();
    // The end is inclusive, so callers pass the time of the last step and not the end of the
    // month.
    for (double t = from; t <= to; t += 3600) {
        nlohmann::json row = nlohmann::json::object();
        // A step without wind still gets its row, only without WIND_SPEED, so the series keeps its
        // hour.
        if (const auto v = speed(t)) row["WIND_SPEED"] = *v;
        // The cast matters: std::to_string of a double would append ".000000" to the key.
        stat[std::to_string(static_cast<long long>(t))] = row;
    }
    return std::make_shared<KlvHistDataJson>(stat);
}

// Covers a month in GMT from its first hour to its last, with the same speed throughout. July
// gives 31 * 24 = 744 steps.
std::shared_ptr<const KLVHistData> wholeMonth(int year, int month, double speed = 5) {
    const Calendar gmt = Calendar::gmt();
    DateComponents first;
    first.year = year;
    first.month = month;
    DateComponents next = first;
    next.month += 1;
    // One hour is taken off because hourlySeries includes its end; otherwise the first hour of the
    // next month would join the data.
    return hourlySeries(gmt.date(first).timeIntervalSince1970(), gmt.date(next).timeIntervalSince1970() - 3600,
                        [speed](double) { return speed; });
}

class KLVWindCalendarTest : public ::testing::Test {
protected:
    void SetUp() override { KLVColorProfileManager::installForecastColorSources(); }

    // The data goes in before the height is asked for, since the number of weeks decides it, and
    // layout runs before a test reads any frame.
    std::shared_ptr<KLVWindStatCalendarView> gridOf(std::shared_ptr<const KLVHistData> data) {
        auto grid = KLVWindStatCalendarView::create();
        grid->setHistData(std::move(data));
        grid->setFrame(Rect(0, 0, 350, grid->sizeThatFits(Size(350, 1e9)).height));
        grid->layoutIfNeeded();
        return grid;
    }
};

// Rows are calendar weeks from Sunday to Saturday that touch the month. 28 days from a Sunday fill
// exactly 4; 31 days from a Saturday need 1 + 4 * 7 + 2 days, so 6; July 2019 starts on a Monday
// and takes 5.
TEST_F(KLVWindCalendarTest, WeeksOfTheMonthSetTheHeight) {
    const struct {
        const char* what;
        std::shared_ptr<const KLVHistData> data;
        std::size_t weeks;
    } cases[] = {
        {"no data", nullptr, 0},
        {"February 2015 from a Sunday", wholeMonth(2015, 2), 4},
        {"August 2020 from a Saturday", wholeMonth(2020, 8), 6},
        {"July 2019", wholeMonth(2019, 7), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto grid = gridOf(c.data);
        EXPECT_EQ(grid->weeksSet().size(), c.weeks);
        // Each week adds 25 points to the 28 of the weekday header: 4 weeks give 128, 6 give 178,
        // and no data leaves the header alone.
        EXPECT_EQ(grid->sizeThatFits(Size(350, 1e9)), Size(350, c.weeks * 25.0 + 28));
        EXPECT_EQ(grid->dayViews().size(), c.weeks * 7);
        ASSERT_EQ(grid->dayOfWeekViews().size(), 7u);
        // The seven header views exist even without data, but their texts are then empty.
        EXPECT_EQ(grid->dayOfWeekViews()[0]->dayOfWeekString().empty(), c.weeks == 0);
        // 350 / 7 makes columns 50 wide, so the seventh starts at 300.
        EXPECT_EQ(grid->dayOfWeekViews()[6]->frame(), Rect(300, 0, 50, 28));
    }
}

// The speed of each step equals its GMT hour, so a day that lost, mixed up or borrowed steps would
// not run from 0 to 23.
TEST_F(KLVWindCalendarTest, DaysTakeTheirStepsInTimeOrderAndSitInTheirColumn) {
    // August 2020: the 1st is a Saturday, the 31st a Monday.
    auto grid = gridOf(hourlySeries(1596240000, 1598914800, [](double t) { return std::fmod(t / 3600, 24); }));
    const auto& days = grid->dayViews();
    ASSERT_EQ(days.size(), 42u);
    EXPECT_TRUE(days[5]->day()->dayItems.empty()) << "Friday before the month";
    const auto& first = days[6];  // Saturday 1st
    EXPECT_EQ(first->day()->dayItems.size(), 24u);
    EXPECT_EQ(first->day()->dayItems.front(), 0);
    EXPECT_EQ(first->day()->dayItems.back(), 23);
    EXPECT_EQ(first->frame(), Rect(300, 28, 50, 25));
    // Day d sits at index d + 5 in this month. The 31st is at 36, which is row 5 and column 1,
    // hence x = 50 and y = 28 + 125 = 153.
    EXPECT_EQ(days[36]->day()->dayItems.size(), 24u) << "Monday 31st in the sixth row";
    EXPECT_EQ(days[36]->frame(), Rect(50, 28 + 5 * 25, 50, 25));
    EXPECT_TRUE(days[37]->day()->dayItems.empty());
    // Compared through the session's formatter, so the expectation holds whatever language the
    // weekday names are in. The date is the Sunday that opens the grid's first row.
    EXPECT_EQ(grid->dayOfWeekViews()[0]->dayOfWeekString(),
              YQSession::session()->dayOfWeekShortDateFormatter().string(Date(1595721600)));  // a Sunday
}

TEST_F(KLVWindCalendarTest, AFirstStepFarBeforeTheMonthDoesNotWalkOtherWeeks) {
    // A key that was no number reads as 1970: the walk still covers only the month.
    nlohmann::json stat = {{"oops", {{"WIND_SPEED", 3}}}};
    // July 2019 in three-hour steps, eight a day; here the end is exclusive.
    for (double t = 1561939200; t < 1561939200 + 31 * 86400; t += 3 * 3600) stat[std::to_string(static_cast<long long>(t))] = {{"WIND_SPEED", 4}};
    auto grid = gridOf(std::make_shared<KlvHistDataJson>(stat));
    // Makes sure the odd key really became the first step; without that, the week count below
    // would prove nothing.
    ASSERT_EQ(grid->histData()->startTimestamp(), 0);
    // A walk starting at the first step would count more than two thousand weeks.
    EXPECT_EQ(grid->weeksSet().size(), 5u) << "July 2019";
}

// Checks the segment geometry on its own first, then the text and background colours of a day with
// and without speeds.
TEST_F(KLVWindCalendarTest, DayPaintFollowsItsSpeeds) {
    const double scale = 2;
    const struct {
        std::size_t speeds;
        double width;
        std::size_t segments;
        double segmentWidth;
    } cases[] = {{24, 40, 23, 2}, {8, 40, 7, 6}, {1, 40, 0, 0}, {0, 40, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speeds);
        // A segment joins two neighbouring speeds, so n speeds give n - 1 and a single speed gives
        // none. The expected widths match rounding up to half points at scale 2: 40 / 23 = 1.74
        // becomes 2, and 40 / 7 = 5.71 becomes 6.
        const auto rects = KlvWindStatCalendarDayView::segmentRects(c.speeds, c.width, 25, scale);
        ASSERT_EQ(rects.size(), c.segments);
        for (std::size_t i = 0; i < rects.size(); ++i)
            EXPECT_EQ(rects[i], Rect(static_cast<double>(i) * c.segmentWidth, 0, c.segmentWidth, 25));
    }

    const Color tint = *KLVAppTheme::colorTheme()->mainTintColor;
    // One speed is the edge case: it yields no segment, yet the day still counts as having data
    // and is painted as such.
    auto one = std::make_shared<KLVHistDataDay>();
    one->addWindSpeed(7);
    auto lit = KlvWindStatCalendarDayView::initWithDay(one);
    EXPECT_EQ(lit->textAttributes().foregroundColor, Color::whiteColor());
    EXPECT_FALSE(lit->backgroundColor());
    auto dim = KlvWindStatCalendarDayView::initWithDay(std::make_shared<KLVHistDataDay>());
    EXPECT_EQ(dim->textAttributes().foregroundColor, tint.withAlpha(0.5));
    EXPECT_EQ(dim->backgroundColor(), Color(0, 0, 0, 0.07));
}

// A tap reports the day's rank among the days with data divided by their number, not its place in
// the grid.
TEST_F(KLVWindCalendarTest, TapFramesADayWithDataAndReportsItsPlace) {
    // July 2019 from the 3rd: the 1st and 2nd are empty cells inside the month's first week.
    auto grid = gridOf(hourlySeries(1562112000, 1564614000, [](double) { return 6.0; }));
    std::vector<double> reported;
    grid->tapBlock = [&](double x) { reported.push_back(x); };
    const auto& days = grid->dayViews();
    const auto firstWithData = std::find_if(days.begin(), days.end(), [](const auto& d) { return !d->day()->dayItems.empty(); });
    ASSERT_NE(firstWithData, days.end());
    const auto count = std::count_if(days.begin(), days.end(), [](const auto& d) { return !d->day()->dayItems.empty(); });
    EXPECT_EQ(count, 29);

    days[1]->didTap();  // Monday 1st: no speeds
    EXPECT_TRUE(reported.empty());
    (*firstWithData)->didTap();
    // Days with data are consecutive here, so seven further on from the 3rd is the 10th.
    const auto tenth = firstWithData + 7;
    (*tenth)->didTap();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_DOUBLE_EQ(reported[0], 0);
    // Seven days with data come before the 10th and 29 exist in all, which gives about 0.241; the
    // empty 1st and 2nd count in neither number.
    EXPECT_DOUBLE_EQ(reported[1], 7.0 / 29);
    EXPECT_TRUE((*tenth)->selected());
    EXPECT_FALSE((*firstWithData)->selected()) << "one day framed at a time";

    // Even the same data object clears the frame. The loop asks the grid for its day views again
    // instead of relying on the iterators taken before.
    grid->setHistData(grid->histData());
    for (const auto& d : grid->dayViews()) EXPECT_FALSE(d->selected()) << "new data, no frame";
}

struct CellAction {
    std::string name;
    std::any userData;
};
// Keeps the action names and payloads in the order sent; the cell and the view model are ignored.
class RecordingCalendarDelegate : public KLVFormCellActionsDelegate {
public:
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>&, const KLVBaseViewModelPtr&,
                    std::any userData) override {
        sent.push_back({action, std::move(userData)});
    }
    std::vector<CellAction> sent;
};

// The first view model covers the defaults for missing values, the second a filled month whose
// buttons and days are then tapped.
TEST_F(KLVWindCalendarTest, CellShowsTheMonthAndSendsMonthStepsAndDayTaps) {
    auto cell = View::create<KLVHistoryCalendarCell>();
    auto delegate = std::make_shared<RecordingCalendarDelegate>();
    cell->setActionsDelegate(delegate);
    auto vm = KLVBaseViewModel::create<KLVHistoryCalendarViewModel>();
    vm->setIdentifier("calendar");
    // Year 0 is passed in but is not offered in the year list checked below.
    vm->years = {0, 2017, 2018};
    vm->selectedYear = 2018;
    cell->setViewModel(vm);
    const auto& control = *cell->calendarView();
    EXPECT_EQ(control.monthYearView()->monthSelector()->selectedIndex(), 0) << "no month: January";
    EXPECT_EQ(control.monthYearView()->years(), (std::vector<std::string>{"2017", "2018"}));
    // There is no forecast yet, so only the 28-point weekday header adds to the height of the
    // month and year selector.
    EXPECT_EQ(cell->sizeThatFits(Size(320, std::numeric_limits<double>::max())).height,
              control.monthYearView()->sizeThatFits(Size(320, 1e9)).height + 28);

    auto march = KLVBaseViewModel::create<KLVHistoryCalendarViewModel>();
    march->setIdentifier("calendar");
    march->selectedYear = 2018;
    march->selectedMonth = 3;
    march->monthForecast = wholeMonth(2018, 3);
    cell->setViewModel(march);
    // The selector counts from 0 while months count from 1, so March is index 2.
    EXPECT_EQ(control.monthYearView()->monthSelector()->selectedIndex(), 2);
    EXPECT_EQ(control.calendarView()->weeksSet().size(), 5u);

    control.monthYearView()->monthSelector()->didTapRightButton();
    // Stepping to April only sends an action. The grid still shows March, because no new view
    // model has been set.
    control.calendarView()->dayViews()[4]->didTap();  // Thursday 1st
    ASSERT_EQ(delegate->sent.size(), 2u);
    EXPECT_EQ(delegate->sent[0].name, "historyCalendar-didSelectMonthAndYear");
    // The pointer form of any_cast gives null on another payload type, so the assertion stops the
    // test instead of an exception.
    const auto* april = std::any_cast<DateComponents>(&delegate->sent[0].userData);
    ASSERT_TRUE(april);
    EXPECT_EQ(april->month, 4);
    EXPECT_EQ(april->year, 2018);
    EXPECT_EQ(delegate->sent[1].name, "historyCalendar-didSelectDay");
    ASSERT_TRUE(std::any_cast<double>(&delegate->sent[1].userData));
    EXPECT_EQ(std::any_cast<double>(delegate->sent[1].userData), 0);
}

TEST(KLVSpotCalendarAndTableScrollConnectorTest, CentresTheTableRangeOnTheTappedDay) {
    // Its selection range is left at the default, which is the empty range the first tap relies
    // on.
    auto table = KLVBaseViewModel::create<KLVForecastTableViewModel>();
    std::vector<std::string> reloads;
    bool withTable = true;
    auto connector = KLVSpotCalendarAndTableScrollConnector::initWithCalendarIdentifier(
        "calendar", "table", [&](const std::string& id) { reloads.push_back(id); },
        [&](const std::string& id) -> KLVBaseViewModelPtr { return withTable && id == "table" ? table : nullptr; });
    ASSERT_EQ(connector->observers().size(), 1u);
    // Held separately from the connector so that it can still be triggered after the connector is
    // gone.
    const auto observer = connector->observers()[0];
    EXPECT_EQ(observer->senderID(), "calendar");
    EXPECT_EQ(observer->actionType(), "historyCalendar-didSelectDay");
    const auto tap = [&](double x) {
        observer->handler()->invokeWithOptions(std::make_shared<KLVFormActionOptions>(nullptr, nullptr, std::any(x)));
    };

    tap(0);  // an empty range takes the default width
    // The default width is 0.05, and the range is centred without being clamped at 0.
    EXPECT_EQ(table->selectionRange, (KLVDoubleRange{-0.025, 0.025}));
    table->selectionRange = {0.2, 0.5};
    // The width of 0.3 is kept and only the centre moves: 0.6 - 0.15 = 0.45 and 0.6 + 0.15 = 0.75.
    tap(0.6);
    EXPECT_DOUBLE_EQ(table->selectionRange.from, 0.45);
    EXPECT_DOUBLE_EQ(table->selectionRange.to, 0.75);
    withTable = false;
    tap(0.1);
    // The third tap finds no table view model, yet the reload is still requested.
    EXPECT_EQ(reloads, (std::vector<std::string>{"table", "table", "table"}));

    const std::weak_ptr<KLVSpotCalendarAndTableScrollConnector> gone = connector;
    connector.reset();
    EXPECT_TRUE(gone.expired()) << "the observer holds the connector weakly";
    // With the connector released, the handler does nothing, so the number of reloads stays at
    // three.
    tap(0.3);
    EXPECT_EQ(reloads.size(), 3u);
}

}  // namespace
}  // namespace kelvra
