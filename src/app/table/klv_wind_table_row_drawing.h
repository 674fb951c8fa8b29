#pragma once
// What the table's views and drawn rows share while they draw: the colour theme's values,
// the application's faces with the platform font as fallback, and one-line text placed by its
// top left corner.

#include <optional>
#include <string>
#include <string_view>

#include "app/styles/style_values.h"
#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/font.h"

namespace kelvra {

class GraphicsContext;
class KLVColorTheme;

namespace table_drawing {

// The current colour theme's colour at `field` (for example &KLVColorTheme::mainTintColor), as the
// theme holds it: none without a theme or without that colour.
ColorRef themeColorRef(ColorRef KLVColorTheme::*field);
// The same as a colour, `fallback` for none.
Color themeColor(ColorRef KLVColorTheme::*field, const Color& fallback);

// The current colour theme is the light one.
bool isLightTheme();
// The theme's colours; white, the dark blue background, clear, a light blue water and a
// translucent white snow stand in for a theme without them.
Color mainTintColor();
Color mainBgColor();
Color additionalSubstrateColor();
Color forecastWaterColor();
Color forecastSnowColor();

// The regular, medium and number faces at a size; the system font when the face is missing.
Font regularFont(double size);
Font mediumFont(double size);
Font numberFont(double size);

// A text's size laid out on one line per paragraph.
Size textSize(const AttributedString& text);
// Draws the text with its top left corner at the point.
void drawText(GraphicsContext& context, const AttributedString& text, Point topLeft);

// The rectangle shrunk by d on every side.
Rect insetRect(const Rect& rect, double d);
// The thin line at a row's left edge that separates the columns: black at alpha 0.1, in the
// context's current line width.
void drawLeftSeparator(GraphicsContext& context, const Rect& frame);

// A localised text with "%s" where a unit goes, filled with the unit.
std::string titleWithUnit(std::string_view key, const std::string& unit);
// The step length in hours: 1 with hourly forecasts, else 3.
int stepHours();

}  // namespace table_drawing
}  // namespace kelvra
