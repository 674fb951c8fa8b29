#include "app/widgets/lite/klv_head_widget_support.h"

#include "app/categories/text_format_helper.h"
#include "app/core/yq_session.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/forecast/forecast_condition.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/throbber_cell_style.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {

double klvHeadWidgetNativeScreenHeight() {
    const auto profile = DeviceProfile::current();
    return profile.longSide() * profile.scale;
}

std::optional<Image> klvHeadWidgetConditionImage(std::int64_t condition, bool isNight) {
    const auto theme = KLVAppTheme::colorTheme();
    const bool light = theme && theme->type == KLVColorThemeType::Light;
    const auto name = KLVForecastConditionHelper::imageNameForCondition(condition, isNight, light);
    if (!name) return std::nullopt;
    return imageNamed(*name);
}

std::string klvHeadWidgetWindSpeedText(double speedMS) {
    const auto session = YQSession::session();
    return KLVTextFormatHelper::ceilShortStringFromValue(session->windSpeedFromWindSpeedMS(static_cast<float>(speedMS))) +
           " " + session->windSpeedUnitStringShort();
}

std::string klvHeadWidgetSnowHeightText(double millimetres) {
    const auto session = YQSession::session();
    std::string unit = session->prateUnitsStringShort().value_or("");
    double value = millimetres;
    if (session->prateUnit() == 0) {
        unit = localizedString("unit_cm");
        value = millimetres / 10;
    }
    return KLVTextFormatHelper::shortStringFromValueCanRounding(session->prateFromMM(value), false) + " " + unit;
}

std::shared_ptr<KLVThrobberViewModel> klvHeadWidgetThrobber(double height, const ColorRef& mainThemeColor) {
    auto style = KLVThrobberCellStyle::weatherOnMainStyle();
    style->bgCornerType = 15;
    style->forcedHeight = height;
    style->bgContentInset = EdgeInsets{0, style->contentInsets.left, 0, style->contentInsets.right};
    style->dropBgShadow = false;
    const auto theme = KLVAppTheme::colorTheme();
    if (theme) {
        style->bgColor = theme->type != KLVColorThemeType::Main ? theme->additionalSubstrateColor : mainThemeColor;
    }
    auto throbber = std::make_shared<KLVThrobberViewModel>();
    throbber->style = style;
    return throbber;
}

}  // namespace kelvra
