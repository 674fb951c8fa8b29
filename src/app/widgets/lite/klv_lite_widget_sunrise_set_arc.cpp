#include "app/widgets/lite/klv_lite_widget_sunrise_set_arc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/foundation/device_profile.h"

namespace kelvra {

KlvLiteWidgetSunriseSetArc KlvLiteWidgetSunriseSetArc::arcForWidth(double width, std::optional<double> progress) {
    KlvLiteWidgetSunriseSetArc arc;
    arc.chord = width - 75;
    arc.radius = arc.chord * arc.chord / 280 + 17.5;
    arc.centre = Point{width / 2, arc.radius + 6};
    arc.sweep = 2 * std::asin(std::clamp(arc.chord / (2 * arc.radius), -1.0, 1.0));
    arc.startAngle = 3 * std::numbers::pi / 2 - arc.sweep / 2;
    arc.endAngle = arc.startAngle + arc.sweep;
    // A progress that is not a number counts as none.
    arc.progress = progress && !std::isnan(*progress) ? std::clamp(*progress, 0.02, 0.98) : 0.02;
    arc.markerAngle = arc.startAngle + arc.progress * arc.sweep;
    arc.gap = arc.chord > 0 ? 35 / arc.chord * arc.sweep / 2.5 : 0;
    arc.marker = Point{arc.centre.x + arc.radius * std::cos(arc.markerAngle),
                       arc.centre.y + arc.radius * std::sin(arc.markerAngle)};
    arc.solidEndAngle = std::max(arc.startAngle, arc.markerAngle - arc.gap);
    arc.dashedStartAngle = std::min(arc.endAngle, arc.markerAngle + arc.gap);
    return arc;
}

double KlvLiteWidgetSunriseSetArc::maximumLabelWidth() {
    const auto profile = DeviceProfile::current();
    const double nativeHeight = profile.longSide() * profile.scale;
    return nativeHeight == 2436 || nativeHeight <= 1334 ? 80 : 95;
}

}  // namespace kelvra
