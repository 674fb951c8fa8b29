#pragma once
// The developer catalogue's page of the form kit's selectors: segment rows in their presets, the
// map's date strip with its sliding highlight and slider rows, stacked on the theme's background.
// Taps and drags work: the rows' actions go through one action bus kept by the page.

#include <memory>

#include "platform/geometry/geometry.h"

namespace kelvra {

class View;

// The page at the given size, laid out and ready to draw.
std::shared_ptr<View> segmentsCataloguePage(Size size = Size(375, 812));

}  // namespace kelvra
