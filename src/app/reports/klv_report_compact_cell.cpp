/*
 * Lays out one form row on two flex levels: the content view places the report block and the
 * button, and the block places the symbol, texts, lines and badge. The constructor builds the view
 * tree once; reload() then copies the view model and the style into it and has p_configureLayout()
 * turn the style into flex values. sizeThatFits() measures that same tree, while layoutSubviews()
 * applies it and then sets by hand the frames that flex does not decide. Both work with the flex
 * values left by the last p_configureLayout() call.
 */
#include "app/reports/klv_report_compact_cell.h"

#include <limits>

#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/klv_card_shadow.h"
#include "app/styles/app_theme.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/view_helpers.h"
#include "platform/ui/animation.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {
CellClass KLVReportCompactViewModel::defaultCellClass() const {
    return CellClass::of<KLVReportCompactCell>("KLVReportCompactCell");
}

KLVReportCompactCell::KLVReportCompactCell() {
    bgContentView_ = View::create<KLVBackgroundContentView>();
    dataContainerView_ = View::create<View>();
    dataContainerView_->setClipsToBounds(true);
    shadowView_ = View::create<View>();
    button_ = Button::withType(Button::Type::Custom);
    button_->setClipsToBounds(true);
    button_->layer().setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius());
    // The action holds a plain this. A shared pointer to the cell, kept by the cell's own button,
    // would be an ownership cycle and the cell would never be freed.
    button_->addAction([this](Control&, unsigned) { sendAction(KLVFormActionEnum::reportCompactDidPressOnButton()); },
                       ControlEvent::TouchUpInside);
    gustImageView_ = View::create<ImageView>();
    speedLabel_ = View::create<Label>();
    unitsLabel_ = View::create<Label>();
    line1_ = View::create<View>();
    dateLabel_ = View::create<Label>();
    dateLabel_->setNumberOfLines(1);
    dateLabel_->setAdjustsFontSizeToFitWidth(true);
    dateLabel_->setTextAlignment(TextAlignment::Center);
    line2_ = View::create<View>();
    kiteSizeImageView_ = View::create<ImageView>();
    // The order is the stacking order: the shadow lies above the report block and below the
    // button. The background and the shadow never get flex enabled in this cell; layoutSubviews()
    // deals with their frames.
    for (const std::shared_ptr<View>& v : std::initializer_list<std::shared_ptr<View>>{
             bgContentView_, dataContainerView_, shadowView_, button_}) {
        contentView().addSubview(v);
    }
    for (const std::shared_ptr<View>& v : std::initializer_list<std::shared_ptr<View>>{
             gustImageView_, speedLabel_, unitsLabel_, line1_, dateLabel_, line2_, kiteSizeImageView_}) {
        dataContainerView_->addSubview(v);
    }
    p_configureLayout();
}

// Runs from the constructor and again on each reload(), so each value is written on both outcomes
// of a condition; a value set for an earlier style would otherwise stay on the node. A null style
// falls back to a default-constructed one.
void KLVReportCompactCell::p_configureLayout() {
    const auto s = style();
    const KLVReportCompactCellStyle none;
    const KLVReportCompactCellStyle& st = s ? *s : none;
    const auto f = [](double v) { return static_cast<float>(v); };

    auto& content = contentView().yoga();
    content.setIsEnabled(true);
    content.setFlexDirection(FlexDirection::Row);
    content.setJustifyContent(FlexJustify::SpaceBetween);
    content.setAlignItems(FlexAlign::Center);
    content.setFlexShrink(1);
    klvSetPaddingInsets(content, st.contentInsets);

    auto& block = dataContainerView_->yoga();
    block.setIsEnabled(true);
    block.setFlexDirection(FlexDirection::Row);
    block.setJustifyContent(FlexJustify::FlexStart);
    block.setAlignItems(FlexAlign::Center);
    block.setFlexShrink(1);
    // With flexReport the block takes the spare width and pushes the button to the far edge.
    // Without it the block keeps its content width and SpaceBetween leaves the gap between the
    // two.
    block.setFlexGrow(st.flexReport ? 1 : 0);
    // A minimum of zero or less is written as undefined, which also clears a minimum left by an
    // earlier style.
    block.setMinHeight(st.reportMinHeight > 0 ? FlexValue(f(st.reportMinHeight)) : FlexValue::undefined());
    klvSetPaddingInsets(block, st.reportContentInsets);

    auto& gust = gustImageView_->yoga();
    gust.setIsEnabled(true);
    gust.setWidth(f(st.gustIconSize.width));
    gust.setHeight(f(st.gustIconSize.height));
    gust.setMarginRight(f(st.horizontalGap));
    gust.setAlignSelf(FlexAlign::Center);

    speedLabel_->yoga().setIsEnabled(true);
    unitsLabel_->yoga().setIsEnabled(true);
    unitsLabel_->yoga().setMarginLeft(3);
    // A separator takes its own point plus a gap on both sides: with a horizontalGap of 8 that is
    // 17 points. Stretch overrides the block's centre alignment, since a view without content
    // would otherwise have no height.
    for (const auto& line : {line1_, line2_}) {
        auto& l = line->yoga();
        l.setIsEnabled(true);
        l.setWidth(1);
        l.setMarginLeft(f(st.horizontalGap));
        l.setMarginRight(f(st.horizontalGap));
        l.setAlignSelf(FlexAlign::Stretch);
    }
    dateLabel_->yoga().setIsEnabled(true);
    // The date is the one item in the block that is given a shrink factor, so it gives up width
    // when the row is tight, and its one-line text then scales its font down to fit.
    dateLabel_->yoga().setFlexShrink(1);
    auto& kite = kiteSizeImageView_->yoga();
    kite.setIsEnabled(true);
    kite.setWidth(f(st.kiteSizeIconSize.width));
    kite.setHeight(f(st.kiteSizeIconSize.height));
    kite.setAlignSelf(FlexAlign::Center);

    auto& button = button_->yoga();
    button.setIsEnabled(true);
    button.setMarginLeft(f(st.horizontalGap));
    // Only the width decides: when it is positive the height is taken from the style as it stands,
    // otherwise both follow the button's content.
    if (st.buttonSize.width > 0) {
        button.setWidth(f(st.buttonSize.width));
        button.setHeight(f(st.buttonSize.height));
    } else {
        button.setWidth(FlexValue::automatic());
        button.setHeight(FlexValue::automatic());
    }
}

void KLVReportCompactCell::reload() {
    const auto& vm = viewModel();
    const auto s = style();
    // A missing view model is replaced by an empty one, so a reused cell is cleared instead of
    // keeping the texts and pictures of its former row.
    const KLVReportCompactViewModel empty;
    const KLVReportCompactViewModel& row = vm ? *vm : empty;
    dateLabel_->setAttributedText(KLVAttributedString(row.dateString, s ? s->dateAttributes : nullptr));
    gustImageView_->setImage(row.gustImage);
    kiteSizeImageView_->setImage(row.kiteSizeImage);
    speedLabel_->setAttributedText(KLVAttributedString(row.speed, s ? s->speedAttributes : nullptr));
    unitsLabel_->setAttributedText(KLVAttributedString(row.units, s ? s->speedUnitsAttributes : nullptr));
    for (const auto& line : {line1_, line2_}) line->setBackgroundColor(s ? colorOf(s->lineColor) : std::nullopt);
    button_->setContentEdgeInsets(s ? s->buttonContentInsets : EdgeInsets{});
    button_->setAttributedTitle(KLVAttributedString(row.buttonTitle, s ? s->buttonAttributes : nullptr),
                                ControlState::Normal);
    button_->setBackgroundImage(s ? s->buttonBgImage : std::nullopt, ControlState::Normal);
    button_->setImage(row.buttonImage, ControlState::Normal);
    button_->setTintColor(colorOf(KLVAppTheme::colorTheme()->mainTintColor));
    dataContainerView_->setBackgroundColor(s ? colorOf(s->reportBgColor) : std::nullopt);
    dataContainerView_->layer().setCornerRadius(s ? s->reportCornerRadius : 0);
    bgContentView_->setBackgroundColor(s ? colorOf(s->bgContentColor) : std::nullopt);
    bgContentView_->setCornerType(s ? s->contentBGCornerType : 0);
    // The style may have changed along with the view model, so the flex values are written again
    // before the visibility switches below.
    p_configureLayout();
    const bool kite = row.kiteSizeImage.has_value();
    line2_->setHidden(!kite);
    // Hiding a view does not free its flex space, so the line is also taken out of the layout. The
    // badge view needs no hiding, because its image is already empty in this case.
    line2_->yoga().setIsIncludedInLayout(kite);
    kiteSizeImageView_->yoga().setIsIncludedInLayout(kite);
    const bool buttonHidden = s && s->buttonHidden;
    button_->setHidden(buttonHidden);
    button_->yoga().setIsIncludedInLayout(!buttonHidden);
    for (View* v : {static_cast<View*>(dateLabel_.get()), static_cast<View*>(gustImageView_.get()),
                    static_cast<View*>(speedLabel_.get()), static_cast<View*>(unitsLabel_.get()),
                    static_cast<View*>(button_.get()), static_cast<View*>(kiteSizeImageView_.get())}) {
        // Yoga caches the measured size of a leaf and does not notice new text or images. Without
        // this the row would keep its old widths. Only leaves may be marked, hence the test.
        if (v->yoga().isLeaf()) v->yoga().markDirty();
    }
    setNeedsLayout();
}

Size KLVReportCompactCell::sizeThatFits(Size size) const {
    // Measuring lays out the content view's flex tree, which belongs to this cell.
    auto& content = const_cast<KLVReportCompactCell*>(this)->contentView();
    // The width comes back unchanged and the height is what the content needs when nothing limits
    // it.
    return {size.width, yoga_calculateLayoutWithSize(content, Size(size.width, std::numeric_limits<double>::max())).height};
}

void KLVReportCompactCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const auto s = style();
    const Rect bounds = this->bounds();
    if (s && s->buttonsEqualToReport) {
        // Makes the button a square as high as the padded row: a height of 64 with insets of 10
        // and 10 gives 44 by 44. It must be set before the flex pass below, and it replaces the
        // size from p_configureLayout().
        const double side = bounds.size.height - s->contentInsets.top - s->contentInsets.bottom;
        button_->yoga().setHeight(static_cast<float>(side));
        button_->yoga().setWidth(static_cast<float>(side));
    }
    contentView().yoga().applyLayoutPreservingOrigin(true);
    // The small texts sit on the foot of the large figure.
    const double foot = speedLabel_->frame().maxY();
    for (const auto& label : {unitsLabel_, dateLabel_}) {
        Rect frame = label->frame();
        frame.origin.y = foot - frame.size.height;
        label->setFrame(frame);
    }
    bgContentView_->setFrame(bounds.inset(s ? s->bgContentInsets : EdgeInsets{}));
    const auto& vm = viewModel();
    // The flag is read from the view model's own style, not from style(), so a style held by the
    // cell alone does not turn the shadow on.
    const bool drops = vm && vm->style && vm->style->dropBgShadow;
    KLVCardShadow::update(*shadowView_, bounds, button_->frame(), drops, KLVCardShadow::Edges{3.5, 0},
                          cachedButtonViewFrame_);
}

void KLVReportCompactCell::setSelected(bool selected) {
    KLVFormCell::setSelected(selected);
    const auto s = style();
    if (!s) return;
    const auto color = colorOf(selected ? s->selectedBgContentColor : s->bgContentColor);
    // The animation block keeps its own reference to the background view and so does not depend on
    // the cell.
    auto card = bgContentView_;
    ViewAnimation::animate(0.1, [card, color] { card->setBackgroundColor(color); });
}

}  // namespace kelvra
