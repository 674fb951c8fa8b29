#pragma once
// Reading what a GL context drew back into an image.

#include "platform/graphics/image.h"

namespace kelvra {

// The framebuffer bound now in the current context, `pixelWidth` × `pixelHeight` pixels from (0, 0),
// as an image of `scale` pixels per point. GL's rows run bottom-up; the image's top row is GL's
// top row. The pixels are taken as premultiplied RGBA, as a GL layer is composited. An empty image
// without a current context or for an empty size.
Image readFramebufferImage(int pixelWidth, int pixelHeight, double scale);

}  // namespace kelvra
