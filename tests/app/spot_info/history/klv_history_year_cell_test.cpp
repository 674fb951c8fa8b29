// The history year cell: reloading, the month action, its size, and its picture.
#include "app/spot_info/history/klv_history_year_cell.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/settings/klv_color_profile_manager.h"
#include "app/styles/app_theme.h"
#include "history_fixture.h"
#include "platform/foundation/calendar.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "screens.h"
#include "screenshot.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using history_test::smallStat;

// Drives the yearly wind statistics cell from view model to layout, taps and rendered picture.
// Each view model is built on the small shared statistics, given to a cell and, where geometry
// matters, followed by measuring and layout, in that order, because the legend sets the height.
// Taps travel from the statistics view through the cell to a recording delegate, which keeps them
// for comparison. Time is virtual, so the graph's morph does not run on its own during a test.
struct SentAction {
    std::string name;
    KLVBaseViewModelPtr viewModel;
    std::any userData;
};

// Unlike the cell argument, the view model is kept, so a test can check that the action carries
// the very object the cell was given.
class RecordingActionsDelegate : public KLVFormCellActionsDelegate {
public:
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>&,
                    const KLVBaseViewModelPtr& viewModel, std::any userData) override {
        sent.push_back({action, viewModel, std::move(userData)});
    }
    std::vector<SentAction> sent;
};

// Each call makes a new view model and new statistics, so two calls never give the same object
// even with equal arguments. The identifier stays the same.
std::shared_ptr<KLVHistoryYearViewModel> yearViewModel(std::optional<std::int64_t> year,
                                                       std::optional<std::int64_t> month) {
    auto vm = KLVBaseViewModel::create<KLVHistoryYearViewModel>();
    vm->setIdentifier("yearHistory");
    vm->stat = smallStat();
    vm->selectedYear = year;
    vm->selectedMonth = month;
    return vm;
}

class KLVHistoryYearCellTest : public ::testing::Test {
protected:
    void SetUp() override { KLVColorProfileManager::installForecastColorSources(); }
    // The cell at its measured height, laid out.
    std::shared_ptr<KLVHistoryYearCell> sizedCell(const KLVBaseViewModelPtr& vm, double width = 375) {
        auto cell = View::create<KLVHistoryYearCell>();
        cell->setViewModel(vm);
        // The view model must already be set here. The width is fixed and the height left open, so
        // the cell answers with the height it wants.
        const Size size = cell->sizeThatFits(Size(width, std::numeric_limits<double>::max()));
        cell->setFrame(Rect(0, 0, size.width, size.height));
        cell->layoutIfNeeded();
        return cell;
    }

    // As a fixture member, the clock exists before the cells a test body creates and outlives its
    // local ones.
    testing::ScopedVirtualClock clock;
};

// The graph's previous curves serve as the sign of a reload: they are absent after the first
// statistics and kept from the second on.
TEST_F(KLVHistoryYearCellTest, TheSameViewModelDoesNotReloadAnotherMorphsTheGraph) {
    auto cell = View::create<KLVHistoryYearCell>();
    const auto vm = yearViewModel(2016, 3);
    cell->setViewModel(vm);
    const auto& graph = *cell->statView()->graphView();
    EXPECT_FALSE(graph.previousSplines());
    cell->setViewModel(vm);
    EXPECT_FALSE(graph.previousSplines()) << "no second reload";
    EXPECT_EQ(cell->statView()->selectedMonth(), 3);

    // Another object under the same identifier does reload, and the month selection follows it.
    cell->setViewModel(yearViewModel(2017, 4));
    EXPECT_TRUE(graph.previousSplines());
    EXPECT_TRUE(graph.displayLink()) << "the graph morphs to the new year";
    EXPECT_EQ(cell->statView()->selectedYear(), 2017);
    EXPECT_EQ(cell->statView()->selectedMonth(), 4);
}

TEST_F(KLVHistoryYearCellTest, IsAsTallAsTheLegendAndFillsItsContent) {
    auto cell = sizedCell(yearViewModel(2016, 3));
    // Measured with practically no limit, so this is the legend's natural height.
    const double legend = cell->statView()->legendView()->sizeThatFits(Size(1e9, 1e9)).height;
    EXPECT_EQ(cell->bounds().size.height, legend);
    EXPECT_EQ(cell->statView()->frame(), cell->contentView().bounds());
}

// A missing year is sent as 0, the same as the all-years choice.
TEST_F(KLVHistoryYearCellTest, TappedMonthIsSentWithTheLastYearAboveZero) {
    const struct {
        std::optional<std::int64_t> year;
        std::int64_t sentYear;
    } cases[] = {{2016, 2016}, {0, 0}, {std::nullopt, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentYear);
        const auto vm = yearViewModel(c.year, 1);
        auto cell = sizedCell(vm);
        auto delegate = std::make_shared<RecordingActionsDelegate>();
        cell->setActionsDelegate(delegate);
        // Read from the frame, so the cell has to be laid out first.
        const double legend = cell->statView()->legendView()->frame().size.width;
        // With months 375 / 12 = 31.25 wide, 4.5 of them is 140.625 points past the legend, the
        // middle of the fifth column.
        cell->statView()->didTap(Point(legend + 375 * 4.5 / 12, 50));  // May
        // Legend taps are not filtered out: they arrive with month 0, so a receiver must expect a
        // month outside 1 to 12.
        cell->statView()->didTap(Point(legend - 40, 50));                // inside the legend
        ASSERT_EQ(delegate->sent.size(), 2u);
        EXPECT_EQ(delegate->sent[0].name, "historyYear-selectMonthAndYear");
        // Compares the pointers, not the contents.
        EXPECT_EQ(delegate->sent[0].viewModel, vm);
        const auto* may = std::any_cast<DateComponents>(&delegate->sent[0].userData);
        ASSERT_TRUE(may);
        EXPECT_EQ(may->month, 5);
        EXPECT_EQ(may->year, c.sentYear);
        const auto* legendTap = std::any_cast<DateComponents>(&delegate->sent[1].userData);
        ASSERT_TRUE(legendTap);
        EXPECT_EQ(legendTap->month, 0) << "passed on unchanged";
    }
    EXPECT_EQ(KLVHistoryYearActionsEnum::didSelectMonthAndYearActionType(), "historyYear-selectMonthAndYear");
}

TEST_F(KLVHistoryYearCellTest, Picture) {
    for (const bool light : {false, true}) {
        // The theme is global state and is switched before the cell is built, so that the cell and
        // the window background take their colours from the same theme.
        KLVAppTheme::setLightColorThemeEnabled(light);
        auto cell = sizedCell(yearViewModel(2016, 7));
        // On the list's background, as the history screen shows it.
        auto window = View::create<Window>(Rect(0, 0, 375, cell->bounds().size.height));
        window->setBackgroundColor(colorOrBlack(KLVAppTheme::colorTheme()->mainBgColor));
        window->addSubview(cell);
        window->layoutIfNeeded();
        const auto png = renderViewToImage(*window, 2).pngData();
        // Only the dark picture goes through saveScreen with the rendered PNG; the light one is
        // just saved under its own name.
        if (light) {
            EXPECT_FALSE(testing::saveScreenshot(*window, "wind_stats_light").empty());
        } else {
            EXPECT_TRUE(testing::saveScreen("wind_stats.png", png));
        }
    }
    // Puts the dark theme back for tests that run later in the same process.
    KLVAppTheme::setLightColorThemeEnabled(false);
}

}  // namespace
}  // namespace kelvra
