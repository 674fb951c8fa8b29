/*
 * Checks that the legend overlay turns a rows object into one cell per row, styles the cells and
 * stacks them below a top band. Setting another rows object reuses the existing cells in order and
 * detaches the surplus ones, while setting the same object again does nothing. Frames come from a
 * layout pass, and sizeThatFits gives the size needed beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/styles/wind_table_legend_row_cell_style.h"
#include "app/table/legend/klv_wind_table_legend_overlay_view.h"

namespace kelvra {
namespace {

// Returns a new object on every call. The overlay recognises its model by identity, so two calls
// with equal heights still count as a change.
KLVWindTableLegendRowsViewModelPtr rowsOfHeights(const std::vector<double>& heights) {
    auto rows = std::make_shared<KLVWindTableLegendRowsViewModel>();
    for (const double h : heights) {
        auto row = std::make_shared<KLVWindTableLegendRowViewModel>();
        row->title = "Wind speed";
        row->units = "kts";
        row->rowHeight = h;
        rows->rows.push_back(row);
    }
    return rows;
}

TEST(LegendOverlay, ReusesCellsWhenTheRowsChange) {
    auto overlay = std::make_shared<KLVWindTableLegendOverlayView>(Rect(0, 0, 120, 600));
    overlay->setStyle(KLVWindTableLegendRowCellStyle::detailedLegend());
    overlay->setViewModel(rowsOfHeights(std::vector<double>(12, 25)));
    ASSERT_EQ(overlay->childViews().size(), 12u);
    // A copy of the list, not a reference: it keeps the twelve original cells alive and in order
    // for comparison after the overlay has dropped three of them.
    const auto before = overlay->childViews();

    const auto nine = rowsOfHeights(std::vector<double>(9, 30));
    overlay->setViewModel(nine);
    ASSERT_EQ(overlay->childViews().size(), 9u);
    EXPECT_EQ(overlay->legendRowsContainer()->subviews().size(), 9u);
    for (std::size_t n = 0; n < 9; ++n) {
        EXPECT_EQ(overlay->childViews()[n], before[n]) << n;
        EXPECT_EQ(overlay->childViews()[n]->viewModel(), nine->rows[n]) << n;
        EXPECT_EQ(overlay->childViews()[n]->style(), overlay->style());
    }
    for (std::size_t n = 9; n < 12; ++n) EXPECT_FALSE(before[n]->superview()) << n;

    // The same object again: nothing is reloaded, even though its rows changed meanwhile.
    nine->rows.pop_back();
    overlay->setViewModel(nine);
    EXPECT_EQ(overlay->childViews().size(), 9u);
}

TEST(LegendOverlay, CompactAndDetailedPresentation) {
    for (const bool small : {true, false}) {
        KLVWindTableLegendOverlayView overlay;
        overlay.setStyle(small ? KLVWindTableLegendRowCellStyle::smallLegend()
                               : KLVWindTableLegendRowCellStyle::detailedLegend());
        overlay.setIsSmall(small);
        overlay.setViewModel(rowsOfHeights({20, 25}));
        for (const auto& cell : overlay.childViews()) {
            EXPECT_EQ(cell->align(), small ? KLVLegendRowAlign::Center : KLVLegendRowAlign::End);
            EXPECT_EQ(cell->canWrap(), small);
        }
        // The colour is optional and is dereferenced on the next line, so a missing one has to end
        // the test here.
        ASSERT_TRUE(overlay.rightLine()->backgroundColor());
        EXPECT_EQ(*overlay.rightLine()->backgroundColor(), *overlay.style()->separatorColor);
    }
}

TEST(LegendOverlay, LayoutFollowsTheRowHeights) {
    auto overlay = std::make_shared<KLVWindTableLegendOverlayView>();
    overlay->setStyle(KLVWindTableLegendRowCellStyle::detailedLegend());
    overlay->setViewModel(rowsOfHeights({20, 40, 25}));
    const Size fit = overlay->sizeThatFits(Size(320, 1000));
    // The band of 30 comes on top of the rows: 30 + 20 + 40 + 25 = 115.
    EXPECT_EQ(fit.height, 30 + 20 + 40 + 25);
    EXPECT_GT(fit.width, 0);
    EXPECT_EQ(fit.width, std::ceil(fit.width));

    overlay->setFrame(Rect(5, 7, fit.width, fit.height));
    // Setting the frame alone is not enough for the checks below; this call runs the pending
    // layout.
    overlay->layoutIfNeeded();
    EXPECT_EQ(overlay->frame().origin, Point(5, 7));
    EXPECT_EQ(overlay->topContainer()->frame().height(), 30);
    EXPECT_EQ(overlay->legendRowsContainer()->frame().minY(), 30);
    // The y of 20 is relative to the rows container, which itself starts at 30. Only the first
    // row's height counts here.
    EXPECT_EQ(overlay->childViews()[1]->frame(), Rect(0, 20, fit.width, 40));
    EXPECT_EQ(overlay->rightLine()->frame(), Rect(fit.width - 1, 0, 1, fit.height));

    // No rows: no width, the band's height.
    overlay->setViewModel(std::make_shared<KLVWindTableLegendRowsViewModel>());
    EXPECT_TRUE(overlay->childViews().empty());
    EXPECT_EQ(overlay->sizeThatFits(Size(320, 1000)), Size(0, 30));
}

}  // namespace
}  // namespace kelvra
