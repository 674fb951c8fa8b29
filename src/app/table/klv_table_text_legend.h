#pragma once
// The text legend of the forecast table: a narrow strip at the table's left edge that names blocks
// of rows with one upper-case word each (wind, water, weather), written sideways along the rows
// they cover. Consecutive rows of the same kind make one block; blocks alternate in background.
//
// The table builder feeds a KlvTableTextLegendBuilder with every row of the first column that
// made a drawn row, in order, and keeps buildLegendRows(); the table view shows them in a
// KlvTableTextLegendView, turned a quarter to the left with applyRotation().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/styles/color_theme.h"
#include "app/table/model/klv_forecast_table_row.h"
#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/attributed_string.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {

enum class KlvTableTextLabelRowType : std::int32_t { none = 0, water = 1, wind = 2, weather = 3 };

// wind: 1, 2, 3, 15, 23, 24; water: 9-12, 14, 28, 38-40; weather: 4-8, 13, 16-18, 42-44; none:
// every other type.
KlvTableTextLabelRowType KlvTableTextLabelRowTypeForRowType(std::int64_t rowType);
// The localised word of a kind in upper case ("forecast_text_legend_<kind>"); empty for none.
std::string KlvTableTextLabelRowTypeTitle(KlvTableTextLabelRowType kind);

// One block: its title, the height of table it covers (points) and its background.
class KlvTableTextLegendLabelRow {
public:
    KlvTableTextLegendLabelRow(std::string title_, double height_, Color bgColor_)
        : title(std::move(title_)), height(height_), bgColor(bgColor_) {}

    std::string title;
    double height;
    Color bgColor;

    friend bool operator==(const KlvTableTextLegendLabelRow&, const KlvTableTextLegendLabelRow&) = default;
};

class KlvTableTextLegendBuilder {
public:
    // Backgrounds from the application's current colour theme.
    KlvTableTextLegendBuilder() = default;
    // Backgrounds from `theme`.
    explicit KlvTableTextLegendBuilder(std::shared_ptr<const KLVColorTheme> theme) : theme_(std::move(theme)) {}

    // Adds the height of `frame` to the block of the row's kind: a new block when the kind differs
    // from the open block's.
    void addRow(const KLVForecastTableRow& row, const Rect& frame);
    // Closes the open block and returns every block so far, in table order. Blocks of no height
    // are left out. Further rows start a new block.
    std::vector<KlvTableTextLegendLabelRow> buildLegendRows();

    const std::vector<KlvTableTextLegendLabelRow>& legendRows() const { return legendRows_; }
    std::optional<KlvTableTextLabelRowType> lastLegendRowType() const { return lastLegendRowType_; }
    double lastLegendRowHeight() const { return lastLegendRowHeight_; }

private:
    void closeBlock();
    std::shared_ptr<const KLVColorTheme> theme() const;

    std::shared_ptr<const KLVColorTheme> theme_;
    std::vector<KlvTableTextLegendLabelRow> legendRows_;
    std::optional<KlvTableTextLabelRowType> lastLegendRowType_;
    double lastLegendRowHeight_ = 0;
};

// The blocks as labels side by side, the last block first; turned by -pi/2 the first block sits
// at the top and each title reads upwards beside its rows. A title wider than its block is not
// shown (the block keeps its colour).
class KlvTableTextLegendView : public View {
public:
    // An empty legend.
    explicit KlvTableTextLegendView(const Rect& frame = Rect());
    // Colours and font from the application's current colour theme.
    explicit KlvTableTextLegendView(std::vector<KlvTableTextLegendLabelRow> rows);
    KlvTableTextLegendView(std::vector<KlvTableTextLegendLabelRow> rows, const KLVColorTheme& theme);

    const std::vector<KlvTableTextLegendLabelRow>& rows() const { return rows_; }
    // One label per block, in reverse block order.
    const std::vector<std::shared_ptr<Label>>& textLabels() const { return textLabels_; }
    // Medium face of 13 points, the theme's tint at alpha 0.9, centred.
    const TextAttributes& labelAttributes() const { return labelAttributes_; }

    // Turns the view by -pi/2.
    void applyRotation();
    void layoutSubviews() override;
    std::string debugName() const override { return "KlvTableTextLegendView"; }

private:
    void build(const KLVColorTheme& theme);

    std::vector<KlvTableTextLegendLabelRow> rows_;
    std::vector<std::shared_ptr<Label>> textLabels_;
    TextAttributes labelAttributes_;
};

}  // namespace kelvra
