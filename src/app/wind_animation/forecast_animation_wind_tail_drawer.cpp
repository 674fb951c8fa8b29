/*
 * Keeps particles with a ring of past places and turns them into ribbon segments that
 * KLVTailPixels rasterises on the CPU. drawToTexture does a whole frame with an upload to GL,
 * while stepForNextFrame and drawTails split it into a move and a draw. Both routes share
 * drawnSinceMove_, which keeps a drawn frame from being followed by two moves. A move turns the
 * ring back by one slot, lets the delegate shift the heads, then records or respawns each one.
 * Ring indexing uses flightObjectsCount_ as its stride, so the count is fixed once the heads
 * exist.
 */
#include "app/wind_animation/forecast_animation_wind_tail_drawer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "app/wind_animation/forecast_animation_texture.h"
#include "app/wind_animation/forecast_animation_view_delegate.h"
#include "app/wind_animation/gl_view.h"
#include "platform/graphics/image.h"

namespace kelvra {

namespace {

// A point ages faster in lighter wind.
float tailAgeingForSpeed(float speed) { return speed < 2 ? 4.0f : speed < 4 ? 2.0f : 1.0f; }

}  // namespace

ForecastAnimationWindTailDrawer::ForecastAnimationWindTailDrawer(const std::shared_ptr<GLView>& glView)
    : ForecastAnimationParticleDrawer(glView, "ForecastAnimationWindTailDrawer", "foWithTail", false) {
    // The tails work the ribbon image out as they are drawn, at the image's scale.
    if (const std::optional<Image> image = Image::named("foWithTail")) ribbonImageScale_ = static_cast<float>(image->scale());
}

ForecastAnimationWindTailDrawer::~ForecastAnimationWindTailDrawer() = default;

void ForecastAnimationWindTailDrawer::setFlightObjectsCount(int count) {
    // The heads, the ring and the grown counts are all sized from this count, so it is ignored
    // once they exist.
    if (heads_.empty() && count > 0) flightObjectsCount_ = count;
}

float ForecastAnimationWindTailDrawer::opacityForStep(float step) {
    // Fades in over the first tenth of life and out over the last three tenths: step 8 gives 0.5,
    // step 80 gives 1 and step 136 gives 0.5. Past 160 the result is negative, so drawTails clamps
    // it.
    const double t = static_cast<double>(step) / kStepsUntilDie;
    if (t < 0.1) return static_cast<float>(t / 0.1);
    if (t > 0.7) return static_cast<float>((1 - t) / (1 - 0.7));
    return 1;
}

Point ForecastAnimationWindTailDrawer::tailPoint(int i, int layer) const {
    // The head slot moves downwards, so older places lie at higher slots and wrap: with the head
    // in slot 33, layer 3 is in slot (33 + 3) % 35 = 1.
    const auto slot = static_cast<std::size_t>((headSlot_ + layer) % kTailLength);
    const std::size_t at = (slot * static_cast<std::size_t>(flightObjectsCount_) + static_cast<std::size_t>(i)) * 2;
    return Point(ring_[at], ring_[at + 1]);
}

std::shared_ptr<ForecastAnimationTexture> ForecastAnimationWindTailDrawer::drawToTexture() {
    if (!isReadyForRendering()) return nullptr;
    createFrameBufferAndTextureIfNeeded();
    createFlightObjectsIfNeeded();
    renderFOPoints();
    if (movesParticles) moveFOVertexes();
    // drawTails set this flag, but the move for that frame is already settled here; left set, a
    // following stepForNextFrame would move the particles again.
    drawnSinceMove_ = false;
    return foTexture_;
}

void ForecastAnimationWindTailDrawer::stepForNextFrame() {
    createFlightObjectsIfNeeded();
    // Without a draw since the last move nothing moves, so repeated steps do not skip places, and
    // the spawn state gets its own frame first.
    if (drawnSinceMove_ && movesParticles) moveFOVertexes();
    drawnSinceMove_ = false;
}

std::span<const std::uint8_t> ForecastAnimationWindTailDrawer::drawTails(int width, int height) {
    if (heads_.empty() || !hasProjection_) return {};
    pixels_.prepare(width, height, projection_, foSize_, ribbonImageScale_);
    // Particle after particle, each tail from its head back.
    segments_.clear();
    const auto count = static_cast<std::size_t>(flightObjectsCount_);
    KLVTailSegment segment;
    segment.segments = kTailLength - 1;
    for (std::size_t i = 0; i < count; ++i) {
        // One opacity serves the whole tail. Clamping comes before the byte conversion because a
        // head aged past its limit has a negative value; 0.25 becomes 64.
        const float opacity = std::clamp(heads_[i].a, 0.0f, 1.0f);
        segment.opacity = static_cast<std::uint8_t>(std::lround(opacity * 255));
        if (segment.opacity == 0) continue;
        const int grown = grown_[i];
        // A tail with n grown segments joins n + 1 places. As n is at most 34, the last place read
        // is 34 slots behind the head, so the ring never wraps onto the head and slots not yet
        // written since the spawn are not read.
        for (int behind = 0; behind < grown; ++behind) {
            const auto slot = static_cast<std::size_t>((headSlot_ + behind) % kTailLength);
            const auto next = static_cast<std::size_t>((headSlot_ + behind + 1) % kTailLength);
            segment.ax = ring_[(slot * count + i) * 2];
            segment.ay = ring_[(slot * count + i) * 2 + 1];
            segment.bx = ring_[(next * count + i) * 2];
            segment.by = ring_[(next * count + i) * 2 + 1];
            segment.behind = behind;
            segments_.push_back(segment);
        }
    }
    drawnSegments_ = pixels_.drawFrame(segments_);
    // Set only once the tails are really drawn; the early return above leaves the particles where
    // they are.
    drawnSinceMove_ = true;
    return pixels_.pixels();
}

void ForecastAnimationWindTailDrawer::createFlightObjectsIfNeeded() {
    if (!heads_.empty()) return;
    const auto count = static_cast<std::size_t>(flightObjectsCount_);
    const auto slots = static_cast<std::size_t>(kTailLength);
    heads_.assign(count, VertexData{});
    ring_.assign(slots * count * 2, 0.0f);
    grown_.assign(count, 0);
    for (int i = 0; i < flightObjectsCount_; ++i) {
        setRandomVertexForIndex(i);
        // Set after the spawn, which resets the age to 0. Spreading the ages over 0 to 159 avoids
        // a mass respawn.
        heads_[static_cast<std::size_t>(i)].step = static_cast<float>(KLVWindRandom() % kStepsUntilDie);
    }
}

void ForecastAnimationWindTailDrawer::setRandomVertexForIndex(int i) {
    VertexData& head = heads_[static_cast<std::size_t>(i)];
    KLVSpawnParticleAt(head, mapViewport_);
    head.r = head.g = head.b = head.a = 1;
    head.live = 1;
    head.step = 0;
    if (delegate != nullptr) delegate->vertexForFieldPoint(&head);
    // The tail collapses onto the spawn point: nothing of it is drawn until it grows again.
    grown_[static_cast<std::size_t>(i)] = 0;
    // Writes into the current head slot, so during a move headSlot_ must already have advanced.
    const std::size_t at =
        (static_cast<std::size_t>(headSlot_) * static_cast<std::size_t>(flightObjectsCount_) + static_cast<std::size_t>(i)) * 2;
    ring_[at] = head.x;
    ring_[at + 1] = head.y;
}

void ForecastAnimationWindTailDrawer::moveFOVertexes() {
    if (heads_.empty()) return;
    const auto count = static_cast<std::size_t>(flightObjectsCount_);
    // The oldest layer's slot takes the heads.
    headSlot_ = (headSlot_ + kTailLength - 1) % kTailLength;
    if (delegate != nullptr) delegate->newVertexes(heads_.data(), flightObjectsCount_, kMoveFactor);
    float* headPlaces = &ring_[static_cast<std::size_t>(headSlot_) * count * 2];
    for (int i = 0; i < flightObjectsCount_; ++i) {
        VertexData& head = heads_[static_cast<std::size_t>(i)];
        const float speed = std::sqrt(head.u * head.u + head.v * head.v);
        // Stored after newVertexes, which refreshes the colour and would overwrite it. From here b
        // holds the speed that sets the ageing rate below.
        head.b = speed;
        // A new spawn point is not tested for calm until the next move. With no grown segments it
        // draws nothing meanwhile, so a particle landing in calm air respawns unseen.
        const bool respawn = speed < 2 || head.step >= static_cast<float>(kStepsUntilDie) ||
                             KLVParticleLeftArea(head, mapViewport_);
        if (respawn) {
            setRandomVertexForIndex(i);
        } else {
            headPlaces[i * 2] = head.x;
            headPlaces[i * 2 + 1] = head.y;
            auto& grown = grown_[static_cast<std::size_t>(i)];
            // 35 places make at most 34 segments.
            if (grown < kTailLength - 1) ++grown;
        }
        if (head.live == 1) {
            // At a steady speed of 3 a head gains 2 steps a move and lasts about 80 moves; from
            // speed 4 upwards it lasts about 160.
            head.step += tailAgeingForSpeed(head.b);
            head.a = opacityForStep(head.step);
        } else {
            head.a = 1;
        }
    }
}

void ForecastAnimationWindTailDrawer::createFrameBufferAndTextureIfNeeded() {
    const auto view = glView();
    if (view) target_.resize(view->drawableWidth(), view->drawableHeight());
}

void ForecastAnimationWindTailDrawer::renderFOPoints() {
    if (target_.texture() == 0) return;
    const std::span<const std::uint8_t> tails = drawTails(target_.width(), target_.height());
    if (!foTexture_) foTexture_ = std::make_shared<ForecastAnimationTexture>();
    foTexture_->texture = target_.texture();
    glBindTexture(GL_TEXTURE_2D, target_.texture());
    // drawTails returns an empty span when it has no heads or projection; the size check keeps GL
    // from reading past the pixels, and the texture then keeps its former content.
    if (tails.size() == static_cast<std::size_t>(target_.width()) * static_cast<std::size_t>(target_.height()) * 4) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Replaces the pixels within the existing storage. The rows already run bottom-up as GL
        // expects, so no flip is needed.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, target_.width(), target_.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        tails.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace kelvra
