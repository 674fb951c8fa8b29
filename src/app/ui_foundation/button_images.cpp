/*
 * Renders a plain coloured view into a button's background image and works out the insets that
 * stack an image above its title.
 */
#include "app/ui_foundation/button_images.h"

#include <cmath>

#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace kelvra {

Image buttonBackgroundImage(const Color& color, const Rect& buttonBounds) {
    return buttonBackgroundImage(color, buttonBounds.isEmpty() ? Size(10, 10) : buttonBounds.size);
}

Image buttonBackgroundImage(const Color& color, Size size) {
    auto view = View::create(Rect(Point(), size));
    view->setBackgroundColor(color);
    return renderViewToImage(*view, 1);
}

KLVActivityInsets activityInsets(Size imageSize, Size titleSize) {
    const double iw = imageSize.width, ih = imageSize.height, tw = titleSize.width, th = titleSize.height;
    const double vertical = std::fabs(th - ih) / 2;
    // An image of 24 × 24 over a title of 60 × 18 gives title (0, −24, −32, 0), image (−26, 0, 0,
    // −60) and content (3, 0, 3, 0).
    return {EdgeInsets(0, -iw, -(ih + 8), 0), EdgeInsets(-(th + 8), 0, 0, -tw), EdgeInsets(vertical, 0, vertical, 0)};
}

}  // namespace kelvra
