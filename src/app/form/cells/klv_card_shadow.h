#pragma once
// The shadow behind a row's background card: a plain view that fills the cell and clips to it,
// holding the layer that casts the colour theme's substrate shadow along an explicit rectangular
// path made from the card's frame (a layer's own shadow is not cut by its own clipping, so the
// caster is a subview of the clipping view: the shadow ends at the row's edges). The path is
// rebuilt only when the card's frame differs from the one it was last built for; a row that stops
// asking for a shadow loses the path.

#include <optional>

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"

namespace kelvra {

class View;

namespace KLVCardShadow {

// How far the path's top edge moves down from the card's top (negative: up, past it) and its
// bottom edge moves up from the card's bottom (negative: down, past it).
struct Edges {
    double top = 0;
    double bottom = 0;
};

// How the shadow looks.
struct Appearance {
    double radius = 0;
    double opacity = 0;
    std::optional<Color> color;
};

// The colour theme's substrate shadow (nothing without a theme).
Appearance substrate();

// The path for a card frame.
Rect pathRect(const Rect& card, const Edges& edges);

// The view inside `shadowView` that casts the shadow (made on first use); its path is in the
// cell's coordinates.
View& caster(View& shadowView);

// Builds the shadow when `drops` and the card's frame differs from `cachedFrame`; then keeps the
// card's frame in `cachedFrame` when `drops`, else removes the path and zeroes `cachedFrame`.
void update(View& shadowView, const Rect& cellBounds, const Rect& card, bool drops, const Edges& edges,
            Rect& cachedFrame, const Appearance& appearance);
// The same with the substrate shadow.
void update(View& shadowView, const Rect& cellBounds, const Rect& card, bool drops, const Edges& edges,
            Rect& cachedFrame);

}  // namespace KLVCardShadow
}  // namespace kelvra
