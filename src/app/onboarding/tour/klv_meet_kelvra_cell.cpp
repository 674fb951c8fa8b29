/*
 * Lays out equal cards in a row and passes a tap on one of them back to the row's view model. The
 * cell's reload matches the number of cards to the features and hands each card its feature, style
 * and tick; the card's setters then refresh its texts, images and layout nodes. Measuring and
 * placing both take the card width from p_calculateMaxWidth, so a row is laid out at the widths it
 * was measured for. A tap goes from the card's recogniser through a delayed TouchUpInside to the
 * cell, which finds the feature by the card's position.
 */
#include "app/onboarding/tour/klv_meet_kelvra_cell.h"

#include <algorithm>

#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/view_helpers.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/timer.h"
#include "platform/graphics/path.h"
#include "platform/ui/animation.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

namespace {

constexpr double kTourPulseScale = 0.9;
constexpr double kTourPulseDuration = 0.15;
constexpr double kTourReportDelay = 0.1;
constexpr double kTourCheckMargin = 6;

// Rounds the picture's corners and also serves as the blur radius of the tick's shadow; without a
// theme it is 0.
double tourCornerRadius() {
    auto theme = KLVAppTheme::defaultTheme();
    return theme ? theme->contentCornerRadius() : 0;
}

}  // namespace

// --- Styles ------------------------------------------------------------------------------------

std::shared_ptr<KLVMeetKelvraFeatureStyle> KLVMeetKelvraFeatureStyle::defaultStyle() {
    auto style = std::make_shared<KLVMeetKelvraFeatureStyle>();
    style->imageBottomGap = 12;
    style->titleBottomGap = 6;
    style->imageCornerRadius = tourCornerRadius();
    style->textLeftRightMargin = 2;
    style->checkImageSize = Size(28, 28);
    style->checkImage = imageNamed("meet_kelvra_checked");
    const ParagraphStyle paragraph = paragraphStyle(2);
    // The theme's tint and accent (white and the green in the main theme).
    const auto colors = KLVAppTheme::colorTheme();
    const auto text = colors->mainTintColor;
    const auto paleText = colorWithAlpha(colors->mainTintColor, 0.7);
    style->normalTitleAttributes = textAttributes(ztmSemiboldFontOfSize(12), text, paragraph);
    style->checkedTitleAttributes = textAttributes(ztmSemiboldFontOfSize(12), colors->mainAccentColor, paragraph);
    // Both details styles are equal, so a tick recolours the title alone.
    style->normalDetailsAttributes = textAttributes(ztmFontOfSize(12), paleText, paragraph);
    style->checkedDetailsAttributes = textAttributes(ztmFontOfSize(12), paleText, paragraph);
    return style;
}

std::shared_ptr<KLVMeetKelvraCellStyle> KLVMeetKelvraCellStyle::defaultStyle() {
    auto style = std::make_shared<KLVMeetKelvraCellStyle>();
    auto theme = KLVAppTheme::defaultTheme();
    // The top and bottom insets are 0, so with this style the row is exactly as tall as its
    // tallest card.
    style->contentInsets = EdgeInsets{0, theme ? theme->screenLeftPadding() : 0, 0, theme ? theme->screenRightPadding() : 0};
    style->horizontalGap = 10;
    style->featureStyle = KLVMeetKelvraFeatureStyle::defaultStyle();
    return style;
}

// --- Card --------------------------------------------------------------------------------------

KLVMeetKelvraFeatureView::KLVMeetKelvraFeatureView()
    : shadowView_(View::create()),
      imageView_(View::create<ImageView>()),
      titleContainer_(View::create()),
      titleLabel_(View::create<Label>()),
      checkImageView_(View::create<ImageView>()),
      detailsLabel_(View::create<Label>()),
      tapRecoginizer_(std::make_shared<TapGestureRecognizer>()) {
    // A clear view still casts the shadow, because the layer gets an explicit shadow path. The
    // picture cannot cast it itself: it clips to its bounds for the rounded corners, and that
    // would cut the shadow off.
    shadowView_->setBackgroundColor(Color::clearColor());
    imageView_->setClipsToBounds(true);
    titleLabel_->setNumberOfLines(0);
    detailsLabel_->setNumberOfLines(0);
    checkImageView_->setClipsToBounds(false);
    checkImageView_->setHidden(true);
    // The order of adding is the drawing order: the shadow lies under the picture and the tick
    // above it.
    addSubview(shadowView_);
    addSubview(imageView_);
    titleContainer_->addSubview(titleLabel_);
    addSubview(titleContainer_);
    addSubview(checkImageView_);
    addSubview(detailsLabel_);
    // The recogniser belongs to this view: it never outlives it.
    tapRecoginizer_->addTarget([this](GestureRecognizer& recognizer) { p_tap(recognizer.state()); });
    addGestureRecognizer(tapRecoginizer_);
    // No style is set yet, so this first pass uses zero gaps and margins; p_reloadData runs it
    // again once a style arrives.
    p_setupLayout();
}

void KLVMeetKelvraFeatureView::setViewModel(const KLVMeetKelvraFeatureRef& viewModel) {
    // Compares pointers, not contents: a feature changed in place and set again does not refresh
    // the card. Pass a new object to show new contents.
    if (viewModel == viewModel_) return;
    viewModel_ = viewModel;
    p_reloadData();
}

void KLVMeetKelvraFeatureView::setStyle(const std::shared_ptr<KLVMeetKelvraFeatureStyle>& style) {
    if (style == style_) return;
    style_ = style;
    p_reloadData();
}

void KLVMeetKelvraFeatureView::setChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    p_reloadData();
}

// Runs again on each reload because the gaps and margins come from the style, so it must set each
// of them every time, also back to 0 when the style is gone.
void KLVMeetKelvraFeatureView::p_setupLayout() {
    const auto* s = style_.get();
    auto& card = yoga();
    card.setIsEnabled(true);
    card.setFlexDirection(FlexDirection::Column);
    card.setJustifyContent(FlexJustify::FlexStart);
    card.setFlexShrink(1);

    // Square: the height follows the width set before each layout.
    auto& image = imageView_->yoga();
    image.setIsEnabled(true);
    image.setMarginBottom(static_cast<float>(s ? s->imageBottomGap : 0));
    image.setFlexShrink(1);

    auto& title = titleContainer_->yoga();
    title.setIsEnabled(true);
    title.setFlexDirection(FlexDirection::Row);
    title.setJustifyContent(FlexJustify::FlexStart);
    title.setAlignItems(FlexAlign::FlexStart);
    const auto margin = static_cast<float>(s ? s->textLeftRightMargin : 0);
    title.setMarginLeft(margin);
    title.setMarginRight(margin);
    title.setMarginBottom(static_cast<float>(s ? s->titleBottomGap : 0));

    auto& titleLabel = titleLabel_->yoga();
    titleLabel.setIsEnabled(true);
    titleLabel.setFlexGrow(0);
    // The title sits in a row, so this shrink acts on its width and keeps a long title inside the
    // card; the details sit in the column, where the same factor acts on height.
    titleLabel.setFlexShrink(0.5f);

    auto& details = detailsLabel_->yoga();
    details.setIsEnabled(true);
    details.setFlexGrow(0);
    details.setFlexShrink(0.5f);
    details.setMarginLeft(margin);
    details.setMarginRight(margin);

    // The tick and the shadow overlap the picture. As part of the column they would take height of
    // their own, so layoutSubviews places them by hand.
    checkImageView_->yoga().setIsIncludedInLayout(false);
    shadowView_->yoga().setIsIncludedInLayout(false);
}

// Shows the current feature, style and tick together, since each setter changes just one of them.
// A missing feature gives no texts or picture, and a missing style gives no attributes, tick image
// or corner radius.
void KLVMeetKelvraFeatureView::p_reloadData() {
    const auto* s = style_.get();
    const KLVMeetKelvraFeature* feature = viewModel_.get();
    titleLabel_->setAttributedText(
        KLVAttributedString(feature ? std::optional<std::string_view>(feature->title) : std::nullopt,
                            s ? (checked_ ? s->checkedTitleAttributes : s->normalTitleAttributes) : nullptr));
    detailsLabel_->setAttributedText(
        KLVAttributedString(feature ? std::optional<std::string_view>(feature->details) : std::nullopt,
                            s ? (checked_ ? s->checkedDetailsAttributes : s->normalDetailsAttributes) : nullptr));
    imageView_->setImage(feature ? feature->image : std::nullopt);
    checkImageView_->setHidden(!checked_);
    checkImageView_->setImage(s ? s->checkImage : std::nullopt);
    imageView_->layer().setCornerRadius(s ? s->imageCornerRadius : 0);
    p_setupLayout();
    // The layout engine keeps earlier measurements, so nodes whose text or image may have changed
    // must be marked, or the card would keep its old size.
    for (View* view : {static_cast<View*>(this), static_cast<View*>(imageView_.get()),
                       static_cast<View*>(titleLabel_.get()), static_cast<View*>(detailsLabel_.get())}) {
        view->yoga().markDirty();
    }
    setNeedsLayout();
}

// Adds up the column for the offered width. At width 100 with the default style: a 100 high
// picture, a gap of 12, the title, a gap of 6, then the details, with both texts 96 wide after
// margins of 2 on each side.
Size KLVMeetKelvraFeatureView::sizeThatFits(Size size) const {
    // Measuring goes through the layout nodes, which the calculation updates.
    auto& self = const_cast<KLVMeetKelvraFeatureView&>(*this);
    auto& image = self.imageView_->yoga();
    image.setWidth(FlexValue(static_cast<float>(size.width)));
    image.setHeight(FlexValue(static_cast<float>(size.width)));
    return self.yoga().calculateLayoutWithSize(size);
}

// Applies the flexbox layout first and only then places the shadow and the tick, because the
// shadow takes the picture's finished frame.
void KLVMeetKelvraFeatureView::layoutSubviews() {
    Control::layoutSubviews();
    const Rect bounds = this->bounds();
    auto& image = imageView_->yoga();
    // Set again from the real bounds: the nodes still hold the width of the last measuring, which
    // may have been another one.
    image.setWidth(FlexValue(static_cast<float>(bounds.size.width)));
    image.setHeight(FlexValue(static_cast<float>(bounds.size.width)));
    yoga().applyLayoutPreservingOrigin(true);

    const Rect picture = imageView_->frame();
    shadowView_->setFrame(picture);
    Layer& shadow = shadowView_->layer();
    // Pulled in by 4 at both sides and started 15 below the top, so the shadow shows mostly
    // underneath. A 100 by 100 picture at the origin gives a path at (4, 15), 92 wide and 85 high,
    // ending level with the picture's bottom.
    shadow.setShadowPath(Path::rect(Rect(picture.origin.x + 4, picture.origin.y + 15, picture.size.width - 8,
                                         picture.size.height - 15)));
    shadow.setShadowColor(Color::blackColor());
    shadow.setShadowRadius(25);
    shadow.setShadowOpacity(0.6);
    shadow.setShadowOffset(Size(0, 3));

    const Size tick = style_ ? style_->checkImageSize : Size();
    // Measured from the card's right edge: on a card 100 wide, a 28 wide tick starts at 100 - 28 -
    // 6 = 66, and 6 from the top.
    const Rect tickFrame(bounds.size.width - tick.width - kTourCheckMargin, kTourCheckMargin, tick.width, tick.height);
    checkImageView_->setFrame(tickFrame);
    Layer& tickShadow = checkImageView_->layer();
    tickShadow.setShadowPath(Path::oval(Rect(tickFrame.origin.x - 10, tickFrame.origin.y - 10,
                                             tickFrame.size.width + 20, tickFrame.size.height + 20)));
    tickShadow.setShadowColor(Color::blackColor());
    tickShadow.setShadowRadius(tourCornerRadius());
    tickShadow.setShadowOpacity(0.15);
    tickShadow.setShadowOffset(Size(0, 0));
}

void KLVMeetKelvraFeatureView::p_tap(GestureRecognizerState state) {
    if (state != GestureRecognizerState::Ended) return;
    p_animateSelection();
    // Held weakly, so a card destroyed within the delay reports nothing and is not kept alive by
    // the timer.
    std::weak_ptr<View> weak = sharedFromThis();
    // The delay lets the pulse be seen before the action runs, as the action may bring up another
    // screen.
    dispatchAfter(kTourReportDelay, MainQueue::shared(), [weak] {
        if (auto self = std::dynamic_pointer_cast<Control>(weak.lock())) self->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    });
}

void KLVMeetKelvraFeatureView::p_animateSelection() {
    klv_pulseView(imageView_, kTourPulseDuration, kTourPulseScale);
}

// --- Cell --------------------------------------------------------------------------------------

void KLVMeetKelvraCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KLVMeetKelvraCell, KLVMeetKelvraViewModel>("KLVMeetKelvraCell");
}

void KLVMeetKelvraCell::registerDefaultRow() {
    KLVFormSectionControllerBuilder::addDefaultRegistration(&KLVMeetKelvraCell::registerRow);
}

void KLVMeetKelvraCell::reload() {
    p_generateAndConfigureFeatureViews();
    setNeedsLayout();
}

// Reuses the cards already there: missing ones are added and surplus ones taken from the end, so
// card i stands for feature i. The press handler relies on that match.
void KLVMeetKelvraCell::p_generateAndConfigureFeatureViews() {
    const auto& vm = viewModel();
    const std::size_t count = vm ? vm->features.size() : 0;
    auto views = featureViews_;
    while (views.size() < count) {
        auto card = View::create<KLVMeetKelvraFeatureView>();
        KLVMeetKelvraFeatureView* raw = card.get();
        // The card lives in this cell's content view: it never outlives the cell.
        card->addAction([this, raw](Control&, unsigned) { p_didPressOnFeatureView(*raw); }, ControlEvent::TouchUpInside);
        views.push_back(card);
        contentView().addSubview(card);
    }
    while (views.size() > count) {
        views.back()->removeFromSuperview();
        views.pop_back();
    }
    const auto cellStyle = style();
    for (std::size_t i = 0; i < count; ++i) {
        const auto& feature = vm->features[i];
        views[i]->setViewModel(feature);
        views[i]->setStyle(cellStyle ? cellStyle->featureStyle : nullptr);
        // The tick goes by identifier, not by position; a null feature gets an empty, unticked
        // card.
        views[i]->setChecked(feature && vm->checkedFeatureIds.contains(feature->identifier));
    }
    featureViews_ = std::move(views);
}

// Takes the insets and the n - 1 gaps off the width and shares the rest. A width of 350 with side
// insets of 15, a gap of 10 and 3 cards gives (350 - 30 - 20) / 3 = 100.
double KLVMeetKelvraCell::p_calculateMaxWidth(double width) const {
    const std::size_t n = featureViews_.size();
    // Besides the division by zero, this keeps the unsigned n - 1 below from wrapping round.
    if (n == 0) return 0;
    const auto s = style();
    const EdgeInsets insets = s ? s->contentInsets : EdgeInsets{};
    const double gap = s ? s->horizontalGap : 0;
    return (width - insets.left - insets.right - gap * static_cast<double>(n - 1)) / static_cast<double>(n);
}

Size KLVMeetKelvraCell::sizeThatFits(Size size) const {
    const auto s = style();
    const EdgeInsets insets = s ? s->contentInsets : EdgeInsets{};
    const double width = p_calculateMaxWidth(size.width);
    double tallest = 0;
    // Texts wrap differently on each card, so every card is measured at the shared width and the
    // highest one decides.
    for (const auto& card : featureViews_) tallest = std::max(tallest, card->sizeThatFits(Size(width, size.height)).height);
    return Size(size.width, tallest + insets.top + insets.bottom);
}

void KLVMeetKelvraCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const auto s = style();
    const EdgeInsets insets = s ? s->contentInsets : EdgeInsets{};
    const double gap = s ? s->horizontalGap : 0;
    const Rect bounds = this->bounds();
    const double width = p_calculateMaxWidth(bounds.size.width);
    const double height = bounds.size.height - insets.top - insets.bottom;
    for (std::size_t i = 0; i < featureViews_.size(); ++i) {
        // With cards 100 wide, a gap of 10 and a left inset of 15, the cards start at 15, 125 and
        // 235. They all get the full inner height, so their tops line up whatever their texts
        // need.
        featureViews_[i]->setFrame(
            Rect(insets.left + static_cast<double>(i) * (width + gap), insets.top, width, height));
    }
}

// Turns the pressed card into its position and reads the feature from the current view model. A
// card no longer in the row, a position past the features or a null feature is ignored.
void KLVMeetKelvraCell::p_didPressOnFeatureView(const KLVMeetKelvraFeatureView& view) {
    const auto it = std::find_if(featureViews_.begin(), featureViews_.end(),
                                 [&view](const auto& card) { return card.get() == &view; });
    const auto& vm = viewModel();
    if (it == featureViews_.end() || !vm) return;
    const auto index = static_cast<std::size_t>(it - featureViews_.begin());
    if (index >= vm->features.size() || !vm->features[index]) return;
    if (vm->onDidPressOnFeature) vm->onDidPressOnFeature(vm, vm->features[index]->identifier);
}

}  // namespace kelvra
