/*
 * Draws point-sprite particles over a fading copy of the previous frame, on the GPU. A frame runs
 * through drawToTexture in a fixed order: size the two targets, make the particles once, draw the
 * old trails into one target, add the sprites to that same target, swap roles, then move the
 * particles. Vertices, indices and ages are parallel arrays of foCount_ entries, so the count
 * stays fixed once they exist. Position, wind and colour come from the delegate, while this code
 * decides age, opacity and respawning.
 */
#include "app/wind_animation/forecast_animation_wind_drawer.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "app/analytics/klv_log.h"
#include "app/wind_animation/forecast_animation_texture.h"
#include "app/wind_animation/forecast_animation_view_delegate.h"
#include "app/wind_animation/fullscreen_texture_pass.h"
#include "app/wind_animation/gl_view.h"
#include "app/wind_animation/yq_shader.h"

namespace kelvra {

ForecastAnimationWindDrawer::ForecastAnimationWindDrawer(const std::shared_ptr<GLView>& glView)
    : ForecastAnimationParticleDrawer(glView, "ForecastAnimationWindDrawer", "foNew", true) {
    // GL objects belong to the context current at their creation, so both shaders are made between
    // the two switches.
    switchToMainEAGLContext();
    foShader_ = YQShader::make<ForecastAnimationFlightObjectShader>();
    foFadeShader_ = YQShader::make<ForecastAnimationFlightObjectFadeShader>();
    switchToOldEAGLContext();
}

// Defined here because the header only forward-declares the shader types, and unique_ptr needs
// them complete to delete them.
ForecastAnimationWindDrawer::~ForecastAnimationWindDrawer() = default;

void ForecastAnimationWindDrawer::setFoCount(int count) {
    // The index buffer is uploaded once and the draw call uses foCount_, so a change after the
    // particles exist is ignored, as is a count of zero or less.
    if (foVertexes_.empty() && count > 0) foCount_ = count;
}

std::shared_ptr<ForecastAnimationTexture> ForecastAnimationWindDrawer::drawToTexture() {
    if (!isReadyForRendering()) return nullptr;
    createFrameBufferAndTextureIfNeeded();
    createFOObjectsIfNeeded();
    // This leaves its target bound, and renderFOPoints draws into whatever is bound, so the two
    // must stay in this order.
    fadeOutFlightObjects();
    renderFOPoints();
    // The target just drawn becomes the source of the next fade. foTexture_ already holds its
    // texture name, so the swap does not affect what is returned.
    isOddFrame_ = !isOddFrame_;
    moveFOVertexes();
    return foTexture_;
}

void ForecastAnimationWindDrawer::setRandomVertexForIndex(int i) {
    VertexData& vertex = foVertexes_[static_cast<std::size_t>(i)];
    KLVSpawnParticleAt(vertex, mapViewport_);
    // White is the fallback colour; the delegate may replace it below.
    vertex.r = vertex.g = vertex.b = 1;
    steps_[static_cast<std::size_t>(i)] = 0;
    if (delegate != nullptr) delegate->vertexForFieldPoint(&vertex);
    // Comes last because the opacity depends on both the reset age and the wind that the delegate
    // filled in.
    setVertexAlphaForIndex(i);
}

void ForecastAnimationWindDrawer::setVertexAlphaForIndex(int i) {
    VertexData& vertex = foVertexes_[static_cast<std::size_t>(i)];
    // Opacity rises over the first third of life and then holds: step 13 gives t = 0.1 and 0.3,
    // and from step 43 it is 1. Wind below 2 dims it further, so speed 1 at step 13 gives 0.3 × 1
    // / 10 = 0.03.
    const double t = static_cast<double>(steps_[static_cast<std::size_t>(i)]) / kFlightObjectMaxLifeSteps;
    const double fadeIn = t < 0.33 ? 3 * t : 1;
    const float speed = std::sqrt(vertex.u * vertex.u + vertex.v * vertex.v);
    vertex.a = static_cast<float>(speed < 2 ? fadeIn * speed / 10 : fadeIn);
}

void ForecastAnimationWindDrawer::createFOObjectsIfNeeded() {
    if (!foVertexes_.empty()) return;
    const auto count = static_cast<std::size_t>(foCount_);
    foVertexes_.assign(count, VertexData{});
    foIndexes_.resize(count);
    steps_.assign(count, 0);
    for (int i = 0; i < foCount_; ++i) {
        foIndexes_[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i);
        setRandomVertexForIndex(i);
        // Random ages from 0 to 129 keep the particles from all expiring in the same frame. The
        // spawn above reset the age to 0 and set the opacity for it, so the opacity is worked out
        // again.
        steps_[static_cast<std::size_t>(i)] = KLVWindRandom() % kFlightObjectMaxLifeSteps;
        setVertexAlphaForIndex(i);
    }
}

void ForecastAnimationWindDrawer::moveFOVertexes() {
    if (foVertexes_.empty()) return;
    // Must precede the loop: the area test needs the new places and the opacity needs the new
    // wind.
    if (delegate != nullptr) delegate->newVertexes(foVertexes_.data(), foCount_, kMoveFactor);
    for (int i = 0; i < foCount_; ++i) {
        int& step = steps_[static_cast<std::size_t>(i)];
        if (step >= kFlightObjectMaxLifeSteps) {
            step = 0;
            setRandomVertexForIndex(i);
        } else if (KLVParticleLeftArea(foVertexes_[static_cast<std::size_t>(i)], mapViewport_)) {
            setRandomVertexForIndex(i);
        } else {
            // Opacity uses the age before the increment, so a fresh particle is still at 0 after
            // its first move and reaches 3 / 130 after the second.
            setVertexAlphaForIndex(i);
            ++step;
        }
    }
}

void ForecastAnimationWindDrawer::createFrameBufferAndTextureIfNeeded() {
    const auto view = glView();
    if (!view) return;
    const int width = view->drawableWidth();
    const int height = view->drawableHeight();
    if (width == targets_[0].width() && height == targets_[0].height() && targets_[0].texture() != 0) return;
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Creating fo texture %dx%d", width, height);
    // Both targets are resized together, since each one is the other's source in the next frame.
    for (auto& target : targets_) target.resize(width, height);
}

void ForecastAnimationWindDrawer::fadeOutFlightObjects() {
    // Drawing into a texture while sampling it is undefined in GL, so the old trails are read from
    // the other target. On an even frame, target 0 is drawn from target 1.
    const KLVParticleRenderTarget& target = targets_[isOddFrame_ ? 1 : 0];
    const KLVParticleRenderTarget& source = targets_[isOddFrame_ ? 0 : 1];
    target.bind();
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "incomplete %x", status);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (foFadeShader_) {
        KLVDrawFullScreenTexture(*foFadeShader_, source.texture(),
                                 {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    }
    if (!foTexture_) foTexture_ = std::make_shared<ForecastAnimationTexture>();
    // The same shared object is handed out every frame; only the texture name in it alternates.
    foTexture_->texture = target.texture();
}

void ForecastAnimationWindDrawer::renderFOPoints() {
    if (!foShader_ || !foShader_->isValid()) return;
    if (vertexBuffer_ == 0) {
        glGenBuffers(1, &vertexBuffer_);
        glGenBuffers(1, &indexBuffer_);
        // The indices are simply 0 to foCount_ − 1 and never change, so one upload is enough. The
        // particles must already exist here.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(foIndexes_.size() * sizeof(std::uint32_t)),
                     foIndexes_.data(), GL_STATIC_DRAW);
    }
    glEnable(GL_BLEND);
    // Additive blending: overlapping sprites and trails sum up, clamped at the target's maximum.
    glBlendFunc(GL_ONE, GL_ONE);
    glUseProgram(foShader_->program());
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(foVertexes_.size() * sizeof(VertexData)),
                 foVertexes_.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    const auto position = static_cast<GLuint>(foShader_->position());
    glEnableVertexAttribArray(position);
    // The null pointer is offset 0 in the bound buffer, so the position is read from the first two
    // floats of each record.
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, sizeof(VertexData), nullptr);
    glEnableVertexAttribArray(YQShader::kColorAttributeLocation);
    glVertexAttribPointer(YQShader::kColorAttributeLocation, 4, GL_FLOAT, GL_FALSE, sizeof(VertexData),
                          reinterpret_cast<const void*>(offsetof(VertexData, r)));
    glUniformMatrix4fv(foShader_->projection(), 1, GL_FALSE, projection_.data());
    glUniform1f(foShader_->pointSize(), foSize_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, oneFlightObjectTexture_);
    glUniform1i(foShader_->flightObjectTexture(), 0);
    glDrawElements(GL_POINTS, foCount_, GL_UNSIGNED_INT, nullptr);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace kelvra
