// The history form builder: the list of each state, the year selector and the error banner; and
// the wind-bar and table connector.
#include "app/spot_info/history/module/klv_spot_history_form_builder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/spot/forecast/cells/klv_map_rose_cell.h"
#include "app/spot/forecast/cells/klv_wind_bar_cell.h"
#include "app/spot_info/history/klv_history_calendar_cell.h"
#include "app/spot_info/history/klv_history_year_cell.h"
#include "app/spot_info/history/module/klv_spot_wind_bar_and_table_scroll_connector.h"
#include "app/table/view/klv_forecast_table_cell.h"

namespace kelvra {
namespace {

// Statistics of the years 0, 2017 and 2018 with a wind rose in each.
KLVStatPtr threeYears() {
    // The JSON library reads a brace list as an object when each element is a pair led by a
    // string, and otherwise as an array. So the year is an object keyed by month and by angle,
    // while the grades below are an array of two objects.
    const nlohmann::json year = {{"windStat", {{"3", {0.5, 0.5}}}}, {"windRose", {{"0", {0.2, 0.1}}}}};
    const nlohmann::json grades = {{{"from", 0}, {"to", 8}}, {{"from", 8}, {"to", 100500}}};
    return KLVStat::initWithDict({{"grades", grades},
                                  {"gradesDescription", {grades}},
                                  {"fullStat", {{"0", year}, {"2017", year}, {"2018", year}}}});
}

std::shared_ptr<const KLVHistData> twoSteps() {
    // Two steps one hour apart, starting at 2019-07-01 00:00 GMT. The tests pair them with other
    // months, as the builder takes the series from the state as given.
    return std::make_shared<KlvHistDataJson>(nlohmann::json{{"1561939200", {{"WIND_SPEED", 4}}}, {"1561942800", {{"WIND_SPEED", 5}}}});
}

// The rows as short names, in order.
std::vector<std::string> rowKinds(const KLVSpotHistoryViewState& viewState) {
    std::vector<std::string> kinds;
    // Loader, error and gap rows are recognised by their type, and any other row by its
    // identifier. A row of a new kind therefore shows up under its identifier and makes the
    // comparison fail instead of being passed over.
    for (const auto& vm : *viewState.viewModels()) {
        if (std::dynamic_pointer_cast<KLVThrobberViewModel>(vm)) kinds.push_back("loader");
        else if (std::dynamic_pointer_cast<KLVInfoBannerViewModel>(vm)) kinds.push_back("error");
        else if (std::dynamic_pointer_cast<KLVGapViewModel>(vm)) kinds.push_back("gap");
        else kinds.push_back(vm->identifier());
    }
    return kinds;
}

class KLVSpotHistoryFormBuilderTest : public ::testing::Test {
protected:
    // The colour sources are installed before any rows are built.
    void SetUp() override { KLVColorProfileManager::installForecastColorSources(); }
    KLVSpotHistoryFormBuilder builder;
};

TEST_F(KLVSpotHistoryFormBuilderTest, EachStateGivesItsList) {
    using Rows = std::vector<std::string>;
    // Each mutateWith call returns a new state and leaves the old one as it was, so base and
    // withHistory can serve as the starting point of many cases.
    const auto base = KLVSpotHistoryState::create();
    const auto stat = threeYears();
    const auto withHistory = base->mutateWithHistory(stat);
    // Where waiting shows depends on what is already there. Without a history the loader is the
    // whole list. With a month chosen the rows stay and the navigation bar shows the throbber
    // until the month's statistics arrive or fail. In full statistics mode the loader stands
    // between calendar and table, and only when a month is chosen and its series is missing. A
    // failure puts the error above the rows there are, or alone if there are none.
    const struct {
        const char* what;
        KLVSpotHistoryStatePtr state;
        Rows rows;
        bool navBarThrobber;
    } cases[] = {
        {"no history", base, {"loader"}, false},
        {"no month", withHistory, {"rose", "yearSelector", "yearHistory"}, false},
        {"a month", withHistory->mutateWithSelectedYear(std::nullopt, 3),
         {"rose", "yearSelector", "yearHistory", "gap", "history-openFullStat"}, true},
        {"a month with its statistics", withHistory->mutateWithSelectedYear(std::nullopt, 3)->mutateWithAggregatedMonthStat(stat),
         {"rose", "yearSelector", "yearHistory", "gap", "history-openFullStat"}, false},
        {"mode on, series present", withHistory->mutateWithFullStatisticsMode(true)->mutateWithSelectedYear(2018, 3)->mutateWithSelectedMonthHistory(twoSteps()),
         {"rose", "yearSelector", "calendar", "table", "gap"}, false},
        {"mode on, no month", withHistory->mutateWithFullStatisticsMode(true)->mutateWithSelectedYear(2018, std::nullopt),
         {"rose", "yearSelector", "calendar", "table", "gap"}, false},
        {"mode on, series missing", withHistory->mutateWithFullStatisticsMode(true)->mutateWithSelectedYear(2018, 3),
         {"rose", "yearSelector", "calendar", "loader", "table", "gap"}, false},
        {"failed first load", base->mutateWithFailure(Error::make("test", 1, "offline")), {"error"}, false},
        {"failed month statistics", withHistory->mutateWithSelectedYear(std::nullopt, 3)->mutateWithFailure(Error::make("test", 1, "offline")),
         {"error", "rose", "yearSelector", "yearHistory", "gap", "history-openFullStat"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto viewState = builder.viewModelsFromState(*c.state);
        // Compares the whole list, so an extra row or a changed order fails just as a missing one
        // does.
        EXPECT_EQ(rowKinds(*viewState), c.rows);
        EXPECT_EQ(viewState->isThrobberInNavBarVisibled(), c.navBarThrobber);
    }
}

TEST_F(KLVSpotHistoryFormBuilderTest, RowsCarryTheStateAndTheRoseItsStatistics) {
    const auto stat = threeYears();
    const auto state = KLVSpotHistoryState::create()->mutateWithHistory(stat);
    const auto years = builder.viewModelsFromState(*state);
    const auto selector = std::dynamic_pointer_cast<KLVSegmentViewModel>(years->viewModelForIdentifier("yearSelector"));
    // The cast gives null both for a missing row and for one of another type, so this covers the
    // two before the selector is used.
    ASSERT_TRUE(selector);
    ASSERT_EQ(selector->items.size(), 3u);
    // Year 0 of the statistics is shown as a title in words, while its segment keeps "0" as its
    // identifier. That is also what is selected below, as the state has no year chosen.
    EXPECT_EQ(selector->items[0]->title(), "All years");
    EXPECT_EQ(selector->items[1]->title(), "2017");
    EXPECT_EQ(selector->items[2]->identifier(), "2018");
    EXPECT_EQ(selector->selectedItemIDs, (std::set<std::string>{"0"}));
    ASSERT_TRUE(years->roseViewModel());
    ASSERT_TRUE(years->roseViewModel()->roseData) << "the rose of all years";
    // One value for each of the two grades, taken from the 0.2 and 0.1 given for angle 0.
    EXPECT_EQ(years->roseViewModel()->roseData->sectors[0]->sectorValues().size(), 2u);
    // The history's rose is the statistics alone: no alert, map or chat button over it.
    EXPECT_FALSE(years->roseViewModel()->showAlertButton);
    EXPECT_FALSE(years->roseViewModel()->showMapButton);
    EXPECT_FALSE(years->roseViewModel()->showChat);

    // A year without a segment (full statistics mode's 2012) is still the selection.
    const auto full = builder.viewModelsFromState(
        *state->mutateWithFullStatisticsMode(true)->mutateWithSelectedYear(2012, 5)->mutateWithSelectedMonthHistory(twoSteps()));
    EXPECT_EQ(std::dynamic_pointer_cast<KLVSegmentViewModel>(full->viewModelForIdentifier("yearSelector"))->selectedItemIDs,
              (std::set<std::string>{"2012"}));
    const auto calendar = std::dynamic_pointer_cast<KLVHistoryCalendarViewModel>(full->viewModelForIdentifier("calendar"));
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->selectedMonth, 5);
    // These are the years of the statistics, including 0. The selected 2012 is not among them and
    // is not added, so the calendar has to cope with a selection outside its list.
    EXPECT_EQ(calendar->years, (std::vector<std::int64_t>{0, 2017, 2018}));
    EXPECT_TRUE(calendar->monthForecast);
    const auto table = std::dynamic_pointer_cast<KLVForecastTableViewModel>(full->viewModelForIdentifier("table"));
    ASSERT_TRUE(table);
    // One column for each step of the series.
    EXPECT_EQ(table->columns.size(), 2u);
    EXPECT_FALSE(full->roseViewModel()->roseData) << "filled from the table's visible part";

    // While the month's statistics load the rose has none.
    const auto month = builder.viewModelsFromState(*state->mutateWithSelectedYear(2017, 3));
    EXPECT_FALSE(month->roseViewModel()->roseData);
    const auto year = std::dynamic_pointer_cast<KLVHistoryYearViewModel>(month->viewModelForIdentifier("yearHistory"));
    // Compares pointers: with March 2017 selected, the row still holds the very object the history
    // was loaded with.
    EXPECT_EQ(year->stat, stat) << "always the statistics of all months";
    EXPECT_EQ(year->selectedMonth, 3);
    const auto button = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(month->viewModelForIdentifier("history-openFullStat"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->title, "Detailed history");
    EXPECT_EQ(button->contentBGCornerType, 15u);
    // The two states are alike and the rows are compared by pointer, so the builder is shown to
    // keep nothing between calls. Code that has to find a row again in a later list needs its
    // identifier, not the old pointer.
    EXPECT_NE(month->viewModels()->at(0), builder.viewModelsFromState(*state->mutateWithSelectedYear(2017, 3))->viewModels()->at(0))
        << "new rows on every call";
}

TEST(KLVSpotWindBarAndTableScrollConnectorTest, EachSideFollowsTheOtherThroughTheBus) {
    auto table = KLVBaseViewModel::create<KLVForecastTableViewModel>();
    auto bar = KLVBaseViewModel::create<KLVWindBarViewModel>();
    // Null stands for a table that is not on screen. The lookup below captures this variable by
    // reference, so assigning it later changes what the connector finds.
    KLVBaseViewModelPtr tableOnScreen;
    std::vector<std::string> reloads;
    // The connector holds neither row itself: it asks the lookup for the opposite side when an
    // action arrives and then names that side to the reload callback.
    auto connector = KLVSpotWindBarAndTableScrollConnector::initWithWindBarIdentifier(
        "kelvraBar", "table", [&](const std::string& id) { reloads.push_back(id); },
        [&](const std::string& id) -> KLVBaseViewModelPtr { return id == "table" ? tableOnScreen : bar; });
    KLVFormActionBus bus;
    // The connector only offers its observers; it hears nothing until they are added to a bus.
    for (const auto& observer : connector->observers()) bus.addAction(observer);
    // The range travels as the untyped data of the options, with no row and no second object
    // attached.
    const auto send = [&](const std::string& type, const std::string& sender, std::any data) {
        bus.sendActionType(type, sender, std::make_shared<KLVFormActionOptions>(nullptr, nullptr, std::move(data)));
    };

    send("scroll", "kelvraBar", KLVDoubleRangeValue(0.1, 0.3));  // no table on screen
    // A reload is asked for even though the lookup found no table to give the range to.
    EXPECT_EQ(reloads, std::vector<std::string>{"table"});
    tableOnScreen = table;
    send("scroll", "kelvraBar", KLVDoubleRangeValue(-0.2, 1.7));
    // Both ends lie outside 0 to 1 and are still handed on without clamping, so the receiving row
    // has to cope with such ranges.
    EXPECT_EQ(table->selectionRange, (KLVDoubleRange{-0.2, 1.7})) << "passed unchanged";
    send("forecastTable-scroll", "table", KLVDoubleRangeValue(0.123456789, 0.5));
    EXPECT_EQ(bar->selectionRange, (KLVDoubleRange{0.123456789, 0.5}));
    // Three accepted actions gave three reloads, each of the opposite side. Setting a range on one
    // side does not send it back, so the two cannot keep driving each other.
    EXPECT_EQ(reloads, (std::vector<std::string>{"table", "table", "kelvraBar"}));

    // Three near misses: another action from the bar, the bar's action sent by the table, and the
    // table's action sent by the calendar. Action and sender both have to match, so the count
    // stays at three.
    send("pressOnNext", "kelvraBar", KLVDoubleRangeValue(0.9, 1));
    send("scroll", "table", KLVDoubleRangeValue(0.9, 1));
    send("forecastTable-scroll", "calendar", KLVDoubleRangeValue(0.9, 1));
    EXPECT_EQ(reloads.size(), 3u) << "other actions and senders do not reach it";
    // Only the connector is released; the test takes nothing off the bus. The action that follows
    // must still bring no reload, so whoever owns the connector has to keep it for as long as the
    // two sides should move together.
    connector.reset();
    send("scroll", "kelvraBar", KLVDoubleRangeValue(0.5, 0.6));
    EXPECT_EQ(reloads.size(), 3u) << "gone with its owner";
}

}  // namespace
}  // namespace kelvra
