/*
 * Draws one form row of rich text, an icon and a background. reload copies the view model and
 * style into the subviews and asks for layout; rowLayout then turns a width into the frames of
 * icon and label plus the row height. Measuring and placing both go through rowLayout, so the
 * height reported for a width matches the frames set at that width. rowLayout measures the label
 * itself, so the text must be loaded before it is called.
 */
#include "app/form/cells/text/klv_formatted_label_cell.h"

#include <algorithm>
#include <limits>

#include "app/form/markdown_formatter.h"

namespace kelvra {

KLVFormattedLabelCell::KLVFormattedLabelCell() {
    bgView_ = View::create<KLVBackgroundContentView>();
    iconImageView_ = View::create<ImageView>();
    iconImageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    titleLabel_ = View::create<Label>();
    // The background sits behind the content view and is laid out by hand.
    addSubview(bgView_);
    sendSubviewToBack(bgView_.get());
    contentView().addSubview(iconImageView_);
    contentView().addSubview(titleLabel_);
}

void KLVFormattedLabelCell::reload() {
    auto vm = viewModel();
    auto s = style();
    iconImageView_->setImage(vm ? vm->icon : std::nullopt);
    titleLabel_->setNumberOfLines(s ? s->numberOfLine : 0);
    std::optional<AttributedString> text = vm ? vm->title : std::nullopt;
    // Markdown needs both the flag and a markdown style; lacking either, the attributed title is
    // shown with its own attributes.
    if (vm && vm->usedMarkdown && s && s->markdownStyle) {
        const std::optional<std::string> plain = text ? std::optional<std::string>(text->string()) : std::nullopt;
        text = KLVMarkdownFormatter().attributedStringForString(plain, *s->markdownStyle);
    }
    titleLabel_->setAttributedText(text);
    bgView_->setCornerType(s ? s->bgCornerType : 0);
    const bool hasBg = s && s->bgColor;
    bgView_->setBackgroundColor(hasBg ? std::optional<Color>(*s->bgColor) : std::nullopt);
    bgView_->setHidden(!hasBg);
    setNeedsLayout();
}

KLVFormattedLabelCell::RowLayout KLVFormattedLabelCell::rowLayout(double width) const {
    auto s = style();
    const KLVFormattedLabelCellStyle none;
    const KLVFormattedLabelCellStyle& st = s ? *s : none;
    const EdgeInsets& in = st.contentInsets;
    // An iconSize of zero width counts as unset, and iconWidth then gives a square.
    const Size icon = st.iconSize.width != 0 ? st.iconSize : Size(st.iconWidth, st.iconWidth);
    const double inner = std::max(0.0, width - in.left - in.right);
    const double free = std::max(0.0, inner - icon.width - st.iconGap);
    double labelWidth = free;
    double iconWidth = icon.width;
    // The label shrinks to its text and the icon takes the rest: at width 320 with side insets 16,
    // icon 24 and gap 8, free is 256; a text 100 wide leaves the icon 24 + 256 - 100 = 180, and
    // 100 + 8 + 180 fills the inner 288.
    if (st.flexImage) {
        labelWidth = std::min(free, titleLabel_->sizeThatFits(Size(free, std::numeric_limits<double>::max())).width);
        iconWidth = icon.width + free - labelWidth;
    }
    // Measured at the final label width, because the width decides where the text wraps.
    const double labelHeight = titleLabel_->sizeThatFits(Size(labelWidth, std::numeric_limits<double>::max())).height;
    const double rowHeight = std::max(labelHeight, icon.height);

    RowLayout layout;
    layout.height = in.top + rowHeight + in.bottom;
    const double iconY = in.top + (rowHeight - icon.height) / 2;
    if (st.imageAlignment == 0) {
        layout.icon = Rect(in.left, iconY, iconWidth, icon.height);
        layout.label = Rect(in.left + iconWidth + st.iconGap, in.top, labelWidth, rowHeight);
    } else {
        layout.label = Rect(in.left, in.top, labelWidth, rowHeight);
        layout.icon = Rect(in.left + labelWidth + st.iconGap, iconY, iconWidth, icon.height);
    }
    return layout;
}

Size KLVFormattedLabelCell::sizeThatFits(Size size) const { return {size.width, rowLayout(size.width).height}; }

void KLVFormattedLabelCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const RowLayout layout = rowLayout(bounds().size.width);
    iconImageView_->setFrame(layout.icon);
    titleLabel_->setFrame(layout.label);
    auto s = style();
    bgView_->setFrame(bounds().inset(s ? s->bgContentInsets : EdgeInsets{}));
}

}  // namespace kelvra
