/*
 * Shows a forecast's days as a strip of columns on a card, with flexbox placing the content while
 * the card and its shadow are framed by hand. `reload` drops the old columns and builds one per
 * day item, and each column fills its own labels and icon from that item. Measuring and layout
 * both pass through `p_applyWidths` first, because the column widths depend on the cell's width
 * and must be set before flexbox calculates. Missing view models and styles are allowed throughout
 * and give empty content and zero insets.
 */
#include "app/widgets/today/cells/klv_weekly_weather_cell.h"

#include <limits>

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/widgets/today/cells/klv_weather_cells_support.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {
namespace {

float weeklyCellLength(double value) { return static_cast<float>(value); }

void setWeeklyPadding(FlexNode& node, const EdgeInsets& insets) {
    node.setPaddingTop(weeklyCellLength(insets.top));
    node.setPaddingLeft(weeklyCellLength(insets.left));
    node.setPaddingBottom(weeklyCellLength(insets.bottom));
    node.setPaddingRight(weeklyCellLength(insets.right));
}

}  // namespace

// --- Styles.

KLVWeeklyWeatherCellStyle::Ref KLVWeeklyWeatherCellStyle::mainStyle() {
    const auto theme = KLVAppTheme::colorTheme();
    const auto app = KLVAppTheme::defaultTheme();
    const double L = app->screenLeftPadding();
    const double R = app->screenRightPadding();
    auto s = std::make_shared<KLVWeeklyWeatherCellStyle>();
    s->dropBgShadow = theme->dropSubstrateShadow;
    s->bgContentInsets = {0, L, 0, R};
    // The left and right values are measured from the cell, not from the card. With both screen
    // paddings at 16, the content starts at 52 and the card at 16, so the first column sits 36
    // inside the card's left edge, while the last one ends 16 inside its right edge.
    s->contentInsets = {L, 2 * L + 20, 7, 2 * R};
    s->bgColor = theme->substrateColor;
    s->bgCornerType = 0;
    return s;
}

KLVWeeklyWeatherDayItemCellStyle::Ref KLVWeeklyWeatherDayItemCellStyle::mainStyle() {
    const auto theme = KLVAppTheme::colorTheme();
    auto s = std::make_shared<KLVWeeklyWeatherDayItemCellStyle>();
    s->contentInsets = {0, 0, 0, 0};
    s->verticalGap = 7;
    s->conditionImageSize = {25, 25};
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(11), colorWithAlpha(theme->mainTintColor, 0.7));
    s->tempAttributes = textAttributes(ztmMediumFontOfSize(14), theme->mainTintColor);
    return s;
}

KLVWeeklyWeatherDayItemCellStyle::Ref KLVWeeklyWeatherDayItemCellStyle::boldParameterStyle() {
    // `mainStyle` makes a new object on each call, so changing this one leaves other columns'
    // styles alone.
    auto s = mainStyle();
    s->tempAttributes = textAttributes(ztmBoldFontOfSize(14), KLVAppTheme::colorTheme()->mainTintColor);
    return s;
}

CellClass KLVWeeklyWeatherViewModel::defaultCellClass() const {
    return CellClass::of<KLVWeeklyWeatherCell>("KLVWeeklyWeatherCell");
}

// --- Day column.

KLVWeeklyWeatherDayView::KLVWeeklyWeatherDayView()
    : titleLabel_(View::create<Label>()), imageView_(View::create<ImageView>()), tempLabel_(View::create<Label>()) {
    titleLabel_->setNumberOfLines(1);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    imageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    // The order of this list is the order from top to bottom in the column. A view whose yoga is
    // not enabled would be left out of the flexbox layout.
    for (View* v : std::initializer_list<View*>{titleLabel_.get(), imageView_.get(), tempLabel_.get()}) {
        root()->addSubview(v->sharedFromThis());
        v->yoga().setIsEnabled(true);
    }
    p_configureLayout();
}

void KLVWeeklyWeatherDayView::p_configureLayout() {
    const auto s = style();
    // Stands in when neither the item nor the view has a style, as during construction, so the
    // layout is configured with default values instead of reading a null style.
    const KLVWeeklyWeatherDayItemCellStyle none;
    const KLVWeeklyWeatherDayItemCellStyle& st = s ? *s : none;
    auto& box = root()->yoga();
    box.setFlexDirection(FlexDirection::Column);
    box.setJustifyContent(FlexJustify::Center);
    box.setAlignItems(FlexAlign::Center);
    setWeeklyPadding(box, st.contentInsets);
    // The gaps are bottom margins of the title and the icon, so the temperature has none below it.
    // With the main style a column is 7 + 25 + 7 = 39 high plus the two labels.
    titleLabel_->yoga().setMarginBottom(weeklyCellLength(st.verticalGap));
    imageView_->yoga().setWidth(weeklyCellLength(st.conditionImageSize.width));
    imageView_->yoga().setHeight(weeklyCellLength(st.conditionImageSize.height));
    imageView_->yoga().setMarginBottom(weeklyCellLength(st.verticalGap));
}

void KLVWeeklyWeatherDayView::reloadData() {
    const auto s = style();
    const auto& vm = viewModel();
    imageView_->setImage(vm ? vm->conditionImage : std::nullopt);
    titleLabel_->setAttributedText(KLVAttributedString(vm ? vm->title : std::nullopt, s ? s->titleAttributes : nullptr));
    tempLabel_->setAttributedText(KLVAttributedString(vm ? vm->temp : std::nullopt, s ? s->tempAttributes : nullptr));
    // Yoga keeps a leaf's measured size until it is marked dirty, so new text would otherwise be
    // laid out at the old text's size. The icon has a fixed size and needs no mark.
    titleLabel_->yoga().markDirty();
    tempLabel_->yoga().markDirty();
    // The style may have come with the new item, so paddings, gaps and icon size are set again.
    p_configureLayout();
    blockDidReload();
}

// --- Cell.

KLVWeeklyWeatherCell::KLVWeeklyWeatherCell()
    : dayViewsContainer_(View::create<View>()),
      bgView_(View::create<KLVBackgroundContentView>()),
      shadowView_(View::create<View>()) {
    // The shadow and the substrate stay outside the flexbox layout: their layouts are never enabled.
    contentView().addSubview(shadowView_);
    // Subviews are added from back to front: shadow, substrate, then the days.
    contentView().addSubview(bgView_);
    contentView().addSubview(dayViewsContainer_);
    contentView().yoga().setIsEnabled(true);
    dayViewsContainer_->yoga().setIsEnabled(true);
    p_configureLayout();
}

void KLVWeeklyWeatherCell::p_configureLayout() {
    const auto s = style();
    auto& content = contentView().yoga();
    content.setFlexDirection(FlexDirection::Column);
    setWeeklyPadding(content, s ? s->contentInsets : EdgeInsets{});
    auto& strip = dayViewsContainer_->yoga();
    strip.setFlexDirection(FlexDirection::Row);
    strip.setJustifyContent(FlexJustify::SpaceBetween);
    strip.setAlignItems(FlexAlign::FlexStart);
    // The content is a column, so this lets the strip's height shrink; its width is governed by
    // `p_applyWidths`.
    strip.setFlexShrink(1);
}

void KLVWeeklyWeatherCell::reload() {
    const auto s = style();
    bgView_->setBackgroundColor(s ? colorOf(s->bgColor) : std::nullopt);
    bgView_->setCornerType(s ? s->bgCornerType : 0);
    // Clearing the vector alone would leave the old columns in the container, which holds them as
    // subviews too.
    for (const auto& view : dayViews_) view->removeFromSuperview();
    dayViews_.clear();
    if (const auto& vm = viewModel()) {
        for (const auto& item : vm->dayItems) {
            auto view = View::create<KLVWeeklyWeatherDayView>();
            // A null item equals the fresh view's own null item, so the setter returns early and
            // the column stays blank but still takes its share of the width.
            view->setViewModel(item);
            dayViewsContainer_->addSubview(view);
            dayViews_.push_back(std::move(view));
        }
    }
    p_configureLayout();
    setNeedsLayout();
}

void KLVWeeklyWeatherCell::p_applyWidths(double width) const {
    const auto s = style();
    const EdgeInsets insets = s ? s->contentInsets : EdgeInsets{};
    const double W = width - (insets.left + insets.right);
    // For a cell 375 wide with insets 52 and 32, W is 291 and five columns get 58.2 each. Without
    // days the loop body never runs, so there is no division by zero.
    for (const auto& view : dayViews_) view->yoga().setWidth(weeklyCellLength(W / static_cast<double>(dayViews_.size())));
    dayViewsContainer_->yoga().setMinWidth(weeklyCellLength(W));
}

Size KLVWeeklyWeatherCell::sizeThatFits(Size size) const {
    p_applyWidths(size.width);
    auto& content = const_cast<KLVWeeklyWeatherCell*>(this)->contentView();
    // The unbounded height lets the content take the height it needs; only the width is a
    // constraint.
    const Size fitted = content.yoga().calculateLayoutWithSize(Size(size.width, std::numeric_limits<double>::max()));
    return {size.width, fitted.height};
}

void KLVWeeklyWeatherCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const Rect b = bounds();
    const auto s = style();
    const Rect card = b.inset(s ? s->bgContentInsets : EdgeInsets{});
    bgView_->setFrame(card);
    const auto& vm = viewModel();
    const auto& own = vm ? vm->style : nullptr;
    // The shadow follows the view model's own style: without one, none is asked for.
    KLVCardShadow::update(*shadowView_, b, card, own && own->dropBgShadow,
                          KLVWeatherCardShadowEdges(own ? own->bgContentInsets : EdgeInsets{}), cachedBgViewFrame_);
    // The final width may differ from the one last measured, so the widths are set again before
    // the layout is applied.
    p_applyWidths(b.width());
    contentView().yoga().applyLayoutPreservingOrigin(true);
}

}  // namespace kelvra
