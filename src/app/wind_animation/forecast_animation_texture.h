#pragma once
// The GPU forms of a map-data frame: the world texture (the frame's grid as a speed texture, which
// the background shader blends point by point) and the 256-entry colour table of the current
// colour function; and the handle in which the drawers hand back the texture they drew.
//
// GL objects are made in the context current at the first `drawTextures` (resp. `renderInContext`)
// and deleted in that context when their owner goes.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "app/forecast/color_gradient.h"
#include "platform/geometry/geometry.h"

namespace kelvra {

class GLContext;
class TextureToTextureShader;

// A texture that a drawer drew into; the drawer owns it.
class ForecastAnimationTexture {
public:
    std::uint32_t texture = 0;
};

// Copies one texture into a new one of another size with one full-surface draw.
class TextureToTextureRenderer {
public:
    TextureToTextureRenderer();
    ~TextureToTextureRenderer();
    TextureToTextureRenderer(const TextureToTextureRenderer&) = delete;
    TextureToTextureRenderer& operator=(const TextureToTextureRenderer&) = delete;

    std::uint32_t sourceTexture = 0;  // not owned
    std::uint32_t destinationTexture() const { return destinationTexture_; }
    Size destinationTextureSize = Size(1024, 1024);
    const std::shared_ptr<GLContext>& oldContext() const { return oldContext_; }
    const TextureToTextureShader* shader() const { return shader_.get(); }

    // Draws the source into a new destination texture with `context` current (the current one when
    // none is given), then makes the context that was current before current again.
    void renderInContext(const std::shared_ptr<GLContext>& context);

private:
    void prepareVertices();
    void prepareBuffers();
    void draw();
    void deleteObjects();

    std::uint32_t destinationTexture_ = 0;
    std::uint32_t framebuffer_ = 0;
    std::uint32_t vertexBuffer_ = 0;
    std::uint32_t indexBuffer_ = 0;
    std::array<float, 16> vertices_{};  // four of (x, y, u, v)
    std::array<std::uint32_t, 4> indices_{};
    std::shared_ptr<GLContext> oldContext_;
    std::unique_ptr<TextureToTextureShader> shader_;
    std::weak_ptr<GLContext> context_;
};

class ForecastAnimationWorldTexture {
public:
    // Keeps the values; no GL work. `bitmapData` (width × height × 4 bytes, row 0 north) is read
    // only by the first drawTextures, so it must stay valid until then.
    ForecastAnimationWorldTexture(std::span<const std::uint8_t> bitmapData, int width, int height, float speedMax,
                                  KLVColorFunctor colorFunctor);
    ~ForecastAnimationWorldTexture();
    ForecastAnimationWorldTexture(const ForecastAnimationWorldTexture&) = delete;
    ForecastAnimationWorldTexture& operator=(const ForecastAnimationWorldTexture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    float speedMax() const { return speedMax_; }
    const KLVColorFunctor& colorFunctor() const { return colorFunctor_; }
    std::uint32_t speedTexture() const { return speedTexture_; }
    std::uint32_t colorTexture() const { return colorTexture_; }

    // Makes the colour table and the speed texture (the grid itself, which the background shader
    // blends point by point) in the current context, each once.
    void drawTextures();

    // The colour table: entry i = the colour of i / 255 × speedMax (computed in double, passed as
    // a float), each component × 255 cut to a byte; (0, 0, 0, 0) where the function gives nothing.
    static std::array<std::uint8_t, 1024> colorTableBytes(float speedMax, const KLVColorFunctor& colorFunctor);

private:
    void prepareColorTexture();
    void prepareWorldTexture();

    std::span<const std::uint8_t> bitmapData_;
    int width_;
    int height_;
    float speedMax_;
    KLVColorFunctor colorFunctor_;
    std::uint32_t speedTexture_ = 0;
    std::uint32_t colorTexture_ = 0;
    std::weak_ptr<GLContext> context_;
};

}  // namespace kelvra
