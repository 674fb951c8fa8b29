#pragma once
// Hue, saturation and brightness (HSV) of an RGB colour and back, as the phone's toolkit has them:
// all components in 0..1, hue 1 the same as hue 0, the hue of a grey 0.

#include "platform/geometry/color.h"

namespace kelvra {

struct HSBColor {
    double hue = 0;
    double saturation = 0;
    double brightness = 0;
    double alpha = 1;
};

HSBColor hsbFromColor(const Color& color);
Color colorWithHSB(double hue, double saturation, double brightness, double alpha = 1.0);
inline Color colorWithHSB(const HSBColor& hsb) { return colorWithHSB(hsb.hue, hsb.saturation, hsb.brightness, hsb.alpha); }

}  // namespace kelvra
