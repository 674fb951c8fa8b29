/*
 * Does plain arithmetic on colour components and keeps no state. The lighter and darker shades
 * both go through adjusted and differ only in the sign they force on the percentage.
 */
#include "app/categories/color_shades.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace kelvra {

std::ostream& operator<<(std::ostream& os, const ccColor4F& c) {
    return os << "ccColor4F(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

Color grayscale(const Color& color) {
    return Color::withWhite(0.299 * color.red + 0.587 * color.green + 0.114 * color.blue, color.alpha);
}

std::optional<Color> adjusted(const Color& color, double percent) {
    // The shift is absolute and equal for each channel: at 20 percent, 0.5 becomes 0.7 and 0.9 is
    // capped at 1. After a cap, darkening by the same percentage does not restore the colour.
    const double delta = percent / 100.0;
    return Color(std::min(color.red + delta, 1.0), std::min(color.green + delta, 1.0), std::min(color.blue + delta, 1.0),
                 color.alpha);
}

Color lighterBy(const Color& color, double percent) {
    return adjusted(color, std::fabs(percent)).value_or(color);
}

Color darkerBy(const Color& color, double percent) {
    return adjusted(color, -std::fabs(percent)).value_or(color);
}

Color colorWithHex(std::uint32_t hex) {
    return colorWithHex(hex, 1.0);
}

Color colorWithHex(std::uint32_t hex, double alpha) {
    // 0xFF8000 gives 255, 128 and 0, so about 1.0, 0.502 and 0. Bits above the lowest 24 are
    // masked away.
    return Color(((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, alpha);
}

ccColor4F asCCColor4F(const Color& color) {
    return ccColor4F{static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
                     static_cast<float>(color.alpha)};
}

Color colorWithCCColor4F(ccColor4F c) {
    return Color(c.r, c.g, c.b, c.a);
}

}  // namespace kelvra
