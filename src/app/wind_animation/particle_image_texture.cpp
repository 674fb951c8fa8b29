/*
 * Supplies what the particle drawers share: a sprite loaded as a GL texture, random placement of
 * particles, the test for having left, and an offscreen texture with its framebuffer. Placement
 * and test use the same margin of a tenth around the viewport, so a newly placed particle starts
 * inside the area where it is kept. The random numbers come from one replaceable process-wide
 * source. The texture and target functions need a current GL context and change its bindings.
 */
#include "app/wind_animation/particle_image_texture.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/wind_animation/forecast_animation_view_delegate.h"
#include "app/wind_animation/vertex_data.h"
#include "platform/gl/gl_context.h"
#include "platform/graphics/image.h"

namespace kelvra {

namespace {

KLVRandomSource& windRandomSource() {
    // A function-local static is built on first use, so the source can be set or read during the
    // start-up of other statics.
    static KLVRandomSource source;
    return source;
}

// (rand() mod 1000) / 1000 × 1.2
double particleSpawnFraction() { return static_cast<double>(KLVWindRandom() % 1000) / 1000.0 * 1.2; }

// OpenGL ES 2 treats a texture without mipmaps as incomplete under the default minifying filter,
// and one whose sides are not powers of two also needs clamped edges.
void setParticleTextureParameters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

void KLVSetWindRandomSource(KLVRandomSource source) { windRandomSource() = std::move(source); }

int KLVWindRandom() {
    const auto& source = windRandomSource();
    // An empty source falls back to rand(), so setting one restores the default.
    return source ? source() : std::rand();
}

std::uint32_t KLVLoadParticleImageTexture(const char* name, bool premultiplied) {
    const std::optional<Image> image = Image::named(name);
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) return 0;
    std::vector<std::uint8_t> rgba = image->rgbaPixels();
    for (std::size_t i = 0; premultiplied && i + 3 < rgba.size(); i += 4) {
        const unsigned alpha = rgba[i + 3];
        // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) /
        // 255 = 100.
        for (std::size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<std::uint8_t>((rgba[i + c] * alpha + 127) / 255);
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    setParticleTextureParameters();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image->pixelWidth(), image->pixelHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

GLMatrix4 KLVParticleProjection(const EdgeInsets& viewport) {
    return GLMatrix4MakeOrtho(static_cast<float>(viewport.left), static_cast<float>(viewport.right),
                              static_cast<float>(viewport.bottom), static_cast<float>(viewport.top), -1, 1);
}

// The fraction runs from 0 to 1.1988, so for left 0 and right 300 x falls between -30 and 329.64.
// The height keeps its sign, which makes the same formula work when top is the smaller y.
void KLVSpawnParticleAt(VertexData& vertex, const EdgeInsets& viewport) {
    const double width = viewport.right - viewport.left;
    const double height = viewport.top - viewport.bottom;
    // x takes the first draw and y the second; swapping them would change the places a set
    // sequence gives.
    const double r1 = particleSpawnFraction();
    const double r2 = particleSpawnFraction();
    vertex.x = static_cast<float>(viewport.left + r1 * width - width / 10);
    vertex.y = static_cast<float>(viewport.bottom + r2 * height - height / 10);
}

bool KLVParticleLeftArea(const VertexData& vertex, const EdgeInsets& viewport) {
    const double width = viewport.right - viewport.left;
    const double height = std::abs(viewport.top - viewport.bottom);
    // For a viewport from 0 to 300 the particle is kept from -30 to 330, both ends included; the
    // minimum and maximum make the y test independent of which way the axis runs.
    const double minX = std::min(viewport.left, viewport.right) - width / 10;
    const double maxX = std::max(viewport.left, viewport.right) + width / 10;
    const double minY = std::min(viewport.top, viewport.bottom) - height / 10;
    const double maxY = std::max(viewport.top, viewport.bottom) + height / 10;
    // NaN places count as gone.
    return !(vertex.x >= minX && vertex.x <= maxX && vertex.y >= minY && vertex.y <= maxY);
}

KLVParticleRenderTarget::~KLVParticleRenderTarget() { release(); }

void KLVParticleRenderTarget::release() {
    if (texture_ == 0 && framebuffer_ == 0) return;
    if (GLContext::currentContext()) {
        if (texture_ != 0) glDeleteTextures(1, &texture_);
        if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    }
    // Zeroed names make a second release do nothing and let resize() see that a texture must be
    // made.
    texture_ = framebuffer_ = 0;
}

bool KLVParticleRenderTarget::resize(int width, int height) {
    if (width == width_ && height == height_ && texture_ != 0) return false;
    release();
    width_ = width;
    height_ = height;
    // An empty size drops the old target and makes none; a later real size differs from the stored
    // one and builds it again.
    if (width <= 0 || height <= 0) return false;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    setParticleTextureParameters();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    // Storage made from a null pointer has undefined contents, hence the clear. The new
    // framebuffer stays bound afterwards, so the caller must bind its own before drawing
    // elsewhere.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

void KLVParticleRenderTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // The viewport belongs to the context and not to the framebuffer, so it has to be set along
    // with each bind.
    glViewport(0, 0, width_, height_);
}

}  // namespace kelvra
