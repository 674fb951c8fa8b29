// The wind bar: the strip's band layout, previews of the neighbouring pages, gradients, day labels
// and touches, and the row that turns touches and arrow taps into form actions.

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../form/form_fixture.h"
#include "app/spot/forecast/cells/klv_wind_bar_cell.h"
#include "app/spot/forecast/klv_wind_summary_view.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "dates.h"
#include "spot_cells_support.h"

namespace kelvra::formtest {
namespace {

using kelvra::testing::utcDate;

// Items are 3600 seconds apart, and the previous, own and next values are all the same, so every
// item has a flat gradient.
std::vector<KLVWindSummaryItem> hourlyItems(Date start, int count, double value = 5) {
    std::vector<KLVWindSummaryItem> items;
    for (int i = 0; i < count; ++i) items.emplace_back(start + i * 3600.0, value, value, value);
    return items;
}

// Each page starts on 10 June, so pages put in one list may overlap in time. Tests that need
// different items pass another startHour or count.
KLVWindSummaryPage page(int count, bool history = false, int startHour = 0) {
    return KLVWindSummaryPage(hourlyItems(utcDate(2024, 6, 10, startHour), count), history);
}

TEST(KLVWindBarCell, ATouchPlacesTheMarkerAroundItKeepingItsWidthInsideTheBand) {
    // The marker is centred on the touch and then shifted, not cut, when it would leave 0 to 1. A
    // touch at 0.05 with width 0.2 would give -0.05 to 0.15 and becomes 0 to 0.2; one at 0.95
    // would give 0.85 to 1.05 and becomes 0.8 to 1.
    const struct {
        double position, width, from, to;
    } cases[] = {
        {0.5, 0.2, 0.4, 0.6}, {0.05, 0.2, 0.0, 0.2}, {0.95, 0.2, 0.8, 1.0}, {0.0, 0.3, 0.0, 0.3}, {1.0, 0.3, 0.7, 1.0},
    };
    for (const auto& c : cases) {
        const KLVDoubleRange r = KLVWindBarCell::rangeForTouchAtPosition(c.position, c.width);
        EXPECT_NEAR(r.from, c.from, 1e-12) << c.position;
        EXPECT_NEAR(r.to, c.to, 1e-12) << c.position;
    }
}

TEST(KLVWindSummaryItemView, RunsFromTheMidpointsWithItsNeighbours) {
    const Date d = utcDate(2024, 6, 10);
    // With 4, 8 and 12 the ends are (4 + 8) / 2 = 6 and (8 + 12) / 2 = 10. With no previous value
    // the start is (0 + 8) / 2 = 4. An item without a value of its own has no range at all, even
    // when both neighbours have one.
    const struct {
        std::optional<double> prev, value, next;
        std::optional<std::pair<double, double>> range;
    } cases[] = {
        {4, 8, 12, std::pair{6.0, 10.0}},
        {8, 8, 8, std::pair{8.0, 8.0}},
        {std::nullopt, 8, 4, std::pair{4.0, 6.0}},  // an absent neighbour counts as 0
        {4, std::nullopt, 12, std::nullopt},
    };
    for (const auto& c : cases) {
        auto view = View::create<KLVWindSummaryItemView>();
        view->setItem(KLVWindSummaryItem(d, c.prev, c.value, c.next));
        EXPECT_EQ(view->gradientRange(), c.range);
    }
}

TEST(KLVWindSummaryView, PastDaysArePalerAndDarker) {
    // The figures fit a colour with half the saturation and three quarters of the brightness: pure
    // red becomes 0.75, and the other channels 0.75 * (1 - 0.5) = 0.375. Alpha is left as it was.
    const Color c = KLVWindSummaryView::p_historyColor(Color(1, 0, 0, 0.5));
    EXPECT_NEAR(c.red, 0.75, 1e-9);
    EXPECT_NEAR(c.green, 0.375, 1e-9);
    EXPECT_NEAR(c.blue, 0.375, 1e-9);
    EXPECT_DOUBLE_EQ(c.alpha, 0.5);
}

class WindSummaryViewTest : public FormFixture {
protected:
    void SetUp() override {
        strip = View::create<KLVWindSummaryView>(Rect(0, 0, 362, 60));
        strip->setStyle(KLVWindBarCellStyle::forecastStyle(375, false));
        // Red follows the value, so the default value of 5 gives 0.25.
        strip->setColorSource([](double v) { return std::optional<Color>(Color(v / 20, 0.5, 0.5, 1)); });
        window->addSubview(strip);
    }
    std::shared_ptr<KLVWindSummaryView> strip;
};

TEST_F(WindSummaryViewTest, ALonePageOffersThePreviousArrowWithAnEmptyPreview) {
    strip->setPages({page(24)}, 0);
    window->layoutIfNeeded();
    EXPECT_TRUE(strip->prevAvailable());
    EXPECT_FALSE(strip->prevButton()->isHidden());
    EXPECT_TRUE(strip->nextButton()->isHidden());
    EXPECT_TRUE(strip->prevBarView()->items().empty());
    // The bar's x of 40 is the arrow alone, while the marker container's 51 also counts the 11
    // point margin: half of the 22 taken from the width. Both start at the same place on screen.
    EXPECT_EQ(strip->barView()->frame(), Rect(40, 0, 300, 10));  // 362 - 22 - 40
    EXPECT_EQ(strip->selectionContainerView()->frame(), Rect(51, 38, 300, 12));
    EXPECT_EQ(strip->barView()->views().size(), 24u);
    // 24 items share 300 points, so each is 12.5 wide and fractions are not rounded away.
    EXPECT_DOUBLE_EQ(strip->barView()->views()[1]->frame().origin.x, 12.5);
}

// After a theme switch the screen hands its rows again: the arrows take the new theme's tint.
TEST_F(WindSummaryViewTest, ArrowsTakeTheThemeInForceWhenTheRowsComeAgain) {
    // Reads the theme at the moment of the call, so it has to run while the wanted theme is
    // switched on. The dark tint is kept in a variable for the comparison after switching back.
    const auto tintOf = [] { return *KLVAppTheme::colorTheme()->mainTintColor; };
    const Color dark = tintOf();
    KLVAppTheme::setLightColorThemeEnabled(true);
    const Color light = tintOf();
    ASSERT_NE(dark, light);
    strip->setStyle(KLVWindBarCellStyle::forecastStyle(375, false));
    for (const auto& arrow : {strip->prevButton(), strip->nextButton()}) EXPECT_EQ(arrow->tintColor(), light);
    KLVAppTheme::setLightColorThemeEnabled(false);
    strip->setStyle(KLVWindBarCellStyle::forecastStyle(375, false));
    for (const auto& arrow : {strip->prevButton(), strip->nextButton()}) EXPECT_EQ(arrow->tintColor(), dark);
}

TEST_F(WindSummaryViewTest, TheNeighbourPagesPreviewTheirNearestTenth) {
    strip->setPages({page(56, true), page(30), page(20)}, 1);
    window->layoutIfNeeded();
    EXPECT_TRUE(strip->prevAvailable());
    EXPECT_TRUE(strip->nextAvailable());
    // The tenth is rounded down: 56 / 10 gives 5 items, so the preview begins at index 56 - 5 =
    // 51. The expected item comes from a freshly built equal page, which works because items
    // compare by value.
    ASSERT_EQ(strip->prevBarView()->items().size(), 5u);  // the last tenth of 56 items
    EXPECT_EQ(strip->prevBarView()->items().front(), page(56, true).items()[51]);
    EXPECT_TRUE(strip->prevBarView()->colorModifyBlock());  // a history page looks paler
    ASSERT_EQ(strip->nextBarView()->items().size(), 2u);   // the first tenth of 20
    EXPECT_FALSE(strip->nextBarView()->colorModifyBlock());
    EXPECT_FALSE(strip->barView()->colorModifyBlock());
    // With both arrows shown, 40 points go on each side, which leaves 260 for the bar.
    EXPECT_EQ(strip->barView()->frame().size.width, 362 - 22 - 80);

    // Selecting past the end changes nothing shown.
    strip->setSelectedPageIndex(3u, std::int64_t{0});
    // Three pages have the indexes 0 to 2. An index of 3 is ignored rather than clamped to 2, so
    // page 1 with its 30 items stays.
    EXPECT_EQ(strip->selectedPageIndex(), 1u);
    EXPECT_EQ(strip->barView()->items().size(), 30u);
}

TEST_F(WindSummaryViewTest, AnEmptyPageListClearsTheStrip) {
    strip->setPages({page(56, true), page(30)}, 1);
    window->layoutIfNeeded();
    // The strip is first shown to be filled, as the checks for emptiness below would otherwise
    // prove nothing.
    ASSERT_EQ(strip->barView()->views().size(), 30u);
    ASSERT_FALSE(strip->datesView()->labels().empty());

    strip->setPages({}, 0, 2);
    window->layoutIfNeeded();
    EXPECT_TRUE(strip->barView()->views().empty());
    // Emptying the list of item views is not enough: they must also leave the view tree, or the
    // old bars would still be drawn.
    EXPECT_TRUE(strip->barView()->subviews().empty());
    EXPECT_TRUE(strip->prevBarView()->views().empty());
    EXPECT_TRUE(strip->datesView()->labels().empty());
    // No pages at all hides both arrows, unlike a lone page, which still offers the previous one.
    EXPECT_TRUE(strip->prevButton()->isHidden());
    EXPECT_TRUE(strip->nextButton()->isHidden());
    EXPECT_EQ(strip->selectedPageIndex(), 0u);
}

TEST_F(WindSummaryViewTest, TheFirstPartialDayGetsNoLabelAndDaysAreLabelledAtTheirFirstItem) {
    // 09:00 on Monday 10 June, hourly for two days.
    strip->setPages({page(48, false, 9)}, 0);
    window->layoutIfNeeded();
    const auto& labels = strip->datesView()->labels();
    // Items 0 to 14 cover 09:00 to 23:00 on the 10th, item 15 is midnight of the 11th and item 39
    // midnight of the 12th. The 12th is cut short too, but it gets a label because its first hour
    // is on the page.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->dateString(), "11");  // not the 10th
    const double W = strip->datesView()->bounds().size.width;
    EXPECT_DOUBLE_EQ(labels[0]->frame().origin.x, std::ceil(15 * W / 48) + 2);  // item 15 is 00:00
    EXPECT_EQ(labels[1]->dateString(), "12");
    EXPECT_FALSE(labels[0]->isWeekend());
}

TEST_F(WindSummaryViewTest, ATouchPutsTheMarkersRightEdgeAtTheTouch) {
    strip->setPages({page(24)}, 0);
    strip->setVisibleFrom(0, 0.2);  // 60 of 300 points
    window->layoutIfNeeded();
    EXPECT_EQ(strip->selectionView()->frame(), Rect(0, 0, 60, 12));
    // Half the marker, 30 points, is taken off the touch: (100 - 30) / 300. The row then centres
    // the marker on that position, which puts its right edge back at 100. Touches at 10 and 500
    // give -20 and 470 points and are clamped to 0 and 1.
    EXPECT_DOUBLE_EQ(strip->positionForTouchX(100), 70.0 / 300);
    EXPECT_DOUBLE_EQ(strip->positionForTouchX(10), 0);
    EXPECT_DOUBLE_EQ(strip->positionForTouchX(500), 1);
}

class WindBarCellTest : public FormFixture {
protected:
    void SetUp() override {
        cell = View::create<KLVWindBarCell>();
        // The same width as in the strip tests, so the band again starts at 51 and is 300 wide.
        cell->setFrame(Rect(0, 0, 362, 60));
        cell->setActionsDelegate(recorder);
        window->addSubview(cell);
        vm = std::make_shared<KLVWindBarViewModel>();
        vm->pages = {page(24)};
        vm->selectionRange = {0, 0.2};
        vm->style = KLVWindBarCellStyle::forecastStyle(375, false);
        cell->setViewModel(vm);
        window->layoutIfNeeded();
    }
    std::shared_ptr<KLVWindBarCell> cell;
    std::shared_ptr<KLVWindBarViewModel> vm;
    // Made with the fixture object, so it exists before SetUp hands it to the cell and is empty at
    // the start of each test.
    std::shared_ptr<ActionRecorder> recorder = std::make_shared<ActionRecorder>();
};

TEST_F(WindBarCellTest, ATapOnTheBandAsksForTheRangeEndingAtTheTouch) {
    ASSERT_TRUE(cell->windSummaryView());
    // x = 100 in the band, which starts at 11 + 40.
    tap(Point(151, 44));
    ASSERT_EQ(recorder->names(), std::vector<std::string>{"scroll"});
    // any_cast needs the exact type that was stored, here the wrapper and not KLVDoubleRange;
    // another type would throw.
    const auto range = std::any_cast<KLVDoubleRangeValue>(recorder->sent[0].userData).range();
    // The touch at 100 gives the position 70 / 300, and the marker is 60 points wide, so the range
    // runs from 70 - 30 = 40 to 70 + 30 = 100.
    EXPECT_NEAR(range.from, 40.0 / 300, 1e-12);
    EXPECT_NEAR(range.to, 100.0 / 300, 1e-12);
    // The marker waits for the screen's answer.
    EXPECT_DOUBLE_EQ(cell->windSummaryView()->selectionTo(), 0.2);
}

TEST_F(WindBarCellTest, ArrowsSendTheirActions) {
    vm->pages = {page(24, true), page(24), page(24)};
    // The middle of three pages has a neighbour on either side, so both arrows are in use.
    vm->selectedPageIndex = 1;
    cell->setViewModel(vm);  // the same object reloads too
    window->layoutIfNeeded();
    EXPECT_EQ(cell->windSummaryView()->selectedPageIndex(), 1u);
    cell->windSummaryView()->prevButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    cell->windSummaryView()->nextButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(recorder->names(), (std::vector<std::string>{"pressOnPrev", "pressOnNext"}));
    EXPECT_FALSE(recorder->sent[0].userData.has_value());
}

TEST_F(WindBarCellTest, AnEmptyRangeLeavesTheMarkerWhereItIs) {
    // A copy, so the cell gets a different object whose only change is the range. A range of zero
    // width does not move the marker, which stays at 0 to 0.2.
    auto next = std::make_shared<KLVWindBarViewModel>(*vm);
    next->selectionRange = {0, 0};
    cell->setViewModel(next);
    EXPECT_DOUBLE_EQ(cell->windSummaryView()->selectionFrom(), 0);
    EXPECT_DOUBLE_EQ(cell->windSummaryView()->selectionTo(), 0.2);
    next->selectionRange = {0.5, 0.7};
    cell->setViewModel(next);
    EXPECT_DOUBLE_EQ(cell->windSummaryView()->selectionFrom(), 0.5);
}

// The screen answers each step of a drag by handing the same view model again with the range moved;
// a move of the table onto the next page also changes the page index.
TEST_F(WindBarCellTest, DraggingOverAPageRebuildsNoPageAndTheNextPageIsBuiltOnce) {
    // The second page starts an hour later, so its items differ from the first page's and the
    // comparison after the page change can tell which page is shown.
    vm->pages = {page(24, true), page(24, false, 1)};
    vm->selectedPageIndex = 0;
    cell->setViewModel(vm);
    window->layoutIfNeeded();
    // The counters are read through this one reference, which relies on the cell keeping the same
    // strip from one setViewModel to the next.
    const auto& strip = *cell->windSummaryView();
    // Taken after the first layout; the checks below look only at how far the count rises from
    // here.
    const int built = strip.pageReloadCount();
    auto drag = [&](int steps) {
        for (int i = 1; i <= steps; ++i) {
            // Ten steps move the range from 0.05 to 0.25 up to 0.5 to 0.7, always inside the band.
            vm->selectionRange = {0.05 * i, 0.05 * i + 0.2};
            cell->setViewModel(vm);
            window->layoutIfNeeded();
        }
    };
    drag(10);
    EXPECT_EQ(strip.pageReloadCount(), built);
    EXPECT_DOUBLE_EQ(strip.selectionFrom(), 0.5);
    EXPECT_NEAR(strip.selectionView()->frame().origin.x, 0.5 * strip.selectionContainerView()->bounds().size.width, 1e-9);

    vm->selectedPageIndex = 1;
    vm->animationType = 2;  // kept on the view model for the steps that follow
    cell->setViewModel(vm);
    // Checked before any layout: the new page is built by setViewModel itself, exactly once.
    EXPECT_EQ(strip.pageReloadCount(), built + 1);
    EXPECT_EQ(strip.barView()->items(), vm->pages[1].items());
    // The view model still carries animation type 2, but with the page index unchanged these steps
    // must not build the page again.
    drag(10);
    EXPECT_EQ(strip.pageReloadCount(), built + 1);

    // A rebuilt list brings a new view model with a colour scale of its own: that is built again.
    auto rebuilt = std::make_shared<KLVWindBarViewModel>(*vm);
    rebuilt->colorSource = [](double) { return std::optional<Color>(Color::redColor()); };
    cell->setViewModel(rebuilt);
    // Pages, index and range are copied unchanged; the new object with its own colour source is
    // enough to cost one more reload.
    EXPECT_EQ(strip.pageReloadCount(), built + 2);
}

TEST(KLVWindBarCellPrototype, MeasuresSixtyPointsWithoutAStrip) {
    auto cell = View::create<KLVWindBarCell>();
    // Set before the view model arrives, because a prototype serves only for measuring and must
    // not build a strip when it gets its data.
    cell->setIsPrototypeCell(true);
    auto vm = std::make_shared<KLVWindBarViewModel>();
    vm->pages = {page(8)};
    cell->setViewModel(vm);
    EXPECT_FALSE(cell->windSummaryView());
    // The height is a fixed 60 however much is offered, and the offered width is passed through.
    EXPECT_EQ(cell->sizeThatFits(Size(320, 1e9)), Size(320, 60));
}

}  // namespace
}  // namespace kelvra::formtest
