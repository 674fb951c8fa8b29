/*
 * Builds the two views of the release notes: a picture with formatted text, and a block with a
 * title, a button and a hint. The first view gets its content on construction and works out its
 * frames by hand from the width it is given. The second lays itself out with Yoga:
 * configureForState picks the texts and icon, configureWithTitle stores them, and reload brings
 * the subviews in line with what is stored. Its state also decides whether the hint is drawn and
 * how wide the button is, so it has to be set before the content. Measuring and layout share one
 * Yoga tree, into which each writes the current width first.
 */
#include "app/onboarding/release_notes/klv_release_notes.h"

#include <cmath>
#include <limits>

#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/markdown_formatter.h"
#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images_cell_styles.h"
#include "app/styles/klv_markdown_text_style.h"
#include "app/styles/style_values.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/popups/image_ref_deprecated.h"
#include "app/ui_foundation/standard_buttons.h"
#include "app/ui_foundation/view_helpers.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/ui/animation.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

namespace {

constexpr double kNotesSideInset = 20;
constexpr std::uint32_t kNotesInk = 0x152B39;

// Without a theme the corners are square.
double notesCornerRadius() {
    auto theme = KLVAppTheme::defaultTheme();
    return theme ? theme->contentCornerRadius() : 0;
}

TextAttributes notesAttributes(const std::optional<Font>& font, Color color, double lineSpacing) {
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    attributes.paragraphStyle = paragraphStyle(lineSpacing);
    return attributes;
}

std::string upperLocalized(const char* key) { return text::uppercase(localizedString(key)); }

}  // namespace

// --- Entry point -------------------------------------------------------------------------------

void ReleaseNotesViewController::showFromViewControllerIfNeeded(ViewController* /*from*/) {}

// --- Notes view --------------------------------------------------------------------------------

ReleaseNotesView::ReleaseNotesView() { baseInit(); }

ReleaseNotesView::ReleaseNotesView(const Rect& frame) : View(frame) { baseInit(); }

// Runs from both constructors, because sizing and layout use the label and the picture cell
// without checking them for null.
void ReleaseNotesView::baseInit() {
    const Color ink = Color::fromHex(kNotesInk);
    const KLVMarkdownTextStyle style(notesAttributes(ztmFontOfSize(16), ink, 1.2),
                                     notesAttributes(ztmSemiboldFontOfSize(18), ink, 4));
    textLabel_ = View::create<Label>();
    // Zero lifts the limit on lines, so the label can report the full height of the wrapped notes
    // to sizeThatFits.
    textLabel_->setNumberOfLines(0);
    textLabel_->setAttributedText(
        KLVMarkdownFormatter().attributedStringForString(localizedString("release_notes_text_ios_pro"), style));

    auto images = std::make_shared<KLVImagesViewModel>();
    // A picture that could not be loaded is recognised by its zero width and left out. The list
    // then stays empty, imageHeightForWidth gives 0 and the text moves up.
    if (auto picture = imageNamed("release_notes_pro.jpg"); picture.size().width > 0) {
        images->images.push_back(KLVImageRef_Deprecated::initWithImage(picture));
    }
    imagesCell_ = View::create<KLVImagesCell>();
    imagesCell_->setViewModel(images);
    imagesCell_->layer().setCornerRadius(notesCornerRadius());
    imagesCell_->setClipsToBounds(true);

    addSubview(imagesCell_);
    addSubview(textLabel_);
}

// Scales the height by the ratio of the widths: a 750 by 500 picture at width 335 gives 223.33,
// rounded up to 224. The checks cover an empty list, a null entry and an image that is not there,
// and the width check also keeps the division from a zero divisor.
double ReleaseNotesView::imageHeightForWidth(double width) const {
    const auto& vm = imagesCell_->viewModel();
    if (!vm || vm->images.empty() || !vm->images.front()) return 0;
    const auto picture = vm->images.front()->image();
    if (!picture || picture->size().width <= 0) return 0;
    return std::ceil(picture->size().height * width / picture->size().width);
}

// Must agree with layoutSubviews. At width 375 the content is 335 wide; with a text height of 400
// and a picture height of 224 the result is 400 + 224 + 40 = 664. Of the two vertical insets one
// separates picture and text and the other is left below the text, as the picture has none above
// it.
Size ReleaseNotesView::sizeThatFits(Size size) const {
    const double inner = size.width - 2 * kNotesSideInset;
    const double text = textLabel_->sizeThatFits(Size(inner, std::numeric_limits<double>::max())).height;
    return Size(size.width, text + imageHeightForWidth(inner) + 2 * kNotesSideInset);
}

void ReleaseNotesView::layoutSubviews() {
    View::layoutSubviews();
    const double inner = bounds().size.width - 2 * kNotesSideInset;
    const double h = imageHeightForWidth(inner);
    auto style = KLVImagesCellStyle::spotInfoStyle();
    // The item is as high as the cell's own frame set below, so one picture fills the row exactly.
    style->itemHeight = h;
    style->imageContentMode = 1;  // aspect fit
    style->animationEnabled = false;
    style->needAutoScrolling = true;
    style->itemCornerRadius = notesCornerRadius();
    imagesCell_->setStyle(style);
    imagesCell_->setFrame(Rect(kNotesSideInset, imagesCell_->frame().origin.y, inner, h));
    // The label hangs from the picture's lower edge, so the picture's frame has to be set first.
    // The height passed here is just the old one, standing in until the text is measured.
    textLabel_->setFrame(
        Rect(kNotesSideInset, imagesCell_->frame().maxY() + kNotesSideInset, inner, textLabel_->frame().size.height));
    // Measures the text against the width set just before; with the two steps swapped it would
    // wrap to the previous width.
    textLabel_->sizeToFit();
}

// --- Actions view ------------------------------------------------------------------------------

ReleaseNotesActionsView::ReleaseNotesActionsView()
    : titleLabel_(View::create<Label>()),
      buttonAndHintContainerView_(View::create()),
      buttonView_(View::create()),
      buttonLogoImageView_(View::create<ImageView>()),
      buttonTitleLabel_(View::create<Label>()),
      button_(Button::withType(Button::Type::Custom)) {
    titleLabel_->setNumberOfLines(1);
    titleLabel_->setTextAlignment(TextAlignment::Center);

    buttonView_->setBackgroundColor(Color::fromHex(0xFFA819));
    buttonView_->layer().setCornerRadius(notesCornerRadius());
    buttonView_->setClipsToBounds(true);
    buttonLogoImageView_->setContentMode(ContentMode::ScaleAspectFit);
    buttonTitleLabel_->setTextColor(Color::whiteColor());
    if (auto font = ztmSemiboldFontOfSize(16)) buttonTitleLabel_->setFont(*font);
    kelvra::setBackgroundColor(*button_, Color::fromHex(kNotesInk, 0.1), ControlState::Highlighted);
    // The action holds a bare pointer: no shared pointer to the view exists yet inside its
    // constructor, and a strong one would form a cycle, since the view owns the button. The button
    // must therefore not be pressed once the view is gone.
    button_->addAction([this](Control&, unsigned) { didButtonPressed(); }, ControlEvent::TouchUpInside);

    buttonView_->addSubview(buttonLogoImageView_);
    buttonView_->addSubview(buttonTitleLabel_);
    // Added last so that it lies above the logo and the title, takes the touches over the whole
    // box and draws its highlight across both.
    buttonView_->addSubview(button_);
    buttonAndHintContainerView_->addSubview(buttonView_);
    addSubview(titleLabel_);
    addSubview(buttonAndHintContainerView_);

    // The Yoga tree follows the subviews: a column with the title above a row, and in that row the
    // button box, which is itself a row of logo and title. A view takes part only when its own
    // layout is enabled, so each one is switched on separately.
    auto& root = yoga();
    root.setIsEnabled(true);
    root.setFlexDirection(FlexDirection::Column);
    root.setJustifyContent(FlexJustify::Center);
    root.setAlignItems(FlexAlign::Center);
    titleLabel_->yoga().setIsEnabled(true);
    auto& container = buttonAndHintContainerView_->yoga();
    container.setIsEnabled(true);
    container.setFlexDirection(FlexDirection::Row);
    container.setJustifyContent(FlexJustify::Center);
    container.setAlignItems(FlexAlign::Center);
    container.setHeight(FlexValue(40.0f));
    auto& box = buttonView_->yoga();
    box.setIsEnabled(true);
    box.setFlexDirection(FlexDirection::Row);
    box.setJustifyContent(FlexJustify::Center);
    box.setAlignItems(FlexAlign::Center);
    box.setPaddingLeft(20);
    box.setPaddingRight(20);
    box.setHeight(FlexValue(40.0f));
    auto& logo = buttonLogoImageView_->yoga();
    logo.setIsEnabled(true);
    logo.setWidth(FlexValue(20.0f));
    logo.setHeight(FlexValue(20.0f));
    logo.setMarginBottom(2);
    buttonTitleLabel_->yoga().setIsEnabled(true);
    // The button takes no room in the box's row; layoutSubviews stretches it over the finished box
    // instead.
    button_->yoga().setIsIncludedInLayout(false);
}

// The state is stored first because setHintText, called further down, and layoutSubviews both read
// it. An unknown value is still stored, but the content and the previous tap block stay as they
// were.
void ReleaseNotesActionsView::configureForState(std::uint32_t state, TapBlock tapBlock) {
    state_ = state;
    switch (state) {
        case kLike:
            configureWithTitle(std::nullopt, upperLocalized("release_notes_like_it"), imageNamed("like_icon"),
                               std::nullopt, std::move(tapBlock));
            break;
        case kThanksAndRate:
            configureWithTitle(upperLocalized("release_notes_thank_you"), upperLocalized("release_notes_rate_version"),
                               imageNamed("app_store_icon"), std::nullopt, std::move(tapBlock));
            break;
        case kThanks:
            // With neither a logo nor a button title, reload takes the whole button row away and
            // the thanks stand alone, so no tap block is needed.
            configureWithTitle(upperLocalized("release_notes_thank_you"), std::nullopt, std::nullopt, std::nullopt, {});
            break;
        default:
            break;
    }
}

// All values are stored before reload runs, since it compares them with each other to decide which
// subviews stay. Called directly, this method leaves the state alone, so a hint text is drawn only
// if the state is already kLike.
void ReleaseNotesActionsView::configureWithTitle(std::optional<std::string> title, std::optional<std::string> buttonTitle,
                                                 std::optional<Image> buttonLogo, std::optional<std::string> hintText,
                                                 TapBlock tapBlock) {
    title_ = std::move(title);
    buttonLogo_ = std::move(buttonLogo);
    buttonTitle_ = std::move(buttonTitle);
    // In the like state this puts the arrow and the hint label in place even when the text is
    // absent; reload takes them off again when there is a button but no hint.
    setHintText(std::move(hintText));
    tapBlock_ = std::move(tapBlock);
    reload();
}

// Outside the like state the text is stored and nothing is drawn. The arrow and the label are made
// on first use and kept in their members, so later calls only refresh their content.
void ReleaseNotesActionsView::setHintText(std::optional<std::string> hintText) {
    hintText_ = std::move(hintText);
    if (state_ != kLike) return;
    const Color pale = Color::fromHex(0x9AA9B2, 0.2);
    if (!hintArrowImageView_) {
        hintArrowImageView_ = View::create<ImageView>();
        hintArrowImageView_->setContentMode(ContentMode::ScaleAspectFit);
        auto& arrow = hintArrowImageView_->yoga();
        arrow.setIsEnabled(true);
        arrow.setMarginLeft(6);
        arrow.setWidth(FlexValue(8.0f));
        hintLabel_ = View::create<Label>();
        hintLabel_->setNumberOfLines(0);
        hintLabel_->setBackgroundColor(pale);
        hintLabel_->layer().setCornerRadius(notesCornerRadius());
        hintLabel_->setClipsToBounds(true);
        auto& hint = hintLabel_->yoga();
        hint.setIsEnabled(true);
        hint.setPadding(10);
    }
    // The arrow gets the same pale colour as the label's background, so that the two look like one
    // bubble.
    hintArrowImageView_->setImage(imageNamed("yqHintView_arrowLeft", makeColor(pale)));
    TextAttributes attributes;
    attributes.font = ztmFontOfSize(15);
    attributes.foregroundColor = Color::fromHex(0x606D74);
    attributes.paragraphStyle = paragraphStyle(0, TextAlignment::Center);
    hintLabel_->setAttributedText(KLVAttributedString(hintText_, attributes));
    // Subview order is row order: the button box was added in the constructor, so the arrow comes
    // after it and the label last.
    buttonAndHintContainerView_->addSubview(hintArrowImageView_);
    buttonAndHintContainerView_->addSubview(hintLabel_);
}

// Brings the subviews in line with the stored values. A title puts 4 points below itself and 4
// above the button row, 8 in all; without one both margins fall to 0, so the empty label leaves no
// gap.
void ReleaseNotesActionsView::reload() {
    const bool hasTitle = title_.has_value();
    TextAttributes titleAttributes;
    titleAttributes.font = ztmSemiboldFontOfSize(15);
    titleAttributes.foregroundColor = Color::fromHex(kNotesInk);
    titleLabel_->setAttributedText(KLVAttributedString(title_, titleAttributes));
    titleLabel_->yoga().setMarginBottom(hasTitle ? 4 : 0);
    buttonAndHintContainerView_->yoga().setMarginTop(hasTitle ? 4 : 0);

    if (!buttonLogo_ && !buttonTitle_) {
        buttonAndHintContainerView_->removeFromSuperview();
    } else {
        if (buttonLogo_) {
            buttonLogoImageView_->setImage(buttonLogo_);
        } else {
            buttonLogoImageView_->removeFromSuperview();
        }
        if (buttonTitle_) {
            buttonTitleLabel_->setText(*buttonTitle_);
        } else {
            buttonTitleLabel_->removeFromSuperview();
        }
        // The gap belongs to the pair: without a logo the title must not be pushed 10 points off
        // the centre of the box.
        buttonTitleLabel_->yoga().setMarginLeft(buttonLogo_ ? 10 : 0);
        if (!hintText_) {
            if (hintArrowImageView_) hintArrowImageView_->removeFromSuperview();
            if (hintLabel_) hintLabel_->removeFromSuperview();
        }
    }
    // Yoga caches the measured size of a leaf and does not notice a changed text. Unless the
    // labels are marked dirty, the next layout would reuse the sizes of the old texts.
    for (View* label : {static_cast<View*>(titleLabel_.get()), static_cast<View*>(buttonTitleLabel_.get())}) {
        label->yoga().markDirty();
    }
    if (hintLabel_) hintLabel_->yoga().markDirty();
    setNeedsLayout();
}

// Needs a view held by a shared pointer, as sharedFromThis hands one to the animation. The tap
// block may be empty, as it is in the kThanks state.
void ReleaseNotesActionsView::didButtonPressed() {
    klv_pulseView(sharedFromThis());
    if (tapBlock_) tapBlock_();
}

// Measuring writes the width into the Yoga tree, which a const method may not do directly, hence
// the cast. The height is left unbounded so that the column reports what it needs, and the width
// comes back as it was offered.
Size ReleaseNotesActionsView::sizeThatFits(Size size) const {
    auto& self = const_cast<ReleaseNotesActionsView&>(*this);
    // The root centres its children rather than stretching them, so the row has to be told its
    // width.
    self.buttonAndHintContainerView_->yoga().setWidth(FlexValue(static_cast<float>(size.width)));
    const Size fitting = self.yoga().calculateLayoutWithSize(Size(size.width, std::numeric_limits<double>::max()));
    return Size(size.width, fitting.height);
}

void ReleaseNotesActionsView::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().size.width;
    buttonAndHintContainerView_->yoga().setWidth(FlexValue(static_cast<float>(width)));
    // The like button keeps to its content, with the hint beside it; other buttons take the width.
    buttonView_->yoga().setWidth(state_ == kLike ? FlexValue() : FlexValue(static_cast<float>(width)));
    // Takes sizes and child frames from Yoga but leaves this view where its parent put it.
    yoga().applyLayoutPreservingOrigin(true);
    // Has to follow the layout, since the box gets its final bounds there and the button is not
    // part of the Yoga tree.
    button_->setFrame(buttonView_->bounds());
}

}  // namespace kelvra
