#include "app/widgets/lite/klv_lite_widget_sunrise_set_view.h"

#include <algorithm>

#include "app/ui_foundation/attributed_strings.h"
#include "app/widgets/lite/klv_lite_widget_sunrise_set_arc.h"

namespace kelvra {

KlvLiteWidgetSunriseSetView::KlvLiteWidgetSunriseSetView()
    : leftTimeLabel_(View::create<Label>()),
      leftTitleLabel_(View::create<Label>()),
      rightTimeLabel_(View::create<Label>()),
      rightTitleLabel_(View::create<Label>()),
      sunImageView_(View::create<ImageView>()) {
    for (Label* title : {leftTitleLabel_.get(), rightTitleLabel_.get()}) {
        title->setAdjustsFontSizeToFitWidth(true);
        title->setMinimumScaleFactor(0.3);
        title->setBaselineAdjustment(BaselineAdjustment::AlignCenters);
    }
    sunImageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    sunImageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    addSubview(leftTimeLabel_);
    addSubview(leftTitleLabel_);
    addSubview(rightTimeLabel_);
    addSubview(rightTitleLabel_);
    addSubview(sunImageView_);
}

void KlvLiteWidgetSunriseSetView::setViewModel(const KlvLiteWidgetSunriseSetViewModelPtr& viewModel) {
    if (viewModel == viewModel_) return;
    viewModel_ = viewModel;
    p_apply();
}

void KlvLiteWidgetSunriseSetView::p_apply() {
    const auto* vm = viewModel_.get();
    const auto* style = vm ? vm->style.get() : nullptr;
    const TextAttributesRef none;
    const TextAttributesRef& times = style ? style->timeAttributes : none;
    const TextAttributesRef& titles = style ? style->titleAttributes : none;
    leftTimeLabel_->setAttributedText(KLVAttributedString(vm ? vm->leftTime : std::nullopt, times));
    leftTitleLabel_->setAttributedText(KLVAttributedString(vm ? vm->leftTitle : std::nullopt, titles));
    rightTimeLabel_->setAttributedText(KLVAttributedString(vm ? vm->rightTime : std::nullopt, times));
    rightTitleLabel_->setAttributedText(KLVAttributedString(vm ? vm->rightTitle : std::nullopt, titles));
    sunImageView_->setImage(vm ? vm->sunMoonIcon : std::nullopt);
    sunImageView_->setTintColor(style ? colorOf(style->tintColor) : std::nullopt);
    setNeedsLayout();
}

void KlvLiteWidgetSunriseSetView::layoutSubviews() {
    View::layoutSubviews();
    p_layoutColumn(*leftTimeLabel_, *leftTitleLabel_, false);
    p_layoutColumn(*rightTimeLabel_, *rightTitleLabel_, true);
    p_rebuildArc();
}

void KlvLiteWidgetSunriseSetView::p_layoutColumn(Label& time, Label& title, bool rightAligned) {
    const Rect b = bounds();
    const Size titleSize = title.sizeThatFits(b.size);
    const Size timeSize = time.sizeThatFits(b.size);
    const double width =
        std::min(std::max(titleSize.width, timeSize.width), KlvLiteWidgetSunriseSetArc::maximumLabelWidth());
    const double x = rightAligned ? b.width() - width : 0;
    const double titleY = b.height() - titleSize.height;
    title.setFrame(Rect(x, titleY, width, titleSize.height));
    time.setFrame(Rect(x, titleY - kTimeToTitleGap - timeSize.height, width, timeSize.height));
}

void KlvLiteWidgetSunriseSetView::p_rebuildArc() {
    if (arcLayer_) arcLayer_->removeFromSuperview();
    const Rect b = bounds();
    const auto* vm = viewModel_.get();
    const auto arc = KlvLiteWidgetSunriseSetArc::arcForWidth(b.width(), vm ? vm->progress : std::nullopt);
    const ColorRef tint = vm && vm->style ? vm->style->tintColor : nullptr;
    const Color stroke = tint ? *tint : Color::whiteColor();

    arcLayer_ = View::create<KlvStrokedPathView>(
        Path::arc(arc.centre, arc.radius, arc.startAngle, arc.solidEndAngle, true), stroke, 1);
    arcLayer_->setFrame(Rect(0, 0, b.width(), b.height()));
    auto dashed = View::create<KlvStrokedPathView>(
        Path::arc(arc.centre, arc.radius, arc.dashedStartAngle, arc.endAngle, true), stroke, 1,
        std::vector<double>{7, 5});
    dashed->setFrame(Rect(0, 0, b.width(), b.height()));
    arcLayer_->addSubview(dashed);
    addSubview(arcLayer_);

    sunImageView_->setFrame(
        Rect(arc.marker.x - kIconSide / 2, arc.marker.y - kIconSide / 2, kIconSide, kIconSide));
}

}  // namespace kelvra
