#pragma once
// The formatted label row: a piece of rich text with an optional icon beside it (left or right),
// over an optional rounded background. The text is the view model's attributed title, or, when
// the view model asks for markdown and the style has a markdown style, the title's plain
// characters with their markup resolved by the markdown formatter (the title's own attributes are
// dropped then). The icon keeps its room in the row also without an image. Sends no actions.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_form_cell.h"
#include "app/styles/text_cell_styles.h"
#include "app/ui_foundation/gradient_views.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

struct KLVFormattedLabelViewModel : KLVBaseViewModel {
    std::optional<Image> icon;
    std::optional<AttributedString> title;
    bool usedMarkdown = false;
    std::shared_ptr<KLVFormattedLabelCellStyle> style;
};

class KLVFormattedLabelCell : public KLVFormCell<KLVFormattedLabelViewModel, KLVFormattedLabelCellStyle> {
public:
    KLVFormattedLabelCell();

    const std::shared_ptr<KLVBackgroundContentView>& bgView() const { return bgView_; }
    const std::shared_ptr<ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }

    // Vertical content insets and the taller of icon and label.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVFormattedLabelCell"; }

protected:
    void reload() override;

private:
    struct RowLayout {
        Rect icon;
        Rect label;
        double height = 0;
    };
    RowLayout rowLayout(double width) const;

    std::shared_ptr<KLVBackgroundContentView> bgView_;
    std::shared_ptr<ImageView> iconImageView_;
    std::shared_ptr<Label> titleLabel_;
};

}  // namespace kelvra
