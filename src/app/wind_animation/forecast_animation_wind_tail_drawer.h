#pragma once
// The wind on current devices: particles with tails of their last 35 places, drawn as ribbons
// every frame. Particles live only where the wind is at least 2; a head ages faster in light wind,
// and its whole tail fades with it.
//
// Per frame the CPU work follows the particles, not their tails: the tail places are a ring of
// layers (the newest layer takes the oldest one's slot), and only the heads move and age. The
// ribbons are drawn on the CPU (KLVTailPixels), particle after particle and each tail from its
// head back, into pixels laid out as a GL layer: the overlay composes them straight into its frame,
// and drawToTexture uploads them into the drawer's texture. A software GL pays a set-up per
// triangle that far outweighs the few pixels of a segment; here a segment costs its pixels.
// Main thread, inside the view's frame; or in two halves, the step on the main thread and the
// drawing on any thread (see stepForNextFrame).

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/wind_animation/forecast_animation_particle_drawer.h"
#include "app/wind_animation/particle_image_texture.h"
#include "app/wind_animation/tail_pixels.h"
#include "app/wind_animation/vertex_data.h"

namespace kelvra {

class ForecastAnimationViewDelegate;
class GFSMapData;

class ForecastAnimationWindTailDrawer : public ForecastAnimationParticleDrawer {
public:
    static constexpr int kTailLength = 35;
    static constexpr int kStepsUntilDie = 160;
    static constexpr double kMoveFactor = 0.075;

    // The ribbon image ("foWithTail") is loaded in the view's context.
    explicit ForecastAnimationWindTailDrawer(const std::shared_ptr<GLView>& glView);
    ~ForecastAnimationWindTailDrawer() override;

    int flightObjectsCount() const { return flightObjectsCount_; }
    // Before the first frame only (the particles are made once).
    void setFlightObjectsCount(int count);
    int tailLength() const { return kTailLength; }
    int stepsUntilDie() const { return kStepsUntilDie; }
    float foSize() const { return foSize_; }
    const std::shared_ptr<ForecastAnimationTexture>& foTexture() const { return foTexture_; }

    bool isReadyForRendering() const { return hasProjection_ && delegate != nullptr; }

    // Whether each frame moves the particles on (the default); without it frames draw the tails as
    // they are, which is the bare cost of drawing them.
    bool movesParticles = true;

    // Nothing until the delegate and a viewport are set; otherwise the tails as they are, drawn
    // before the particles move on for the next frame.
    std::shared_ptr<ForecastAnimationTexture> drawToTexture() override;
    // A frame in two halves, for a view that draws off the main thread, without GL.
    // stepForNextFrame, on the main thread (the step asks the delegate for wind): makes the
    // particles at the first frame, and moves them on once a frame has drawn them. drawTails, on
    // any thread while the main thread waits for it: the tails as they are, reading only what the
    // step wrote, into the drawer's pixels of width × height (RGBA, unpremultiplied as GL blends
    // them, row 0 at the bottom), valid until the next draw. Empty until the particles are made.
    void stepForNextFrame();
    std::span<const std::uint8_t> drawTails(int width, int height);
    // Per row of those pixels, the columns that the last drawTails drew.
    KLVDrawnColumns drawnColumns() const { return pixels_.drawnColumns(); }

    // The particle steps, public for the animation's checks and benchmarks.
    void createFlightObjectsIfNeeded();
    // Moves, respawns and ages the heads (the next frame draws them).
    void moveFOVertexes();
    // The heads: place, wind, opacity `a`, age `step`, wind speed `b` (after a move), `live`.
    std::span<const VertexData> heads() const { return heads_; }
    // The place of particle i `layer` frames ago (layer 0: the head).
    Point tailPoint(int i, int layer) const;
    // How many of particle i's segments are drawn (0 … tailLength − 1).
    int segmentCount(int i) const { return grown_[static_cast<std::size_t>(i)]; }
    // Segments that the last frame drew: the grown ones that reach into the view.
    int drawnSegmentCount() const { return drawnSegments_; }

    // The opacity of a point of age `step` (steps of 160).
    static float opacityForStep(float step);

private:
    void setRandomVertexForIndex(int i);
    void createFrameBufferAndTextureIfNeeded();
    void renderFOPoints();

    int flightObjectsCount_ = 800;
    float foSize_ = 1.0f;
    float ribbonImageScale_ = 1.0f;  // pixels a point of the ribbon image "foWithTail"
    std::vector<VertexData> heads_;
    // Tail places, slot-major: (x, y) of particle i in ring slot s at (s × count + i) × 2.
    std::vector<float> ring_;
    int headSlot_ = 0;
    std::vector<std::uint8_t> grown_;
    bool drawnSinceMove_ = false;
    KLVTailPixels pixels_;
    std::vector<KLVTailSegment> segments_;
    int drawnSegments_ = 0;

    KLVParticleRenderTarget target_;
    std::shared_ptr<ForecastAnimationTexture> foTexture_;
};

}  // namespace kelvra
