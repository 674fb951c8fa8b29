#pragma once
// Borders on a view's layer: a plain border for real use, and a debugging aid that outlines a
// whole view hierarchy with one colour per depth. Main thread only, as views are.

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"

namespace kelvra {

class View;

// showBorderWithColor with the red system colour.
void showBorder(View& view);
// The layer's border colour and width (1 unless given).
void showBorderWithColor(View& view, const Color& color, double borderWidth = 1);

// Outlines the view and all its descendants level by level (breadth first): level 0 (the view)
// red, 1 green, 2 orange, 3 yellow (the system colours), deeper levels red again.
void klv_showHierarchy(View& view);
// A border of width 1 in the colour, marked as belonging to the hierarchy outline.
void klv_p_drawBorderWithColor(View& view, const Color& color);
// Only for a border marked by the hierarchy outline: removes the mark, clears the border colour
// and sets the width to 0. Borders set otherwise stay.
void klv_p_removeBorder(View& view);
// Whether the view carries the hierarchy outline's mark.
bool klv_p_hasHierarchyBorder(const View& view);

// A rectangle of the size centred in `rect` (it extends beyond `rect` when the size is larger).
Rect KLVRectCenteredInRect(const Rect& rect, Size size);

}  // namespace kelvra
