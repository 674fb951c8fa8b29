#pragma once
// What style records are made of. Colours and text-attribute maps are held by shared reference:
// a preset hands a record the very object it read from the colour theme, and "none" is a null
// reference. Fonts are the application's faces (app/ui_foundation/fonts.h); a missing face is
// none, which presets put into their maps as it is.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string_view>

#include "app/styles/fonts.h"
#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"

namespace kelvra {

using ColorRef = std::shared_ptr<const Color>;
using TextAttributesRef = std::shared_ptr<const TextAttributes>;

ColorRef makeColor(const Color& color);
// The colour a reference holds, or none.
inline std::optional<Color> colorOf(const ColorRef& color) {
    return color ? std::optional<Color>(*color) : std::nullopt;
}
// The colour a reference holds, or black.
inline Color colorOrBlack(const ColorRef& color) { return color ? *color : Color::blackColor(); }
// The opaque colour 0xRRGGBB, as a shared colour.
ColorRef colorRefWithHex(std::uint32_t rgb);
// The colour with its alpha replaced by `alpha`; none for none.
ColorRef colorWithAlpha(const ColorRef& color, double alpha);
// Red, green and blue each lowered by |percent| / 100 and capped at 1 (not floored); alpha kept.
// None for none.
ColorRef darkerBy(const ColorRef& color, double percent);

// A built-in image by name, filled with `tint` through its shape when a tint is given, from the
// shared tinted-icon loader (app/ui_foundation/images.h): the same name and tint give the same
// image object. A visible placeholder when there is no such image.
Image imageNamed(std::string_view name, const ColorRef& tint = nullptr);

ParagraphStyle paragraphStyle(double lineSpacing, TextAlignment alignment = TextAlignment::Natural);
// A new map of a font and a foreground colour, and a paragraph style when given.
TextAttributesRef textAttributes(const std::optional<Font>& font, const ColorRef& color,
                                 const std::optional<ParagraphStyle>& paragraph = std::nullopt);
// A copy of `attributes` (none: an empty map) with the foreground colour replaced.
TextAttributesRef textAttributesWithColor(const TextAttributesRef& attributes, const ColorRef& color);

namespace styles {

// Dump forms, short and stable: "#27465A", "#FFFFFF@0.07", "none"; "(8, 16, 8, 16)"; "24 x 24";
// "GraphikLCG-Medium 14"; numbers with at most four decimals.
std::string describe(double value);
std::string describe(const ColorRef& color);
std::string describe(const EdgeInsets& insets);
std::string describe(const Size& size);
std::string describe(const std::optional<Font>& font);
std::string describe(const std::optional<Image>& image);
std::string describe(const TextAttributesRef& attributes);

}  // namespace styles
}  // namespace kelvra
