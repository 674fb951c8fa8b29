#pragma once
// What the solunar fish row and the kite size row show for a step, apart from the drawing.

#include <optional>
#include <string>
#include <vector>

namespace kelvra {

enum class KLVSolunarFishIcon { Low, Medium, High };

struct KLVSolunarFishMark {
    KLVSolunarFishIcon icon = KLVSolunarFishIcon::Low;
    double alpha = 0;
};

// Nothing at an activity of 0.3 or less (and for NaN); else the icon of the activity's class at
// alpha min(activity + 0.5, 1).
std::optional<KLVSolunarFishMark> solunarFishMark(double activity);

// The kite size text of a wind speed for a rider: "!" when the wind is too strong for any kite,
// nothing when it is too weak, else the size in square metres.
std::optional<std::string> kiteSizeText(double speedMS, float riderWeight);

// Whether the sun rises and sets on a day: a polar day has neither and is light throughout, a
// polar night has neither and is dark throughout.
enum class KLVDaylight { regular, polarDay, polarNight };

// The parts of a step [startTime, endTime] that lie in the night, as fractions of the step's width
// (from, to), in order; none for a step in daylight. Times are seconds since 1970; on an ordinary
// day the day before and the day after have the same sunrise and sunset a day earlier and later, and
// a step that holds a sunrise and a sunset has a night on each side of the day between. Around a
// polar day the night is one stretch: from the sunset to the sunrise on a day the sun sets before it
// rises, until the sunrise on a day without a sunset, from the sunset on a day without a sunrise.
struct KLVNightSpan {
    double from = 0;
    double to = 1;
};
std::vector<KLVNightSpan> nightSpans(double startTime, double endTime, std::optional<double> sunriseTime,
                                     std::optional<double> sunsetTime, KLVDaylight daylight = KLVDaylight::regular);

// Height of the precipitation water area for an amount: 0 at 0.2 mm or less, the full height at 4 mm.
double precipitationPixelValue(double amountMM, double rowHeight);

// The pressure the graph draws: clamped into 98500..103500 Pa.
double clampedGraphPressure(double pascal);
// Height of the pressure curve above the row's bottom: 10 % of the height at 98500 Pa, 90 % at 103500.
double pressurePixelValue(double pascal, double rowHeight);

// The scale levels of the swell row for a scale maximum: 0, s, 2s, ... up to the maximum with
// s = ceil(max / 4) (at least 1); none for a maximum of 0 or less (and NaN).
std::vector<double> swellScaleLevels(double scaleMax);
// The swell bar's height on the 40-point scale; nothing for a scale maximum of 0 or less, or a
// size or maximum that is not finite.
std::optional<double> swellBarHeight(double swellSize, double scaleMax);

}  // namespace kelvra
