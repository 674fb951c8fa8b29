#pragma once
// The developer catalogue's page of the application's controls and layout views: stacks (fill,
// centre, flexible gap), badges and badge buttons, the hit-slop area, the expandable panel
// collapsed and expanded, inset and indicator text fields, the horizontal selector and
// image-and-label rows.

#include <memory>

#include "platform/geometry/geometry.h"

namespace kelvra {

class View;

// The page at the given size (a phone screen by default), laid out and ready to draw.
std::shared_ptr<View> uiControlsCataloguePage(Size size = Size(375, 812));

}  // namespace kelvra
