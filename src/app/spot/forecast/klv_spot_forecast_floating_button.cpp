/*
 * Decides whether the scroll-down button shows, where it sits and which image it uses.
 */
#include "app/spot/forecast/klv_spot_forecast_floating_button.h"

namespace kelvra {

bool KLVSpotForecastFloatingButton::isEnabled(const KLVSpotForecastFloatingButtonFlags& flags,
                                              std::int64_t appearanceCount) {
    if (!flags.abScrollOnSpot) return false;
    if (appearanceCount == 2) return true;
    return flags.abScrollOnSpotForced;
}

Point KLVSpotForecastFloatingButton::centerIn(const Rect& rootFrame, Size buttonSize) {
    // In a 390 by 844 frame at the origin, a 50 by 50 button is centred at (342, 796): 390 - 25 -
    // 23 and 844 - 25 - 23.
    return Point(rootFrame.maxX() - buttonSize.width / 2 - kInset, rootFrame.maxY() - buttonSize.height / 2 - kInset);
}

const char* KLVSpotForecastFloatingButton::imageName(std::int64_t themeType) {
    return themeType == 1 ? "floating_button_light_theme" : "floating_button";
}

}  // namespace kelvra
