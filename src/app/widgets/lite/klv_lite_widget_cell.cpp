#include "app/widgets/lite/klv_lite_widget_cell.h"

#include <algorithm>
#include <limits>

#include "app/form/klv_form_section_controller_builder.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/widgets/lite/klv_head_widget_support.h"

namespace kelvra {
namespace {

constexpr double kLiteUnbounded = std::numeric_limits<double>::max();

void liteShrinkingLabel(Label& label) {
    label.setNumberOfLines(1);
    label.setAdjustsFontSizeToFitWidth(true);
    label.setMinimumScaleFactor(0.3);
}

std::shared_ptr<KLVImageAndLabelView> liteParameterItem() {
    auto item = View::create<KLVImageAndLabelView>();
    item->imageView().setContentMode(View::ContentMode::ScaleAspectFit);
    item->imageView().setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    item->setVerticalAlignment(KLVImageAndLabelView::kVerticalCenter);
    return item;
}

}  // namespace

KlvLiteWidgetCell::KlvLiteWidgetCell()
    : bgView_(View::create<ImageView>()),
      dateLabel_(View::create<Label>()),
      sunriseSetView_(View::create<KlvLiteWidgetSunriseSetView>()),
      tempLabel_(View::create<Label>()),
      feelsLikeLabel_(View::create<Label>()),
      conditionView_(liteParameterItem()),
      windSpeedView_(liteParameterItem()),
      precipitationView_(liteParameterItem()) {
    bgView_->setContentMode(View::ContentMode::ScaleAspectFill);
    bgView_->setUserInteractionEnabled(true);
    bgView_->setClipsToBounds(true);
    contentView().addSubview(bgView_);

    mapButton_ = klvHeadWidgetButton("menu_action_map", [this] { didTapOnMap(); });
    chatButton_ = klvHeadWidgetButton("spot_details_map_chat_btn", [this] { didTapOnChat(); });

    feelsLikeLabel_->setAdjustsFontSizeToFitWidth(true);
    feelsLikeLabel_->setMinimumScaleFactor(0.3);
    feelsLikeLabel_->setBaselineAdjustment(BaselineAdjustment::AlignCenters);
    liteShrinkingLabel(conditionView_->label());
    liteShrinkingLabel(precipitationView_->label());
    windSpeedView_->imageView().setImage(Image::named("l_wind_icon"));

    bgView_->addSubview(dateLabel_);
    bgView_->addSubview(mapButton_);
    bgView_->addSubview(chatButton_);
    bgView_->addSubview(sunriseSetView_);
    bgView_->addSubview(tempLabel_);
    bgView_->addSubview(feelsLikeLabel_);
    bgView_->addSubview(conditionView_);
    bgView_->addSubview(windSpeedView_);
    bgView_->addSubview(precipitationView_);
}

void KlvLiteWidgetCell::setViewModel(const KLVBaseViewModelPtr& viewModel) {
    const bool isLite = std::dynamic_pointer_cast<KlvLiteWidgetViewModel>(viewModel) != nullptr;
    if (!isLite && !this->viewModel()) return;
    KLVFormCell::setViewModel(isLite ? viewModel : nullptr);
}

void KlvLiteWidgetCell::reload() {
    const auto* vm = viewModel().get();
    const auto* style = vm ? vm->style.get() : nullptr;
    const TextAttributesRef none;

    bgView_->setImage(vm ? vm->backgroundImage : std::nullopt);
    bgView_->layer().setCornerRadius(style ? style->bgCornerRadius : 0);
    bgView_->layer().setMasksToBounds(true);

    const std::optional<Color> tint = style ? colorOf(style->parameterIconsTintColor) : std::nullopt;
    for (const auto& button : {mapButton_, chatButton_}) {
        button->setTintColor(tint);
        if (tint) button->layer().setBorderColor(*tint);
    }
    chatButton_->setHidden(!(vm && vm->shouldShowChatButton));
    chatMarkers_.apply(*chatButton_, vm && vm->showRedDotOnChat, vm ? vm->unreadMessageCount : std::nullopt);

    sunriseSetView_->setViewModel(vm ? vm->sunriseSetViewModel : nullptr);

    dateLabel_->setAttributedText(KLVAttributedString(vm ? vm->date : std::nullopt, style ? style->todayTitleAttributes : none));
    tempLabel_->setAttributedText(KLVAttributedString(vm ? vm->temp : std::nullopt, style ? style->airTempAttributes : none));
    feelsLikeLabel_->setAttributedText(
        KLVAttributedString(vm ? vm->feelsLike : std::nullopt, style ? style->feelsLikeAttributes : none));
    const TextAttributesRef& parameters = style ? style->weatherParameterAttributes : none;
    conditionView_->label().setAttributedText(KLVAttributedString(vm ? vm->condition : std::nullopt, parameters));
    windSpeedView_->label().setAttributedText(KLVAttributedString(vm ? vm->wind : std::nullopt, parameters));
    precipitationView_->label().setAttributedText(KLVAttributedString(vm ? vm->precipitation : std::nullopt, parameters));

    conditionView_->imageView().setImage(vm ? vm->conditionImage : std::nullopt);
    precipitationView_->imageView().setImage(vm ? vm->precipitationIcon : std::nullopt);
    for (const auto& item : {conditionView_, windSpeedView_, precipitationView_}) {
        item->setImageSize(style ? style->weatherParameterIconSize : Size());
        item->setHorizontalGap(style ? style->parameterIconToTitleGap : 0);
        item->setTintColor(tint);
        item->markContentDirty();
    }
    setNeedsLayout();
}

void KlvLiteWidgetCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const auto* vm = viewModel().get();
    const auto* style = vm ? vm->style.get() : nullptr;
    const EdgeInsets in = style ? style->contentInsets : EdgeInsets{};
    const Rect cell = bounds();
    bgView_->setFrame(Rect(0, 0, cell.width(), cell.height()).inset(style ? style->bgInsets : EdgeInsets{}));
    const Rect bg = bgView_->bounds();

    const Size dateSize = dateLabel_->sizeThatFits(bg.size);
    dateLabel_->setFrame(Rect(in.left, in.top, dateSize.width, dateSize.height));
    const double buttonsY = in.top / 2;
    mapButton_->setButtonFrame(Rect(bg.width() - kButtonSide - in.right, buttonsY, kButtonSide, kButtonSide));
    chatButton_->setButtonFrame(
        Rect(mapButton_->frame().minX() - kButtonSide - in.right, buttonsY, kButtonSide, kButtonSide));

    const double arcHeight = sunriseSetView_->sizeThatFits(bg.size).height;
    sunriseSetView_->setFrame(
        Rect(in.left, (cell.height() - arcHeight) / 2 - 10, bg.width() - in.left - in.right, arcHeight));

    const Size tempSize = tempLabel_->sizeThatFits(Size(kLiteUnbounded, kLiteUnbounded));
    tempLabel_->setFrame(Rect((bg.width() - tempSize.width) / 2, (cell.height() - tempSize.height) / 2,
                              tempSize.width, tempSize.height));
    const double nativeHeight = klvHeadWidgetNativeScreenHeight();
    Size feelsSize = feelsLikeLabel_->sizeThatFits(Size(kLiteUnbounded, kLiteUnbounded));
    if (nativeHeight == 2436 || nativeHeight <= 1334) feelsSize.width = std::min(feelsSize.width, kFeelsLikeMaximumWidth);
    feelsLikeLabel_->setFrame(Rect((bg.width() - feelsSize.width) / 2,
                                   tempLabel_->frame().maxY() + (nativeHeight <= 1136 ? 8 : 0), feelsSize.width,
                                   feelsSize.height));
    p_layoutBottomRow(bg, in);
}

void KlvLiteWidgetCell::p_layoutBottomRow(const Rect& bg, const EdgeInsets& in) {
    const auto* style = viewModel() ? viewModel()->style.get() : nullptr;
    const double gap = style ? style->parametersGap : 30;
    const double iconAllowance = style ? style->weatherParameterIconSize.width + style->parameterIconToTitleGap : 0;
    const double bottom = bg.height() - in.bottom;
    const Size unbounded(kLiteUnbounded, kLiteUnbounded);

    const Size wind = windSpeedView_->sizeThatFits(unbounded);
    windSpeedView_->setFrame(Rect((bg.width() - wind.width) / 2, bottom - wind.height, wind.width, wind.height));
    const Rect windFrame = windSpeedView_->frame();

    const Size precipitation = precipitationView_->sizeThatFits(unbounded);
    const double precipitationX = windFrame.maxX() + gap;
    const double precipitationWidth =
        std::max(0.0, std::min(precipitation.width, bg.width() - precipitationX - iconAllowance - 2 * in.right));
    precipitationView_->setFrame(
        Rect(precipitationX, bottom - precipitation.height, precipitationWidth, precipitation.height));

    const Size condition = conditionView_->sizeThatFits(unbounded);
    const double conditionX = std::max(in.left, windFrame.minX() - gap - condition.width);
    const double conditionWidth =
        std::max(0.0, std::min(condition.width, windFrame.minX() - conditionX - gap - iconAllowance));
    conditionView_->setFrame(Rect(conditionX, bottom - condition.height, conditionWidth, condition.height));
}

void KlvLiteWidgetCell::didTapOnChat() { sendAction(kKLVHeadWidgetPressOnChatAction); }

void KlvLiteWidgetCell::didTapOnMap() { sendAction(kKLVHeadWidgetPressOnMapAction); }

void KlvLiteWidgetCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KlvLiteWidgetCell, KlvLiteWidgetViewModel>("KlvLiteWidgetCell");
}

}  // namespace kelvra
