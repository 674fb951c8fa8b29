/*
 * Builds, fills and lays out a favourite's row, using a Yoga flex tree for the texts and blocks
 * and hand-computed frames for the rest. The constructor creates the views and gives the tree its
 * first settings. reload copies the row and style into the views, drops absent blocks from the
 * tree and asks for a new layout. sizeThatFits measures the tree for the row's height, and
 * layoutSubviews applies it, then places card, shadow, spinner and pin. Row and style may both be
 * missing, so the drawing code falls back on default values or no colour.
 */
#include "app/widgets/favorites/klv_favorite_spot_compact_cell.h"

#include <limits>

#include "app/form/cells/klv_card_shadow.h"
#include "app/form/klv_form_action.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/view_helpers.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

// A row that stops loading differs from its loading predecessor, so its values get drawn. Between
// two loading rows nothing but the identifier is compared: a title changed meanwhile shows once a
// row that is not loading arrives.
bool KLVFavoriteSpotCompactViewModel::isEqualToDiffableObject(const ListDiffable& other) const {
    if (this == &other) return true;
    const auto* row = dynamic_cast<const KLVFavoriteSpotCompactViewModel*>(&other);
    return row && row->identifier() == identifier() && row->isLoading && isLoading;
}

CellClass KLVFavoriteSpotCompactViewModel::defaultCellClass() const {
    return CellClass::of<KLVFavoriteSpotCompactCell>("KLVFavoriteSpotCompactCell");
}

// Uses the same cell name as defaultCellClass; keep the two alike.
void KLVFavoriteSpotCompactCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KLVFavoriteSpotCompactCell, KLVFavoriteSpotCompactViewModel>(
        "KLVFavoriteSpotCompactCell");
}

KLVFavoriteSpotCompactCell::KLVFavoriteSpotCompactCell() {
    shadowView_ = View::create<View>();
    bgContentView_ = View::create<KLVBackgroundContentView>();
    containerView_ = View::create<View>();
    iconImageView_ = View::create<ImageView>();
    iconImageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    // Template rendering draws the symbol in the tint colour alone, which reload picks by
    // favourite state; the image's own colours do not show.
    iconImageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    labelsContainer_ = View::create<View>();
    titleLabel_ = View::create<Label>();
    titleLabel_->setNumberOfLines(3);
    subtitleLabel_ = View::create<Label>();
    subtitleLabel_->setNumberOfLines(1);
    weatherContainer_ = View::create<View>();
    conditionImageView_ = View::create<ImageView>();
    conditionImageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    temperatureLabel_ = View::create<Label>();
    temperatureLabel_->setAdjustsFontSizeToFitWidth(true);
    temperatureLabel_->setMinimumScaleFactor(0.5);
    windContainer_ = View::create<View>();
    windImageView_ = View::create<ImageView>();
    windImageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    windLabel_ = View::create<Label>();
    windLabel_->setAdjustsFontSizeToFitWidth(true);
    spinner_ = View::create<ActivityIndicator>();
    // Stopping must not hide the spinner by itself: layoutSubviews sets its visibility explicitly
    // together with the animation.
    spinner_->setHidesWhenStopped(false);
    pinImageView_ = View::create<ImageView>();
    pinImageView_->setImage(imageNamed("pin_icon"));
    pinImageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    pinImageView_->setHidden(true);

    // The order of adding is the drawing order: shadow, card, content, then spinner and pin on
    // top. The last two stay outside containerView_ so that the flex layout neither moves them nor
    // reserves room for them.
    contentView().addSubview(shadowView_);
    contentView().addSubview(bgContentView_);
    contentView().addSubview(containerView_);
    containerView_->addSubview(iconImageView_);
    containerView_->addSubview(labelsContainer_);
    labelsContainer_->addSubview(titleLabel_);
    labelsContainer_->addSubview(subtitleLabel_);
    containerView_->addSubview(weatherContainer_);
    weatherContainer_->addSubview(conditionImageView_);
    weatherContainer_->addSubview(temperatureLabel_);
    containerView_->addSubview(windContainer_);
    windContainer_->addSubview(windImageView_);
    windContainer_->addSubview(windLabel_);
    contentView().addSubview(spinner_);
    contentView().addSubview(pinImageView_);

    addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer& recognizer) {
        if (recognizer.state() == GestureRecognizerState::Began) sendAction(KLVFormActionEnum::longPress());
    }));
    // Switches Yoga on for the tree before any row arrives, with default measures if there is no
    // style yet.
    p_configureLayout();
}

// Runs at construction and at each reload, since a new style can change widths, gaps and insets.
// It rewrites the same settings each time, so repeating it is harmless to the layout. Which blocks
// take part is left alone here; reload decides that.
void KLVFavoriteSpotCompactCell::p_configureLayout() {
    const auto s = style();
    const KLVFavoriteSpotCompactCellStyle none;
    const KLVFavoriteSpotCompactCellStyle& st = s ? *s : none;
    // Neighbours each carry half the gap, and Yoga adds margins up: a gap of 8 gives 4 + 4 between
    // labels and weather and again between weather and wind. With the weather left out, labels and
    // wind still stand 8 apart.
    const auto half = static_cast<float>(st.horizontalGap / 2);

    auto& box = containerView_->yoga();
    box.setIsEnabled(true);
    box.setFlexDirection(FlexDirection::Row);
    box.setJustifyContent(FlexJustify::Center);
    box.setAlignItems(FlexAlign::FlexStart);
    klvSetPaddingInsets(box, st.contentInsets);
    box.setFlexShrink(1);

    auto& icon = iconImageView_->yoga();
    icon.setIsEnabled(true);
    icon.setWidth(static_cast<float>(st.iconWidth));
    icon.setHeight(static_cast<float>(st.iconWidth));
    icon.setMarginRight(static_cast<float>(st.iconToTitleGap));

    auto& labels = labelsContainer_->yoga();
    labels.setIsEnabled(true);
    labels.setFlexDirection(FlexDirection::Column);
    // Growing gives the labels the width the fixed blocks leave, which pushes those blocks to the
    // right; shrinking makes a long name wrap instead of pushing them out.
    labels.setFlexGrow(1);
    labels.setFlexShrink(1);

    auto& title = titleLabel_->yoga();
    title.setIsEnabled(true);
    title.setFlexGrow(1);
    title.setFlexShrink(1);
    title.setMarginTop(2);
    title.setMarginRight(half);

    auto& subtitle = subtitleLabel_->yoga();
    subtitle.setIsEnabled(true);
    subtitle.setFlexGrow(1);
    subtitle.setFlexShrink(1);
    subtitle.setMarginTop(5);
    subtitle.setMarginRight(half);

    auto& weather = weatherContainer_->yoga();
    weather.setIsEnabled(true);
    weather.setFlexDirection(FlexDirection::Column);
    weather.setAlignItems(FlexAlign::Center);
    weather.setJustifyContent(FlexJustify::Center);
    // A fixed width rather than the text's own keeps the blocks in line from row to row; the label
    // shrinks its text to fit.
    weather.setWidth(static_cast<float>(st.tempWidth));
    weather.setMarginLeft(half);
    weather.setMarginRight(half);

    auto& condition = conditionImageView_->yoga();
    condition.setIsEnabled(true);
    condition.setWidth(35);
    condition.setHeight(35);

    auto& temperature = temperatureLabel_->yoga();
    temperature.setIsEnabled(true);
    temperature.setWidth(static_cast<float>(st.tempWidth));
    temperature.setMarginTop(3);

    auto& windBox = windContainer_->yoga();
    windBox.setIsEnabled(true);
    windBox.setFlexDirection(FlexDirection::Column);
    windBox.setAlignItems(FlexAlign::Center);
    windBox.setWidth(static_cast<float>(st.windWidth));
    windBox.setMarginLeft(half);

    auto& windImage = windImageView_->yoga();
    windImage.setIsEnabled(true);
    windImage.setWidth(27);
    windImage.setHeight(27);
    // With the label's top margin this comes to 3 + 27 + 5 + 3 = 38, the same as 35 + 3 in the
    // weather block, so speed and temperature start at the same height. Change these numbers
    // together.
    windImage.setMarginTop(3);
    windImage.setMarginBottom(5);

    auto& wind = windLabel_->yoga();
    wind.setIsEnabled(true);
    wind.setWidth(static_cast<float>(st.windWidth));
    wind.setMarginTop(3);
}

std::optional<Color> KLVFavoriteSpotCompactCell::pinTintColor() {
    const auto colors = KLVAppTheme::colorTheme();
    if (!colors) return std::nullopt;
    if (colors->type == KLVColorThemeType::Light) return Color::fromHex(0x76A8BC);
    return colorOf(colorWithAlpha(colors->mainTintColor, 0.5));
}

void KLVFavoriteSpotCompactCell::reload() {
    const auto s = style();
    const auto colors = KLVAppTheme::colorTheme();
    setBackgroundColor(s ? colorOf(s->bgColor) : std::nullopt);
    bgContentView_->setBackgroundColor(s ? colorOf(s->bgContentColor) : std::nullopt);
    pinImageView_->setTintColor(pinTintColor());

    // Stands in for a missing row, so the texts and images of an earlier row are cleared instead
    // of staying in a reused cell.
    const KLVFavoriteSpotCompactViewModel empty;
    const auto& vm = viewModel();
    const KLVFavoriteSpotCompactViewModel& row = vm ? *vm : empty;
    titleLabel_->setAttributedText(KLVAttributedString(row.title, s ? s->titleAttributes : nullptr));
    subtitleLabel_->setAttributedText(KLVAttributedString(row.subtitle, s ? s->subtitleAttributes : nullptr));
    temperatureLabel_->setAttributedText(KLVAttributedString(row.temperature, s ? s->temperatureAttributes : nullptr));
    windLabel_->setAttributedText(KLVAttributedString(row.wind, s ? s->windAttributes : nullptr));

    // Left out of the layout, the subtitle would keep its last frame, hence the hiding as well.
    subtitleLabel_->yoga().setIsIncludedInLayout(row.subtitle.has_value());
    subtitleLabel_->setHidden(!row.subtitle);
    // A block left out frees its width and margins for the labels: with a tempWidth of 40 and a
    // gap of 8, that is 40 + 4 + 4 = 48.
    weatherContainer_->yoga().setIsIncludedInLayout(row.temperature.has_value());
    windContainer_->yoga().setIsIncludedInLayout(row.wind.has_value());

    conditionImageView_->setImage(row.conditionImage);
    windImageView_->setImage(row.windImage);
    iconImageView_->setImage(s ? s->iconImage : std::nullopt);
    iconImageView_->setTintColor(s ? colorOf(row.isFavorite ? s->favIconTintColor : s->normalIconTintColor)
                                   : std::nullopt);

    bgContentView_->setCornerType(row.contentBGCornerType);
    spinner_->setColor(colors ? colorOf(colors->mainTintColor) : std::nullopt);

    p_configureLayout();
    // Yoga caches what a leaf measured and does not notice new text. Without this, sizeThatFits
    // could return the height of the previous row. The image views have fixed sizes and need no
    // such mark.
    for (View* v : {static_cast<View*>(titleLabel_.get()), static_cast<View*>(subtitleLabel_.get()),
                    static_cast<View*>(temperatureLabel_.get()), static_cast<View*>(windLabel_.get())}) {
        v->yoga().markDirty();
    }
    setNeedsLayout();
}

Size KLVFavoriteSpotCompactCell::sizeThatFits(Size size) const {
    // The height is left unlimited so that the content sets it; the offered width is returned
    // unchanged.
    const Size fitted =
        containerView_->yoga().calculateLayoutWithSize(Size(size.width, std::numeric_limits<double>::max()));
    return {size.width, fitted.height};
}

void KLVFavoriteSpotCompactCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const Rect bounds = this->bounds();
    // The frame comes first, because the flex layout divides the container's current size.
    containerView_->setFrame(Rect(0, 0, bounds.size.width, bounds.size.height));
    containerView_->yoga().applyLayoutPreservingOrigin(true);

    const auto s = style();
    const KLVFavoriteSpotCompactCellStyle none;
    const KLVFavoriteSpotCompactCellStyle& st = s ? *s : none;
    const Rect card = bounds.inset(st.bgContentInsets);
    bgContentView_->setFrame(card);
    // The path starts 3.5 below the card's top; a card that reaches the cell's bottom casts past it.
    const KLVCardShadow::Edges edges{3.5, st.bgContentInsets.bottom > 1.5 ? 0.0 : -10.0};
    KLVCardShadow::update(*shadowView_, bounds, card, st.dropBgShadow, edges, cachedBgViewFrame_);

    const auto& vm = viewModel();
    const bool loading = vm && vm->isLoading;
    // Hidden but still in the flex layout, so the labels keep their width when loading ends.
    weatherContainer_->setHidden(loading);
    windContainer_->setHidden(loading);
    if (loading) {
        // The offset runs from the content edge to the spinner's left side. In a cell 375 wide
        // with a right inset of 12, x is 375 - 12 - 45 = 318; the spinner ends at 353, 10 short of
        // the content edge at 363.
        spinner_->setFrame(Rect(bounds.size.width - st.contentInsets.right - kSpinnerRightOffset, st.contentInsets.top,
                                kSpinnerSize, kSpinnerSize));
        spinner_->setHidden(false);
        spinner_->startAnimating();
    } else {
        spinner_->setHidden(true);
        spinner_->stopAnimating();
    }

    if (vm && vm->isPinned) {
        // Counts back from the card's right edge: with a container ending at 375, a card inset of
        // 8, a pin 12 wide and a pin inset of 6, x is 349 and the pin ends at 361, 6 inside the
        // card. The top inset counts from the cell's top, not the card's.
        const double x = containerView_->frame().maxX() - st.bgContentInsets.right - st.pinIconSize.width -
                         st.pinIconInsets.right;
        pinImageView_->setFrame(Rect(x, st.pinIconInsets.top, st.pinIconSize.width, st.pinIconSize.height));
        pinImageView_->setHidden(false);
    } else {
        pinImageView_->setFrame(Rect());
        pinImageView_->setHidden(true);
    }
}

void KLVFavoriteSpotCompactCell::setSelected(bool selected) {
    KLVFormCell::setSelected(selected);
    const auto s = style();
    if (!s) return;
    const auto color = colorOf(selected ? s->selectedBgContentColor : s->bgContentColor);
    // The animation block holds the card itself, not the cell, so it does not depend on the cell's
    // lifetime.
    auto card = bgContentView_;
    ViewAnimation::animate(0.1, [card, color] { card->setBackgroundColor(color); });
}

void KLVFavoriteSpotCompactCell::prepareForReuse() {
    KLVFormCell::prepareForReuse();
    const auto& vm = viewModel();
    // Two loading rows count as equal and may bring no reload, so a spinner found stopped under a
    // row that is still loading is restarted here.
    if (vm && vm->isLoading && !spinner_->isAnimating()) spinner_->startAnimating();
}

}  // namespace kelvra
