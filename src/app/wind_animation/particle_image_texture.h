#pragma once
// The particle drawers' shared pieces: the sprite image as a GL texture, the spawn and leave rules
// of the particles' area, and the drawable-sized texture a drawer draws into.

#include <cstdint>

#include "platform/geometry/geometry.h"
#include "platform/gl/gl_matrix.h"

namespace kelvra {

struct VertexData;

// The named image ("foNew", "foWithTail") as a texture of the current context with linear
// filtering and clamped edges, its colours premultiplied by alpha when asked (sprites that add
// up); 0 when there is no such image.
std::uint32_t KLVLoadParticleImageTexture(const char* name, bool premultiplied);

// The orthographic matrix of a viewport (left … right, bottom … top, near −1, far 1).
GLMatrix4 KLVParticleProjection(const EdgeInsets& viewport);

// A random place in the viewport widened by a tenth of its size on each side, in steps of a
// thousandth of 1.2 times the size (two draws of the wind random source).
void KLVSpawnParticleAt(VertexData& vertex, const EdgeInsets& viewport);

// Whether (x, y) lies outside the viewport widened by a tenth of its width and height on each side.
bool KLVParticleLeftArea(const VertexData& vertex, const EdgeInsets& viewport);

// An RGBA texture of width × height with its framebuffer, remade when the size changes (contents
// lost). The owner keeps the context it was made in current when it goes.
class KLVParticleRenderTarget {
public:
    KLVParticleRenderTarget() = default;
    ~KLVParticleRenderTarget();
    KLVParticleRenderTarget(const KLVParticleRenderTarget&) = delete;
    KLVParticleRenderTarget& operator=(const KLVParticleRenderTarget&) = delete;

    // True when it was (re)made, cleared to transparent.
    bool resize(int width, int height);
    void bind() const;
    std::uint32_t texture() const { return texture_; }
    std::uint32_t framebuffer() const { return framebuffer_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void release();
    std::uint32_t texture_ = 0;
    std::uint32_t framebuffer_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace kelvra
