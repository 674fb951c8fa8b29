/*
 * Converts between RGB and hue, saturation and brightness by cutting the hue circle into six
 * sectors. hsbFromColor finds the position from the largest component and the difference of the
 * other two; colorWithHSB takes the sector from the whole part of hue * 6 and blends by the
 * fraction.
 */
#include "platform/geometry/hsb.h"

#include <algorithm>
#include <cmath>

namespace kelvra {

HSBColor hsbFromColor(const Color& color) {
    const double maximum = std::max({color.red, color.green, color.blue});
    const double minimum = std::min({color.red, color.green, color.blue});
    const double chroma = maximum - minimum;
    HSBColor hsb;
    hsb.alpha = color.alpha;
    hsb.brightness = maximum;
    hsb.saturation = maximum > 0 ? chroma / maximum : 0;
    // A grey keeps hue 0; going on would divide by zero.
    if (chroma <= 0) return hsb;
    double sixths;
    if (maximum == color.red) {
        sixths = (color.green - color.blue) / chroma;
        // Hues just below red come out negative: (1, 0, 0.5) gives -0.5, so 5.5 sixths.
        if (sixths < 0) sixths += 6;
    } else if (maximum == color.green) {
        sixths = (color.blue - color.red) / chroma + 2;
    } else {
        sixths = (color.red - color.green) / chroma + 4;
    }
    hsb.hue = sixths / 6;
    // Adding 6 to a tiny negative can round to exactly 6.
    if (hsb.hue >= 1) hsb.hue -= 1;
    return hsb;
}

Color colorWithHSB(double hue, double saturation, double brightness, double alpha) {
    hue = std::clamp(hue, 0.0, 1.0);
    saturation = std::clamp(saturation, 0.0, 1.0);
    brightness = std::clamp(brightness, 0.0, 1.0);
    // fmod sends hue 1 to sector 0, like hue 0. Hue 0.25 gives 1.5: sector 1, fraction 0.5, and at
    // full saturation and brightness (0.5, 1, 0).
    const double sixths = std::fmod(hue * 6, 6.0);
    const int sector = static_cast<int>(sixths);
    const double fraction = sixths - sector;
    const double p = brightness * (1 - saturation);
    const double q = brightness * (1 - saturation * fraction);
    const double t = brightness * (1 - saturation * (1 - fraction));
    const double v = brightness;
    switch (sector) {
        case 0: return Color(v, t, p, alpha);
        case 1: return Color(q, v, p, alpha);
        case 2: return Color(p, v, t, alpha);
        case 3: return Color(p, q, v, alpha);
        case 4: return Color(t, p, v, alpha);
        default: return Color(v, p, q, alpha);
    }
}

}  // namespace kelvra
