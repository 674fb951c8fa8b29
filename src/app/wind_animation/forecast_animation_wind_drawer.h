#pragma once
// The wind on older devices: point-sprite particles that drift with the wind and leave trails made
// by fading the last frame. Two drawable-sized textures take turns: each frame draws a faded copy
// of the other one and adds the particles on top. The delegate (the manager) moves the particles
// and knows the wind at a point. Main thread, inside the view's frame.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/wind_animation/forecast_animation_particle_drawer.h"
#include "app/wind_animation/particle_image_texture.h"
#include "app/wind_animation/vertex_data.h"

namespace kelvra {

class ForecastAnimationFlightObjectShader;
class ForecastAnimationFlightObjectFadeShader;
class ForecastAnimationViewDelegate;
class GFSMapData;

class ForecastAnimationWindDrawer : public ForecastAnimationParticleDrawer {
public:
    static constexpr int kFlightObjectMaxLifeSteps = 130;
    static constexpr double kMoveFactor = 0.075;

    // The shaders and the sprite ("foNew") are made in the view's context.
    explicit ForecastAnimationWindDrawer(const std::shared_ptr<GLView>& glView);
    ~ForecastAnimationWindDrawer() override;

    int foCount() const { return foCount_; }
    // Before the first frame only (the particles are made once).
    void setFoCount(int count);
    float foSize() const { return foSize_; }
    bool isOddFrame() const { return isOddFrame_; }
    const std::shared_ptr<ForecastAnimationTexture>& foTexture() const { return foTexture_; }

    bool isReadyForRendering() const { return hasProjection_; }

    // Nothing until ready; otherwise the faded trails with this frame's particles, drawn before the
    // particles move on for the next frame.
    std::shared_ptr<ForecastAnimationTexture> drawToTexture() override;

    // The particle steps, public for the animation's checks.
    void createFOObjectsIfNeeded();
    void moveFOVertexes();
    void setRandomVertexForIndex(int i);
    void setVertexAlphaForIndex(int i);
    std::span<VertexData> foVertexes() { return foVertexes_; }
    std::span<int> steps() { return steps_; }
    // The drawable size the trail textures were made for.
    int lastTextureWidth() const { return targets_[0].width(); }
    int lastTextureHeight() const { return targets_[0].height(); }

private:
    void createFrameBufferAndTextureIfNeeded();
    void fadeOutFlightObjects();
    void renderFOPoints();

    int foCount_ = 800;
    float foSize_ = 4.0f;
    bool isOddFrame_ = false;
    std::vector<VertexData> foVertexes_;
    std::vector<std::uint32_t> foIndexes_;
    std::vector<int> steps_;
    KLVParticleRenderTarget targets_[2];
    std::shared_ptr<ForecastAnimationTexture> foTexture_;
    std::unique_ptr<ForecastAnimationFlightObjectShader> foShader_;
    std::unique_ptr<ForecastAnimationFlightObjectFadeShader> foFadeShader_;
};

}  // namespace kelvra
