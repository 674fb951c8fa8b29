/*
 * Builds the today block's styles, fills its labels, icon and parameter blocks from the view
 * model, and lays them out with flexbox. A reload writes the content, rebuilds the parameter
 * blocks and sets two presence flags, which the layout set-up and the column limits then read.
 * Measuring and the layout pass both apply the limits for their own width before running flexbox,
 * so the height reported and the final placement follow the same rules. The card and its shadow
 * are placed by hand afterwards.
 */
#include "app/widgets/today/cells/klv_today_weather_cell.h"

#include <limits>

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/widgets/today/cells/klv_weather_cells_support.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {
namespace {

float todayCellLength(double value) { return static_cast<float>(value); }

// Keeps the text on one line by shrinking its font, at most down to the given share of its size: a
// 10 point title with 0.5 may go down to 5 points.
void shrinkingOneLine(Label& label, double minimumScale) {
    label.setNumberOfLines(1);
    label.setAdjustsFontSizeToFitWidth(true);
    label.setMinimumScaleFactor(minimumScale);
}

}  // namespace

// --- Styles.

KLVTodayWeatherParameterStyle::Ref KLVTodayWeatherParameterStyle::mainStyle() {
    const auto theme = KLVAppTheme::colorTheme();
    const bool small = KLVWeatherCellsIsSmallPhone();
    auto s = std::make_shared<KLVTodayWeatherParameterStyle>();
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(10), colorWithAlpha(theme->mainTintColor, 0.7));
    s->detailsAttributes = textAttributes(ztmMediumFontOfSize(small ? 11 : 14), theme->mainTintColor);
    s->verticalGap = 5;
    s->centeredVertically = false;
    return s;
}

KLVTodayWeatherParameterStyle::Ref KLVTodayWeatherParameterStyle::boldParameterStyle() {
    // A fresh object comes back from each `mainStyle` call, so changing the value's attributes
    // here leaves other blocks' styles alone.
    auto s = mainStyle();
    s->detailsAttributes = textAttributes(ztmSemiboldFontOfSize(KLVWeatherCellsIsSmallPhone() ? 10 : 14),
                                          KLVAppTheme::colorTheme()->mainTintColor);
    return s;
}

KLVTodayWeatherCellStyle::Ref KLVTodayWeatherCellStyle::mainStyle() {
    const auto theme = KLVAppTheme::colorTheme();
    const auto app = KLVAppTheme::defaultTheme();
    const double L = app->screenLeftPadding();
    const double R = app->screenRightPadding();
    const bool small = KLVWeatherCellsIsSmallPhone();
    auto s = std::make_shared<KLVTodayWeatherCellStyle>();
    s->dropBgShadow = theme->dropSubstrateShadow;
    s->bgContentInsets = {0, L, 0, R};
    // These margins count from the cell's edge, not the card's: the card is already inset by L, so
    // 2 * L puts the content another L inside it. With L = 16 the card starts at 16 and the
    // content at 32.
    s->contentInsets = {12, 2 * L, 12, 2 * R};
    s->minimumVerticalGap = 10;
    s->minimumHorizontalGap = 6;
    s->temperatureVerticalGap = 5;
    s->todayLabelAttributes = textAttributes(ztmMediumFontOfSize(10), colorWithAlpha(theme->mainTintColor, 0.7));
    s->currentTempAttributes = textAttributes(ztmSemiboldFontOfSize(30), theme->mainTintColor);
    s->minMaxTempAttributes = textAttributes(ztmMediumFontOfSize(small ? 12 : 14), theme->mainTintColor);
    s->parametersVerticalGap = small ? 13 : 10;
    s->conditionImageSize = small ? Size(32, 32) : Size(50, 50);
    return s;
}

CellClass KLVTodayWeatherViewModel::defaultCellClass() const {
    // Defined here because the cell's class is declared only after this view model in the header.
    return CellClass::of<KLVTodayWeatherCell>("KLVTodayWeatherCell");
}

// --- Parameter block.

KLVTodayWeatherParameterView::KLVTodayWeatherParameterView()
    : titleLabel_(View::create<Label>()), dataLabel_(View::create<Label>()) {
    shrinkingOneLine(*titleLabel_, 0.5);
    shrinkingOneLine(*dataLabel_, 0.5);
    root()->addSubview(titleLabel_);
    root()->addSubview(dataLabel_);
    titleLabel_->yoga().setIsEnabled(true);
    dataLabel_->yoga().setIsEnabled(true);
    p_configureLayout();
}

void KLVTodayWeatherParameterView::p_configureLayout() {
    const auto s = style();
    auto& box = root()->yoga();
    box.setFlexDirection(FlexDirection::Column);
    // Without a style the labels stack from the top with no gap, which lets the constructor call
    // this before a style is there.
    box.setJustifyContent(s && s->centeredVertically ? FlexJustify::Center : FlexJustify::FlexStart);
    box.setAlignItems(FlexAlign::FlexStart);
    titleLabel_->yoga().setMarginBottom(todayCellLength(s ? s->verticalGap : 0));
}

void KLVTodayWeatherParameterView::reloadData() {
    const auto s = style();
    const auto& vm = viewModel();
    // Both labels are written even without a view model, so text from an earlier one does not
    // stay.
    titleLabel_->setAttributedText(KLVAttributedString(vm ? vm->title : std::nullopt, s ? s->titleAttributes : nullptr));
    dataLabel_->setAttributedText(KLVAttributedString(vm ? vm->details : std::nullopt, s ? s->detailsAttributes : nullptr));
    // The flexbox engine keeps a leaf's measured size until it is marked dirty; without this a new
    // text would be laid out in the old text's size.
    titleLabel_->yoga().markDirty();
    dataLabel_->yoga().markDirty();
    p_configureLayout();
    blockDidReload();
}

// --- Cell.

KLVTodayWeatherCell::KLVTodayWeatherCell()
    : shadowView_(View::create<View>()),
      bgView_(View::create<View>()),
      containerView_(View::create<View>()),
      todayForecastContainerView_(View::create<View>()),
      todayLabel_(View::create<Label>()),
      conditionAndTemperatureContainerView_(View::create<View>()),
      conditionImageView_(View::create<ImageView>()),
      temperatureContainerView_(View::create<View>()),
      currentTempLabel_(View::create<Label>()),
      minMaxTempLabel_(View::create<Label>()),
      leftColumn_(View::create<View>()),
      rightColumn_(View::create<View>()) {
    conditionImageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    for (Label* label : {currentTempLabel_.get(), minMaxTempLabel_.get()}) {
        shrinkingOneLine(*label, 0.7);
        label->setTextAlignment(TextAlignment::Center);
    }
    temperatureContainerView_->addSubview(currentTempLabel_);
    temperatureContainerView_->addSubview(minMaxTempLabel_);
    conditionAndTemperatureContainerView_->addSubview(conditionImageView_);
    conditionAndTemperatureContainerView_->addSubview(temperatureContainerView_);
    todayForecastContainerView_->addSubview(todayLabel_);
    todayForecastContainerView_->addSubview(conditionAndTemperatureContainerView_);
    containerView_->addSubview(todayForecastContainerView_);
    containerView_->addSubview(leftColumn_);
    containerView_->addSubview(rightColumn_);
    // The shadow and the substrate stay outside the flexbox layout: their layouts are never enabled.
    contentView().addSubview(shadowView_);
    contentView().addSubview(bgView_);
    contentView().addSubview(containerView_);
    contentView().yoga().setIsEnabled(true);
    // A view left out of this list would drop out of the flexbox pass, along with what it
    // contains.
    for (View* v : std::initializer_list<View*>{containerView_.get(), todayForecastContainerView_.get(),
                                                todayLabel_.get(), conditionAndTemperatureContainerView_.get(),
                                                conditionImageView_.get(), temperatureContainerView_.get(),
                                                currentTempLabel_.get(), minMaxTempLabel_.get(), leftColumn_.get(),
                                                rightColumn_.get()}) {
        v->yoga().setIsEnabled(true);
    }
    p_configureLayout();
}

void KLVTodayWeatherCell::p_configureLayout() {
    const auto s = style();
    // Stands in while there is no style, so the gaps, margins and icon size become zero. It has to
    // outlive `st`, which may refer to it.
    const KLVTodayWeatherCellStyle none;
    const KLVTodayWeatherCellStyle& st = s ? *s : none;
    const bool both = existsTodayData_ && existsParameters_;
    const bool hasIcon = viewModel() && viewModel()->conditionImage;

    contentView().yoga().setFlexDirection(FlexDirection::Column);

    auto& row = containerView_->yoga();
    row.setFlexDirection(FlexDirection::Row);
    // With both sides present the spare width goes between the three columns; otherwise they
    // follow one another from the left.
    row.setJustifyContent(both ? FlexJustify::SpaceBetween : FlexJustify::FlexStart);
    row.setAlignItems(FlexAlign::FlexStart);

    auto& today = todayForecastContainerView_->yoga();
    today.setFlexDirection(FlexDirection::Column);
    today.setMarginTop(todayCellLength(st.contentInsets.top));
    today.setMarginBottom(todayCellLength(st.contentInsets.bottom));
    today.setMarginLeft(todayCellLength(st.contentInsets.left));
    today.setMarginRight(todayCellLength(both ? st.minimumHorizontalGap : 0));

    todayLabel_->yoga().setMarginBottom(todayCellLength(st.minimumVerticalGap));

    auto& iconAndTemps = conditionAndTemperatureContainerView_->yoga();
    iconAndTemps.setFlexDirection(FlexDirection::Row);
    iconAndTemps.setAlignItems(FlexAlign::Center);

    auto& icon = conditionImageView_->yoga();
    icon.setWidth(todayCellLength(st.conditionImageSize.width));
    icon.setHeight(todayCellLength(st.conditionImageSize.height));
    icon.setFlexShrink(1);
    icon.setMarginRight(todayCellLength(hasIcon ? st.minimumHorizontalGap : 0));

    auto& temps = temperatureContainerView_->yoga();
    temps.setFlexDirection(FlexDirection::Column);
    temps.setJustifyContent(FlexJustify::Center);
    temps.setAlignItems(FlexAlign::Center);
    // Shrinking is weighted by factor times width. With a 50 point icon, 100 point temperatures
    // and 30 points too few, the weights are 50 and 70, so the icon gives up 12.5 and the
    // temperatures 17.5.
    temps.setFlexShrink(0.7f);

    currentTempLabel_->yoga().setMarginBottom(todayCellLength(st.temperatureVerticalGap));
    // Replaces the 0.7 set in the constructor: a 30 point temperature may now shrink to 9 points
    // instead of 21. The maximum/minimum label keeps 0.7.
    currentTempLabel_->setMinimumScaleFactor(0.3);

    for (View* column : {leftColumn_.get(), rightColumn_.get()}) {
        auto& c = column->yoga();
        c.setFlexDirection(FlexDirection::Column);
        c.setJustifyContent(FlexJustify::FlexStart);
        c.setAlignItems(FlexAlign::FlexStart);
        c.setMarginTop(todayCellLength(st.contentInsets.top));
        c.setMarginBottom(todayCellLength(st.contentInsets.bottom));
    }
    // The columns carry right margins only, so each gap is counted once. `p_applyColumnLimits`
    // subtracts these same margins and must change with them.
    leftColumn_->yoga().setMarginRight(todayCellLength(st.minimumHorizontalGap));
    rightColumn_->yoga().setMarginRight(todayCellLength(st.contentInsets.right));

    const std::size_t n = parameterViews_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A block gets the gap only if another follows in its own column, two indexes on. Of three
        // blocks only the first gets it; of four, the first two. Writing `i < n - 2` instead would
        // wrap round for a single block, as the size is unsigned.
        parameterViews_[i]->yoga().setPaddingBottom(todayCellLength(i + 2 < n ? st.parametersVerticalGap : 0));
    }
}

void KLVTodayWeatherCell::reload() {
    // The blocks have to leave their columns first; clearing the list alone would leave the old
    // ones there beside the new.
    for (const auto& view : parameterViews_) view->removeFromSuperview();
    parameterViews_.clear();
    const auto theme = KLVAppTheme::colorTheme();
    bgView_->setBackgroundColor(colorOf(theme->substrateColor));

    const auto s = style();
    const auto& vm = viewModel();
    todayLabel_->setAttributedText(
        KLVAttributedString(vm ? vm->todayLabelText : std::nullopt, s ? s->todayLabelAttributes : nullptr));
    currentTempLabel_->setAttributedText(
        KLVAttributedString(vm ? vm->currentTemperature : std::nullopt, s ? s->currentTempAttributes : nullptr));
    minMaxTempLabel_->setAttributedText(
        KLVAttributedString(vm ? vm->minMaxTemperature : std::nullopt, s ? s->minMaxTempAttributes : nullptr));
    conditionImageView_->setImage(vm ? vm->conditionImage : std::nullopt);

    if (vm) {
        // Filling alternately makes the list read row by row. The count is not capped here, so a
        // longer list makes the columns taller.
        for (std::size_t i = 0; i < vm->parameterViewModels.size(); ++i) {
            auto view = View::create<KLVTodayWeatherParameterView>();
            view->setViewModel(vm->parameterViewModels[i]);
            (i % 2 == 0 ? leftColumn_ : rightColumn_)->addSubview(view);
            // The move empties `view`, so it has to come after the block is added to its column.
            parameterViews_.push_back(std::move(view));
        }
    }
    // A current temperature alone does not count as today data; the columns then go without width
    // limits.
    existsTodayData_ = vm && (vm->todayLabelText || vm->minMaxTemperature || vm->conditionImage);
    existsParameters_ = vm && !vm->parameterViewModels.empty();

    currentTempLabel_->yoga().markDirty();
    minMaxTempLabel_->yoga().markDirty();
    todayLabel_->yoga().markDirty();
    conditionImageView_->yoga().markDirty();
    // Runs after the flags are set and the blocks rebuilt, because it reads both.
    p_configureLayout();
    setNeedsLayout();
}

void KLVTodayWeatherCell::p_applyColumnLimits(double width) const {
    const auto s = style();
    const KLVTodayWeatherCellStyle none;
    const KLVTodayWeatherCellStyle& st = s ? *s : none;
    // Takes off the outer margins and both gaps, so three columns at their maximum exactly fill
    // the row. With insets of 32, gaps of 6 and a width of 375, W is 299: each column gets about
    // 49.8 to 99.7.
    const double W = width - (st.contentInsets.left + st.contentInsets.right) - 2 * st.minimumHorizontalGap;
    const bool both = existsTodayData_ && existsParameters_;
    for (View* column : {todayForecastContainerView_.get(), leftColumn_.get(), rightColumn_.get()}) {
        // The undefined value matters as much as the number: it removes limits left from an
        // earlier view model that had both sides.
        column->yoga().setMaxWidth(both ? FlexValue(todayCellLength(W / 3)) : FlexValue::undefined());
        column->yoga().setMinWidth(both ? FlexValue(todayCellLength(W / 6)) : FlexValue::undefined());
    }
}

Size KLVTodayWeatherCell::sizeThatFits(Size size) const {
    // Has to come before the calculation, since the limits may still belong to another width or to
    // the content before a reload.
    p_applyColumnLimits(size.width);
    auto& content = const_cast<KLVTodayWeatherCell*>(this)->contentView();
    // The height is left practically unbounded so that the content decides it; the width is
    // returned as given.
    const Size fitted = content.yoga().calculateLayoutWithSize(Size(size.width, std::numeric_limits<double>::max()));
    return {size.width, fitted.height};
}

void KLVTodayWeatherCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const Rect b = bounds();
    // The final width may differ from the one last measured, so the limits are set again before
    // the layout is applied.
    p_applyColumnLimits(b.width());
    contentView().yoga().applyLayoutPreservingOrigin(true);

    const auto s = style();
    const EdgeInsets insets = s ? s->bgContentInsets : EdgeInsets{};
    const Rect card = b.inset(insets);
    // Set by hand, because the flexbox pass does not move this view.
    bgView_->setFrame(card);
    const auto& vm = viewModel();
    // The shadow follows the view model's own style, while the card's frame above uses the cell's
    // `style()`. Without a view model or its style the shadow flag is passed as false.
    const auto& own = vm ? vm->style : nullptr;
    KLVCardShadow::update(*shadowView_, b, card, own && own->dropBgShadow,
                          KLVWeatherCardShadowEdges(own ? own->bgContentInsets : EdgeInsets{}), cachedBgViewFrame_);
}

}  // namespace kelvra
