#pragma once
// The lite weather card of the spot screen, 211 points high: a rounded picture of the weather;
// today's date at the top left, the chat and map buttons at the top right; the air temperature in
// the middle with the feels-like line under it; the sunrise-to-sunset arc across the card; and at
// the bottom the condition, wind and precipitation items. It shows what its view model says.
// Taps on the buttons leave the row as the actions "pressOnChat" and "pressOnMap" (no user data),
// the names of the wind-rose card's buttons. The chat button's red dot and badge are touched only
// when their values change. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_form_cell.h"
#include "app/ui_foundation/image_and_label_view.h"
#include "app/ui_foundation/new_button.h"
#include "app/widgets/lite/klv_head_widget_buttons.h"
#include "app/widgets/lite/klv_lite_widget_sunrise_set_view.h"
#include "app/widgets/lite/klv_lite_widget_view_model.h"

namespace kelvra {

class KLVFormSectionControllerBuilder;

class KlvLiteWidgetCell : public KLVFormCell<KlvLiteWidgetViewModel, KlvLiteWidgetStyle> {
public:
    static constexpr double kButtonSide = 33;
    static constexpr double kFeelsLikeMaximumWidth = 120;

    KlvLiteWidgetCell();

    const std::shared_ptr<ImageView>& bgView() const { return bgView_; }
    const std::shared_ptr<Label>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<KLVNewButton>& mapButton() const { return mapButton_; }
    const std::shared_ptr<KLVNewButton>& chatButton() const { return chatButton_; }
    const std::shared_ptr<KlvLiteWidgetSunriseSetView>& sunriseSetView() const { return sunriseSetView_; }
    const std::shared_ptr<Label>& tempLabel() const { return tempLabel_; }
    const std::shared_ptr<Label>& feelsLikeLabel() const { return feelsLikeLabel_; }
    const std::shared_ptr<KLVImageAndLabelView>& conditionView() const { return conditionView_; }
    const std::shared_ptr<KLVImageAndLabelView>& windSpeedView() const { return windSpeedView_; }
    const std::shared_ptr<KLVImageAndLabelView>& precipitationView() const { return precipitationView_; }
    // The last values given to the chat button (none before the first).
    const std::optional<bool>& redDotOnChat() const { return chatMarkers_.redDot(); }
    const std::optional<std::int64_t>& unreadMessageCount() const { return chatMarkers_.unreadCount(); }

    // Any other view model counts as none, and none while none is shown changes nothing.
    void setViewModel(const KLVBaseViewModelPtr& viewModel) override;

    Size sizeThatFits(Size size) const override { return {size.width, KlvLiteWidgetViewModel::kHeight}; }
    void layoutSubviews() override;
    std::string debugName() const override { return "KlvLiteWidgetCell"; }

    void didTapOnChat();
    void didTapOnMap();

    static void registerRow(KLVFormSectionControllerBuilder& builder);

protected:
    void reload() override;

private:
    void p_layoutBottomRow(const Rect& bg, const EdgeInsets& insets);

    std::shared_ptr<ImageView> bgView_;
    std::shared_ptr<Label> dateLabel_;
    std::shared_ptr<KLVNewButton> mapButton_;
    std::shared_ptr<KLVNewButton> chatButton_;
    std::shared_ptr<KlvLiteWidgetSunriseSetView> sunriseSetView_;
    std::shared_ptr<Label> tempLabel_;
    std::shared_ptr<Label> feelsLikeLabel_;
    std::shared_ptr<KLVImageAndLabelView> conditionView_;
    std::shared_ptr<KLVImageAndLabelView> windSpeedView_;
    std::shared_ptr<KLVImageAndLabelView> precipitationView_;
    KlvHeadWidgetChatMarkers chatMarkers_;
};

}  // namespace kelvra
