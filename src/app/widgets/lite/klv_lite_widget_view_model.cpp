/*
 * Builds the style presets of the card and of its arc, each from one text colour: translucent
 * white for night, a dark tone for day. The presets pass their colour to the p_styleWithColor of
 * their class, which fills a new object, so changing one result leaves the others alone. Card
 * styles also read the theme's paddings and the current device at the moment of the call.
 */
#include "app/widgets/lite/klv_lite_widget_view_model.h"

#include "app/styles/app_theme.h"
#include "platform/foundation/device_profile.h"

namespace kelvra {
namespace {

constexpr std::uint32_t kLiteDayTextColor = 0x14252F;

ColorRef liteNightColor() { return colorWithAlpha(colorRefWithHex(0xFFFFFF), 0.9); }

// At most 1136 native pixels high: the 4-inch phones.
bool liteIsSmallScreen() {
    const auto profile = DeviceProfile::current();
    // 568 points at scale 2 make exactly 1136 pixels and still count as small; 667 at scale 2 make
    // 1334 and do not.
    return profile.longSide() * profile.scale <= 1136;
}

}  // namespace

KlvLiteWidgetSunriseSetViewStyle::Ref KlvLiteWidgetSunriseSetViewStyle::p_styleWithColor(const ColorRef& color) {
    auto style = std::make_shared<KlvLiteWidgetSunriseSetViewStyle>();
    const auto centred = paragraphStyle(0, TextAlignment::Center);
    style->titleAttributes = textAttributes(ztmFontOfSize(12), color, centred);
    style->timeAttributes = textAttributes(ztmMediumFontOfSize(16), color, centred);
    style->tintColor = color;
    return style;
}

KlvLiteWidgetSunriseSetViewStyle::Ref KlvLiteWidgetSunriseSetViewStyle::darkStyle() {
    return p_styleWithColor(liteNightColor());
}

KlvLiteWidgetSunriseSetViewStyle::Ref KlvLiteWidgetSunriseSetViewStyle::lightStyle() {
    return p_styleWithColor(colorRefWithHex(kLiteDayTextColor));
}

// A style made without a preset still takes the theme's corner radius, in place of the header's
// initial 0.
KlvLiteWidgetStyle::KlvLiteWidgetStyle() : bgCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius()) {}

KlvLiteWidgetStyle::Ref KlvLiteWidgetStyle::p_styleWithColor(const ColorRef& color) {
    auto style = std::make_shared<KlvLiteWidgetStyle>();
    const auto theme = KLVAppTheme::defaultTheme();
    const double left = theme->screenLeftPadding();
    const double right = theme->screenRightPadding();
    style->bgCornerRadius = theme->contentCornerRadius();
    style->bgInsets = EdgeInsets{0, left, 0, right};
    // The vertical insets derive from the left padding too: a padding of 16 gives 24 above and
    // below.
    style->contentInsets = EdgeInsets{1.5 * left, left, 1.5 * left, right};
    const bool small = liteIsSmallScreen();
    style->todayTitleAttributes = textAttributes(ztmMediumFontOfSize(14), color);
    style->airTempAttributes = textAttributes(ztmFontOfSize(50), color);
    style->feelsLikeAttributes = textAttributes(ztmFontOfSize(14), color);
    style->weatherParameterAttributes = textAttributes(ztmMediumFontOfSize(small ? 11 : 13), color);
    style->parameterIconsTintColor = color;
    // The small-screen test wins over the tablet one; a device matching neither keeps the header's
    // gap of 30.
    if (small) {
        style->parametersGap = 15;
    } else if (DeviceProfile::current().isPad()) {
        style->parametersGap = 80;
    }
    return style;
}

KlvLiteWidgetStyle::Ref KlvLiteWidgetStyle::darkStyle() { return p_styleWithColor(liteNightColor()); }

KlvLiteWidgetStyle::Ref KlvLiteWidgetStyle::lightStyle() { return p_styleWithColor(colorRefWithHex(kLiteDayTextColor)); }

}  // namespace kelvra
