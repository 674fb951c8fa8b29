#include "app/wind_animation/forecast_animation_wind_tail_drawer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "app/wind_animation/forecast_animation_texture.h"
#include "app/wind_animation/forecast_animation_view_delegate.h"
#include "app/wind_animation/gl_view.h"
#include "platform/gl/gl_context.h"
#include "platform/graphics/image.h"
#include "app/wind_animation/yq_shader.h"

namespace kelvra {

namespace {

// A point ages faster in lighter wind.
float tailAgeingForSpeed(float speed) { return speed < 2 ? 4.0f : speed < 4 ? 2.0f : 1.0f; }

}  // namespace

ForecastAnimationWindTailDrawer::ForecastAnimationWindTailDrawer(const std::shared_ptr<GLView>& glView)
    : ForecastAnimationParticleDrawer(glView, "ForecastAnimationWindTailDrawer", "foWithTail", false) {
    switchToMainEAGLContext();
    foShader_ = YQShader::make<ForecastAnimationFlightObjectWithTailShader>();
    switchToOldEAGLContext();
    // The program works the ribbon image out as it is drawn, at the image's scale.
    if (const std::optional<Image> image = Image::named("foWithTail")) ribbonImageScale_ = static_cast<float>(image->scale());
}

ForecastAnimationWindTailDrawer::~ForecastAnimationWindTailDrawer() {
    switchToMainEAGLContext();
    if (stateBuffer_ != 0 && GLContext::currentContext()) glDeleteBuffers(1, &stateBuffer_);
    switchToOldEAGLContext();
}

void ForecastAnimationWindTailDrawer::setFlightObjectsCount(int count) {
    if (heads_.empty() && count > 0) flightObjectsCount_ = count;
}

float ForecastAnimationWindTailDrawer::opacityForStep(float step) {
    const double t = static_cast<double>(step) / kStepsUntilDie;
    if (t < 0.1) return static_cast<float>(t / 0.1);
    if (t > 0.7) return static_cast<float>((1 - t) / (1 - 0.7));
    return 1;
}

Point ForecastAnimationWindTailDrawer::tailPoint(int i, int layer) const {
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
    drawnSinceMove_ = false;
    return foTexture_;
}

void ForecastAnimationWindTailDrawer::stepForNextFrame() {
    createFlightObjectsIfNeeded();
    if (drawnSinceMove_ && movesParticles) moveFOVertexes();
    drawnSinceMove_ = false;
}

std::shared_ptr<ForecastAnimationTexture> ForecastAnimationWindTailDrawer::renderToTexture() {
    createFrameBufferAndTextureIfNeeded();
    renderFOPoints();
    drawnSinceMove_ = true;
    return foTexture_;
}

void ForecastAnimationWindTailDrawer::createFlightObjectsIfNeeded() {
    if (!heads_.empty()) return;
    const auto count = static_cast<std::size_t>(flightObjectsCount_);
    const auto slots = static_cast<std::size_t>(kTailLength);
    heads_.assign(count, VertexData{});
    ring_.assign(slots * count * 2, 0.0f);
    grown_.assign(count, 0);
    states_.assign(count * kCornersPerSegment * 4, 0);
    dirtySlots_.assign(slots, true);

    ribbon_.assign(slots * count * kCornersPerSegment, RibbonVertex{});
    indices_.reserve(slots * count * kCornersPerSegment);
    static_assert(kTailLength <= 256, "a ring slot fits in a byte");
    for (std::size_t slot = 0; slot < slots; ++slot) {
        for (std::size_t i = 0; i < count; ++i) {
            RibbonVertex* corners = &ribbon_[(slot * count + i) * kCornersPerSegment];
            // (end, across) of the three corners: (0, 0), (2, 0) and (0, 2).
            for (std::size_t corner = 0; corner < kCornersPerSegment; ++corner) {
                corners[corner].slot = static_cast<std::uint8_t>(slot);
                corners[corner].end = corner == 1 ? 2 : 0;
                corners[corner].across = corner == 2 ? 2 : 0;
            }
        }
    }

    for (int i = 0; i < flightObjectsCount_; ++i) {
        setRandomVertexForIndex(i);
        heads_[static_cast<std::size_t>(i)].step = static_cast<float>(KLVWindRandom() % kStepsUntilDie);
        writeState(i);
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
    dirtySlots_[static_cast<std::size_t>(headSlot_)] = true;
    if (delegate != nullptr) delegate->newVertexes(heads_.data(), flightObjectsCount_, kMoveFactor);
    float* headPlaces = &ring_[static_cast<std::size_t>(headSlot_) * count * 2];
    for (int i = 0; i < flightObjectsCount_; ++i) {
        VertexData& head = heads_[static_cast<std::size_t>(i)];
        const float speed = std::sqrt(head.u * head.u + head.v * head.v);
        head.b = speed;
        const bool respawn = speed < 2 || head.step >= static_cast<float>(kStepsUntilDie) ||
                             KLVParticleLeftArea(head, mapViewport_);
        if (respawn) {
            setRandomVertexForIndex(i);
        } else {
            headPlaces[i * 2] = head.x;
            headPlaces[i * 2 + 1] = head.y;
            auto& grown = grown_[static_cast<std::size_t>(i)];
            if (grown < kTailLength - 1) ++grown;
            writeNewestSegment(i);
        }
        if (head.live == 1) {
            head.step += tailAgeingForSpeed(head.b);
            head.a = opacityForStep(head.step);
        } else {
            head.a = 1;
        }
        writeState(i);
    }
}

void ForecastAnimationWindTailDrawer::writeNewestSegment(int i) {
    const Point a = tailPoint(i, 0);
    const Point b = tailPoint(i, 1);
    const float ax = static_cast<float>(a.x), ay = static_cast<float>(a.y);
    const float bx = static_cast<float>(b.x), by = static_cast<float>(b.y);
    const float ex = ax - bx, ey = ay - by;
    const float length = std::sqrt(ex * ex + ey * ey);
    // A segment without length has no direction and covers nothing.
    const float px = length > 0 ? ey / length * foSize_ : 0;
    const float py = length > 0 ? ex / length * foSize_ : 0;
    const std::size_t segment = static_cast<std::size_t>(headSlot_) * static_cast<std::size_t>(flightObjectsCount_) +
                                static_cast<std::size_t>(i);
    // The segment's rectangle runs from a (end 0) to b (end 1) and from +p (across 0) to −p (across
    // 1); the triangle doubles it along both from the corner at a + p.
    RibbonVertex* vertex = &ribbon_[segment * kCornersPerSegment];
    vertex[0].x = ax + px;
    vertex[0].y = ay - py;
    vertex[1].x = 2 * bx - ax + px;
    vertex[1].y = 2 * by - ay - py;
    vertex[2].x = ax - 3 * px;
    vertex[2].y = ay + 3 * py;
}

void ForecastAnimationWindTailDrawer::writeState(int i) {
    const VertexData& head = heads_[static_cast<std::size_t>(i)];
    const float opacity = std::clamp(head.a, 0.0f, 1.0f);
    const std::uint8_t state[4] = {static_cast<std::uint8_t>(std::lround(opacity * 255)), 0, 0, 0};
    std::uint8_t* vertices = &states_[static_cast<std::size_t>(i) * kCornersPerSegment * 4];
    for (std::size_t corner = 0; corner < kCornersPerSegment; ++corner)
        std::copy(state, state + 4, vertices + corner * 4);
}

void ForecastAnimationWindTailDrawer::createFrameBufferAndTextureIfNeeded() {
    const auto view = glView();
    if (!view) return;
    if (!target_.resize(view->drawableWidth(), view->drawableHeight())) return;
    if (vertexBuffer_ != 0) glDeleteBuffers(1, &vertexBuffer_);
    if (indexBuffer_ != 0) glDeleteBuffers(1, &indexBuffer_);
    if (stateBuffer_ != 0) glDeleteBuffers(1, &stateBuffer_);
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    glGenBuffers(1, &stateBuffer_);
    ribbonUploaded_ = false;
}

void ForecastAnimationWindTailDrawer::indexGrownSegments() {
    const auto count = static_cast<std::uint32_t>(flightObjectsCount_);
    // Particles live in an area a tenth wider than the view on each side: segments wholly outside
    // the view (ribbon width included) are left out rather than clipped.
    const float minX = static_cast<float>(std::min(mapViewport_.left, mapViewport_.right)) - foSize_;
    const float maxX = static_cast<float>(std::max(mapViewport_.left, mapViewport_.right)) + foSize_;
    const float minY = static_cast<float>(std::min(mapViewport_.top, mapViewport_.bottom)) - foSize_;
    const float maxY = static_cast<float>(std::max(mapViewport_.top, mapViewport_.bottom)) + foSize_;
    indices_.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        const int grown = grown_[i];
        for (int behind = 0; behind < grown; ++behind) {
            const auto slot = static_cast<std::uint32_t>((headSlot_ + behind) % kTailLength);
            const std::size_t a = (slot * count + i) * 2;
            const std::size_t b = (((slot + 1) % kTailLength) * count + i) * 2;
            const float ax = ring_[a], ay = ring_[a + 1], bx = ring_[b], by = ring_[b + 1];
            if (std::max(ax, bx) < minX || std::min(ax, bx) > maxX || std::max(ay, by) < minY ||
                std::min(ay, by) > maxY)
                continue;
            const std::uint32_t c = (slot * count + i) * kCornersPerSegment;
            indices_.insert(indices_.end(), {c, c + 1, c + 2});
        }
    }
}

void ForecastAnimationWindTailDrawer::renderFOPoints() {
    if (target_.framebuffer() == 0) return;
    target_.bind();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!foTexture_) foTexture_ = std::make_shared<ForecastAnimationTexture>();
    foTexture_->texture = target_.texture();
    if (!foShader_ || !foShader_->isValid()) return;
    glUseProgram(foShader_->program());

    const auto count = static_cast<std::size_t>(flightObjectsCount_);
    const std::size_t slotBytes = count * kCornersPerSegment * sizeof(RibbonVertex);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    const bool statesAllocated = ribbonUploaded_;
    if (!ribbonUploaded_) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ribbon_.size() * sizeof(RibbonVertex)), ribbon_.data(),
                     GL_DYNAMIC_DRAW);
        std::fill(dirtySlots_.begin(), dirtySlots_.end(), false);
        ribbonUploaded_ = true;
    }
    indexGrownSegments();
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint32_t)),
                 indices_.data(), GL_STREAM_DRAW);
    for (std::size_t slot = 0; slot < dirtySlots_.size(); ++slot) {
        if (!dirtySlots_[slot]) continue;
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(slot * slotBytes), static_cast<GLsizeiptr>(slotBytes),
                        &ribbon_[slot * count * kCornersPerSegment]);
        dirtySlots_[slot] = false;
    }

    // The states of this frame, the same in every ring slot.
    glBindBuffer(GL_ARRAY_BUFFER, stateBuffer_);
    if (!statesAllocated) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(states_.size() * dirtySlots_.size()), nullptr,
                     GL_STREAM_DRAW);
    }
    for (std::size_t slot = 0; slot < dirtySlots_.size(); ++slot) {
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(slot * states_.size()),
                        static_cast<GLsizeiptr>(states_.size()), states_.data());
    }
    if (foShader_->state() >= 0) {
        const auto state = static_cast<GLuint>(foShader_->state());
        glEnableVertexAttribArray(state);
        glVertexAttribPointer(state, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4, nullptr);
    }
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, oneFlightObjectTexture_);
    glUniform1i(foShader_->flightObjectTexture(), 0);

    const auto position = static_cast<GLuint>(foShader_->position());
    glEnableVertexAttribArray(position);
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex), nullptr);
    glEnableVertexAttribArray(YQShader::kColorAttributeLocation);
    glVertexAttribPointer(YQShader::kColorAttributeLocation, 4, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(RibbonVertex),
                          reinterpret_cast<const void*>(offsetof(RibbonVertex, slot)));
    glUniformMatrix4fv(foShader_->projection(), 1, GL_FALSE, projection_.data());
    glUniform1f(foShader_->pointSize(), foSize_);
    glUniform1f(foShader_->headSlot(), static_cast<float>(headSlot_));
    glUniform1f(foShader_->tailLengthUniform(), static_cast<float>(kTailLength));
    glUniform1f(foShader_->pixelScale(), ribbonImageScale_);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
    if (foShader_->state() >= 0) glDisableVertexAttribArray(static_cast<GLuint>(foShader_->state()));
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace kelvra
