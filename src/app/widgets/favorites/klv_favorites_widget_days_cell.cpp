/*
 * Lays out and fills the weekday line that closes a favourite's card. The constructor builds the
 * seven columns once, each with a mark that can be hidden and a label; reload then changes only
 * texts, images and colours in them. Yoga places the columns, while the background and the shadow
 * get their frames by hand in layoutSubviews. sizeThatFits and layoutSubviews split the same
 * padding between them, so a change to one needs the other checked.
 */
#include "app/widgets/favorites/klv_favorites_widget_days_cell.h"

#include <algorithm>
#include <limits>

#include "app/form/cells/klv_card_shadow.h"
#include "app/form/klv_form_action.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/gradient_views.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/screen.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

namespace {
// The two bottom corners.
constexpr std::uint64_t kDaysCardCorners = 12;
}  // namespace

// Gives the same class and name as registerRow registers; the two must be changed together.
CellClass KLVFavoritesWidgetDaysViewModel::defaultCellClass() const {
    return CellClass::of<KLVFavoritesWidgetDaysCell>("KLVFavoritesWidgetDaysCell");
}

void KLVFavoritesWidgetDaysCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KLVFavoritesWidgetDaysCell, KLVFavoritesWidgetDaysViewModel>(
        "KLVFavoritesWidgetDaysCell");
}

// The part taken off is the sum of the container's margins in p_setupViews, 2 * padding + 20 on
// the left and 2 * padding on the right. For a short side of 375 and a padding of 10 a column is
// (375 - 60) / 7 = 45 wide.
double KLVFavoritesWidgetDaysCell::columnWidth(double shortSide, double padding) {
    return (shortSide - (4 * padding + 20)) / static_cast<double>(kDaysCount);
}

KLVFavoritesWidgetDaysCell::KLVFavoritesWidgetDaysCell() { p_setupViews(); }

void KLVFavoritesWidgetDaysCell::p_setupViews() {
    raindropImage_ = imageNamed("drop_icon");
    snowflakeImage_ = imageNamed("snow_icon");
    const auto theme = KLVAppTheme::defaultTheme();
    padding_ = theme ? theme->screenLeftPadding() : 0;

    contentView().yoga().setIsEnabled(true);
    shadowView_ = View::create<View>();
    bgView_ = View::create<KLVBackgroundContentView>();
    bgView_->setCornerType(kDaysCardCorners);
    // Shadow, background and columns are added from back to front. The first two do not switch
    // yoga on, as layoutSubviews sets their frames.
    contentView().addSubview(shadowView_);
    contentView().addSubview(bgView_);

    containerView_ = View::create<View>();
    auto& row = containerView_->yoga();
    row.setIsEnabled(true);
    row.setFlexDirection(FlexDirection::Row);
    row.setJustifyContent(FlexJustify::SpaceAround);
    row.setMarginLeft(static_cast<float>(2 * padding_ + 20));
    row.setMarginRight(static_cast<float>(2 * padding_));
    row.setMarginTop(3);
    contentView().addSubview(containerView_);

    // The shorter side gives the same column width in portrait and landscape; on a wider cell
    // SpaceAround spreads what is left over.
    const Size screen = Screen::mainScreen().bounds().size;
    const double width = columnWidth(std::min(screen.width, screen.height), padding_);
    for (std::size_t i = 0; i < kDaysCount; ++i) {
        auto column = View::create<View>();
        auto& box = column->yoga();
        box.setIsEnabled(true);
        box.setFlexDirection(FlexDirection::Row);
        box.setAlignItems(FlexAlign::Center);
        box.setJustifyContent(FlexJustify::Center);
        box.setWidth(static_cast<float>(width));
        auto image = View::create<ImageView>();
        image->setContentMode(View::ContentMode::ScaleAspectFit);
        // As a template the image takes the tint that reload sets, so one picture serves every
        // theme.
        image->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
        auto& mark = image->yoga();
        mark.setIsEnabled(true);
        mark.setWidth(7);
        mark.setHeight(9);
        mark.setMarginRight(2);
        // Out of the layout until reload finds an image for the day, so a weekday without a mark
        // is centred by itself.
        mark.setIsIncludedInLayout(false);
        auto label = View::create<Label>();
        label->yoga().setIsEnabled(true);
        column->addSubview(image);
        column->addSubview(label);
        containerView_->addSubview(column);
        columns_.push_back(column);
        imageViews_.push_back(image);
        labels_.push_back(label);
    }

    addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer& recognizer) {
        // One press passes through several states; reacting to Began alone gives one action for
        // each.
        if (recognizer.state() == GestureRecognizerState::Began) sendAction(KLVFormActionEnum::longPress());
    }));
}

void KLVFavoritesWidgetDaysCell::reload() {
    const auto colors = KLVAppTheme::colorTheme();
    bgView_->setBackgroundColor(colors ? colorOf(colors->substrateColor) : std::nullopt);
    const auto& vm = viewModel();
    if (vm) {
        const std::size_t texts = std::min(vm->daysAttributedStrings.size(), labels_.size());
        for (std::size_t i = 0; i < texts; ++i) {
            labels_[i]->setAttributedText(vm->daysAttributedStrings[i]);
            // Yoga keeps the size it measured, so without this a label would keep the width of its
            // previous text.
            labels_[i]->yoga().markDirty();
        }
        std::optional<Color> tint;
        if (colors) {
            tint = colors->type == KLVColorThemeType::Light ? std::optional<Color>(Color::fromHex(0x2D9CDB))
                                                            : colorOf(colors->mainTintColor);
        }
        const std::size_t marks = std::min(vm->conditionsForDays.size(), imageViews_.size());
        for (std::size_t i = 0; i < marks; ++i) {
            auto& view = *imageViews_[i];
            const auto condition = vm->conditionsForDays[i];
            // Starts empty for each day, so a dry day, or a number that is neither rain nor snow,
            // clears the mark of the model shown before.
            std::optional<Image> image;
            if (condition == KLVFavoritesDayConditionRain) image = raindropImage_;
            if (condition == KLVFavoritesDayConditionSnow) image = snowflakeImage_;
            view.setImage(image);
            view.setTintColor(tint);
            view.setHidden(!image);
            view.yoga().setIsIncludedInLayout(image.has_value());
        }
    }
    setNeedsLayout();
}

Size KLVFavoritesWidgetDaysCell::sizeThatFits(Size size) const {
    auto& content = const_cast<KLVFavoritesWidgetDaysCell*>(this)->contentView();
    // With the height unbounded, yoga answers with the height the columns need at this width.
    const Size fitted = content.yoga().calculateLayoutWithSize(Size(size.width, std::numeric_limits<double>::max()));
    // For a fitted height of 20 and a padding of 12 this gives 20 + 24 - 4 = 40. layoutSubviews
    // takes 2 * 12 / 3 = 8 off again, which leaves a card of 32, the fitted height plus one
    // padding.
    return {size.width, fitted.height + 2 * padding_ - padding_ / 3};
}

void KLVFavoritesWidgetDaysCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    contentView().yoga().applyLayoutPreservingOrigin(true);
    const Rect bounds = this->bounds();
    // Inset at the sides and the bottom but flush with the top, so the card continues the row
    // above it without a gap.
    const Rect card(bounds.origin.x + padding_, bounds.origin.y, bounds.size.width - 2 * padding_,
                    bounds.size.height - 2 * padding_ / 3);
    bgView_->setFrame(card);
    const auto colors = KLVAppTheme::colorTheme();
    KLVCardShadow::update(*shadowView_, bounds, card, colors && colors->dropSubstrateShadow,
                          KLVCardShadow::Edges{-10, 0}, cachedBgViewFrame_);
}

}  // namespace kelvra
