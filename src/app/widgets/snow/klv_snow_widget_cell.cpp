/*
 * Lays out the snow panel and feeds it from one view model. The views are made once in the
 * constructor, all inside the background picture; `reload` then pushes texts, images and button
 * states into them, and `layoutSubviews` computes the frames from the same view model and its
 * style. Both steps cope with a missing view model or style by falling back to zero insets, no
 * attributes and empty figures. Button taps run the other way, leaving the cell as named actions
 * for whoever handles them.
 */
#include "app/widgets/snow/klv_snow_widget_cell.h"

#include "app/form/klv_form_section_controller_builder.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/widgets/lite/klv_head_widget_support.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

// With no colour theme this is false, so the cell takes the picture that is not the light one.
bool snowCellLightTheme() {
    const auto theme = KLVAppTheme::colorTheme();
    return theme && theme->type == KLVColorThemeType::Light;
}

std::string snowCellTitle(std::string_view key) { return text::uppercase(localizedString(key)); }

}  // namespace

KlvSnowWidgetCell::KlvSnowWidgetCell()
    : bgView_(View::create<ImageView>()),
      todayLabel_(View::create<Label>()),
      weatherByAltitudeView_(View::create<KlvSnowWeatherByAltitudeView>()),
      parametersSeparator_(View::create<View>()),
      parametersContainerView_(View::create<View>()),
      windImageView_(View::create<ImageView>()) {
    bgView_->setContentMode(View::ContentMode::ScaleAspectFill);
    bgView_->setImage(Image::named(snowCellLightTheme() ? "snow_widget_bg_light" : "snow_widget_bg"));
    // The buttons are subviews of this image view, so it must accept touches for taps to reach
    // them.
    bgView_->setUserInteractionEnabled(true);
    contentView().addSubview(bgView_);

    bgView_->addSubview(todayLabel_);
    // The handlers capture `this` without owning it, so the buttons must not fire after the cell
    // is gone.
    windAlertButton_ = klvHeadWidgetButton("spot_details_map_wind_alert_btn", [this] { didTapOnWindAlert(); });
    chatButton_ = klvHeadWidgetButton("spot_details_map_chat_btn", [this] { didTapOnChat(); });
    const auto theme = KLVAppTheme::colorTheme();
    const std::optional<Color> tint = theme ? colorOf(theme->mainTintColor) : std::nullopt;
    // The list copies shared pointers, not buttons, so the loop changes the real ones. Without a
    // tint the border colour is left as the button was made.
    for (const auto& button : {windAlertButton_, chatButton_}) {
        button->setTintColor(tint);
        if (tint) button->layer().setBorderColor(*tint);
        bgView_->addSubview(button);
    }

    parametersSeparator_->setBackgroundColor(Color::fromHex(kSeparatorHex));
    bgView_->addSubview(weatherByAltitudeView_);
    bgView_->addSubview(parametersSeparator_);
    bgView_->addSubview(parametersContainerView_);
    windImageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    parametersContainerView_->addSubview(windImageView_);
    for (auto& view : parameterViews_) {
        view = View::create<KLVTodayWeatherParameterView>();
        parametersContainerView_->addSubview(view);
    }
}

void KlvSnowWidgetCell::setViewModel(const KLVBaseViewModelPtr& viewModel) {
    if (std::dynamic_pointer_cast<KlvSnowWidgetViewModel>(viewModel)) {
        KLVFormCell::setViewModel(viewModel);
    } else {
        reloadWithViewModel(nullptr);
    }
}

// Runs with a null view model as well: the corner radius becomes 0, the images are cleared and
// neither button is hidden.
void KlvSnowWidgetCell::reload() {
    const auto* vm = viewModel().get();
    const auto* style = vm ? vm->style.get() : nullptr;

    bgView_->layer().setCornerRadius(style ? style->bgCornerRadius : 0);
    // The corner radius shows on the picture only because content outside the rounded shape is
    // clipped.
    bgView_->setClipsToBounds(true);
    todayLabel_->setAttributedText(
        KLVAttributedString(snowCellTitle("today"), style ? style->todayTitleAttributes : nullptr));
    chatButton_->setHidden(vm && !vm->shouldShowChatButton);
    windAlertButton_->setHidden(vm && !vm->shouldShowWindAlertButton);
    chatMarkers_.apply(*chatButton_, vm && vm->showRedDotOnChat, vm ? vm->unreadMessageCount : std::nullopt);

    // The style must reach the table before the list does, because `setViewModels` fills the
    // labels at once with the style it finds. Light attributes go to the altitudes, regular ones
    // to the values. Without a style the table keeps the one it has.
    if (style) {
        weatherByAltitudeView_->setStyle(std::make_shared<KlvSnowWeatherByAltitudeView::Style>(
            style->weatherTableTitleAttributes, style->lightTextAttributes, style->regularTextAttributes,
            style->contentInsets ? std::optional(style->contentInsets->left) : std::nullopt));
    }
    weatherByAltitudeView_->setViewModels(vm ? vm->weatherByAltitudeViewModels : std::nullopt);
    windImageView_->setImage(vm ? vm->windDirectionImage : std::nullopt);
    p_reloadParameters(vm, style);
    setNeedsLayout();
}

// One style object is shared by the three figures, built afresh at each reload. A figure that is
// absent appears as an empty string under its title.
void KlvSnowWidgetCell::p_reloadParameters(const KlvSnowWidgetViewModel* vm, const KlvSnowWidgetStyle* style) {
    auto parameterStyle = std::make_shared<KLVTodayWeatherParameterStyle>();
    parameterStyle->titleAttributes = style ? style->lightTextAttributes : nullptr;
    parameterStyle->detailsAttributes = style ? style->regularTextAttributes : nullptr;
    parameterStyle->verticalGap = 3;
    parameterStyle->centeredVertically = true;
    // The order here must match `parameterViews_`, whose accessors take index 0 as wind, 1 as snow
    // depth and 2 as last snowfall.
    const std::array<std::pair<const char*, std::optional<std::string>>, 3> figures{{
        {"main_today_widget_parameter_wind", vm ? vm->windSpeed : std::nullopt},
        {"title_snow_depth", vm ? vm->snowDepth : std::nullopt},
        {"title_last_snowfall", vm ? vm->lastSnowfall : std::nullopt},
    }};
    for (std::size_t i = 0; i < figures.size(); ++i) {
        auto parameter = std::make_shared<KLVTodayWeatherParameterViewModel>();
        parameter->title = snowCellTitle(figures[i].first);
        parameter->details = figures[i].second.value_or("");
        parameter->style = parameterStyle;
        parameterViews_[i]->setViewModel(parameter);
    }
}

void KlvSnowWidgetCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const auto* vm = viewModel().get();
    const auto* style = vm ? vm->style.get() : nullptr;
    const EdgeInsets in = style && style->contentInsets ? *style->contentInsets : EdgeInsets{};
    const EdgeInsets bgInsets = style && style->bgInsets ? *style->bgInsets : EdgeInsets{};
    const Rect cell = bounds();
    bgView_->setFrame(Rect(0, 0, cell.width(), cell.height()).inset(bgInsets));
    const double W = bgView_->bounds().width();
    const double H = bgView_->frame().height();

    todayLabel_->setFrame(Rect(in.left, in.top, W, kButtonSide));
    const double rightButtonX = W - kButtonSide - in.right;
    const bool alertShown = vm && vm->shouldShowWindAlertButton;
    if (alertShown) windAlertButton_->setButtonFrame(Rect(rightButtonX, in.top, kButtonSide, kButtonSide));
    // The chat button moves into the right-hand place when the wind-alert button is not shown.
    // With a width of 343 and a right inset of 16 that place is 343 - 33 - 16 = 294; beside an
    // alert button starting there, chat starts at 294 - 33 - 12 = 249.
    const double chatX = alertShown ? windAlertButton_->frame().minX() - kButtonSide - kButtonsGap : rightButtonX;
    chatButton_->setButtonFrame(Rect(chatX, in.top, kButtonSide, kButtonSide));

    // The table takes what is left between the button row, with the top inset above and below it,
    // and the bottom strip. With a top inset of 12 and a height of 218 it starts at 57, is 117
    // high and ends at 174, where the strip begins.
    weatherByAltitudeView_->setFrame(
        Rect(0, 2 * in.top + kButtonSide, W, H - 2 * in.top - kButtonSide - kParametersHeight));
    parametersContainerView_->setFrame(Rect(0, H - kParametersHeight, W, kParametersHeight));
    parametersSeparator_->setFrame(Rect(0, parametersContainerView_->frame().minY() - 1, W, 1));

    windImageView_->setFrame(Rect(in.left, 7, 28, 28));
    // Three equal columns with two gaps of 10, the wind arrow and its gap of 8 being taken out of
    // the first. With a width of 343 and insets of 16, n is (343 - 32 - 20) / 3 = 97: the wind
    // text gets 61 from x 52, the others 97 from 123 and 230, and the last ends at 327, exactly
    // the right inset.
    const double n = (W - in.left - in.right - 20) / 3;
    const double imageWidth = windImageView_->frame().width();
    double x = windImageView_->frame().maxX() + 8;
    for (std::size_t i = 0; i < parameterViews_.size(); ++i) {
        const double width = i == 0 ? n - imageWidth - 8 : n;
        parameterViews_[i]->setFrame(Rect(x, 0, width, kParametersHeight));
        x += width + 10;
    }
}

// Called by the button handler set up in the constructor; the cell changes nothing itself and only
// passes the action on.
void KlvSnowWidgetCell::didTapOnChat() { sendAction(kKLVHeadWidgetPressOnChatAction); }

void KlvSnowWidgetCell::didTapOnWindAlert() { sendAction(kKLVHeadWidgetPressOnAlertAction); }

void KlvSnowWidgetCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KlvSnowWidgetCell, KlvSnowWidgetViewModel>("KlvSnowWidgetCell");
}

}  // namespace kelvra
