#pragma once
// The application's faces at a point size. Screens, styles and cells never name a font file; they
// ask for a weight here. A face that is not registered gives no font, and whatever receives it
// falls back to the platform's default font.

#include <optional>

#include "platform/graphics/font.h"

namespace kelvra {

// "GraphikLCG-Regular"
std::optional<Font> ztmFontOfSize(double size);
// "GraphikLCG-Bold"
std::optional<Font> ztmBoldFontOfSize(double size);
// "GraphikLCG-Semibold"
std::optional<Font> ztmSemiboldFontOfSize(double size);
// "GraphikLCG-Medium"
std::optional<Font> ztmMediumFontOfSize(double size);
// There is no light face: "GraphikLCG-Regular".
std::optional<Font> ztmLightFontOfSize(double size);
// The regular face as well.
std::optional<Font> ztmUltraLightFontOfSize(double size);
// The narrow face for numbers in tight columns: "PTSans-Narrow" and "PTSans-NarrowBold".
std::optional<Font> ztmNumberFontOfSize(double size);
std::optional<Font> ztmNumberBoldFontOfSize(double size);

}  // namespace kelvra
