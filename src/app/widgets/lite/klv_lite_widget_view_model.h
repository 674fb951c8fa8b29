#pragma once
// The lite weather card's contents (KlvLiteWidgetViewModel) and those of its sunrise-to-sunset arc
// (KlvLiteWidgetSunriseSetViewModel), with their two style presets: dark at night, light by day.
// The card is 211 points high whatever its content.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "app/styles/style_values.h"

namespace kelvra {

class KlvLiteWidgetSunriseSetViewStyle {
public:
    using Ref = std::shared_ptr<KlvLiteWidgetSunriseSetViewStyle>;

    TextAttributesRef titleAttributes;
    TextAttributesRef timeAttributes;
    ColorRef tintColor;  // arc strokes and icon tint

    // Titles regular 12, times medium 16; white at 0.9 (dark) or 0x14252F (light).
    static Ref darkStyle();
    static Ref lightStyle();

private:
    static Ref p_styleWithColor(const ColorRef& color);
};

struct KlvLiteWidgetSunriseSetViewModel {
    // Share of the period passed: 0 at the left event, 1 at the right; not clamped.
    std::optional<double> progress;
    std::optional<std::string> leftTime;
    std::optional<std::string> leftTitle;
    std::optional<std::string> rightTime;
    std::optional<std::string> rightTitle;
    std::optional<Image> sunMoonIcon;
    KlvLiteWidgetSunriseSetViewStyle::Ref style;
};
using KlvLiteWidgetSunriseSetViewModelPtr = std::shared_ptr<KlvLiteWidgetSunriseSetViewModel>;

class KlvLiteWidgetStyle {
public:
    using Ref = std::shared_ptr<KlvLiteWidgetStyle>;

    double bgCornerRadius = 0;  // the default theme's content corner radius
    EdgeInsets bgInsets;
    EdgeInsets contentInsets;
    TextAttributesRef todayTitleAttributes;
    TextAttributesRef airTempAttributes;
    TextAttributesRef feelsLikeAttributes;
    TextAttributesRef weatherParameterAttributes;
    Size weatherParameterIconSize{20, 20};
    double parameterIconToTitleGap = 5;
    ColorRef parameterIconsTintColor;  // icons, both buttons and their borders
    double parametersGap = 30;

    KlvLiteWidgetStyle();
    // Read the device profile: a native screen height of at most 1136 px gets 11-pt items 15 pt
    // apart; a tablet 80 apart.
    static Ref darkStyle();
    static Ref lightStyle();

private:
    static Ref p_styleWithColor(const ColorRef& color);
};

struct KlvLiteWidgetViewModel : KLVBaseViewModel {
    static constexpr double kHeight = 211;

    std::optional<Image> backgroundImage;
    std::optional<std::string> date;
    bool shouldShowChatButton = false;
    bool showRedDotOnChat = false;
    std::optional<std::int64_t> unreadMessageCount;
    KlvLiteWidgetSunriseSetViewModelPtr sunriseSetViewModel;
    std::optional<std::string> temp;
    std::optional<std::string> feelsLike;
    std::optional<Image> conditionImage;
    std::optional<std::string> condition;
    std::optional<std::string> wind;
    std::optional<std::string> precipitation;
    std::optional<Image> precipitationIcon;
    KlvLiteWidgetStyle::Ref style;
};

}  // namespace kelvra
