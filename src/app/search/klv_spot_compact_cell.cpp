/*
 * Fills and lays out one list row whose content sits in a Yoga container above a card and its
 * shadow. The constructor builds the view tree once; reload copies the view model and style into
 * it, sets the layout values again and asks for a layout pass. sizeThatFits measures the same Yoga
 * tree that layoutSubviews later applies, so the row's height and its placed frames come from the
 * same values. A missing model or style falls back to defaults, or to no colour and no image.
 */
#include "app/search/klv_spot_compact_cell.h"

#include <limits>

#include "app/form/cells/klv_card_shadow.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/view_helpers.h"
#include "platform/ui/animation.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

CellClass KLVSpotCompactViewModel::defaultCellClass() const {
    return CellClass::of<KLVSpotCompactCell>("KLVSpotCompactCell");
}

KLVSpotCompactCell::KLVSpotCompactCell() {
    shadowView_ = View::create<View>();
    bgContentView_ = View::create<KLVBackgroundContentView>();
    containerView_ = View::create<View>();
    iconImageView_ = View::create<ImageView>();
    iconImageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    iconImageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    titleLabel_ = View::create<Label>();
    titleLabel_->setNumberOfLines(3);
    starImageView_ = View::create<ImageView>();
    starImageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    favLabel_ = View::create<Label>();
    distLabel_ = View::create<Label>();
    // Later siblings draw above earlier ones: the shadow lies at the back, then the card, then the
    // content.
    contentView().addSubview(shadowView_);
    contentView().addSubview(bgContentView_);
    contentView().addSubview(containerView_);
    // Yoga places children in subview order, so this list is also the row's order along its main
    // axis.
    for (const std::shared_ptr<View>& view : std::initializer_list<std::shared_ptr<View>>{
             iconImageView_, titleLabel_, starImageView_, favLabel_, distLabel_}) {
        containerView_->addSubview(view);
    }
    p_configureLayout();
}

// Runs from the constructor and again from each reload, because the gaps and widths come from the
// style; it sets values on the existing views and adds none.
void KLVSpotCompactCell::p_configureLayout() {
    const auto s = style();
    // Must outlive `st`, which refers to it when there is no style.
    const KLVSpotCompactCellStyle none;
    const KLVSpotCompactCellStyle& st = s ? *s : none;
    auto& box = containerView_->yoga();
    box.setIsEnabled(true);
    box.setFlexDirection(FlexDirection::Row);
    box.setJustifyContent(FlexJustify::Center);
    // Children hang from the top, so beside a name of three lines the count and distance stay
    // level with its first line. The top margins then align them: the star spans 5 to 17 below the
    // padding, the texts start at 2.
    box.setAlignItems(FlexAlign::FlexStart);
    klvSetPaddingInsets(box, st.contentInsets);
    box.setFlexShrink(1);

    auto& icon = iconImageView_->yoga();
    icon.setIsEnabled(true);
    icon.setWidth(static_cast<float>(st.iconWidth));
    icon.setHeight(static_cast<float>(st.iconWidth));
    icon.setAlignSelf(FlexAlign::FlexStart);
    icon.setMarginRight(static_cast<float>(st.iconToTitleGap));

    auto& title = titleLabel_->yoga();
    // The name takes the width the other children leave and is the one that shrinks when they need
    // more.
    title.setIsEnabled(true);
    title.setFlexGrow(1);
    title.setFlexShrink(1);
    title.setMarginTop(2);

    auto& star = starImageView_->yoga();
    star.setIsEnabled(true);
    star.setWidth(12);
    star.setHeight(12);
    star.setMarginTop(5);
    star.setMarginLeft(static_cast<float>(st.titleToStarGap));
    star.setMarginRight(static_cast<float>(st.starToFavGap));

    auto& fav = favLabel_->yoga();
    fav.setIsEnabled(true);
    fav.setWidth(static_cast<float>(st.favWidth));
    fav.setMarginTop(2);

    auto& dist = distLabel_->yoga();
    dist.setIsEnabled(true);
    dist.setMarginLeft(static_cast<float>(st.favToDistGap));
    // At least the style's width, so the rows' distances line up; wider when a text needs it
    // ("13.0k km"): the name gives way, never the distance.
    dist.setWidth(FlexValue::automatic());
    dist.setMinWidth(static_cast<float>(st.distWidth));
    dist.setFlexShrink(0);
    dist.setMarginTop(2);
}

AttributedString KLVSpotCompactCell::titleText(const KLVSpotCompactViewModel& vm, const KLVSpotCompactCellStyle* s) {
    const TextAttributes* attributes = s && s->titleAttributes ? s->titleAttributes.get() : nullptr;
    // Without an alert a missing title is passed on as missing; with one it becomes empty text, so
    // the result is a space and the bell.
    if (!vm.haveAlert) return klv_stringWithString(vm.title, attributes);
    AttributedString text = klv_stringWithString(vm.title.value_or("") + " ", attributes);
    // The bell copies the title's attributes and changes only the colour.
    TextAttributes bell = attributes ? *attributes : TextAttributes{};
    bell.foregroundColor = s ? colorOf(s->favIconTintColor) : std::nullopt;
    Image image = imageNamed("spot_compact_bell", s ? s->favIconTintColor : nullptr);
    text.append(AttributedString::withAttachment(TextAttachment{image, Rect(-1, -1.5, 12, 12)}, bell));
    return text;
}

void KLVSpotCompactCell::reload() {
    const auto& vm = viewModel();
    const auto s = style();
    setBackgroundColor(s ? colorOf(s->bgColor) : std::nullopt);
    bgContentView_->setBackgroundColor(s ? colorOf(s->bgContentColor) : std::nullopt);
    // Drops the frame kept for KLVCardShadow::update, so the next layout pass does not compare
    // against the former model's card.
    cachedBgFrame_ = Rect();
    const KLVSpotCompactViewModel empty;
    const KLVSpotCompactViewModel& row = vm ? *vm : empty;
    titleLabel_->setAttributedText(titleText(row, s.get()));
    favLabel_->setAttributedText(KLVAttributedString(row.favCount, s ? s->favAttributes : nullptr));
    distLabel_->setAttributedText(KLVAttributedString(row.dist, s ? s->distAttributes : nullptr));
    starImageView_->setImage(s ? s->favStarImage : std::nullopt);
    const bool starTinted = s && s->favStarTintColor;
    // A template image is drawn in the tint colour alone, so the star becomes a template only when
    // the style has a tint for it.
    starImageView_->setRenderingMode(starTinted ? ImageRenderingMode::AlwaysTemplate : ImageRenderingMode::Automatic);
    starImageView_->setTintColor(starTinted ? colorOf(s->favStarTintColor) : std::nullopt);
    iconImageView_->setImage(s ? s->iconImage : std::nullopt);
    iconImageView_->setTintColor(s ? colorOf(row.isFavorite ? s->favIconTintColor : s->normalIconTintColor)
                                   : std::nullopt);
    // Leaving the layout frees the widths and margins of both views, which the name then grows
    // into.
    starImageView_->yoga().setIsIncludedInLayout(!row.favHidden);
    favLabel_->yoga().setIsIncludedInLayout(!row.favHidden);
    starImageView_->setHidden(row.favHidden);
    bgContentView_->setCornerType(row.contentBGCornerType);
    p_configureLayout();
    for (View* v : {static_cast<View*>(containerView_.get()), static_cast<View*>(titleLabel_.get()),
                    static_cast<View*>(starImageView_.get()), static_cast<View*>(favLabel_.get()),
                    static_cast<View*>(distLabel_.get())}) {
        // Yoga caches the measured size of a leaf; without this a new text could keep the old
        // one's size. The container has children, so the test passes over it.
        if (v->yoga().isLeaf()) v->yoga().markDirty();
    }
    setNeedsLayout();
}

// Measures at the given width with the height unbounded, so a wrapping name makes the row taller.
// The width is returned as given, not as fitted.
Size KLVSpotCompactCell::sizeThatFits(Size size) const {
    const Size fitted =
        containerView_->yoga().calculateLayoutWithSize(Size(size.width, std::numeric_limits<double>::max()));
    return {size.width, fitted.height};
}

void KLVSpotCompactCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const Rect bounds = this->bounds();
    containerView_->setFrame(Rect(0, 0, bounds.size.width, bounds.size.height));
    // The container's frame must be set first, since Yoga lays the children out within its size.
    containerView_->yoga().applyLayoutPreservingOrigin(true);
    const auto s = style();
    const Rect card = bounds.inset(s ? s->bgContentInsets : EdgeInsets{});
    bgContentView_->setFrame(card);
    const auto& vm = viewModel();
    // The shadow follows the model's own style only, while the card's insets above come from
    // style().
    const auto& own = vm ? vm->style : nullptr;
    KLVCardShadow::Edges edges;
    if (own) {
        // An inset of exactly 1 still counts as none: a top of 8 gives 3, a top of 1 or 0 gives
        // -10.
        edges.top = own->bgContentInsets.top > 1 ? 3 : -10;
        edges.bottom = own->bgContentInsets.bottom > 1 ? 0 : -10;
    }
    KLVCardShadow::update(*shadowView_, bounds, card, own && own->dropBgShadow, edges, cachedBgFrame_);
}

void KLVSpotCompactCell::setSelected(bool selected) {
    KLVFormCell::setSelected(selected);
    const auto s = style();
    if (!s) return;
    const auto color = colorOf(selected ? s->selectedBgContentColor : s->bgContentColor);
    // The animation block holds the card and the colour by value, so it does not depend on the
    // cell.
    auto card = bgContentView_;
    ViewAnimation::animate(0.1, [card, color] { card->setBackgroundColor(color); });
}

}  // namespace kelvra
