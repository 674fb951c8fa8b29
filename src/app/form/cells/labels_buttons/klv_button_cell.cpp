/*
 * Builds button rows: a single button over a background card with a shadow, and a row of several
 * such cells side by side. In the button cell, reload() passes the view model and style to the
 * views, while layoutSubviews() does what depends on size: frames, shadow and corner radius. The
 * section controller measures a prototype cell set up like the one it shows. The pair cell makes a
 * button cell for each view model, shares its actions delegate with them and leaves their widths
 * to flexbox.
 */
#include "app/form/cells/labels_buttons/klv_button_cell.h"

#include <algorithm>
#include <limits>

#include "app/form/cells/klv_card_shadow.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/styles/images.h"
#include "app/ui_foundation/new_button.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {
namespace {


// A static object, so the reference stays valid after the return and cells without a style can
// share it.
const KLVButtonCellStyle& emptyButtonStyle() {
    static const KLVButtonCellStyle style;
    return style;
}

ContentHorizontalAlignment contentAlignment(long value) {
    switch (value) {
        case KLVButtonContentAlignment::Left: return ContentHorizontalAlignment::Left;
        case KLVButtonContentAlignment::Right: return ContentHorizontalAlignment::Right;
        case KLVButtonContentAlignment::Fill: return ContentHorizontalAlignment::Fill;
        // A number with no case of its own centres the content.
        default: return ContentHorizontalAlignment::Center;
    }
}

TextAlignment textAlignment(long value) {
    switch (value) {
        case KLVButtonTitleAlignment::Left: return TextAlignment::Left;
        case KLVButtonTitleAlignment::Center: return TextAlignment::Center;
        case KLVButtonTitleAlignment::Right: return TextAlignment::Right;
        case 3: return TextAlignment::Justified;
        default: return TextAlignment::Natural;
    }
}

bool hasWhiteSpace(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; });
}

}  // namespace

// --- Button cell.

KLVButtonCell::KLVButtonCell() {
    // The order of adding is the order of drawing: shadow at the back, then the card, then the
    // button on top.
    shadowView_ = View::create();
    contentView().addSubview(shadowView_);
    contentBgView_ = View::create<KLVBackgroundContentView>();
    contentView().addSubview(contentBgView_);
    button_ = View::create<KLVNewButton>();
    button_->titleLabel().setLineBreakMode(LineBreakMode::WordWrapping);
    button_->titleLabel().setAdjustsFontSizeToFitWidth(true);
    button_->titleLabel().setMinimumScaleFactor(0.8);
    button_->imageView().setContentMode(View::ContentMode::ScaleAspectFit);
    button_->addAction([this](Control&, unsigned) { buttonDidPress(); }, ControlEvent::TouchUpInside);
    contentView().addSubview(button_);
}

// A tinted icon is recoloured and returned before the height fitting below, which applies to
// untinted icons.
std::optional<Image> KLVButtonCell::iconForState(const std::optional<Image>& icon, const ColorRef& tint,
                                                 const KLVButtonCellStyle& style) {
    if (!icon) return std::nullopt;
    if (tint) return imageWithColor(*icon, *tint);
    // Scaled so that its height is the height the button leaves for it; with no room given (a
    // button that fits its title) the icon keeps its own scale.
    const double available = style.buttonHeight - style.buttonContentInsets.top - style.buttonContentInsets.bottom;
    const double height = icon->size().height;
    if (available <= 0 || height <= 0) return icon;
    // A larger scale means fewer points for the same pixels. With a button height of 50 and insets
    // of 10 and 10, 30 is available; an icon 60 high at scale 2 has 120 pixels, so the new scale
    // is 2 * 60 / 30 = 4 and the height 120 / 4 = 30.
    const double scale = icon->scale() * height / available;
    // The scale is given when decoding, so the icon goes through PNG data to get a new one. If
    // decoding fails, the original icon is used.
    const std::vector<std::uint8_t> png = icon->pngData();
    auto decoded = Image::decode(std::span<const std::uint8_t>(png), scale);
    return decoded ? std::optional<Image>(*decoded) : icon;
}

void KLVButtonCell::reload() {
    auto styleRef = style();
    const KLVButtonCellStyle& s = styleRef ? *styleRef : emptyButtonStyle();
    auto vm = viewModel();
    const std::string title = vm ? vm->title : std::string();
    const std::optional<Image> icon = vm ? vm->icon : std::nullopt;

    contentView().setBackgroundColor(s.backgroundColor ? std::optional<Color>(*s.backgroundColor) : std::nullopt);

    button_->setContentHorizontalAlignment(contentAlignment(s.buttonAlignment));
    button_->titleLabel().setTextAlignment(textAlignment(s.titleAlignment));
    // Several lines are allowed just for titles that can wrap between words: with the flag set,
    // "Sign in" gets 0, meaning no limit, and "Continue" gets 1. A single long word then shrinks
    // to fit its line and is not broken in the middle.
    button_->titleLabel().setNumberOfLines(s.unlimitedNumberOfLines && hasWhiteSpace(title) ? 0 : 1);

    // The icon gap is split between the two sides that face each other: a gap of 8 adds 4 to the
    // left of the title and 4 to the right of the image. sizeThatFits() counts the gap once, as a
    // whole.
    EdgeInsets titleInsets = s.buttonContentInsets;
    titleInsets.left += s.iconGap / 2;
    EdgeInsets imageInsets = s.buttonContentInsets;
    imageInsets.right += s.iconGap / 2;
    button_->setTitleEdgeInsets(titleInsets);
    button_->setImageEdgeInsets(imageInsets);

    button_->setImage(iconForState(icon, s.iconTintColor, s), ControlState::Normal);
    button_->setImage(iconForState(icon, s.pressedIconTintColor, s), ControlState::Highlighted);
    button_->setBackgroundImage(s.backgroundImage, ControlState::Normal);
    button_->setBackgroundImage(s.pressedBackgroundImage, ControlState::Highlighted);
    button_->setAttributedTitle(KLVAttributedString(title, s.titleAttributes), ControlState::Normal);
    button_->setAttributedTitle(KLVAttributedString(title, s.pressedTitleAttributes), ControlState::Highlighted);
    button_->setAttributedTitle(KLVAttributedString(title, s.disabledTitleAttributes), ControlState::Disabled);

    // Replaces the 0.8 from the constructor, so after a reload the title may shrink to half its
    // size.
    button_->titleLabel().setMinimumScaleFactor(0.5);
    button_->titleLabel().setBaselineAdjustment(BaselineAdjustment::AlignCenters);
    button_->titleLabel().setAdjustsFontSizeToFitWidth(true);

    contentBgView_->setBackgroundColor(s.contentBgColor ? std::optional<Color>(*s.contentBgColor) : std::nullopt);
    // Zero in the view model means no choice of its own, and the style's corner type applies;
    // another value overrides the style.
    const unsigned corners = vm && vm->contentBGCornerType != 0 ? vm->contentBGCornerType : s.contentBgCornerType;
    contentBgView_->setCornerType(corners);

    button_->setEnabled(!(vm && vm->disabled));
    // A colour is written even when the style has none, so a reused cell does not keep the border
    // colour of its previous row.
    button_->layer().setBorderColor(s.borderColor ? *s.borderColor : Color::blackColor());
    button_->layer().setBorderWidth(s.borderWidth);
    setNeedsLayout();
}

void KLVButtonCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    auto styleRef = style();
    const KLVButtonCellStyle& s = styleRef ? *styleRef : emptyButtonStyle();
    const Rect bounds = this->bounds();

    // The card's frame has to be set before the shadow update, which reads it.
    contentBgView_->setFrame(bounds.inset(s.contentBgInsets));
    auto vm = viewModel();
    const bool drops = vm && vm->style && vm->style->dropBgShadow;
    const EdgeInsets cardInsets = vm && vm->style ? vm->style->contentBgInsets : EdgeInsets();
    // Where the card is inset by more than 1, the path begins 3 below its top or ends level with
    // its bottom. Where it is not, the path runs 10 past the card: a card from 0 to 50 that fills
    // its row gets a path from -10 to 60, and the clipping at the row's edges hides the ends, so
    // the side shadows run to the seam.
    KLVCardShadow::update(*shadowView_, bounds, contentBgView_->frame(), drops,
                          {cardInsets.top > 1 ? 3.0 : -10.0, cardInsets.bottom > 1 ? 0.0 : -10.0}, cachedBgViewFrame_);

    // The frame comes before the radius, because a rounded button takes half of its final height:
    // 44 gives 22. `rounded` wins over a fixed radius.
    button_->setButtonFrame(bounds.inset(s.contentInsets));
    if (s.cornerRadius > 0 || s.rounded) {
        button_->layer().setCornerRadius(s.rounded ? button_->frame().size.height / 2 : s.cornerRadius);
        button_->layer().setMasksToBounds(true);
    } else {
        button_->layer().setCornerRadius(0);
    }
}

// Measures the button as reload() left it, so the view model and style must be set first. A button
// height of 0 means "fit the title". With vertical content insets of 8 and 8, a height of 44 gives
// 60; a height of 0 with a fitted 20 and button insets of 10 and 10 gives 16 + 20 + 20 = 56. The
// width is capped at the one offered.
Size KLVButtonCell::sizeThatFits(Size size) const {
    auto styleRef = style();
    const KLVButtonCellStyle& s = styleRef ? *styleRef : emptyButtonStyle();
    const Size fitting = button_->sizeThatFits(size);
    double height = s.contentInsets.top + s.contentInsets.bottom + s.buttonHeight;
    if (s.buttonHeight == 0) height += fitting.height + s.buttonContentInsets.top + s.buttonContentInsets.bottom;
    const double width = fitting.width + s.iconGap + s.contentInsets.left + s.contentInsets.right +
                         s.buttonContentInsets.left + s.buttonContentInsets.right;
    return {std::min(width, size.width), height};
}

void KLVButtonCell::buttonDidPress() {
    // The local reference keeps the view model alive through its own callback, even if that
    // callback gives the cell another one. The callback runs before the action is sent.
    auto vm = viewModel();
    if (vm && vm->didPressCallback) {
        vm->didPressCallback(vm, std::static_pointer_cast<KLVButtonCell>(sharedFromThis()));
    }
    sendAction(KLVFormActionEnum::buttonDidPress());
}

// --- Section controller.

KLVButtonSectionController::KLVButtonSectionController(KLVPrototypeCachePtr prototypeCache, CellClass /*cellClass*/)
    : KLVBaseSectionController(std::move(prototypeCache), CellClass::of<KLVButtonCell>("KLVButtonCell")) {}

Size KLVButtonSectionController::sizeForItemAtIndex(long /*index*/) {
    auto cell = std::dynamic_pointer_cast<KLVButtonCell>(prototypeCellForClass(cellClass()));
    auto* context = collectionContext();
    if (!cell || !context) return {};
    cell->setIsPrototypeCell(true);
    // The same view model and default style as in cellForItemAtIndex(); if the two drifted apart,
    // the measured height would no longer fit the cell shown. The height offered is unbounded, so
    // a wrapping title can ask for all its lines.
    cell->setViewModel(viewModel());
    cell->setStyle(KLVButtonCellStyle::defaultStyle());
    const double width = context->containerSize().width;
    return {width, cell->sizeThatFits(Size(width, kUnbounded)).height};
}

std::shared_ptr<CollectionViewCell> KLVButtonSectionController::cellForItemAtIndex(long index) {
    auto* context = collectionContext();
    if (!context) return nullptr;
    auto cell = context->dequeueReusableCellOfClass(cellClass(), *this, index);
    if (auto button = std::dynamic_pointer_cast<KLVButtonCell>(cell)) {
        button->setViewModel(viewModel());
        button->setStyle(KLVButtonCellStyle::defaultStyle());
    }
    return cell;
}

// --- Pair.

std::shared_ptr<KLVButtonPairViewModel> KLVButtonPairViewModel::buttonPairForButtons(
    const std::vector<std::shared_ptr<KLVButtonViewModel>>& buttons) {
    // Joins the identifiers with commas and skips null buttons and empty identifiers, so "ok", ""
    // and "cancel" give "ok,cancel" with no doubled comma.
    std::string identifier;
    for (const auto& button : buttons) {
        if (!button || button->identifier().empty()) continue;
        if (!identifier.empty()) identifier += ",";
        identifier += button->identifier();
    }
    // Halves the insets on sides that face a neighbour, leaving the outer sides alone: two buttons
    // with 16 on each side end up 8 + 8 = 16 apart, not 32. The halved values are written into the
    // buttons' style objects themselves. A lone button keeps its insets.
    if (buttons.size() > 1) {
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (!buttons[i] || !buttons[i]->style) continue;
            EdgeInsets& insets = buttons[i]->style->contentInsets;
            if (i != 0) insets.left /= 2;
            if (i + 1 != buttons.size()) insets.right /= 2;
        }
    }
    auto pair = std::make_shared<KLVButtonPairViewModel>();
    pair->setIdentifier(identifier);
    pair->buttons = buttons;
    return pair;
}

// Sets what stays the same for the life of the cell; the justification depends on the view model
// and is set in reload().
KLVButtonPairCell::KLVButtonPairCell() {
    YogaLayout& layout = contentView().yoga();
    layout.setIsEnabled(true);
    layout.setFlexDirection(FlexDirection::Row);
}

void KLVButtonPairCell::reload() {
    // The old cells leave the content view before the list forgets them, or they would remain on
    // screen beside the new ones.
    for (const auto& cell : buttonCells_) cell->removeFromSuperview();
    buttonCells_.clear();
    auto vm = viewModel();
    const bool alignLeft = vm && vm->alignLeft;
    if (vm) {
        for (const auto& button : vm->buttons) {
            auto cell = View::create<KLVButtonCell>();
            cell->setViewModel(button);
            // setActionsDelegate() reaches just the cells that exist when it is called, so cells
            // made later take the current delegate here. Together the two cover either order of
            // calls.
            cell->setActionsDelegate(actionsDelegate());
            YogaLayout& item = cell->yoga();
            item.setIsEnabled(true);
            // Growing cells divide the spare width between them and fill the row; with `alignLeft`
            // they keep their own width and gather at the start. Both kinds may shrink when the
            // row is too narrow.
            item.setFlexGrow(alignLeft ? 0 : 1);
            item.setFlexShrink(1);
            contentView().addSubview(cell);
            buttonCells_.push_back(cell);
        }
    }
    contentView().yoga().setJustifyContent(alignLeft ? FlexJustify::FlexStart : FlexJustify::Center);
    setNeedsLayout();
}

void KLVButtonPairCell::setActionsDelegate(std::weak_ptr<KLVFormCellActionsDelegate> delegate) {
    // Compares the objects behind the weak references and stops early if they match, which
    // includes the case where both are gone.
    if (delegate.lock() == actionsDelegate()) return;
    KLVFormCell::setActionsDelegate(delegate);
    for (const auto& cell : buttonCells_) cell->setActionsDelegate(delegate);
}

// The width comes back as offered, and flexbox works out the height the button cells need at that
// width.
Size KLVButtonPairCell::sizeThatFits(Size size) const {
    auto& content = const_cast<KLVButtonPairCell*>(this)->contentView();
    return {size.width, content.yoga().calculateLayoutWithSize(size).height};
}

void KLVButtonPairCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    contentView().yoga().applyLayoutPreservingOrigin(true);
}

}  // namespace kelvra
