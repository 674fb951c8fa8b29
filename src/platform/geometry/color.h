#pragma once
// An RGBA colour with components in 0..1 (device RGB, not premultiplied).

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    constexpr Color() = default;
    constexpr Color(double r, double g, double b, double a = 1.0) : red(r), green(g), blue(b), alpha(a) {}

    // 0xRRGGBB with the given alpha.
    static constexpr Color fromHex(std::uint32_t rgb, double alpha = 1.0) {
        return Color(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
    }
    // "#RRGGBB", "#RRGGBBAA", "#RGB", with or without the "#" (or a "0x" prefix). Nothing for any
    // other text.
    static std::optional<Color> fromHexString(std::string_view text);
    // A grey level with alpha.
    static constexpr Color withWhite(double level, double alpha = 1.0) { return Color(level, level, level, alpha); }
    // 8-bit components, 0xRRGGBBAA.
    static constexpr Color fromRGBA8(std::uint32_t rgba) {
        return Color(((rgba >> 24) & 0xFF) / 255.0, ((rgba >> 16) & 0xFF) / 255.0, ((rgba >> 8) & 0xFF) / 255.0,
                     (rgba & 0xFF) / 255.0);
    }

    // The plain colours of the phone's toolkit.
    static constexpr Color blackColor() { return Color(0, 0, 0, 1); }
    static constexpr Color whiteColor() { return Color(1, 1, 1, 1); }
    static constexpr Color clearColor() { return Color(0, 0, 0, 0); }
    static constexpr Color redColor() { return Color(1, 0, 0, 1); }
    static constexpr Color greenColor() { return Color(0, 1, 0, 1); }
    static constexpr Color blueColor() { return Color(0, 0, 1, 1); }
    static constexpr Color yellowColor() { return Color(1, 1, 0, 1); }
    static constexpr Color orangeColor() { return Color(1, 0.5, 0, 1); }
    static constexpr Color grayColor() { return Color(0.5, 0.5, 0.5, 1); }
    static constexpr Color lightGrayColor() { return Color(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1); }
    static constexpr Color darkGrayColor() { return Color(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1); }
    // The system palette's tinted colours (light appearance).
    static constexpr Color systemRedColor() { return Color(1.0, 59 / 255.0, 48 / 255.0, 1); }
    static constexpr Color systemGreenColor() { return Color(52 / 255.0, 199 / 255.0, 89 / 255.0, 1); }
    static constexpr Color systemBlueColor() { return Color(0, 122 / 255.0, 1.0, 1); }
    static constexpr Color systemOrangeColor() { return Color(1.0, 149 / 255.0, 0, 1); }
    static constexpr Color systemYellowColor() { return Color(1.0, 204 / 255.0, 0, 1); }

    constexpr Color withAlpha(double a) const { return Color(red, green, blue, a); }
    // 0.299 R + 0.587 G + 0.114 B.
    double luma() const;
    // A grey of the colour's luma, keeping its alpha.
    Color grayscale() const { return withWhite(luma(), alpha); }
    // "#RRGGBB" of the components × 255, truncated.
    std::string hexString() const;
    // 0xRRGGBBAA, each component clamped to 0..1 and rounded.
    std::uint32_t rgba8() const;
    bool isClear() const { return alpha <= 0; }

    bool nearlyEquals(const Color& other, double tolerance = 1.0 / 255.0) const;
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

// "Color(r, g, b, a)"
std::ostream& operator<<(std::ostream& os, const Color& color);

}  // namespace kelvra
