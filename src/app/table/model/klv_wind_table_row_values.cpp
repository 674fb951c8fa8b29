#include "app/table/model/klv_wind_table_row_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/forecast/kite_sail_size.h"

namespace kelvra {

std::optional<KLVSolunarFishMark> solunarFishMark(double activity) {
    if (!(activity > 0.3)) return std::nullopt;
    KLVSolunarFishMark mark;
    if (activity <= 0.5) {
        mark.icon = KLVSolunarFishIcon::Low;
    } else if (activity <= 0.7) {
        mark.icon = KLVSolunarFishIcon::Medium;
    } else {
        mark.icon = KLVSolunarFishIcon::High;
    }
    mark.alpha = std::min(activity + 0.5, 1.0);
    return mark;
}

std::optional<std::string> kiteSizeText(double speedMS, float riderWeight) {
    if (!std::isfinite(speedMS)) return std::nullopt;
    const auto size = GFSDataKiteSizeHelper::kiteSizeForWindSpeedMS(static_cast<float>(speedMS), riderWeight);
    if (size == GFSDataKiteSizeHelper::kTooStrong) return std::string("!");
    if (size == GFSDataKiteSizeHelper::kTooWeak) return std::nullopt;
    return std::to_string(size);
}

std::vector<KLVNightSpan> nightSpans(double a, double b, std::optional<double> sunrise, std::optional<double> sunset,
                                     KLVDaylight daylight) {
    const double len = b - a;
    if (!(len > 0)) return {};
    if (daylight == KLVDaylight::polarNight) return {KLVNightSpan{0.0, 1.0}};
    if (daylight == KLVDaylight::polarDay || (!sunrise && !sunset)) return {};
    std::vector<KLVNightSpan> spans;
    const auto addNight = [&](double from, double to) {
        from = std::max(from, a);
        to = std::min(to, b);
        if (from < to) spans.push_back(KLVNightSpan{(from - a) / len, (to - a) / len});
    };
    if (sunrise && sunset && *sunrise < *sunset) {
        // An ordinary day: night up to the sunrise and from the sunset to the next day's sunrise,
        // taking the neighbouring days' sun a day earlier and later. A short winter day or a short
        // summer night can put both ends of a night or of a day inside one step.
        constexpr double kDay = 86400.0;
        const double r = *sunrise, s = *sunset;
        addNight(s - kDay, r);
        addNight(s, r + kDay);
        addNight(s + kDay, r + 2 * kDay);
        return spans;
    }
    // Near a polar day the night is a single stretch: from the sunset to the sunrise when the sun
    // sets first, until the sunrise when it does not set, from the sunset when it does not rise.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    addNight(sunset.value_or(-kInfinity), sunrise.value_or(kInfinity));
    return spans;
}

double precipitationPixelValue(double amountMM, double rowHeight) {
    const double a = std::isnan(amountMM) ? 0.0 : std::clamp(amountMM, 0.2, 4.0);
    return (a - 0.2) / 3.8 * rowHeight;
}

double clampedGraphPressure(double pascal) {
    if (std::isnan(pascal)) return 98500.0;
    return std::clamp(pascal, 98500.0, 103500.0);
}

double pressurePixelValue(double pascal, double rowHeight) {
    return 0.1 * rowHeight + (clampedGraphPressure(pascal) - 98500.0) / 5000.0 * 0.8 * rowHeight;
}

std::vector<double> swellScaleLevels(double scaleMax) {
    std::vector<double> levels;
    if (!(scaleMax > 0.00001) || !std::isfinite(scaleMax)) return levels;
    const double step = std::max(1.0, std::ceil(scaleMax * 0.25));
    for (double l = 0; l <= scaleMax; l += step) levels.push_back(l);
    return levels;
}

std::optional<double> swellBarHeight(double swellSize, double scaleMax) {
    if (!(scaleMax > 0.00001) || !std::isfinite(scaleMax) || !std::isfinite(swellSize)) return std::nullopt;
    return 40.0 * swellSize / scaleMax;
}

}  // namespace kelvra
