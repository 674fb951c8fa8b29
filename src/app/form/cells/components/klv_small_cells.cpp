/*
 * Four small rows follow one cycle: the constructor, or the configure callback for the manual row,
 * builds the subviews, reload copies the style and view model into them and requests layout, and
 * layoutSubviews places them. Heights are worked out separately in sizeThatFits, from the style
 * alone for the line, logo and gap rows and from the built view for the manual row. A missing
 * style gives those three rows zero height and clears their colours. The line row also remembers
 * the line frame its shadow was last built for, so an unchanged layout pass does not build it
 * again.
 */
#include "app/form/cells/components/klv_small_cells.h"

#include <algorithm>
#include <cmath>

#include "app/form/cells/klv_card_shadow.h"
#include "app/form/cells/components/klv_throbber_cell.h"

namespace kelvra {
namespace {

}  // namespace

// --- Line.

KLVLineCell::KLVLineCell() {
    shadowView_ = View::create();
    lineView_ = View::create();
    contentView().addSubview(shadowView_);
    contentView().addSubview(lineView_);
}

void KLVLineCell::reload() {
    auto s = style();
    lineView_->setBackgroundColor(s ? colorOf(s->lineColor) : std::nullopt);
    const std::optional<Color> background = s ? colorOf(s->backgroundColor) : std::nullopt;
    setBackgroundColor(background);
    contentView().setBackgroundColor(background);
    setNeedsLayout();
}

// With insets of 8 above and below and a line height of 1, the row is 17 points tall;
// layoutSubviews uses the same values, so the line then sits at y = 8.
Size KLVLineCell::sizeThatFits(Size size) const {
    auto s = style();
    if (!s) return {size.width, 0};
    return {size.width, s->contentInsets.top + s->lineHeight + s->contentInsets.bottom};
}

void KLVLineCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    auto s = style();
    const EdgeInsets in = s ? s->contentInsets : EdgeInsets{};
    const Rect b = bounds();
    lineView_->setFrame(Rect(b.origin.x + in.left, b.origin.y + in.top, b.size.width - in.left - in.right,
                             s ? s->lineHeight : 0));

    // The shadow is read from the view model's own style, so a style set only on the cell casts
    // none.
    auto vm = viewModel();
    auto vmStyle = vm ? vm->style : nullptr;
    const bool shadow = vmStyle && vmStyle->dropBgShadow;
    const Rect line = lineView_->frame();
    if (shadow && line != cachedLineViewFrame_) {
        // With a top inset of 1 and a bottom inset of 8, the threshold of 1.5 extends the shadow
        // past the top edge but not past the bottom one.
        KLVApplySubstrateShadow(*shadowView_, b, line, vmStyle->contentInsets.top, vmStyle->contentInsets.bottom, 1.5);
    }
    if (shadow) {
        cachedLineViewFrame_ = line;
    } else {
        // Resetting the remembered frame together with the path makes a later switch back to a
        // shadow see a changed frame and rebuild the path.
        KLVCardShadow::caster(*shadowView_).layer().setShadowPath(std::nullopt);
        cachedLineViewFrame_ = Rect();
    }
}

// --- Logo.

KLVLogoCell::KLVLogoCell() {
    logoView_ = View::create<ImageView>();
    circleView_ = View::create();
    contentView().addSubview(logoView_);
    contentView().addSubview(circleView_);
}

void KLVLogoCell::reload() {
    auto vm = viewModel();
    auto s = style();
    logoView_->setImage(vm ? vm->logo : std::nullopt);
    // Both branches set the rendering mode, because a reused cell may still hold the template mode
    // of an earlier tinted logo.
    if (s && s->tintColor) {
        logoView_->setTintColor(*s->tintColor);
        logoView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    } else {
        logoView_->setRenderingMode(ImageRenderingMode::Automatic);
    }
    circleView_->layer().setBorderColor(s && s->borderColor ? *s->borderColor : Color::blackColor());
    circleView_->layer().setBorderWidth(s ? s->borderWidth : 0);
    setNeedsLayout();
}

Size KLVLogoCell::sizeThatFits(Size size) const {
    auto s = style();
    if (!s) return {size.width, 0};
    // A custom height replaces the whole sum, insets included; zero means that none is set.
    if (s->customHeight != 0) return {size.width, s->customHeight};
    return {size.width, s->maxLogoSize.height + s->contentInsets.top + s->contentInsets.bottom};
}

void KLVLogoCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    auto s = style();
    const EdgeInsets in = s ? s->contentInsets : EdgeInsets{};
    const Size maxSize = s ? s->maxLogoSize : Size();
    const Rect b = bounds();
    // In a 320 x 100 row with insets of 10 and a maximum of 60 x 80, the candidates are 300, 60,
    // 80 and 80, so the side is 60 and the square starts at (130, 20). The outer max keeps the
    // side at zero when the insets exceed the row.
    const double side = std::max(0.0, std::min({b.size.width - in.left - in.right, maxSize.width,
                                                b.size.height - in.top - in.bottom, maxSize.height}));
    const Point c = b.center();
    const Rect square(c.x - side / 2, c.y - side / 2, side, side);
    logoView_->setFrame(square);
    circleView_->setFrame(square);
    const double radius = std::floor(side / 2);
    logoView_->layer().setCornerRadius(radius);
    circleView_->layer().setCornerRadius(radius);
    // Without clipping, the corner radius would not crop the image to the circle.
    logoView_->setClipsToBounds(true);
}

// --- Gap.

std::shared_ptr<KLVGapViewModel> KLVGapViewModel::defaultVerticalSectionsGap() {
    auto vm = std::make_shared<KLVGapViewModel>();
    vm->style = KLVGapCellStyle::defaultVerticalSectionsGapStyle();
    return vm;
}

std::shared_ptr<KLVGapViewModel> KLVGapViewModel::defaultVerticalElementsGap() {
    auto vm = std::make_shared<KLVGapViewModel>();
    vm->style = KLVGapCellStyle::defaultVerticalElementsGapStyle();
    return vm;
}

std::shared_ptr<KLVGapViewModel> KLVGapViewModel::defaultHalfVerticalElementsGap() {
    auto vm = std::make_shared<KLVGapViewModel>();
    vm->style = KLVGapCellStyle::defaultHalfVerticalElementsGapStyle();
    return vm;
}

KLVGapCell::KLVGapCell() {
    bgView_ = View::create<KLVBackgroundContentView>();
    contentView().addSubview(bgView_);
}

void KLVGapCell::reload() {
    // The card's fields are applied as the loading row applies its background; the presets set
    // none of them, so a preset gap stays empty.
    auto s = style();
    bgView_->setBackgroundColor(s ? colorOf(s->bgContentColor) : std::nullopt);
    bgView_->setCornerType(s ? s->bgContentCornerType : 0);
    setNeedsLayout();
}

// Only contentInsets make the height; bgContentInsets shrink the card inside the row and add
// nothing here.
Size KLVGapCell::sizeThatFits(Size size) const {
    auto s = style();
    return {size.width, s ? s->contentInsets.top + s->contentInsets.bottom : 0};
}

void KLVGapCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    auto s = style();
    bgView_->setFrame(bounds().inset(s ? s->bgContentInsets : EdgeInsets{}));
}

// --- Manual view.

void KLVManualViewCell::reload() {
    // The former view has to leave the hierarchy first, or each reload would stack another one on
    // the cell. It also means that the callback sees a null subview() while it runs.
    if (subview_) {
        subview_->removeFromSuperview();
        subview_.reset();
    }
    auto vm = viewModel();
    if (vm && vm->configureBlock) {
        subview_ = vm->configureBlock(*this);
        if (subview_) contentView().addSubview(subview_);
    }
    setNeedsLayout();
}

// The height depends on the view built by reload, so measuring before a reload gives 0.
Size KLVManualViewCell::sizeThatFits(Size size) const {
    return {size.width, subview_ ? subview_->sizeThatFits(size).height : 0};
}

void KLVManualViewCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    if (subview_) subview_->setFrame(contentView().bounds());
}

}  // namespace kelvra
