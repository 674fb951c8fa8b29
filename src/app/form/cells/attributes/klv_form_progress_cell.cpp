/*
 * Fills and lays out a form row whose height follows its wrapped texts. reload() pushes texts,
 * colours and the fraction into the subviews and asks for layout. measureForSize() then asks the
 * labels for their heights and derives the frames; sizeThatFits() takes the height from it and
 * layoutSubviews() the frames, so both agree for one width. Measuring reads the labels and not the
 * view model's strings, so reload() has to run first.
 */
#include "app/form/cells/attributes/klv_form_progress_cell.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/form/cells/klv_card_shadow.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/gradient_views.h"

namespace kelvra {

namespace {

}  // namespace

bool KLVFormProgressViewModel::isEqualToDiffableObject(const ListDiffable& other) const {
    if (this == &other) return true;
    const auto* o = dynamic_cast<const KLVFormProgressViewModel*>(&other);
    return o && identifier() == o->identifier() && title == o->title && details == o->details &&
           showProgress == o->showProgress && progress == o->progress;
}

CellClass KLVFormProgressViewModel::defaultCellClass() const {
    return CellClass::of<KLVFormProgressCell>("KLVFormProgressCell");
}

KLVProgressBarView::KLVProgressBarView() {
    fill_ = View::create<View>();
    addSubview(fill_);
    setClipsToBounds(true);
}

void KLVProgressBarView::setStrokeEnd(double fraction) {
    // std::clamp would return NaN unchanged, because every ordering comparison with NaN is false,
    // so NaN becomes 0 first; otherwise it would reach the fill's width. 1.4 becomes 1.
    strokeEnd_ = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    setNeedsLayout();
}

void KLVProgressBarView::setStrokeColor(std::optional<Color> color) {
    strokeColor_ = color;
    fill_->setBackgroundColor(color);
}

// A bar 200 wide at 0.25 gives a fill 50 wide. The result depends on the current bounds, so
// setStrokeEnd() asks for layout.
Rect KLVProgressBarView::filledRect() const {
    return Rect(0, 0, bounds().size.width * strokeEnd_, bounds().size.height);
}

void KLVProgressBarView::layoutSubviews() {
    View::layoutSubviews();
    // Half the height, rounded down: a bar 5 high gets a radius of 2. The fill has no radius of
    // its own; the bar's clipping rounds it.
    layer().setCornerRadius(std::floor(bounds().size.height / 2));
    fill_->setFrame(filledRect());
}

// Adding order is stacking order: the card goes in before the labels, bar and lines, so they draw
// over it.
KLVFormProgressCell::KLVFormProgressCell() : style_(KLVFormProgressCellStyle::defaultStyle()) {
    shadowView_ = View::create<View>();
    contentView().addSubview(shadowView_);
    contentBgView_ = View::create<KLVBackgroundContentView>();
    addSubview(contentBgView_);
    titleLabel_ = View::create<Label>();
    titleLabel_->setNumberOfLines(0);
    addSubview(titleLabel_);
    detailsLabel_ = View::create<Label>();
    detailsLabel_->setNumberOfLines(0);
    addSubview(detailsLabel_);
    progressView_ = View::create<KLVProgressBarView>();
    addSubview(progressView_);
    lineView_ = View::create<View>();
    addSubview(lineView_);
    topLineView_ = View::create<View>();
    addSubview(topLineView_);
    progressView_->setHidden(true);
}

KLVFormSwitchCellMeasure KLVFormProgressCell::measureForSize(Size size) const {
    const KLVFormProgressCellStyle fallback;
    const KLVFormProgressCellStyle& s = style_ ? *style_ : fallback;
    const auto& vm = viewModel();
    const bool showProgress = vm && vm->showProgress;
    const EdgeInsets& I = s.contentInsets;
    const double g = s.verticalGap;
    const double W = size.width;
    const double C = W - I.left - I.right;
    // The texts wrap at switchGap less than the content width, while the bar uses the full width
    // C.
    const double T = C - s.switchGap;
    const Size t = titleLabel_->sizeThatFits(Size(T, DBL_MAX));
    const Size d = detailsLabel_->sizeThatFits(Size(T, DBL_MAX));
    double stack = t.height + d.height + g;
    if (showProgress) stack += g + s.progressHeight;

    KLVFormSwitchCellMeasure m;
    m.titleLabelFrame = Rect(I.left, I.top + s.topLineHeight, std::min(T, t.width), t.height);
    m.detailsLabelFrame = Rect(I.left, m.titleLabelFrame.maxY() + g, std::min(T, d.width), d.height);
    if (showProgress) m.progressViewFrame = Rect(I.left, m.detailsLabelFrame.maxY() + g, C, s.progressHeight);
    m.cellHeight = I.top + s.topLineHeight + stack + I.bottom;
    const double l = s.lineInsets.left, r = s.lineInsets.right;
    // The bottom line lies inside the cell's height and adds nothing to it, unlike the top line,
    // which pushes the title down.
    m.lineViewFrame = Rect(l, m.cellHeight - s.lineHeight, W - l - r, s.lineHeight);
    m.topLineViewFrame = Rect(l, 0, W - l - r, s.topLineHeight);
    return m;
}

Size KLVFormProgressCell::sizeThatFits(Size size) const { return {size.width, measureForSize(size).cellHeight}; }

void KLVFormProgressCell::reload() {
    const KLVFormProgressCellStyle fallback;
    const KLVFormProgressCellStyle& s = style_ ? *style_ : fallback;
    const auto& vm = viewModel();
    contentView().setBackgroundColor(colorOf(s.backgroundColor));
    setBackgroundColor(colorOf(s.backgroundColor));
    titleLabel_->setAttributedText(
        klv_stringWithString(vm ? std::optional<std::string_view>(vm->title) : std::nullopt, s.titleAttributes.get()));
    detailsLabel_->setAttributedText(klv_stringWithString(
        vm ? std::optional<std::string_view>(vm->details) : std::nullopt, s.detailsAttributes.get()));
    lineView_->setBackgroundColor(colorOf(s.lineColor));
    topLineView_->setBackgroundColor(colorOf(s.lineColor));
    progressView_->setHidden(!(vm && vm->showProgress));
    progressView_->setBackgroundColor(colorOf(s.progressExpectedColor));
    progressView_->setStrokeColor(colorOf(s.progressDoneColor));
    progressView_->setStrokeEnd(vm ? vm->progress : 0);
    contentBgView_->setBackgroundColor(colorOf(s.contentBgColor));
    contentBgView_->setCornerType(vm ? vm->contentBGCornerType : 0);
    setNeedsLayout();
}

void KLVFormProgressCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const Rect B = bounds();
    const KLVFormSwitchCellMeasure m = measureForSize(B.size);
    titleLabel_->setFrame(m.titleLabelFrame);
    detailsLabel_->setFrame(m.detailsLabelFrame);
    progressView_->setFrame(m.progressViewFrame);
    lineView_->setFrame(m.lineViewFrame);
    topLineView_->setFrame(m.topLineViewFrame);

    const KLVFormProgressCellStyle fallback;
    const KLVFormProgressCellStyle& s = style_ ? *style_ : fallback;
    const Rect card = B.inset(s.contentBgInsets);
    contentBgView_->setFrame(card);
    // At an inset of 1 or less the offset is -10, which carries the shadow path past the card's
    // edge. Insets of 8 at the top and 0 at the bottom give {3, -10}.
    const double top = s.contentBgInsets.top > 1 ? 3 : -10;
    const double bottom = s.contentBgInsets.bottom > 1 ? 0 : -10;
    KLVCardShadow::update(*shadowView_, B, card, s.dropBgShadow, {top, bottom}, cachedBgViewFrame_);
}

}  // namespace kelvra
