#include "app/form/cells/components/klv_info_banner_cell.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/ui_foundation/attributed_strings.h"

namespace kelvra {

KLVInfoBannerCell::KLVInfoBannerCell() {
    card_ = View::create();
    titleLabel_ = View::create<Label>();
    titleLabel_->setNumberOfLines(0);
    detailsLabel_ = View::create<Label>();
    detailsLabel_->setNumberOfLines(0);
    button_ = Button::withType(Button::Type::Custom);
    button_->addAction([this](Control&, unsigned) { p_didPressButton(); }, ControlEvent::TouchUpInside);
    contentView().addSubview(card_);
    card_->addSubview(titleLabel_);
    card_->addSubview(detailsLabel_);
    card_->addSubview(button_);
}

void KLVInfoBannerCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KLVInfoBannerCell, KLVInfoBannerViewModel>("KLVInfoBannerCell");
}

void KLVInfoBannerCell::registerDefaultRow() {
    KLVFormSectionControllerBuilder::addDefaultRegistration(&KLVInfoBannerCell::registerRow);
}

void KLVInfoBannerCell::reload() {
    auto vm = viewModel();
    auto s = style();
    titleLabel_->setAttributedText(KLVAttributedString(vm ? vm->title : std::nullopt, s ? s->titleAttributes : nullptr));
    detailsLabel_->setAttributedText(
        KLVAttributedString(vm ? vm->details : std::nullopt, s ? s->detailsAttributes : nullptr));
    const bool hasButton = vm && vm->actionTitle && !vm->actionTitle->empty();
    button_->setHidden(!hasButton);
    button_->setAttributedTitle(KLVAttributedString(hasButton ? vm->actionTitle : std::nullopt,
                                                    s ? s->buttonAttributes : nullptr),
                                0);
    button_->setBackgroundColor(s && s->buttonBgColor ? std::optional<Color>(*s->buttonBgColor) : std::nullopt);
    button_->layer().setCornerRadius(s ? s->bgCornerRadius / 2 : 0);
    card_->setBackgroundColor(s && s->bgContentColor ? std::optional<Color>(*s->bgContentColor) : std::nullopt);
    card_->layer().setCornerRadius(s ? s->bgCornerRadius : 0);
    setNeedsLayout();
}

KLVInfoBannerCell::Measure KLVInfoBannerCell::measure(double width) const {
    auto s = style();
    const EdgeInsets bg = s ? s->bgContentInsets : EdgeInsets{};
    const EdgeInsets in = s ? s->contentInsets : EdgeInsets{};
    const double gap = s ? s->verticalGap : 0;
    const double unbounded = std::numeric_limits<double>::max();
    Measure m;
    const double cardWidth = std::max(0.0, width - bg.left - bg.right);
    const double w = std::max(0.0, cardWidth - in.left - in.right);
    double y = in.top;
    const Size title = titleLabel_->attributedText() && !titleLabel_->text().empty()
                           ? titleLabel_->sizeThatFits(Size(w, unbounded))
                           : Size();
    m.title = Rect(in.left, y, w, std::ceil(title.height));
    if (title.height > 0) y += std::ceil(title.height) + gap;
    const Size details = !detailsLabel_->text().empty() ? detailsLabel_->sizeThatFits(Size(w, unbounded)) : Size();
    m.details = Rect(in.left, y, w, std::ceil(details.height));
    if (details.height > 0) y += std::ceil(details.height) + gap;
    if (!button_->isHidden()) {
        const double bh = s ? s->buttonHeight : 0;
        m.button = Rect(in.left, y, w, bh);
        y += bh + gap;
    }
    if (y > in.top) y -= gap;
    const double cardHeight = y + in.bottom;
    m.card = Rect(bg.left, bg.top, cardWidth, cardHeight);
    m.height = bg.top + cardHeight + bg.bottom;
    return m;
}

Size KLVInfoBannerCell::sizeThatFits(Size size) const {
    auto s = style();
    if (s && s->forcedHeight > 0) return {size.width, s->forcedHeight};
    return {size.width, measure(size.width).height};
}

void KLVInfoBannerCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    Measure m = measure(bounds().size.width);
    // A forced height gives the card the room left below its top inset; the content is centred.
    auto s = style();
    if (s && s->forcedHeight > 0) {
        const double cardHeight = std::max(0.0, bounds().size.height - s->bgContentInsets.top - s->bgContentInsets.bottom);
        const double shift = std::floor((cardHeight - m.card.size.height) / 2);
        m.card.size.height = cardHeight;
        m.title.origin.y += shift;
        m.details.origin.y += shift;
        m.button.origin.y += shift;
    }
    card_->setFrame(m.card);
    titleLabel_->setFrame(m.title);
    detailsLabel_->setFrame(m.details);
    button_->setFrame(m.button);
}

void KLVInfoBannerCell::p_didPressButton() {
    auto vm = viewModel();
    if (vm && vm->actionCallback) vm->actionCallback(vm);
    sendAction(KLVFormActionEnum::infoBannerButtonDidPress());
}

}  // namespace kelvra
