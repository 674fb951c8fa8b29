#pragma once
// The map's legend strip: a unit title on the left, then a colour bar from the lowest to the
// highest value of the forecast layer with value marks written over it. Crowded marks are thinned
// from left to right. The strip's ends take the bar's end colours. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/cells/charts/klv_color_bar_cell.h"
#include "app/form/klv_form_cell.h"
#include "app/styles/style_values.h"
#include "app/table/klv_wind_table_value_rows.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVMapLegendCellStyle {
public:
    using Ref = std::shared_ptr<KLVMapLegendCellStyle>;

    TextAttributesRef markTitleAttributes;
    TextAttributesRef leftTitleAttrbutes;
    // Space above the texts.
    double topOffset = 0;

    // The legend of the map screen.
    static Ref mapStyle();
};

struct KLVMapLegendMarkViewModel {
    std::string title;
    // Where the mark stands on the bar, in the unit of the legend's value range.
    double value = 0;
};

struct KLVMapLegendViewModel : KLVBaseViewModel {
    std::function<Color(double value)> colorFunctor;
    // The values at the bar's left and right ends.
    KLVDoubleRange valueRange;
    // In increasing order of value.
    std::vector<KLVMapLegendMarkViewModel> marks;
    std::optional<std::string> leftTitle;
    // Overrides the cell's own style when set.
    KLVMapLegendCellStyle::Ref style;
};

// The values the colour bar shows for a range: n + 1 evenly spaced values from the lowest to the
// highest, n the span rounded up (in single precision) and at most 40; none for an empty or
// reversed range.
std::vector<double> klvMapLegendBarValues(KLVDoubleRange range);

class KLVMapLegendCell : public KLVFormCell<KLVMapLegendViewModel, KLVMapLegendCellStyle> {
public:
    explicit KLVMapLegendCell(const Rect& frame = Rect());

    const std::shared_ptr<View>& leftBgView() const { return leftBgView_; }
    const std::shared_ptr<View>& rightBgView() const { return rightBgView_; }
    const std::shared_ptr<KLVColorBarCell>& colorBar() const { return colorBar_; }
    const std::vector<std::shared_ptr<Label>>& markLabels() const { return markLabels_; }
    const std::shared_ptr<Label>& leftLabel() const { return leftLabel_; }

    // The given width and the height the content view's flexbox layout takes at that size.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVMapLegendCell"; }

protected:
    void reload() override;

private:
    void updateColorBar();
    void rebuildMarkLabels();

    std::shared_ptr<View> leftBgView_;
    std::shared_ptr<View> rightBgView_;
    std::shared_ptr<KLVColorBarCell> colorBar_;
    std::vector<std::shared_ptr<Label>> markLabels_;
    std::shared_ptr<Label> leftLabel_;
};

}  // namespace kelvra
