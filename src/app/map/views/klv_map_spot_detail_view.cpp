/*
 * Draws the callout for a pinned map point: a balloon that can point up or down, a one-line value
 * text and the callout's own contents. Setters store a view model or style and reload at once;
 * reload fills labels, images and Yoga flags, then asks for layout. Measuring runs from the
 * balloon's sizeThatFits through the overridable contentSizeThatFits, so the balloon adds the
 * insets and the callout measures only its contents. Yoga nodes must be set up before the first
 * reload, which switches them in and out of the layout.
 */
#include "app/map/views/klv_map_spot_detail_view.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/core/yq_session.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/gfs_wind_view_helper.h"
#include "app/styles/images.h"
#include "app/ui_foundation/attributed_strings.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

namespace {

// The detail callout's balloon: the popup picture in the background colour, nearly opaque under
// the dark theme.
// The geometry of "cmn_map_popup_bg": a rounded box with an arrow at the middle of its bottom edge.
constexpr double kBalloonCornerRadius = 5;
// The three constants feed only the shadow outline built in layoutSubviews, so a new popup picture
// needs new numbers here as well as new stretch insets in detailBalloonImage.
constexpr double kBalloonArrowHeight = 15;
constexpr double kBalloonArrowHalfWidth = 12;

// Called once, from the balloon's constructor, so a later theme change does not recolour a balloon
// that already exists. A theme without a main background colour falls back to black with the same
// alpha.
Image detailBalloonImage() {
    const auto theme = KLVAppTheme::colorTheme();
    const double alpha = theme->type == KLVColorThemeType::Main ? 0.95 : 1.0;
    const Color tint = theme->mainBgColor ? theme->mainBgColor->withAlpha(alpha) : Color::blackColor().withAlpha(alpha);
    // The bottom inset of 20 is the arrow's 15 points plus the corner's 5, so neither is stretched
    // in height when the balloon grows.
    return imageWithColor(imageNamed("cmn_map_popup_bg"), tint).resizable(EdgeInsets(5, 5, 20, 5), ImageResizingMode::Stretch);
}

// The pointer is borrowed from the reference and is valid only as long as that reference holds the
// attributes; it is null when there are none.
const TextAttributes* attributesOrNull(const TextAttributesRef& attributes) { return attributes.get(); }

void appendText(AttributedString& text, const std::string& part, const TextAttributesRef& attributes) {
    text.append(klv_stringWithString(part, attributesOrNull(attributes)));
}

}  // namespace

// --- The balloon -------------------------------------------------------------------------------

KLVMapDetailView::KLVMapDetailView(const Rect& frame) : View(frame) {
    // The picture goes in before the content view, so the content is drawn over it.
    backgroundImageView_ = View::create<ImageView>(detailBalloonImage());
    backgroundImageView_->setContentMode(ContentMode::ScaleToFill);
    Layer& shadow = backgroundImageView_->layer();
    shadow.setShadowColor(Color::blackColor());
    shadow.setShadowRadius(12);
    shadow.setShadowOpacity(0.6);
    shadow.setShadowOffset(Size(0, 2));
    addSubview(backgroundImageView_);

    contentView_ = View::create<View>();
    addSubview(contentView_);
}

// The layout pass is needed because a turned arrow swaps the top and bottom insets, which moves
// the content although the balloon's size stays the same.
void KLVMapDetailView::setArrowToBottom(bool arrowToBottom) {
    if (arrowToBottom == arrowToBottom_) return;
    arrowToBottom_ = arrowToBottom;
    // Only the picture is turned, never the content view, so the texts stay upright.
    backgroundImageView_->setTransform(AffineTransform::rotation(arrowToBottom_ ? 0 : std::numbers::pi));
    setNeedsLayout();
}

void KLVMapDetailView::setContentInset(const EdgeInsets& inset) {
    contentInset_ = inset;
    setNeedsLayout();
}

// With the default insets the content starts 10 points from the top while the arrow is below, and
// 25 points from the top once it is above, which leaves the arrow its room.
EdgeInsets KLVMapDetailView::effectiveContentInset() const {
    EdgeInsets inset = contentInset_;
    if (!arrowToBottom_) std::swap(inset.top, inset.bottom);
    return inset;
}

// Subclasses with contents override this rather than sizeThatFits, which adds the insets for them.
// The bare balloon with default insets measures 20 by 35.
Size KLVMapDetailView::contentSizeThatFits(Size) const { return Size(); }

// The unswapped insets serve both arrow directions, since only the sum of top and bottom counts. A
// width of 230 gives the content 210; the height is passed on without taking the insets off.
Size KLVMapDetailView::sizeThatFits(Size size) const {
    const EdgeInsets in = contentInset_;
    const Size content = contentSizeThatFits(Size(size.width - in.left - in.right, size.height));
    return Size(content.width + in.left + in.right, content.height + in.top + in.bottom);
}

void KLVMapDetailView::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    // Bounds and centre, so that the half turn of the flipped balloon keeps its place.
    backgroundImageView_->setBounds(Rect(0, 0, b.size.width, b.size.height));
    backgroundImageView_->setCenter(Point(b.midX(), b.midY()));
    // The shadow of the balloon's own shape (see the popup image): drawn once per size and kept,
    // where the shadow of the drawn image would be blurred again on every frame the map moves.
    Path balloon = Path::roundedRect(Rect(0, 0, b.size.width, std::max(0.0, b.size.height - kBalloonArrowHeight)),
                                     kBalloonCornerRadius);
    // The arrow is a second closed shape joined to the box along its bottom edge. For a balloon of
    // 230 by 100 the box ends at 85 and the arrow runs from (103, 85) to its tip at (115, 100) and
    // back to (127, 85).
    balloon.moveTo(Point(b.size.width / 2 - kBalloonArrowHalfWidth, b.size.height - kBalloonArrowHeight));
    balloon.lineTo(Point(b.size.width / 2, b.size.height));
    balloon.lineTo(Point(b.size.width / 2 + kBalloonArrowHalfWidth, b.size.height - kBalloonArrowHeight));
    balloon.close();
    // The path is in the picture layer's own coordinates and turns with it, so one downward
    // outline serves the flipped balloon too.
    backgroundImageView_->layer().setShadowPath(std::move(balloon));
    const EdgeInsets in = effectiveContentInset();
    // At 230 by 100 with default insets the content gets 210 by 65, at y 10 for an arrow below and
    // y 25 for an arrow above.
    contentView_->setFrame(Rect(in.left, in.top, b.size.width - in.left - in.right, b.size.height - in.top - in.bottom));
}

// --- The value line ----------------------------------------------------------------------------

KLVMapDetailWindView::KLVMapDetailWindView(const Rect& frame) : View(frame) {
    dataLabel_ = View::create<KLVImageAndLabelView>();
    dataLabel_->setVerticalAlignment(KLVImageAndLabelView::kVerticalCenter);
    addSubview(dataLabel_);
}

// Objects are compared by identity: changing a view model in place and setting it again does
// nothing, so callers pass a new object for new data.
void KLVMapDetailWindView::setViewModel(std::shared_ptr<KLVMapDetailWindViewModel> viewModel) {
    if (viewModel == viewModel_) return;
    viewModel_ = std::move(viewModel);
    reload();
}

void KLVMapDetailWindView::setStyle(std::shared_ptr<KLVMapDetailWindViewStyle> style) {
    if (style == style_) return;
    style_ = std::move(style);
    reload();
}

// Value "7", units "m/s" and direction "NW" give "7 m/s, NW". Each comma takes the units'
// attributes and belongs to the part after it, so a missing part leaves no stray comma. An empty
// view model still gives a single space.
AttributedString KLVMapDetailWindView::textFor(const KLVMapDetailWindViewModel& vm, const KLVMapDetailWindViewStyle& style) {
    AttributedString text;
    appendText(text, vm.value, style.speedAttributes);
    appendText(text, " ", style.speedAttributes);
    appendText(text, vm.units, style.unitsAttributes);
    if (vm.directionString) {
        appendText(text, ", ", style.unitsAttributes);
        appendText(text, *vm.directionString, style.directionAttributes);
    }
    if (vm.dateStr) {
        appendText(text, ", ", style.unitsAttributes);
        appendText(text, *vm.dateStr, style.dateAttributes);
    }
    return text;
}

// Works with either the view model or the style unset, using empty ones in their place, so the two
// setters may be called in any order.
void KLVMapDetailWindView::reload() {
    const KLVMapDetailWindViewModel empty;
    const KLVMapDetailWindViewStyle noStyle;
    const auto& vm = viewModel_ ? *viewModel_ : empty;
    const auto& style = style_ ? *style_ : noStyle;
    dataLabel_->label().setAttributedText(textFor(vm, style));
    dataLabel_->imageView().setImage(vm.directionImage);
    dataLabel_->setImageSize(style.imageSize);
    dataLabel_->setHorizontalGap(style.imageToTitleGap);
    // The text, picture and gap all affect the label's size, so its content is marked as changed
    // after the last of them is set.
    dataLabel_->markContentDirty();
    setNeedsLayout();
}

Size KLVMapDetailWindView::sizeThatFits(Size size) const {
    return dataLabel_->sizeThatFits(Size(size.width, std::numeric_limits<double>::max()));
}

void KLVMapDetailWindView::layoutSubviews() {
    View::layoutSubviews();
    dataLabel_->setFrame(bounds());
}

// --- The callout's style -----------------------------------------------------------------------

std::shared_ptr<KLVMapSpotDetailStyle> KLVMapSpotDetailStyle::defaultStyle() {
    const auto colors = KLVAppTheme::colorTheme();
    const auto theme = KLVAppTheme::defaultTheme();
    const ColorRef tint = colors->mainTintColor;
    const ColorRef paleTint = colorWithAlpha(tint, 0.8);
    const ParagraphStyle spaced = paragraphStyle(1.5);

    auto style = std::make_shared<KLVMapSpotDetailStyle>();
    style->spotTitleAttributes = textAttributes(ztmMediumFontOfSize(14), tint, spaced);
    style->coordinateAttributes = textAttributes(ztmFontOfSize(11), paleTint);
    style->hintTitleAttributes = textAttributes(ztmFontOfSize(12), colors->mainAccentColor, spaced);

    auto wind = std::make_shared<KLVMapDetailWindViewStyle>();
    const TextAttributesRef value = textAttributes(ztmMediumFontOfSize(14), tint);
    wind->speedAttributes = value;
    wind->unitsAttributes = value;
    wind->directionAttributes = value;
    wind->dateAttributes = textAttributes(ztmFontOfSize(11), paleTint);
    wind->imageSize = Size(20, 20);
    wind->imageToTitleGap = theme->horizontalGap1() / 2;
    style->windStyle = wind;

    style->spotTitleToDataGap = theme->verticalGap1();
    style->dataToCoordinateGap = theme->verticalGap1();
    return style;
}

// --- The callout -------------------------------------------------------------------------------

KLVMapSpotDetailView::KLVMapSpotDetailView(const Rect& frame) : KLVMapDetailView(frame) {
    favButtonTitleABTest_ = KLVABTestingService::sharedInstance().abAddSpotMap();

    dataButtonAndHintContainer_ = View::create<View>();
    dataAndButtonContainer_ = View::create<View>();
    dataContentView_ = View::create<View>();
    hintContainerView_ = View::create<View>();
    spotTitleLabel_ = View::create<Label>();
    spotTitleLabel_->setNumberOfLines(2);
    windView_ = View::create<KLVMapDetailWindView>();
    activityIndicator_ = View::create<ActivityIndicator>(ActivityIndicator::Style::Medium);
    activityIndicator_->setColor(Color::whiteColor());
    nCoordinateLabel_ = View::create<Label>();
    favoriteButton_ = std::make_shared<KLVNewButton>(Button::Type::Custom);
    favoriteButton_->setHitSlop(EdgeInsets(20, 20, 20, 20));
    // The handler holds a bare this because the callout owns the button; a shared pointer to the
    // callout would form a cycle and keep both alive.
    favoriteButton_->addAction([this](Control&, unsigned) { didTapFavoriteButton(); }, ControlEvent::TouchUpInside);
    hintImageView_ = View::create<ImageView>();
    hintLabel_ = View::create<Label>();
    hintLabel_->setNumberOfLines(0);

    contentView()->addSubview(dataButtonAndHintContainer_);
    dataButtonAndHintContainer_->addSubview(dataAndButtonContainer_);
    dataAndButtonContainer_->addSubview(dataContentView_);
    dataContentView_->addSubview(spotTitleLabel_);
    dataContentView_->addSubview(windView_);
    dataContentView_->addSubview(activityIndicator_);
    dataContentView_->addSubview(nCoordinateLabel_);
    dataAndButtonContainer_->addSubview(favoriteButton_);
    dataButtonAndHintContainer_->addSubview(hintContainerView_);
    hintContainerView_->addSubview(hintImageView_);
    hintContainerView_->addSubview(hintLabel_);

    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { didTapOnDetail(); }));

    // The order matters: setupLayout reads the gaps from the style, and reload uses the Yoga nodes
    // that setupLayout enables.
    style_ = KLVMapSpotDetailStyle::defaultStyle();
    setupLayout();
    reload();
}

// Runs again for each new style on the same nodes. Only the two gaps come from the style; the
// other settings are written again with the same values.
void KLVMapSpotDetailView::setupLayout() {
    auto enable = [](View& view) -> YogaLayout& {
        YogaLayout& node = view.yoga();
        node.setIsEnabled(true);
        return node;
    };
    YogaLayout& outer = enable(*dataButtonAndHintContainer_);
    outer.setFlexDirection(FlexDirection::Column);
    outer.setJustifyContent(FlexJustify::FlexStart);

    YogaLayout& row = enable(*dataAndButtonContainer_);
    row.setFlexDirection(FlexDirection::Row);
    row.setJustifyContent(FlexJustify::FlexStart);

    YogaLayout& data = enable(*dataContentView_);
    data.setFlexDirection(FlexDirection::Column);
    data.setJustifyContent(FlexJustify::FlexStart);
    // The data column takes the free width of the row, which pushes the button towards the right
    // edge.
    data.setFlexGrow(1);

    enable(*spotTitleLabel_).setMarginBottom(static_cast<float>(style_ ? style_->spotTitleToDataGap : 0));
    YogaLayout& wind = enable(*windView_);
    wind.setFlexGrow(1);
    YogaLayout& spinner = enable(*activityIndicator_);
    // The phone's engine takes no negative padding, so the spinner is centred here and moved
    // 15 points to the right after each layout pass.
    spinner.setAlignSelf(FlexAlign::Center);
    enable(*nCoordinateLabel_);
    // The value line and the spinner take turns in the layout, so both carry the gap that keeps
    // the coordinates at the same distance below.
    const float gap = static_cast<float>(style_ ? style_->dataToCoordinateGap : 0);
    wind.setMarginBottom(gap);
    spinner.setMarginBottom(gap);

    YogaLayout& button = enable(*favoriteButton_);
    button.setWidth(18);
    button.setHeight(18);
    button.setMarginLeft(10);

    YogaLayout& hint = enable(*hintContainerView_);
    hint.setFlexDirection(FlexDirection::Row);
    hint.setJustifyContent(FlexJustify::Center);
    hint.setMarginTop(6);
    enable(*hintImageView_).setJustifyContent(FlexJustify::FlexEnd);
    enable(*hintLabel_).setJustifyContent(FlexJustify::FlexStart);
}

void KLVMapSpotDetailView::setViewModel(std::shared_ptr<KLVMapSpotDetailViewModel> viewModel) {
    if (viewModel == viewModel_) return;
    viewModel_ = std::move(viewModel);
    reload();
}

void KLVMapSpotDetailView::setStyle(std::shared_ptr<KLVMapSpotDetailStyle> style) {
    if (style == style_) return;
    style_ = std::move(style);
    setupLayout();
    reload();
}

// The caller must make sure that viewModel_ is set. Each call returns a new object, so the value
// line's identity check lets the fresh data through.
std::shared_ptr<KLVMapDetailWindViewModel> KLVMapSpotDetailView::windViewModel() const {
    auto wind = std::make_shared<KLVMapDetailWindViewModel>();
    const auto& vm = *viewModel_;
    const auto session = YQSession::session();
    if (vm.dataType == KLVMapSpotDetailViewModel::kDataTypeWind) {
        const auto speed = static_cast<float>(vm.windSpeed);
        const auto directionTo = static_cast<float>(vm.windDirectionTo);
        wind->value = session->windSpeedString(speed);
        wind->units = session->windSpeedUnitStringShort();
        wind->directionString = YQSession::windDirectionString(directionTo);
        wind->directionImage = KLVGFSWindViewHelper::windDirectionImageInCircleForWind(speed, directionTo);
        wind->dateStr = vm.dateStr;
    } else if (vm.dataType == KLVMapSpotDetailViewModel::kDataTypePrecipitation) {
        wind->value = session->prateString(static_cast<float>(vm.precipitationsMM));
        wind->units = session->prateUnitsStringShort().value_or("");
        wind->dateStr = vm.dateStr;
    }
    return wind;
}

// Rebuilds everything shown from the view model and style; either may be null. The callout's own
// frame stays as it is, so the owner must measure again when the contents change size.
void KLVMapSpotDetailView::reload() {
    const KLVMapSpotDetailViewModel empty;
    const auto& vm = viewModel_ ? *viewModel_ : empty;
    const KLVMapSpotDetailStyle noStyle;
    const auto& style = style_ ? *style_ : noStyle;

    spotTitleLabel_->setAttributedText(klv_stringWithString(vm.spotTitle, attributesOrNull(style.spotTitleAttributes)));
    nCoordinateLabel_->setAttributedText(klv_stringWithString(vm.coordinates, attributesOrNull(style.coordinateAttributes)));
    hintLabel_->setAttributedText(klv_stringWithString(vm.hintString, attributesOrNull(style.hintTitleAttributes)));
    hintImageView_->setImage(vm.hintImage);

    favoriteButton_->setSelected(vm.isFavorited);
    const auto colors = KLVAppTheme::colorTheme();
    if (vm.spotId) {
        favoriteButton_->setImage(imageNamed("cmn_fav_btn_empty", colors->mainTintColor), ControlState::Normal);
        const Image filled = imageNamed("cmn_fav_btn_filled", colors->mainAccentColor);
        favoriteButton_->setImage(filled, ControlState::Selected);
        favoriteButton_->setImage(filled, ControlState::Highlighted);
    } else {
        favoriteButton_->setImage(imageNamed(favButtonTitleABTest_ ? "plus_icon_mint" : "icon_plus"), ControlState::Normal);
        // A callout reused for a free point must not keep a spot's star for its other states.
        favoriteButton_->setImage(std::nullopt, ControlState::Selected);
        favoriteButton_->setImage(std::nullopt, ControlState::Highlighted);
    }

    YogaLayout& spinner = activityIndicator_->yoga();
    YogaLayout& wind = windView_->yoga();
    // Hiding alone would leave an empty gap, so the view not shown is also taken out of the
    // layout. While loading, the value line keeps its old view model unseen and gets a new one
    // when loading ends.
    if (vm.isLoading) {
        activityIndicator_->startAnimating();
        activityIndicator_->setHidden(false);
        spinner.setIsIncludedInLayout(true);
        windView_->setHidden(true);
        wind.setIsIncludedInLayout(false);
    } else {
        activityIndicator_->stopAnimating();
        activityIndicator_->setHidden(true);
        spinner.setIsIncludedInLayout(false);
        windView_->setHidden(false);
        wind.setIsIncludedInLayout(true);
        windView_->setViewModel(viewModel_ ? windViewModel() : std::make_shared<KLVMapDetailWindViewModel>());
    }
    windView_->setStyle(style.windStyle);

    // Yoga keeps the measured sizes of these views, so without this a longer title or hint would
    // be laid out at its old size. The button is left out because its size is fixed.
    for (View* node : std::initializer_list<View*>{spotTitleLabel_.get(), windView_.get(), activityIndicator_.get(),
                                                   nCoordinateLabel_.get(), hintImageView_.get(), hintLabel_.get()}) {
        node->yoga().markDirty();
    }
    // The value line marks its label only when it receives a different view model or style object,
    // so the label is marked here for the remaining cases.
    windView_->dataLabel()->markContentDirty();
    setNeedsLayout();
}

// The flip shows the tap at once but leaves the view model alone; the next reload sets the state
// from isFavorited again. The block runs last, so a reload made inside it wins over the flip.
void KLVMapSpotDetailView::didTapFavoriteButton() {
    favoriteButton_->setSelected(!favoriteButton_->isSelected());
    if (tapOnFavoriteBlock_) tapOnFavoriteBlock_();
}

void KLVMapSpotDetailView::didTapOnDetail() {
    if (tapOnDetailBlock_) tapOnDetailBlock_();
}

Size KLVMapSpotDetailView::contentSizeThatFits(Size size) const {
    // The 30 points hold the button's 18 and its left margin of 10, with 2 to spare. For a content
    // width of 210 the data column is at most 180 wide.
    dataContentView_->yoga().setMaxWidth(flexLengthFromDouble(size.width - 30));
    return dataButtonAndHintContainer_->yoga().calculateLayoutWithSize(size);
}

void KLVMapSpotDetailView::layoutSubviews() {
    // The base class must go first, as it sets the content view's frame that the next line reads.
    KLVMapDetailView::layoutSubviews();
    const Rect content = contentView()->bounds();
    // Measuring may have left a limit for another width on this node, so it is set again for the
    // real one.
    dataContentView_->yoga().setMaxWidth(flexLengthFromDouble(content.size.width - 30));
    dataButtonAndHintContainer_->setFrame(content);
    dataButtonAndHintContainer_->yoga().applyLayoutPreservingOrigin(true);
    Rect spinner = activityIndicator_->frame();
    // This must follow the layout pass, which would overwrite the shift. With a content width of
    // 210 the data column is 180 wide and its centre lies at 90; 15 more puts the spinner at 105,
    // the middle of the whole content.
    spinner.origin.x += 15;
    activityIndicator_->setFrame(spinner);
}

}  // namespace kelvra
