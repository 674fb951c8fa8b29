/*
 * Shows a title row above a details row in a flexbox column and passes taps to the view model's
 * callback. A different view model or style goes through reloadData, which fills both rows, reruns
 * setupLayout and requests a layout pass; layoutSubviews then applies the flexbox result. The
 * style in force is looked up through style() at each step, so it can change with the view model.
 */
#include "app/ui_foundation/attribute_item_view.h"

#include "app/ui_foundation/attributed_strings.h"
#include "app/styles/images.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

namespace {

std::shared_ptr<KLVImageAndLabelView> makeRow() {
    auto row = View::create<KLVImageAndLabelView>();
    // Zero means no line limit, which lets long text wrap instead of being cut after one line.
    row->label().setNumberOfLines(0);
    row->label().setAdjustsFontSizeToFitWidth(true);
    row->label().setMinimumScaleFactor(0.3);
    row->label().setLineBreakMode(LineBreakMode::WordWrapping);
    row->imageView().setContentMode(View::ContentMode::ScaleAspectFit);
    return row;
}

}  // namespace

KLVAttributeItemView::KLVAttributeItemView(const Rect& frame) : View(frame) {
    bgView_ = View::create<View>();
    addSubview(bgView_);
    containerView_ = View::create<View>();
    addSubview(containerView_);
    title_ = makeRow();
    containerView_->addSubview(title_);
    details_ = makeRow();
    containerView_->addSubview(details_);
    // No style or view model is set yet, so this first pass uses zero padding, gap and corner
    // radius; reloadData repeats it with the real values.
    setupLayout();
}

void KLVAttributeItemView::setViewModel(std::shared_ptr<const KLVAttributeItemViewModel> viewModel) {
    // The comparison is by pointer: handing in the same object again reloads nothing, even if its
    // contents have changed.
    if (viewModel == viewModel_) return;
    viewModel_ = std::move(viewModel);
    reloadData();
}

std::shared_ptr<const KLVAttributeItemStyle> KLVAttributeItemView::style() const {
    if (viewModel_ && viewModel_->style) return viewModel_->style;
    return style_;
}

void KLVAttributeItemView::setStyle(std::shared_ptr<const KLVAttributeItemStyle> style) {
    if (style == style_) return;
    style_ = std::move(style);
    reloadData();
}

void KLVAttributeItemView::setupLayout() {
    const auto s = style();
    const double padding = s ? s->contentPadding : 0;
    YogaLayout& container = containerView_->yoga();
    container.setIsEnabled(true);
    container.setFlexDirection(FlexDirection::Column);
    container.setJustifyContent(FlexJustify::FlexStart);
    container.setAlignItems(FlexAlign::FlexStart);
    container.setPadding(static_cast<float>(padding));
    title_->yoga().setIsEnabled(true);
    // A text wider than the item gives way, the icon keeping its size, and wraps onto further
    // lines at the width left to it.
    title_->label().yoga().setFlexShrink(1);
    details_->label().yoga().setFlexShrink(1);
    YogaLayout& details = details_->yoga();
    details.setIsEnabled(true);
    // The gap depends on the title's text, not its icon. With a verticalGap of 4, a missing or
    // empty title gives the details a top margin of 0.
    const bool hasTitle = viewModel_ && viewModel_->title && !viewModel_->title->empty();
    details.setMarginTop(hasTitle && s ? static_cast<float>(s->verticalGap) : 0.f);
    bgView_->layer().setCornerRadius(s ? s->contentCornerRadius : 0);
    bgView_->setClipsToBounds(true);
}

void KLVAttributeItemView::reloadData() {
    const auto s = style();
    // Without a style the defaults are written out, so values from an earlier style do not linger
    // in the rows. It must outlive st, which may refer to it.
    const KLVAttributeItemStyle fallback;
    const KLVAttributeItemStyle& st = s ? *s : fallback;
    bgView_->setBackgroundColor(st.bgColor);

    // One recogniser is enough: each recognised tap calls onTap once.
    if (viewModel_ && viewModel_->onTap && !tap_) {
        // The recogniser stays attached when a later view model has no onTap, which is why
        // handleTap checks the callback again.
        tap_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& r) { handleTap(r); });
        addGestureRecognizer(tap_);
    }

    const auto vm = viewModel_;
    std::optional<Image> titleImage = vm ? vm->titleImage : std::nullopt;
    if (titleImage && st.titleImageTintColor) titleImage = klv_tinted(*titleImage, *st.titleImageTintColor);
    title_->imageView().setImage(titleImage);
    title_->label().setAttributedText(klv_stringWithString(vm ? vm->title : std::nullopt, &st.titleAttributes));
    title_->setImageSize(st.titleImageSize);
    title_->setImageAlignment(st.titleImagePosition != 0 ? 2 : 0);
    title_->setHorizontalGap(st.horizontalGap);

    details_->imageView().setImage(vm ? vm->detailsImage : std::nullopt);
    details_->label().setAttributedText(
        klv_stringWithString(vm ? vm->details : std::nullopt, &st.descriptionAttributes));
    details_->setImageSize(st.titleImageSize);
    details_->setImageAlignment(st.detailsImagePosition != 0 ? 2 : 0);
    details_->setHorizontalGap(st.horizontalGap);

    // Yoga reuses a measured size until the node is marked dirty, so new text or images must be
    // flagged before the next layout.
    title_->markContentDirty();
    details_->markContentDirty();
    setupLayout();
    setNeedsLayout();
}

void KLVAttributeItemView::handleTap(GestureRecognizer& recognizer) {
    if (recognizer.state() != GestureRecognizerState::Ended) return;
    // This copy keeps the view model alive during the callback, even if onTap replaces it on this
    // view.
    const auto vm = viewModel_;
    if (vm && vm->onTap) vm->onTap(*vm);
}

void KLVAttributeItemView::layoutSubviews() {
    View::layoutSubviews();
    containerView_->setFrame(bounds());
    containerView_->yoga().applyLayoutPreservingOrigin(true);
    const auto s = style();
    // Runs after the flexbox pass so that the background takes the container's final frame.
    if (s && s->bgColor) bgView_->setFrame(containerView_->frame());
}

Size KLVAttributeItemView::sizeThatFits(Size size) const { return containerView_->yoga().calculateLayoutWithSize(size); }

}  // namespace kelvra
