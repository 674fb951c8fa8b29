/*
 * Lays out a loading row and sizes it for a list. One calculator produces the frames and the
 * content height, and both sizeThatFits and layoutSubviews go through it, so measuring and placing
 * share the same arithmetic. The section controller measures a prototype with the view model and
 * fallback style that it also gives the displayed cell. Animation follows the window, while the
 * shadow is rebuilt only when the background frame changes.
 */
#include "app/form/cells/components/klv_throbber_cell.h"

#include <algorithm>

#include "app/form/cells/klv_card_shadow.h"
#include "app/styles/app_theme.h"
#include "app/ui_foundation/attributed_strings.h"
#include "platform/graphics/path.h"

namespace kelvra {
namespace {

// The largest double stands for "no height limit"; infinity also passes this test.
bool isUnbounded(double value) { return value >= std::numeric_limits<double>::max(); }

}  // namespace

// With insets of 10, an indicator 20 tall, a gap of 8 and a label 16 tall, the indicator spans 10
// to 30, the label 38 to 54, and the height is 64. The gap counts even when the label has no
// height.
KLVThrobberCellMeasure KLVThrobberCellMeasureCalculator::measureForSize(Size size) const {
    const EdgeInsets insets = style ? style->contentInsets : EdgeInsets{};
    const double gap = style ? style->verticalGap : 0;
    const double unbounded = std::numeric_limits<double>::max();
    const double w = size.width - insets.left - insets.right;
    const Size t = throbberView ? throbberView->sizeThatFits(Size(w, unbounded)) : Size();
    const Size l = activityLabel ? activityLabel->sizeThatFits(Size(w, unbounded)) : Size();
    // Centring needs a real height, since half of the largest double would push the frames out of
    // any usable range.
    const bool centred = style && style->throbberInCenter && !isUnbounded(size.height);
    // Only the indicator is centred, not the pair: in a height of 200 a 20 point indicator starts
    // at 90 and the description hangs below it.
    const double y = centred ? (size.height - t.height) / 2 : insets.top;
    KLVThrobberCellMeasure m;
    // Both frames are centred on the full width; the side insets only limit the width offered to
    // the views.
    m.throbberFrame = Rect((size.width - t.width) / 2, y, t.width, t.height);
    m.activityDescriptionFrame = Rect((size.width - l.width) / 2, m.throbberFrame.maxY() + gap, l.width, l.height);
    m.cellHeight = m.activityDescriptionFrame.maxY() + insets.bottom;
    return m;
}

void KLVApplySubstrateShadow(View& shadowView, const Rect& bounds, const Rect& frame, double topInset,
                             double bottomInset, double threshold) {
    // Cast by a subview of the clipping shadow view, so that the shadow ends at the row's edges: a
    // thin row (a separator line) shows no blurred band across its neighbours.
    const KLVCardShadow::Edges edges{topInset > threshold ? 3.0 : -10.0, bottomInset > threshold ? 0.0 : -10.0};
    // Callers keep their own remembered frame, so this one starts empty and is dropped on return.
    Rect rebuilt;
    KLVCardShadow::update(shadowView, bounds, frame, true, edges, rebuilt);
}

KLVThrobberCell::KLVThrobberCell() {
    shadowView_ = View::create();
    bgView_ = View::create<KLVBackgroundContentView>();
    throbberView_ = View::create<ActivityIndicator>(ActivityIndicator::Style::Medium);
    // Keeps the indicator visible while it is stopped, so leaving a window freezes it and does not
    // hide it.
    throbberView_->setHidesWhenStopped(false);
    activityLabel_ = View::create<Label>();
    // The order of insertion is the drawing order: shadow, background, then the indicator and the
    // description on top.
    contentView().addSubview(shadowView_);
    contentView().addSubview(bgView_);
    contentView().addSubview(throbberView_);
    contentView().addSubview(activityLabel_);
}

void KLVThrobberCell::reload() {
    auto s = style();
    bgView_->setBackgroundColor(s ? colorOf(s->bgColor) : std::nullopt);
    bgView_->setCornerType(s ? s->bgCornerType : 0);
    auto vm = viewModel();
    activityLabel_->setAttributedText(
        KLVAttributedString(vm ? vm->activityDescription : std::nullopt, s ? s->titleAttributes : nullptr));
    throbberView_->setColor(s ? colorOf(s->throbberColor) : std::nullopt);
    setNeedsLayout();
}

KLVThrobberCellMeasure KLVThrobberCell::p_measureForSize(Size size) const {
    KLVThrobberCellMeasureCalculator calculator;
    calculator.throbberView = throbberView_;
    calculator.activityLabel = activityLabel_;
    calculator.style = style();
    return calculator.measureForSize(size);
}

Size KLVThrobberCell::sizeThatFits(Size size) const {
    const KLVThrobberCellMeasure m = p_measureForSize(size);
    auto s = style();
    // A positive forced height replaces the measured one; zero or less leaves the content height
    // in force.
    return {size.width, s && s->forcedHeight > 0 ? s->forcedHeight : m.cellHeight};
}

void KLVThrobberCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const Rect b = bounds();
    const KLVThrobberCellMeasure m = p_measureForSize(b.size);
    throbberView_->setFrame(m.throbberFrame);
    activityLabel_->setFrame(m.activityDescriptionFrame);
    auto s = style();
    bgView_->setFrame(b.inset(s ? s->bgContentInset : EdgeInsets{}));

    // The shadow follows the view model's own style only.
    auto vm = viewModel();
    auto vmStyle = vm ? vm->style : nullptr;
    const bool shadow = vmStyle && vmStyle->dropBgShadow;
    const Rect bg = bgView_->frame();
    if (shadow && bg != cachedBgViewFrame_) {
        KLVApplySubstrateShadow(*shadowView_, b, bg, vmStyle->bgContentInset.top, vmStyle->bgContentInset.bottom, 1);
    }
    if (shadow) {
        cachedBgViewFrame_ = bg;
    } else {
        // Forgetting the frame along with the path lets the shadow be rebuilt when a later view
        // model asks for it, even at the same size.
        KLVCardShadow::caster(*shadowView_).layer().setShadowPath(std::nullopt);
        cachedBgViewFrame_ = Rect();
    }
    // This has to come after the measured frame and the background frame are set, because it
    // overrides the first using the second. The description keeps its measured place.
    if (s && s->throbberInCenterOfBg) throbberView_->setCenter(bg.center());
}

void KLVThrobberCell::didMoveToWindow() {
    KLVFormCell::didMoveToWindow();
    if (window()) {
        throbberView_->startAnimating();
    } else {
        throbberView_->stopAnimating();
    }
}

void KLVThrobberCell::prepareForReuse() {
    KLVFormCell::prepareForReuse();
    throbberView_->startAnimating();
}

CellClass KLVThrobberSectionController::throbberCellClass() const {
    return cellClass() ? cellClass() : CellClass::of<KLVThrobberCell>("KLVThrobberCell");
}

Size KLVThrobberSectionController::sizeForItemAtIndex(long /*index*/) {
    auto* context = collectionContext();
    if (!context) return {};
    auto vm = std::dynamic_pointer_cast<KLVThrobberViewModel>(viewModel());
    // Being both first and last means that this is the list's only section; the prototype is then
    // not measured at all.
    if (vm && vm->style && vm->style->canFitToScreen && isFirstSection() && isLastSection()) {
        return context->containerSize();
    }
    auto prototype = std::dynamic_pointer_cast<KLVThrobberCell>(prototypeCellForClass(throbberCellClass()));
    if (!prototype) return {};
    prototype->setViewModel(viewModel());
    // cellForItemAtIndex applies the same fallback in the same order, after the view model, so the
    // measured and displayed rows share one style.
    if (!vm || !vm->style) prototype->setStyle(KLVThrobberCellStyle::defaultStyle());
    const double width = context->containerSize().width;
    // The unbounded height keeps the indicator at the top inset, so the result is the content's
    // own height.
    return {width, prototype->sizeThatFits(Size(width, std::numeric_limits<double>::max())).height};
}

std::shared_ptr<CollectionViewCell> KLVThrobberSectionController::cellForItemAtIndex(long index) {
    if (!collectionContext()) return nullptr;
    auto cell = collectionContext()->dequeueReusableCellOfClass(throbberCellClass(), *this, index);
    if (!cell) return nullptr;
    p_configureCell(cell);
    auto vm = std::dynamic_pointer_cast<KLVThrobberViewModel>(viewModel());
    // A custom cell class that does not derive from KLVThrobberCell is left without the default
    // style.
    if (auto throbber = std::dynamic_pointer_cast<KLVThrobberCell>(cell); throbber && (!vm || !vm->style)) {
        throbber->setStyle(KLVThrobberCellStyle::defaultStyle());
    }
    return cell;
}

}  // namespace kelvra
