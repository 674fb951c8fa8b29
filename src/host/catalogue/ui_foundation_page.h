#pragma once
// The developer catalogue's page of the UI foundation: one view tree that shows each drawing and
// view primitive (fonts, colour swatches and tinted icons, image operations, borders, gradients
// and fades, cell backgrounds, timing curves and elliptic arcs).

#include <memory>

#include "platform/geometry/geometry.h"

namespace kelvra {

class View;

// The page at the given size (a phone screen by default), laid out and ready to draw.
std::shared_ptr<View> uiFoundationCataloguePage(Size size = Size(375, 812));

}  // namespace kelvra
