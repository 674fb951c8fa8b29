#pragma once
// The wind on current devices: particles with tails of their last 35 places, drawn as textured
// ribbons into one drawable-sized texture every frame. Particles live only where the wind is at
// least 2; a head ages faster in light wind, and its whole tail fades with it.
//
// Per frame the CPU work follows the particles, not their tails: the tail places are a ring of
// layers (the newest layer takes the oldest one's slot), only the heads move and age, and only
// each tail's newest segment is built. A segment is one triangle that holds the segment's rectangle
// in its corner (twice as long and wide): the program draws only the rectangle, so a segment costs
// the rasteriser one triangle, not a quad's two. The segments stay where they were written; the
// program works out each one's place along its tail from its ring slot and the slot of the heads,
// and takes each particle's opacity from a vertex stream of four bytes a vertex: one ring slot's
// worth is written per frame and uploaded into every slot (no texture read per vertex). Each frame
// indexes only the grown segments that reach into the view, particle after particle and each tail
// from its head back, so that a tail's triangles lie together in the rasteriser's memory as on the
// screen.
// Main thread, inside the view's frame; or in two halves, the step on the main thread and the
// drawing wherever the view's context is current (see stepForNextFrame).

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/wind_animation/forecast_animation_particle_drawer.h"
#include "app/wind_animation/particle_image_texture.h"
#include "app/wind_animation/vertex_data.h"

namespace kelvra {

class ForecastAnimationFlightObjectWithTailShader;
class ForecastAnimationViewDelegate;
class GFSMapData;

class ForecastAnimationWindTailDrawer : public ForecastAnimationParticleDrawer {
public:
    static constexpr int kTailLength = 35;
    static constexpr int kStepsUntilDie = 160;
    static constexpr double kMoveFactor = 0.075;

    // The shader and the ribbon image ("foWithTail") are made in the view's context.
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
    // drawToTexture in two halves, for a view that draws off the main thread. stepForNextFrame, on
    // the main thread (the step asks the delegate for wind): makes the particles at the first frame,
    // and moves them on once a frame has drawn them. renderToTexture, with the view's context current
    // on any thread while the main thread waits for it: draws the tails as they are, reading only
    // what the step wrote. Call when ready for rendering.
    void stepForNextFrame();
    std::shared_ptr<ForecastAnimationTexture> renderToTexture();

    // The particle steps, public for the animation's checks and benchmarks.
    void createFlightObjectsIfNeeded();
    // Moves, respawns and ages the heads, then builds each tail's newest segment and the particles'
    // states (all CPU; the next drawToTexture uploads them).
    void moveFOVertexes();
    // The heads: place, wind, opacity `a`, age `step`, wind speed `b` (after a move), `live`.
    std::span<const VertexData> heads() const { return heads_; }
    // The place of particle i `layer` frames ago (layer 0: the head).
    Point tailPoint(int i, int layer) const;
    // How many of particle i's segments are drawn (0 … tailLength − 1).
    int segmentCount(int i) const { return grown_[static_cast<std::size_t>(i)]; }
    // Segments in the last draw call: the grown ones that reach into the view.
    int drawnSegmentCount() const { return static_cast<int>(indices_.size() / kCornersPerSegment); }

    // The opacity of a point of age `step` (steps of 160).
    static float opacityForStep(float step);

private:
    void setRandomVertexForIndex(int i);
    void writeNewestSegment(int i);
    void writeState(int i);
    void indexGrownSegments();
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
    // A segment's corner, twelve bytes: its place, then its ring slot, its place across the ribbon
    // (0 and 1 its sides) and along the segment (0 the newer point, 1 the older), read as the
    // program's RGBA.
    struct RibbonVertex {
        float x = 0;
        float y = 0;
        std::uint8_t slot = 0;
        std::uint8_t across = 0;
        std::uint8_t end = 0;
        std::uint8_t unused = 0;
    };
    static constexpr std::size_t kCornersPerSegment = 3;
    // Segment (s, i) at s × count + i, its corners one after another.
    std::vector<RibbonVertex> ribbon_;
    // The last draw's segments, one index a corner.
    std::vector<std::uint32_t> indices_;
    // One ring slot's vertex states: particle i's opacity (the first of four bytes) at each of its
    // segment's corners; every slot draws with the same.
    std::vector<std::uint8_t> states_;
    std::vector<bool> dirtySlots_;
    bool ribbonUploaded_ = false;
    bool drawnSinceMove_ = false;

    KLVParticleRenderTarget target_;
    std::uint32_t stateBuffer_ = 0;
    std::shared_ptr<ForecastAnimationTexture> foTexture_;
    std::unique_ptr<ForecastAnimationFlightObjectWithTailShader> foShader_;
};

}  // namespace kelvra
