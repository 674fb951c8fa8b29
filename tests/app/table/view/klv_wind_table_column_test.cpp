// Columns stack and draw their rows only when allowed; the overlay labels the swell scale.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/table/klv_wind_table_wind_rows.h"
#include "app/table/view/klv_wind_table_column.h"
#include "platform/graphics/graphics_context.h"

namespace kelvra {
namespace {

// Records where and how often it was drawn.
struct RecordingRow : KLVWindTableRow {
    explicit RecordingRow(double h) { frame = Rect(0, 0, 32, h); }
    // Reads offsetX during the call, so the column has to set it before drawing the row.
    void drawInContext(GraphicsContext&) override {
        ++draws;
        drawnAtOffset = offsetX;
    }
    int draws = 0;
    // Starts at -1 so that a row never drawn differs from one drawn at offset 0.
    double drawnAtOffset = -1;
};

std::shared_ptr<KLVWindTableSeaRow> seaRow(float scaleMax) {
    auto row = std::make_shared<KLVWindTableSeaRow>();
    row->frame = Rect(0, 0, 32, KLVWindTableSeaRow::height());
    row->swellSizeScaleMax = scaleMax;
    return row;
}

TEST(KLVWindTableColumn, StacksRowsInOrderAndIgnoresNull) {
    KLVWindTableColumn column;
    auto a = std::make_shared<RecordingRow>(30);
    auto b = std::make_shared<RecordingRow>(20);
    b->frame.origin.y = 500;  // replaced by the stacking
    column.addRow(a);
    column.addRow(nullptr);
    column.addRow(b);
    ASSERT_EQ(column.rows().size(), 2u);
    // The second row starts where the first ends, at 30, and keeps its own size.
    EXPECT_EQ(b->frame, Rect(0, 30, 32, 20));

    // The new height moves the next row only once the rows are stacked again, here by a direct
    // layout call.
    a->frame.size.height = 45;
    column.layoutSubviews();
    EXPECT_EQ(b->frame.minY(), 45);
}

TEST(KLVWindTableColumn, DrawsOnlyWhenAllowedAtItsContentX) {
    auto column = View::create<KLVWindTableColumn>(Rect(96, 0, 32, 50));
    auto row = std::make_shared<RecordingRow>(50);
    column->addRow(row);

    // A refused draw must leave drawn false as well, so the column still counts as not drawn once
    // drawing is allowed.
    column->snapshotImage(1);
    EXPECT_FALSE(column->drawn);
    EXPECT_EQ(row->draws, 0);

    column->canDraw = true;
    // The view has been rendered once already, so it is marked for display again before the second
    // snapshot.
    column->setNeedsDisplay();
    column->snapshotImage(1);
    EXPECT_TRUE(column->drawn);
    EXPECT_EQ(row->draws, 1);
    // The row gets the column's x in the content, 96, not 0 as in the column's own bounds.
    EXPECT_EQ(row->drawnAtOffset, 96);
}

TEST(KLVWindTableColumnSelectionView, LetsTapsThrough) {
    auto selection = View::create<KLVWindTableColumnSelectionView>();
    selection->setFrame(Rect(0, 0, 32, 100));
    // The point lies inside the 32 by 100 frame, so null means the view declines the touch, not
    // that the point missed it.
    EXPECT_EQ(selection->hitTest(Point(10, 10), nullptr), nullptr);
}

std::vector<std::string> labelTexts(const KLVWindTableOverlayView& overlay) {
    std::vector<std::string> texts;
    for (const auto& label : overlay.swellLabels()) texts.push_back(label->text());
    return texts;
}

// The step is a quarter of the maximum rounded up, and labels run in multiples of it up to the
// maximum. For 10, 2.5 becomes 3 and gives 3, 6, 9, as 12 is too high. For 0.5 the step is 1,
// already above the maximum, so there are no labels.
TEST(KLVWindTableOverlayView, SwellScaleLabelsStepByAQuarterRoundedUp) {
    struct Case {
        float scaleMax;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {3, {"1", "2", "3"}},
        {10, {"3", "6", "9"}},
        {0, {}},
        {0.5f, {}},
    };
    for (const auto& c : cases) {
        KLVWindTableOverlayView overlay({seaRow(c.scaleMax)});
        EXPECT_EQ(labelTexts(overlay), c.labels) << c.scaleMax;
    }
}

TEST(KLVWindTableOverlayView, LabelsTheLowestSeaRowBelowTheRowsAboveIt) {
    auto day = std::make_shared<KLVWindTableWindDayRow>();
    // Scale 10 would give 3, 6, 9, so the labels 1 to 4 below can only come from the lower row.
    auto upper = seaRow(10);
    auto lower = seaRow(4);
    KLVWindTableOverlayView overlay({day, upper, lower});

    EXPECT_EQ(overlay.minHeight, 30 + 2 * KLVWindTableSeaRow::height());
    EXPECT_EQ(overlay.frame(), Rect(0, 0, 100, overlay.minHeight));
    // Only the lower row (scale 4, step 1): its swell rect ends 6 + 40 below its top at 76.
    ASSERT_EQ(labelTexts(overlay), (std::vector<std::string>{"1", "2", "3", "4"}));
    const double bottom = 76 + 46;
    // Labels run from the bottom up. Scale 4 spans 40 points, so each unit is 10: label 1 is at
    // 122 - 10 - 6 = 106 and label 4 at 76, the top of the row.
    EXPECT_DOUBLE_EQ(overlay.swellLabels()[0]->frame().minY(), bottom - 10 - 6);
    EXPECT_DOUBLE_EQ(overlay.swellLabels()[3]->frame().minY(), bottom - 40 - 6);
    EXPECT_EQ(overlay.swellLabels()[0]->frame().minX(), 3);
    EXPECT_FALSE(overlay.isUserInteractionEnabled());
}

}  // namespace
}  // namespace kelvra
