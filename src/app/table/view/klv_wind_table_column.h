#pragma once
// The small views of the forecast table view: one column per time step that stacks and draws its
// drawn rows, the translucent marker over the selected column, and the non-interactive overlay that
// carries the scale labels of the swell row.
//
// A column draws only while the table allows it (`canDraw`, the column is on screen); rows draw
// straight into the column's context instead of being views of their own. Main thread only.

#include <memory>
#include <vector>

#include "app/table/klv_wind_table_drawn_row.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {

class KLVWindTableColumn : public View {
public:
    explicit KLVWindTableColumn(const Rect& frame = Rect());

    // The rows, top to bottom.
    const std::vector<std::shared_ptr<KLVWindTableRow>>& rows() const { return rows_; }
    // Appends the row under the current last row (y 0 for the first), keeping its x, width and
    // height. A null row is ignored.
    void addRow(std::shared_ptr<KLVWindTableRow> row);

    // The column opens a day: a separator line is drawn at its left edge.
    bool isFirstColumnInDay = false;
    // Set by the table view while the column is in the visible range.
    bool canDraw = false;
    // The column has drawn its rows since it was allowed to; never cleared.
    bool drawn = false;
    // How many times the rows were drawn (for the table's drawing economy).
    int drawCount() const { return drawCount_; }
    // Allows drawing and marks the column for redisplay; how many times the table asked for that.
    void requestDraw();
    int drawRequestCount() const { return drawRequestCount_; }

    // Restacks the rows: row i at the bottom of row i - 1, the first at 0.
    void layoutSubviews() override;
    // Nothing while drawing is not allowed; else each row at the column's content x, then the
    // day separator.
    void drawRect(const Rect& rect) override;
    void drawLines(GraphicsContext& context);
    std::string debugName() const override { return "KLVWindTableColumn"; }

private:
    std::vector<std::shared_ptr<KLVWindTableRow>> rows_;
    int drawCount_ = 0;
    int drawRequestCount_ = 0;
};

// The marker over the selected column. Taps fall through it to the table.
class KLVWindTableColumnSelectionView : public View {
public:
    KLVWindTableColumnSelectionView();
    View* hitTest(Point point, const Event* event) override;
    std::string debugName() const override { return "KLVWindTableColumnSelectionView"; }
};

// Labels over the scroll area that do not scroll with the columns: the height scale of the swell
// row, at the left edge of the visible table.
class KLVWindTableOverlayView : public View {
public:
    // From the rows of one column (the first); the scale goes to the lowest swell row.
    explicit KLVWindTableOverlayView(const std::vector<std::shared_ptr<KLVWindTableRow>>& rows);

    // The sum of the class heights of the rows.
    double minHeight = 0;

    // Scale labels at every whole step (a quarter of the scale's top, rounded up) up to the top.
    void addLegendForSeaRow(const KLVWindTableSeaRow& row, double offsetY);
    static std::shared_ptr<Label> labelForSwellLegend();

    const std::vector<std::shared_ptr<Label>>& swellLabels() const { return swellLabels_; }
    std::string debugName() const override { return "KLVWindTableOverlayView"; }

private:
    std::vector<std::shared_ptr<Label>> swellLabels_;
};

}  // namespace kelvra
