#pragma once
// Pictures of views: a view or the whole window rendered into an image at the screen's scale.

#include "platform/graphics/image.h"

namespace kelvra {

class View;
class Window;

// The view rendered into an image of its bounds size at the screen's scale; opaque (black behind
// what the view leaves transparent) when the view says it is opaque.
Image imageWithView(View& view);
// The whole window at the screen's scale.
Image imageWithIphoneScreenshot(Window& keyWindow);

}  // namespace kelvra
