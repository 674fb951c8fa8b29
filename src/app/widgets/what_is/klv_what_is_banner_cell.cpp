/*
 * Lays out the banner as a shadow view behind a clipped picture that carries the title. The two
 * are siblings because the clipping that rounds the picture's corners would also cut off a shadow
 * drawn inside it. Reloading copies the view model and style into the views and requests layout,
 * which then places them from the same style. Measuring reads only the style, picture and screen,
 * so it needs no earlier reload or layout.
 */
#include "app/widgets/what_is/klv_what_is_banner_cell.h"

#include <algorithm>

#include "app/form/cells/klv_card_shadow.h"
#include "app/form/markdown_formatter.h"
#include "platform/ui/screen.h"

namespace kelvra {

KlvWhatIsBannerCell::KlvWhatIsBannerCell() {
    shadowView_ = View::create();
    contentView().addSubview(shadowView_);
    bgImageView_ = View::create<ImageView>();
    bgImageView_->setContentMode(View::ContentMode::ScaleAspectFill);
    bgImageView_->setUserInteractionEnabled(true);
    bgImageView_->setClipsToBounds(true);
    contentView().addSubview(bgImageView_);
    titleLabel_ = View::create<Label>();
    titleLabel_->setNumberOfLines(0);
    bgImageView_->addSubview(titleLabel_);
}

void KlvWhatIsBannerCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KlvWhatIsBannerCell, KlvWhatIsBannerViewModel>("KlvWhatIsBannerCell");
}

void KlvWhatIsBannerCell::registerDefaultRow() {
    // A function-local static is initialised once even with concurrent callers, so repeated calls
    // add a single default registration.
    static const bool registered = [] {
        KLVFormSectionControllerBuilder::addDefaultRegistration(&KlvWhatIsBannerCell::registerRow);
        return true;
    }();
    (void)registered;
}

void KlvWhatIsBannerCell::reload() {
    const auto vm = viewModel();
    if (!vm) {
        // Clearing both views keeps a cell that lost its view model from showing the previous
        // banner.
        bgImageView_->setImage(std::nullopt);
        titleLabel_->setAttributedText(std::nullopt);
        setNeedsLayout();
        return;
    }
    const auto s = style();
    bgImageView_->setImage(vm->backgroundImage);
    bgImageView_->layer().setCornerRadius(s && s->cornerRadius ? *s->cornerRadius : 0);

    const std::optional<TextAttributes> regular = s ? s->titleAttributes : std::nullopt;
    // The highlight starts as a copy of the regular attributes, so only the foreground colour is
    // changed for it.
    TextAttributes bold = regular.value_or(TextAttributes{});
    bold.foregroundColor = KlvWhatIsBannerHighlightColor(vm->bannerType);
    titleLabel_->setAttributedText(
        KLVMarkdownFormatter().attributedStringForString(vm->titleString, KLVMarkdownTextStyle(regular, bold)));
    setNeedsLayout();
}

void KlvWhatIsBannerCell::layoutSubviews() {
    KLVFormBaseCell::layoutSubviews();
    const auto s = viewModel() ? style() : nullptr;
    if (!s) return;
    const Rect B = bounds();
    const Rect card = B.inset(s->bgInsets.value_or(EdgeInsets{}));
    bgImageView_->setFrame(card);
    const EdgeInsets content = s->contentInsets.value_or(EdgeInsets{});
    const Size title = titleLabel_->sizeThatFits(B.size);
    titleLabel_->setFrame(Rect(content.left, content.top, title.width, title.height));
    KLVCardShadow::update(*shadowView_, B, card, s->dropBgShadow, {3.5, 0}, cachedBgViewFrame_);
}

Size KlvWhatIsBannerCell::sizeThatFits(Size size) const {
    const auto s = viewModel() ? style() : nullptr;
    if (!s) return Size(0, 0);
    if (s->fixedCellHeight && *s->fixedCellHeight != 0) return Size(size.width, *s->fixedCellHeight);
    // Without insets or a picture of some size there is no height to follow.
    const auto& picture = viewModel()->backgroundImage;
    if (!s->bgInsets || !picture || picture->size().width <= 0 || picture->size().height <= 0)
        return Size(size.width, 0);
    const EdgeInsets in = *s->bgInsets;
    const Rect screen = Screen::mainScreen().bounds();
    // The short side is the same in portrait and landscape, so rotation alone does not change the
    // height. On a 390 by 844 screen with insets of 16 left and right and 8 top and bottom, a 2:1
    // picture gives 8 + (390 - 32) / 2 + 8 = 195.
    const double side = std::min(screen.size.width, screen.size.height);
    const double aspect = picture->size().width / picture->size().height;
    return Size(size.width, in.top + (side - in.left - in.right) / aspect + in.bottom);
}

}  // namespace kelvra
