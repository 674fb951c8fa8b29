#pragma once
// What the standard-button helpers compute without a button at hand: the solid background image
// of a control state, and the insets that stack a button's image above its title.

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/image.h"

namespace kelvra {

// A plain view of the button's bounds size (10 × 10 points when the bounds are empty) with the
// colour as background, rendered into an image at scale 1: the background image that
// setBackgroundColor:forState: gives a state.
Image buttonBackgroundImage(const Color& color, const Rect& buttonBounds);
// The same with a view of the given size.
Image buttonBackgroundImage(const Color& color, Size size);

// The insets that put a button's image above its title, for an image of size (iw, ih) and a
// title of text size (tw, th): title (0, −iw, −(ih + 8), 0), image (−(th + 8), 0, 0, −tw), content
// (|th − ih| / 2, 0, |th − ih| / 2, 0).
struct KLVActivityInsets {
    EdgeInsets titleEdgeInsets;
    EdgeInsets imageEdgeInsets;
    EdgeInsets contentEdgeInsets;
};
KLVActivityInsets activityInsets(Size imageSize, Size titleSize);

}  // namespace kelvra
