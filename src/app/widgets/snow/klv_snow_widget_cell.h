#pragma once
// The snow panel of a mountain spot's screen: a picture with rounded corners; across its top the
// word for today and, at the right, the chat and wind-alert buttons; in the middle the
// weather-by-altitude table; along the bottom, under a thin line, the wind (with its arrow), the
// snow depth and the last snowfall. 154 points high with one altitude row, else 218. Taps on the
// buttons leave the row as the actions "pressOnChat" and "pressOnAlert" (no user data), the names
// of the wind-rose card's buttons. The background picture follows the colour theme in force when
// the cell is made. Main thread only.

#include <array>
#include <memory>
#include <string>

#include "app/form/klv_form_cell.h"
#include "app/widgets/lite/klv_head_widget_buttons.h"
#include "app/widgets/snow/klv_snow_weather_by_altitude_view.h"
#include "app/widgets/snow/klv_snow_widget_view_model.h"
#include "app/widgets/today/cells/klv_today_weather_cell.h"

namespace kelvra {

class KLVFormSectionControllerBuilder;

class KlvSnowWidgetCell : public KLVFormCell<KlvSnowWidgetViewModel, KlvSnowWidgetStyle> {
public:
    static constexpr double kButtonSide = 33;
    static constexpr double kButtonsGap = 12;
    static constexpr double kParametersHeight = 44;
    static constexpr std::uint32_t kSeparatorHex = 0x647F92;

    KlvSnowWidgetCell();

    const std::shared_ptr<ImageView>& bgView() const { return bgView_; }
    const std::shared_ptr<Label>& todayLabel() const { return todayLabel_; }
    const std::shared_ptr<KLVNewButton>& windAlertButton() const { return windAlertButton_; }
    const std::shared_ptr<KLVNewButton>& chatButton() const { return chatButton_; }
    const std::shared_ptr<KlvSnowWeatherByAltitudeView>& weatherByAltitudeView() const { return weatherByAltitudeView_; }
    const std::shared_ptr<View>& parametersSeparator() const { return parametersSeparator_; }
    const std::shared_ptr<View>& parametersContainerView() const { return parametersContainerView_; }
    const std::shared_ptr<ImageView>& windImageView() const { return windImageView_; }
    const std::shared_ptr<KLVTodayWeatherParameterView>& windParameterView() const { return parameterViews_[0]; }
    const std::shared_ptr<KLVTodayWeatherParameterView>& snowDepthParameterView() const { return parameterViews_[1]; }
    const std::shared_ptr<KLVTodayWeatherParameterView>& lastSnowfallParameterView() const { return parameterViews_[2]; }
    // The last values given to the chat button (none before the first).
    const std::optional<bool>& redDotOnChat() const { return chatMarkers_.redDot(); }
    const std::optional<std::int64_t>& unreadMessageCount() const { return chatMarkers_.unreadCount(); }

    // Keeps only a snow panel's view model (anything else counts as none) and applies it when it
    // is another object, or none.
    void setViewModel(const KLVBaseViewModelPtr& viewModel) override;

    Size sizeThatFits(Size size) const override {
        return {size.width, KlvSnowWidgetViewModel::heightFor(viewModel().get())};
    }
    void layoutSubviews() override;
    std::string debugName() const override { return "KlvSnowWidgetCell"; }

    void didTapOnChat();
    void didTapOnWindAlert();

    static void registerRow(KLVFormSectionControllerBuilder& builder);

protected:
    void reload() override;

private:
    void p_reloadParameters(const KlvSnowWidgetViewModel* vm, const KlvSnowWidgetStyle* style);

    std::shared_ptr<ImageView> bgView_;
    std::shared_ptr<Label> todayLabel_;
    std::shared_ptr<KLVNewButton> windAlertButton_;
    std::shared_ptr<KLVNewButton> chatButton_;
    std::shared_ptr<KlvSnowWeatherByAltitudeView> weatherByAltitudeView_;
    std::shared_ptr<View> parametersSeparator_;
    std::shared_ptr<View> parametersContainerView_;
    std::shared_ptr<ImageView> windImageView_;
    std::array<std::shared_ptr<KLVTodayWeatherParameterView>, 3> parameterViews_;
    KlvHeadWidgetChatMarkers chatMarkers_;
};

}  // namespace kelvra
