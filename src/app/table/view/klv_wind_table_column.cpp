/*
 * Draws one time step of the forecast as a stack of rows painted into a single view, and puts a
 * marker and a swell scale over the table. A column gets its rows through addRow, restacks them on
 * layout, and paints when it is redisplayed after requestDraw has opened the canDraw gate. The
 * overlay measures the rows of one column to find where the swell scale belongs and builds its
 * labels in its constructor.
 */
#include "app/table/view/klv_wind_table_column.h"

#include <algorithm>
#include <cmath>

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/table/klv_wind_table_row_drawing.h"
#include "platform/foundation/format.h"
#include "platform/graphics/graphics_context.h"

namespace kelvra {

KLVWindTableColumn::KLVWindTableColumn(const Rect& frame) : View(frame) {
    setBackgroundColor(std::nullopt);
    setOpaque(false);
}

void KLVWindTableColumn::addRow(std::shared_ptr<KLVWindTableRow> row) {
    if (!row) return;
    const double y = rows_.empty() ? 0 : rows_.back()->frame.maxY();
    row->frame.origin.y = y;
    rows_.push_back(std::move(row));
}

void KLVWindTableColumn::requestDraw() {
    canDraw = true;
    ++drawRequestCount_;
    setNeedsDisplay();
}

void KLVWindTableColumn::layoutSubviews() {
    View::layoutSubviews();
    double y = 0;
    for (const auto& row : rows_) {
        row->frame.origin.y = y;
        y = row->frame.maxY();
    }
}

void KLVWindTableColumn::drawRect(const Rect& /*rect*/) {
    if (!canDraw) return;
    GraphicsContext* context = currentGraphicsContext();
    if (!context) return;
    // Set past both early exits, so a redisplay without permission or without a context leaves the
    // column undrawn and the table's drawVisibleCells asks for it again.
    drawn = true;
    ++drawCount_;
    const double x = frame().minX();
    for (const auto& row : rows_) {
        row->offsetX = x;
        row->drawInContext(*context);
    }
    drawLines(*context);
}

void KLVWindTableColumn::drawLines(GraphicsContext& context) {
    if (!isFirstColumnInDay) return;
    context.setStrokeColor(table_drawing::mainTintColor().withAlpha(0.3));
    context.strokeLine(Point(0, 0), Point(0, bounds().height()));
}

KLVWindTableColumnSelectionView::KLVWindTableColumnSelectionView() {
    if (table_drawing::isLightTheme()) {
        setBackgroundColor(Color::blackColor().withAlpha(0.09));
    } else {
        setBackgroundColor(table_drawing::mainTintColor().withAlpha(0.3));
    }
    layer().setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius());
    setClipsToBounds(true);
}

View* KLVWindTableColumnSelectionView::hitTest(Point /*point*/, const Event* /*event*/) { return nullptr; }

KLVWindTableOverlayView::KLVWindTableOverlayView(const std::vector<std::shared_ptr<KLVWindTableRow>>& rows) {
    setUserInteractionEnabled(false);
    setBackgroundColor(std::nullopt);
    const KLVWindTableSeaRow* seaRow = nullptr;
    double seaOffset = 0;
    for (const auto& row : rows) {
        if (!row) continue;
        if (const auto* sea = dynamic_cast<const KLVWindTableSeaRow*>(row.get())) {
            seaRow = sea;
            // Taken before this row's own height is added, so it is the row's top: rows of 30 and
            // 40 above a swell row of 60 give an offset of 70 and a minHeight of 130.
            seaOffset = minHeight;
        }
        minHeight += row->rowHeight();
    }
    setFrame(Rect(0, 0, 100, minHeight));
    if (seaRow) addLegendForSeaRow(*seaRow, seaOffset);
}

void KLVWindTableOverlayView::addLegendForSeaRow(const KLVWindTableSeaRow& row, double offsetY) {
    const Rect swellRect = KLVWindTableSeaRow::swellRect();
    // The floor of 0.1 keeps the division for perUnit away from zero. A top of 5 gives step
    // ceil(1.25) = 2 and the labels 2 and 4; a top below 1 gives step 1 and no label.
    const double maxValue = std::max(static_cast<double>(row.swellSizeScaleMax), 0.1);
    const long step = static_cast<long>(std::ceil(maxValue * 0.25));
    if (step <= 0) return;
    const double bottom = swellRect.maxY() + offsetY;
    const double perUnit = swellRect.height() / maxValue;
    for (long value = step; static_cast<double>(value) <= maxValue; value += step) {
        auto label = labelForSwellLegend();
        label->setText(stringWithFormat("%ld", {value}));
        label->setTextColor(table_drawing::mainTintColor().withAlpha(1));
        // The 6 is half the label's height and centres it on its level; y grows downwards, so
        // higher values are subtracted from the bottom.
        label->setFrame(Rect(3, bottom - perUnit * static_cast<double>(value) - 6, 24, 12));
        addSubview(label);
        swellLabels_.push_back(std::move(label));
    }
}

std::shared_ptr<Label> KLVWindTableOverlayView::labelForSwellLegend() {
    auto label = View::create<Label>();
    label->setTextColor(Color::whiteColor().withAlpha(0.7));
    if (auto font = ztmFontOfSize(9)) label->setFont(*font);
    return label;
}

}  // namespace kelvra
