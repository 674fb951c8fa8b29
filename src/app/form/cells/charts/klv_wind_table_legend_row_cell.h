#pragma once
// One line of a legend: an optional small icon, the title and unit in one text, and an optional
// model chip (a short model name on a coloured, rounded background), laid out in a row by the
// flexbox engine; or, instead, a ready-made view the owner supplies (the compact legend of a
// chart row), shown filling the cell.
//
// Used by the forecast table's legend and by the line charts' model legends.
//
// Without `canWrap` the content stays on one line: the title-and-unit label narrows to leave room
// for the chip, breaking its text or, when the row's height holds no further line, shrinking its
// font (down to 0.8). With it, content that does not fit wraps onto further lines at its font
// size: the chip moves under the text, a text wider than the whole line breaks inside the label,
// and the lines stand centred in the row. Right-to-left lines are laid out left to right and then
// mirrored, which puts the icon at the right, the chip at the left and every gap on the leading
// side.

#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_form_cell.h"
#include "app/styles/wind_table_legend_row_cell_style.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

struct KLVWindTableLegendRowViewModel : KLVBaseViewModel {
    std::optional<Image> icon;
    // May hold line breaks.
    std::optional<std::string> title;
    std::optional<std::string> units;
    // No chip when empty.
    std::optional<std::string> model;
    // 0 or less: the natural height.
    double rowHeight = 0;
    // Shown instead of icon, text and chip; shared, never copied.
    std::shared_ptr<View> legendView;
    // This line's own style, over the cell's.
    KLVWindTableLegendRowCellStyle::Ref style;

    // A copy with the same identifier, icon, texts, legend view and row height, and no style.
    std::shared_ptr<KLVWindTableLegendRowViewModel> copy() const;
    // "KLVWindTableLegendRowViewModel <identifier>, <row height>".
    std::string description() const;
};

// Justification of a line's content along the row.
enum class KLVLegendRowAlign { Start = 0, Center = 1, End = 2 };

class KLVWindTableLegendRowCell : public KLVFormCell<KLVWindTableLegendRowViewModel, KLVWindTableLegendRowCellStyle> {
public:
    explicit KLVWindTableLegendRowCell(const Rect& frame = {});

    KLVLegendRowAlign align() const { return align_; }
    void setAlign(KLVLegendRowAlign align);
    bool canWrap() const { return canWrap_; }
    void setCanWrap(bool canWrap);
    bool rightToLeft() const { return rightToLeft_; }
    void setRightToLeft(bool rightToLeft);

    const std::shared_ptr<View>& contentContainer() const { return container_; }
    const std::shared_ptr<ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& modelLabel() const { return modelLabel_; }
    const std::shared_ptr<View>& separatorView() const { return separator_; }
    // The view model's legend view while it is shown; null otherwise.
    const std::shared_ptr<View>& customContainer() const { return custom_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVWindTableLegendRowCell"; }

protected:
    void reload() override;

private:
    void applyLayoutSettings();

    std::shared_ptr<View> container_;
    std::shared_ptr<ImageView> iconView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> modelLabel_;
    std::shared_ptr<View> separator_;
    std::shared_ptr<View> custom_;
    KLVLegendRowAlign align_ = KLVLegendRowAlign::End;
    bool canWrap_ = false;
    bool rightToLeft_ = false;
};

}  // namespace kelvra
