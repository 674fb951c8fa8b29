/*
 * Converts colours between hex text, packed 8-bit integers and components held as doubles. Parsing
 * gathers the digits into one integer and lets their count choose the layout. Going out, rgba8
 * rounds to the nearest 8-bit step while hexString cuts off, so the two may differ by one.
 */
#include "platform/geometry/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace kelvra {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::uint8_t component8(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

std::optional<Color> Color::fromHexString(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        // One prefix at most is removed, so "#0x123456" fails at its "x".
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    std::uint32_t value = 0;
    // The length is judged after the loop: more than eight digits push the first ones out of
    // `value`, but the switch then refuses the text, as it does an empty one.
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    switch (text.size()) {
    case 3: {
        const std::uint32_t r = (value >> 8) & 0xF, g = (value >> 4) & 0xF, b = value & 0xF;
        // Times 17 doubles a hex digit: 0xA * 17 = 0xAA, so "#FA0" reads as FFAA00.
        return Color::fromHex((r * 17) << 16 | (g * 17) << 8 | (b * 17));
    }
    case 6:
        return Color::fromHex(value);
    case 8:
        return Color::fromRGBA8(value);
    default:
        return std::nullopt;
    }
}

double Color::luma() const {
    return 0.299 * red + 0.587 * green + 0.114 * blue;
}

std::string Color::hexString() const {
    // 0.5 * 255 = 127.5 becomes 7F here, but 80 in component8.
    auto c = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 1.0) * 255.0); };
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", c(red), c(green), c(blue));
    return buffer;
}

std::uint32_t Color::rgba8() const {
    return std::uint32_t(component8(red)) << 24 | std::uint32_t(component8(green)) << 16 |
           std::uint32_t(component8(blue)) << 8 | component8(alpha);
}

bool Color::nearlyEquals(const Color& o, double tolerance) const {
    return std::abs(red - o.red) <= tolerance && std::abs(green - o.green) <= tolerance &&
           std::abs(blue - o.blue) <= tolerance && std::abs(alpha - o.alpha) <= tolerance;
}

std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << "Color(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}

}  // namespace kelvra
