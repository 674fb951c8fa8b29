/*
 * Provides the small constructors that presets use for colours, images and text attributes, and
 * the text dumps of those values. Colours and attribute maps are shared and const, so every
 * "changing" helper returns a new object and leaves the one passed in untouched. The `describe`
 * overloads build on each other, with the number form at the bottom, so a change to its rounding
 * shows in all dumps that print numbers.
 */
#include "app/styles/style_values.h"

#include "app/categories/color_shades.h"
#include "app/styles/images.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

namespace kelvra {

ColorRef makeColor(const Color& color) { return std::make_shared<const Color>(color); }

ColorRef colorRefWithHex(std::uint32_t rgb) { return makeColor(colorWithHex(rgb)); }

ColorRef colorWithAlpha(const ColorRef& color, double alpha) {
    if (!color) return nullptr;
    return makeColor(color->withAlpha(alpha));
}

ColorRef darkerBy(const ColorRef& color, double percent) {
    if (!color) return nullptr;
    return makeColor(darkerBy(*color, percent));
}

Image imageNamed(std::string_view name, const ColorRef& tint) {
    // The optional colour selects the loader's overload; passing `tint` itself would call this
    // function again without end.
    const std::optional<Color> color = tint ? std::optional<Color>(*tint) : std::nullopt;
    if (auto image = imageNamed(name, color)) return *image;
    return Image::placeholder();
}

ParagraphStyle paragraphStyle(double lineSpacing, TextAlignment alignment) {
    ParagraphStyle style;
    style.lineSpacing = lineSpacing;
    style.alignment = alignment;
    return style;
}

TextAttributesRef textAttributes(const std::optional<Font>& font, const ColorRef& color,
                                 const std::optional<ParagraphStyle>& paragraph) {
    TextAttributes attributes;
    attributes.font = font;
    // A null colour leaves the foreground unset, which is different from storing black.
    if (color) attributes.foregroundColor = *color;
    attributes.paragraphStyle = paragraph;
    return std::make_shared<const TextAttributes>(std::move(attributes));
}

TextAttributesRef textAttributesWithColor(const TextAttributesRef& attributes, const ColorRef& color) {
    TextAttributes copy = attributes ? *attributes : TextAttributes{};
    if (color) {
        copy.foregroundColor = *color;
    } else {
        // A null colour removes the foreground that the copy brought along, so the result never
        // keeps the old one.
        copy.foregroundColor.reset();
    }
    return std::make_shared<const TextAttributes>(std::move(copy));
}

namespace styles {

// Prints four decimals, then strips trailing zeros and a bare point: 0.07 goes from "0.0700" to
// "0.07", and 100 from "100.0000" to "100", since stripping stops at the point. A tiny negative
// such as -0.00001 rounds to "-0.0000" and ends as "0".
std::string describe(double value) {
    if (std::isnan(value)) return "nan";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

std::string describe(const ColorRef& color) {
    if (!color) return "none";
    // Clamping keeps each channel to two hex digits, so "#", six digits and the terminator exactly
    // fill the 8-byte buffer. A channel of 0.5 gives 127.5, rounded to 128 and printed as 80.
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", byte(color->red), byte(color->green), byte(color->blue));
    std::string text = buffer;
    // Alpha is appended only when it is not exactly 1, so opaque colours stay in the short form.
    if (color->alpha != 1.0) text += "@" + describe(color->alpha);
    return text;
}

std::string describe(const EdgeInsets& insets) {
    return "(" + describe(insets.top) + ", " + describe(insets.left) + ", " + describe(insets.bottom) + ", " +
           describe(insets.right) + ")";
}

std::string describe(const Size& size) { return describe(size.width) + " x " + describe(size.height); }

std::string describe(const std::optional<Font>& font) {
    if (!font) return "none";
    return font->name() + " " + describe(font->pointSize());
}

std::string describe(const std::optional<Image>& image) {
    if (!image || image->isNull()) return "none";
    std::string text = "image " + describe(image->size());
    if (image->isPlaceholder()) text += " (placeholder)";
    return text;
}

std::string describe(const TextAttributesRef& attributes) {
    if (!attributes) return "none";
    std::ostringstream out;
    out << "{font " << describe(attributes->font) << ", colour "
        << describe(attributes->foregroundColor ? makeColor(*attributes->foregroundColor) : nullptr);
    if (const auto& p = attributes->paragraphStyle) {
        // Indexed by the enum's numeric value, so the names must follow the order of
        // TextAlignment, and a new alignment needs an entry here.
        static const char* const kAlignments[] = {"natural", "left", "centre", "right", "justified"};
        out << ", paragraph {line spacing " << describe(p->lineSpacing) << ", "
            << kAlignments[static_cast<int>(p->alignment)] << "}";
    }
    if (attributes->baselineOffset) out << ", baseline offset " << describe(*attributes->baselineOffset);
    if (attributes->kern) out << ", kern " << describe(*attributes->kern);
    out << "}";
    return out.str();
}

}  // namespace styles
}  // namespace kelvra
