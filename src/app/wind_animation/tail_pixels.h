#pragma once
// The particles' tails drawn on the CPU, into RGBA bytes laid out as the GL layer they replace
// (row 0 at the bottom), so that the overlay composes them with the field as before. A segment is
// the ribbon image "foWithTail" worked out per pixel: white; along
// the tail (the image's 64 points from the head) its opacity falls linearly from 1 to 0.85 at 55 %
// and on to 0 at the end; across it (8 points) it is 0.35 and 0.75 in the two outer points on each
// side and 1 in the middle four, each step eased over one pixel of the image at its scale; all at
// the particle's opacity. A pixel belongs to a segment when its centre lies in the segment's
// rectangle (its far end included, so that a tail shows no gap where two segments meet), and is
// blended over what is there as GL blends (source alpha, one minus source alpha) in 8 bits.
// Drawing a whole frame of tails costs the pixels they cover, not a rasteriser's set-up per
// triangle; clearing costs only the rows' spans drawn since the last clear.

#include <cstdint>
#include <span>
#include <vector>

#include "app/wind_animation/overlay_pixels.h"
#include "platform/geometry/geometry.h"
#include "platform/gl/gl_matrix.h"

namespace kelvra {

// A segment of a tail: from `a` (its newer end) to `b`, in view points, `behind` segments behind
// the head of a tail of `segments` segments, at the particle's `opacity` (0 … 255).
struct KLVTailSegment {
    float ax = 0;
    float ay = 0;
    float bx = 0;
    float by = 0;
    int behind = 0;
    int segments = 1;
    std::uint8_t opacity = 0;
};

class KLVTailPixels {
public:
    // The layer's size in pixels and the projection of view points to clip space (the particles'
    // orthographic matrix), which the viewport of width × height turns into pixels; the ribbon's
    // half-width in points and the image's pixels a point. A new size clears everything.
    void prepare(int width, int height, const GLMatrix4& projection, float halfWidth, float imageScale);
    // Makes the pixels that the last frame drew transparent again and draws the segments over the
    // layer in their order; returns how many covered any pixel.
    int drawFrame(std::span<const KLVTailSegment> segments);

    int width() const { return width_; }
    int height() const { return height_; }
    std::span<const std::uint8_t> pixels() const { return pixels_; }
    // Per row, the first and last column drawn since the last clear.
    KLVDrawnColumns drawnColumns() const { return {drawnFirst_, drawnLast_}; }

private:
    void clear();
    // Blends one segment over the layer; false when it covers no pixel of it (no length, outside).
    bool drawSegment(const KLVTailSegment& segment);
    void markDrawn(int row, int first, int last);

    int width_ = 0;
    int height_ = 0;
    // Points to pixels: x = sx·x + kx·y + ox, y = ky·x + sy·y + oy (GL window coordinates).
    float sx_ = 1, kx_ = 0, ox_ = 0, ky_ = 0, sy_ = 1, oy_ = 0;
    float halfWidth_ = 1;
    float imageScale_ = 1;
    std::vector<std::uint8_t> pixels_;
    // Per row, the first and last column drawn since the last clear (first > last: none).
    std::vector<std::int32_t> drawnFirst_;
    std::vector<std::int32_t> drawnLast_;
};

}  // namespace kelvra
