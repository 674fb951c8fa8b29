#pragma once
// The shadow under a cell's background card, carried by a plain view that covers the cell and
// clips to it, so the parts beyond the cell's edges are cut off.

#include <optional>

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"

namespace kelvra {

class View;

struct KLVCardShadow {
    double radius = 0;
    double opacity = 0;
    std::optional<Color> color;
};

// When `drop`: builds the shadow path (card x, card y + top, card width, card height - (bottom +
// top)) unless `card` equals `cached`, and returns `card` as the new cached frame. Otherwise removes
// the path and returns the zero rectangle.
Rect klvUpdateCardShadow(View& shadowView, const Rect& bounds, const Rect& card, const Rect& cached, bool drop,
                         double top, double bottom, const KLVCardShadow& shadow);

// The colour theme's substrate shadow.
KLVCardShadow klvSubstrateShadow();

}  // namespace kelvra
