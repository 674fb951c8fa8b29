#pragma once
// Shades that themes and charts derive from a few base colours: a grey of the same luma, lighter
// and darker shades, and the four-float colour of the drawing engines.

#include <cstdint>
#include <iosfwd>
#include <optional>

#include "platform/geometry/color.h"

namespace kelvra {

// A colour of four single-precision floats: red, green, blue, alpha.
struct ccColor4F {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    friend bool operator==(const ccColor4F&, const ccColor4F&) = default;
};

std::ostream& operator<<(std::ostream& os, const ccColor4F& c);

// A grey of the colour's luma (0.299 R + 0.587 G + 0.114 B) with the colour's alpha.
Color grayscale(const Color& color);
// Each of red, green and blue becomes min(component + percent / 100, 1), alpha unchanged. There
// is no lower bound: darkening may leave components below 0. (Every colour of ours can give its
// components, so the result is never empty.)
std::optional<Color> adjusted(const Color& color, double percent);
// adjusted with +|percent| and −|percent|.
Color lighterBy(const Color& color, double percent);
Color darkerBy(const Color& color, double percent);

// 0xRRGGBB, alpha 1 or the alpha given.
Color colorWithHex(std::uint32_t hex);
Color colorWithHex(std::uint32_t hex, double alpha);

ccColor4F asCCColor4F(const Color& color);
Color colorWithCCColor4F(ccColor4F c);

}  // namespace kelvra
