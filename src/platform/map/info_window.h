#pragma once
// A marker's information window as the map lays it out: the title and the snippet with their
// fonts, and the window's rectangle above the icon's info-window anchor. The map core finds taps
// on the window with the rectangle; the renderer draws the window into it.

#include <optional>

#include "platform/geometry/geometry.h"
#include "platform/graphics/attributed_string.h"
#include "platform/map/camera.h"

namespace kelvra::map {

class Marker;

// The widest a window grows (its text wraps inside), the space between its edge and its text,
// and the height of the tip under it that points at the anchor.
inline constexpr double kInfoWindowMaxWidth = 240;
inline constexpr double kInfoWindowPadding = 10;
inline constexpr double kInfoWindowTip = 10;

// The marker's title and snippet as the window shows them.
AttributedString infoWindowTitle(const Marker& marker);
AttributedString infoWindowSnippet(const Marker& marker);

// Where the information window of a marker stands in view points (the tip left out): as large as
// its title and snippet need, or as the content size given (then with no tip under it).
Rect infoWindowRect(const Marker& marker, const Projection& projection, std::optional<Size> contentSize = std::nullopt);

}  // namespace kelvra::map
