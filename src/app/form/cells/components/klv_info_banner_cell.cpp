/*
 * Shows a message block with an optional button and image, and tells a list how much room it
 * needs. The section controller fills a prototype cell to size the row and a dequeued cell to show
 * it, both with the same view model and default style. `reload` writes the content into the
 * subviews. One calculator then measures those subviews for `sizeThatFits` as well as for
 * `layoutSubviews`, so the height and the frames come from the same arithmetic.
 */
#include "app/form/cells/components/klv_info_banner_cell.h"

#include <initializer_list>
#include <limits>

#include "app/form/cells/klv_card_shadow.h"
#include "app/ui_foundation/attributed_strings.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {

std::shared_ptr<KLVInfoBannerViewModel> KLVInfoBannerViewModel::infoBannerForError(
    const std::string& errorText, std::shared_ptr<KLVInfoBannerCellStyle> style) {
    auto vm = std::make_shared<KLVInfoBannerViewModel>();
    vm->details = errorText;
    vm->actionTitle = text::uppercase(localizedString("title_retry"));
    vm->style = std::move(style);
    return vm;
}

// With size (320, 200), insets of 16, gaps of 8 and 12, a title 20 high, details 40, a button 44
// and no image, the block is 20 + 8 + 40 + 12 + 44 = 124 high. It starts at (200 - 124) / 2 = 38,
// which puts the details at 66 and the button at 118, ending at 162 with 38 left below.
// `cellHeight` is 16 + 124 + 16 = 156.
KLVInfoBannerCellMeasure KLVInfoBannerCellMeasureCalculator::measureForSize(Size size) const {
    const EdgeInsets I = style ? style->contentInsets : EdgeInsets{};
    const double titleToDetail = style ? style->titleToDetailGap : 0;
    const double detailsToButton = style ? style->detailsToButtonGap : 0;
    const double toImage = style ? style->toImageGap : 0;
    const double tw = size.width - I.left - I.right;
    const Size column(tw, size.height);

    const double t = titleLabel ? titleLabel->sizeThatFits(column).height : 0;
    const double d = detailsLabel ? detailsLabel->sizeThatFits(column).height : 0;
    // A hidden button counts as height 0 and brings no gap, so its hidden state must be set before
    // measuring.
    const bool hasButton = button && !button->isHidden();
    const Size b = hasButton ? button->sizeThatFits(column) : Size();
    const Size i = imageView ? imageView->sizeThatFits(size) : Size();

    // A gap is counted only when there is something on both sides of it. A title without details
    // is parted from the button by `detailsToButtonGap` alone.
    const bool gapAfterTitle = t > 0 && d > 0;
    const bool gapBeforeButton = (t > 0 || d > 0) && hasButton;
    double m = t + d + b.height + i.height;
    if (gapAfterTitle) m += titleToDetail;
    if (gapBeforeButton) m += detailsToButton;
    if (i.height > 0) m += toImage;

    // The greatest double stands for an open height, where centring would give a huge offset. In a
    // finite height the top and bottom insets are not applied one by one: at the cell's own
    // `cellHeight` the block starts at the mean of the two. A block of 220 in a height of 180
    // starts at -20 and so overflows both ends equally.
    const double y0 = size.height < std::numeric_limits<double>::max() ? (size.height - m) / 2 : I.top;
    KLVInfoBannerCellMeasure measure;
    measure.titleFrame = Rect(I.left, y0, tw, t);
    const double y1 = measure.titleFrame.maxY() + (gapAfterTitle ? titleToDetail : 0);
    measure.detailsFrame = Rect(I.left, y1, tw, d);
    const double buttonWidth = style && style->buttonOnAllWidth ? tw : b.width;
    const double y2 = measure.detailsFrame.maxY() + (gapBeforeButton ? detailsToButton : 0);
    // Centred on the text column rather than on the row, so unequal side insets shift it along
    // with the texts. At full width this comes to x = the left inset.
    measure.buttonsFrame = Rect(I.left + tw / 2 - buttonWidth / 2, y2, buttonWidth, b.height);
    measure.imageFrame = Rect(I.left + tw / 2 - i.width / 2, measure.buttonsFrame.maxY() + toImage, i.width, i.height);
    measure.cellHeight = I.top + m + I.bottom;
    return measure;
}

KLVInfoBannerCell::KLVInfoBannerCell() {
    shadowView_ = View::create();
    bgContentView_ = View::create<KLVBackgroundContentView>();
    titleLabel_ = View::create<Label>();
    titleLabel_->setNumberOfLines(0);
    detailsLabel_ = View::create<Label>();
    detailsLabel_->setNumberOfLines(0);
    button_ = Button::withType(Button::Type::Custom);
    button_->setClipsToBounds(true);
    // A plain `this` is enough, since the cell owns the button; a shared pointer to the cell here
    // would form an ownership cycle.
    button_->addAction([this](Control&, unsigned) { p_didPressButton(); }, ControlEvent::TouchUpInside);
    imageView_ = View::create<ImageView>();
    // The list type is spelled out because the members point to different view classes, from which
    // a bare braced list could not deduce one. The order is back to front: shadow, card, then the
    // content on it.
    for (const std::shared_ptr<View>& view : std::initializer_list<std::shared_ptr<View>>{
             shadowView_, bgContentView_, titleLabel_, detailsLabel_, button_, imageView_}) {
        contentView().addSubview(view);
    }
}

void KLVInfoBannerCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KLVInfoBannerCell, KLVInfoBannerViewModel>("KLVInfoBannerCell");
    builder.registerSectionControlerClass<KLVInfoBannerSectionController, KLVInfoBannerViewModel>();
}

// Each property is written on every pass, with an empty or zero value when the view model or style
// is missing, so a reused cell keeps nothing of its previous row.
void KLVInfoBannerCell::reload() {
    const auto& vm = viewModel();
    const auto s = style();
    const bool hasButton = vm && vm->actionTitle && !vm->actionTitle->empty();
    // This flag is also how the calculator learns that there is no button to make room for.
    button_->setHidden(!hasButton);
    titleLabel_->setAttributedText(
        KLVAttributedString(vm ? vm->title : std::nullopt, s ? s->titleAttributes : nullptr));
    detailsLabel_->setAttributedText(
        KLVAttributedString(vm ? vm->details : std::nullopt, s ? s->detailsAttributes : nullptr));
    button_->setAttributedTitle(
        KLVAttributedString(vm ? vm->actionTitle : std::nullopt, s ? s->buttonAttributes : nullptr),
        ControlState::Normal);
    button_->setContentEdgeInsets(s ? s->buttonContentInsets : EdgeInsets{});
    button_->layer().setCornerRadius(s ? s->buttonCornerRadius : 0);
    button_->setBackgroundImage(s ? s->normalButtonBgImage : std::nullopt, ControlState::Normal);
    button_->setBackgroundImage(s ? s->pressedButtonBgImage : std::nullopt, ControlState::Highlighted);
    imageView_->setImage(vm ? vm->image : std::nullopt);
    bgContentView_->setBackgroundColor(s ? colorOf(s->bgContentColor) : std::nullopt);
    bgContentView_->layer().setCornerRadius(s ? s->bgContentRadius : 0);
    bgContentView_->setCornerType(s ? s->bgCornerType : 0);
    setNeedsLayout();
}

// Text sizes come from the live labels and so reflect the last `reload`, while gaps and insets are
// read from the current style.
KLVInfoBannerCellMeasure KLVInfoBannerCell::measureForSize(Size size) const {
    KLVInfoBannerCellMeasureCalculator calculator;
    calculator.titleLabel = titleLabel_.get();
    calculator.detailsLabel = detailsLabel_.get();
    calculator.button = button_.get();
    calculator.imageView = imageView_.get();
    calculator.style = style();
    return calculator.measureForSize(size);
}

Size KLVInfoBannerCell::sizeThatFits(Size size) const {
    double height = measureForSize(size).cellHeight;
    if (const auto s = style(); s && s->forcedHeight > 0) height = s->forcedHeight;
    return {size.width, height};
}

void KLVInfoBannerCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const Rect bounds = this->bounds();
    const auto measure = measureForSize(bounds.size);
    titleLabel_->setFrame(measure.titleFrame);
    detailsLabel_->setFrame(measure.detailsFrame);
    button_->setFrame(measure.buttonsFrame);
    imageView_->setFrame(measure.imageFrame);
    const auto s = style();
    // The card has its own insets from the row's edge. The texts are placed by `contentInsets`
    // from that same edge, not from the card's, so changing one does not move the other.
    const Rect card = bounds.inset(s ? s->bgContentInsets : EdgeInsets{});
    bgContentView_->setFrame(card);

    // The shadow follows the view model's own style: flush edges let it pass 10 beyond the card
    // (the cell cuts it), an inset top starts it 3 below the card's top.
    const auto& vm = viewModel();
    // The conditional yields a temporary pointer whose life the reference extends, so `own` holds
    // the style to the end of the method.
    const auto& own = vm ? vm->style : nullptr;
    KLVCardShadow::Edges edges;
    if (own) {
        // An inset of exactly 1 still counts as flush. Insets of 12 at the top and 0 at the bottom
        // give edges of 3 and -10.
        edges.top = own->bgContentInsets.top > 1 ? 3 : -10;
        edges.bottom = own->bgContentInsets.bottom > 1 ? 0 : -10;
    }
    // Without a style on the view model there is no shadow, even if the cell's default style asks
    // for one.
    KLVCardShadow::update(*shadowView_, bounds, card, own && own->dropBgShadow, edges, cachedBgViewFrame_);
}

void KLVInfoBannerCell::p_didPressButton() {
    // A copy of the pointer, so the view model and its callback stay alive if the callback gives
    // the cell another one.
    const auto vm = viewModel();
    if (vm && vm->actionCallback) vm->actionCallback(vm, *this);
    sendAction(KLVFormActionEnum::infoBannerButtonDidPress());
}

// --- KLVInfoBannerSectionController --------------------------------------------------------------

CellClass KLVInfoBannerSectionController::bannerCellClass() const {
    // Serves both sizing and dequeuing, so the measured class is the shown one. A class set from
    // outside must derive from KLVInfoBannerCell: otherwise the size comes out empty and the cell
    // is returned unfilled.
    return cellClass() ? cellClass() : CellClass::of<KLVInfoBannerCell>("KLVInfoBannerCell");
}

Size KLVInfoBannerSectionController::sizeForItemAtIndex(long /*index*/) {
    auto* context = collectionContext();
    if (!context) return {};
    auto prototype = std::dynamic_pointer_cast<KLVInfoBannerCell>(prototypeCellForClass(bannerCellClass()));
    if (!prototype) return {};
    // The prototype gets the same view model and style as the cell in `cellForItemAtIndex`; if the
    // two differed, the row's height would not match its content.
    prototype->setViewModel(viewModel());
    prototype->setStyle(KLVInfoBannerCellStyle::defaultStyle());
    const auto vm = std::dynamic_pointer_cast<KLVInfoBannerViewModel>(viewModel());
    // Only the view model's own style is asked here, not the default one. The container's size is
    // returned without measuring, so a `forcedHeight` has no effect in this case.
    if (vm && vm->style && vm->style->canFitToScreen && isFirstSection() && isLastSection()) {
        return context->containerSize();
    }
    const double width = context->containerSize().width;
    return prototype->sizeThatFits(Size(width, std::numeric_limits<double>::max()));
}

std::shared_ptr<CollectionViewCell> KLVInfoBannerSectionController::cellForItemAtIndex(long index) {
    if (!collectionContext()) return nullptr;
    auto cell = collectionContext()->dequeueReusableCellOfClass(bannerCellClass(), *this, index);
    auto banner = std::dynamic_pointer_cast<KLVInfoBannerCell>(cell);
    if (!banner) return cell;
    banner->setViewModel(viewModel());
    banner->setStyle(KLVInfoBannerCellStyle::defaultStyle());
    // Runs last, so the hook can override what the view model and style have set.
    if (configureCell()) configureCell()(cell);
    return cell;
}

}  // namespace kelvra
