// The table cell: a reload per new view model, only a scroll for the same one, measuring without a
// table view, and the table view's events as form actions.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/table/view/klv_forecast_table_cell.h"
#include "table_view_fixture.h"

namespace kelvra {
namespace {

// Checks how a forecast table cell turns view models into table content and table events into form
// actions. CellFixture joins a cell to a recording delegate, and tableViewModel builds the data to
// show. Where positions matter, a test sets the view model, lays the cell out and only then reads
// the legend width and margin, since both come from the table view. Actions are kept as SentAction
// entries in the order they arrive, so tests can check them by index.
struct SentAction {
    std::string name;
    std::any userData;
};

struct RecordingActionsDelegate : KLVFormCellActionsDelegate {
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>&, const KLVBaseViewModelPtr&,
                    std::any userData) override {
        sent.push_back({action, std::move(userData)});
    }
    std::vector<SentAction> sent;
};

// Flags every eighth column, so the default 24 columns have flags at 0, 8 and 16. A count of 0
// leaves the columns empty but still sets a legend and a period.
std::shared_ptr<KLVForecastTableViewModel> tableViewModel(int count = 24) {
    auto vm = std::make_shared<KLVForecastTableViewModel>();
    for (int i = 0; i < count; ++i) vm->columns.push_back(tabletest::makeColumn(i, i % 8 == 0));
    vm->legendViewModel = tabletest::makeLegend();
    vm->period = 10800;
    vm->availableChangePeriod = true;
    return vm;
}

// The delegate is installed before a view model is set, so actions sent during loading are
// recorded too.
struct CellFixture {
    CellFixture() {
        cell = View::create<KLVForecastTableCell>(Rect(0, 0, 320, 136));
        actions = std::make_shared<RecordingActionsDelegate>();
        cell->setActionsDelegate(actions);
    }
    std::shared_ptr<KLVForecastTableCell> cell;
    std::shared_ptr<RecordingActionsDelegate> actions;
};

TEST(KLVForecastTableCell, SameViewModelOnlyScrollsNewOneReloads) {
    CellFixture f;
    auto vm = tableViewModel();
    f.cell->setViewModel(vm);
    f.cell->layoutIfNeeded();
    auto table = f.cell->windTableView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns(), vm->columns);
    EXPECT_EQ(table->period(), 10800u);
    EXPECT_TRUE(table->periodButton()->isEnabled());
    const double wl = table->legendViewLeft()->bounds().width();
    const double m = table->leftMargin();
    EXPECT_DOUBLE_EQ(table->contentOffset().x, wl - m);

    // The same object is changed in place and handed over again. 0.25 of 24 columns is 6, already
    // a column edge, so the content moves exactly 6 * 32 points from its opening position.
    vm->selectionRange = {0.25, 0.5};
    f.cell->setViewModel(vm);
    EXPECT_EQ(table->columns(), vm->columns);
    EXPECT_DOUBLE_EQ(table->contentOffset().x, 6 * 32 + wl - m);

    auto other = tableViewModel(10);
    f.cell->setViewModel(other);
    EXPECT_EQ(f.cell->windTableView(), table);  // the table view is kept
    EXPECT_EQ(table->columns(), other->columns);
    // A reload must also take the old columns out of the view tree, or they would stay beside the
    // new ones.
    EXPECT_EQ(vm->columns[0]->superview(), nullptr);
}

TEST(KLVForecastTableCell, PrototypeMeasuresWithoutATableView) {
    CellFixture f;
    f.cell->setIsPrototypeCell(true);
    f.cell->setViewModel(tableViewModel());
    EXPECT_EQ(f.cell->windTableView(), nullptr);
    // The width passes through and the height is the sum of the parts, 136, however much height is
    // offered.
    EXPECT_EQ(f.cell->sizeThatFits(Size(375, 1e9)), Size(375, 30 + 20 + 46 + 40));

    f.cell->setViewModel(tableViewModel(0));
    EXPECT_EQ(f.cell->sizeThatFits(Size(375, 1e9)), Size(375, 0));
}

TEST(KLVForecastTableCell, TableEventsBecomeFormActions) {
    CellFixture f;
    f.cell->setViewModel(tableViewModel());
    f.cell->layoutIfNeeded();
    auto table = f.cell->windTableView();
    const double m = table->leftMargin();
    // Loading and layout can report scrolls of their own; dropping them lets the indices below
    // start at the first tap.
    f.actions->sent.clear();

    // With the content at wl - m, this x is 3 points into column 4. The second tap hits the
    // selected column and so deselects it.
    table->didTap(Point(m + 4 * 32 + 3, 80));
    table->didTap(Point(m + 4 * 32 + 3, 80));
    table->didPressOnPeriodButton();
    table->scrollToPositionPercent(0.5);

    ASSERT_EQ(f.actions->sent.size(), 4u);
    EXPECT_EQ(f.actions->sent[0].name, "forecastTable-select");
    // any_cast needs the exact type: an index stored as int would throw here.
    EXPECT_EQ(std::any_cast<long>(f.actions->sent[0].userData), 4);
    EXPECT_EQ(f.actions->sent[1].name, "forecastTable-deselect");
    EXPECT_FALSE(f.actions->sent[1].userData.has_value());
    EXPECT_EQ(f.actions->sent[2].name, "forecastTable-periodButton");
    EXPECT_EQ(f.actions->sent[3].name, "forecastTable-scroll");
    const auto range = std::any_cast<KLVDoubleRangeValue>(f.actions->sent[3].userData).range();
    // 0.5 is column 12 of 24, an edge within the scroll limit, so neither snapping nor capping
    // changes the fraction.
    EXPECT_DOUBLE_EQ(range.from, 0.5);
    EXPECT_GT(range.to, range.from);

    // Near the left end neither fraction goes below zero.
    table->setContentOffset(Point(0, 0));
    table->scrollToPositionPercent(0);
    const auto start = std::any_cast<KLVDoubleRangeValue>(f.actions->sent.back().userData).range();
    EXPECT_GE(start.from, 0);
    EXPECT_GE(start.to, 0);
}

TEST(KLVForecastTableActions, NamesTheFourActions) {
    EXPECT_EQ(KLVForecastTableActions::didSelectActionType(), "forecastTable-select");
    EXPECT_EQ(KLVForecastTableActions::didDeselectActionType(), "forecastTable-deselect");
    EXPECT_EQ(KLVForecastTableActions::scrollActionType(), "forecastTable-scroll");
    EXPECT_EQ(KLVForecastTableActions::didPressOnPeriodButton(), "forecastTable-periodButton");
    bool called = false;
    // The callback ignores its options, so null is enough to show that the action runs it.
    KLVForecastTableActions::actionScroll([&](const KLVFormActionOptionsPtr&) { called = true; })->invokeWithOptions(nullptr);
    EXPECT_TRUE(called);
}

}  // namespace
}  // namespace kelvra
