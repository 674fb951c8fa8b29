#include "app/wind_animation/forecast_animation_background_drawer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "app/analytics/klv_log.h"
#include "app/forecast/gfs_map_data.h"
#include "app/wind_animation/forecast_animation_texture.h"
#include "app/wind_animation/fullscreen_texture_pass.h"
#include "app/wind_animation/gl_view.h"
#include "app/wind_animation/yq_shader.h"
#include "platform/gl/gl_context.h"

namespace kelvra {

namespace {

// A grid size as a GL size (saturating).
int backgroundGridSide(std::uint64_t pixels) {
    return pixels > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                                : static_cast<int>(pixels);
}

}  // namespace

ForecastAnimationBackgroundDrawer::ForecastAnimationBackgroundDrawer(const std::shared_ptr<GLView>& glView)
    : ForecastAnimationDrawer(glView, "ForecastAnimationBackgroundDrawer") {
    switchToMainEAGLContext();
    shader_ = YQShader::make<ForecastAnimationBackgroundShader>();
    copyShader_ = YQShader::make<ForecastAnimationFullscreenTextureShader>();
    switchToOldEAGLContext();
    shouldRedraw_ = false;
}

ForecastAnimationBackgroundDrawer::~ForecastAnimationBackgroundDrawer() { deleteObjects(); }

void ForecastAnimationBackgroundDrawer::deleteObjects() {
    GLContext::performInContext(buffersContext_, [this] {
        if (vertexBuffer_ != 0) glDeleteBuffers(1, &vertexBuffer_);
        if (indexBuffer_ != 0) glDeleteBuffers(1, &indexBuffer_);
        if (copyTexture_ != 0) glDeleteTextures(1, &copyTexture_);
    });
    vertexBuffer_ = indexBuffer_ = copyTexture_ = 0;
    copyWidth_ = copyHeight_ = 0;
    copyValid_ = false;
}

void ForecastAnimationBackgroundDrawer::setBgColorFunctor(KLVColorFunctor functor) {
    if (!functor && !bgColorFunctor_) return;
    bgColorFunctor_ = std::move(functor);
    worldTexture_.reset();
}

void ForecastAnimationBackgroundDrawer::setMapData(std::shared_ptr<GFSMapData> mapData) {
    if (mapData == mapData_) return;
    mapData_ = std::move(mapData);
    worldTexture_.reset();
}

void ForecastAnimationBackgroundDrawer::setMapViewport(const EdgeInsets& viewport, const EdgeInsets& boundingBox,
                                                       double dx, double dy, std::shared_ptr<GFSMapData> mapData,
                                                       std::optional<map::Projection> mapProjection) {
    shouldRedraw_ = true;
    mapViewport_ = viewport;
    boundingBox_ = boundingBox;
    dx_ = dx;
    dy_ = dy;
    mapProjection_ = std::move(mapProjection);
    setMapData(std::move(mapData));
    projection_ = GLMatrix4MakeOrtho(static_cast<float>(viewport.left), static_cast<float>(viewport.right),
                                     static_cast<float>(viewport.bottom), static_cast<float>(viewport.top), -1, 1);
    createVerticesAndIndices();
    geometryUploaded_ = false;
    isReady_ = true;
}

void ForecastAnimationBackgroundDrawer::createVerticesAndIndices() {
    const double height = mapViewport_.bottom;
    // Under one point (or not a number) there are no rows.
    rows_ = height >= 1 ? static_cast<int>(std::min<double>(height, kMaxRows)) : 0;
    const map::VisibleRegion region = mapProjection_ ? mapProjection_->visibleRegion() : map::VisibleRegion{};
    const bool crossing = region.nearRight.longitude < region.nearLeft.longitude;
    const std::size_t strips = crossing ? 2 : 1;
    const std::size_t rows = static_cast<std::size_t>(rows_);
    const std::size_t vertexCount = rows * 2 * strips;
    const std::size_t indexCount = rows > 0 ? (rows - 1) * 6 * strips : 0;
    if (vertexCount != vertices_.size() || indexCount != indices_.size()) {
        vertices_.assign(vertexCount, {});
        indices_.assign(indexCount, 0);
    }
    if (rows_ == 0) return;
    const double cellHeight = std::ceil(height / rows_);
    if (!crossing) {
        p_creareVertices(vertices_.data(), indices_.data(), rows_, 0, 0, mapViewport_.right, std::nullopt, std::nullopt,
                         cellHeight);
        return;
    }
    const double x180 = mapProjection_->pointForCoordinate({region.nearRight.latitude, 180}).x;
    p_creareVertices(vertices_.data(), indices_.data(), rows_, 0, 0, x180, std::nullopt, 180.0, cellHeight);
    p_creareVertices(vertices_.data() + 2 * rows, indices_.data() + 6 * (rows - 1), rows_,
                     static_cast<std::uint32_t>(2 * rows), x180, mapViewport_.right, kEastStripLongitude, std::nullopt,
                     cellHeight);
}

void ForecastAnimationBackgroundDrawer::p_creareVertices(ForecastAnimationBackgroundVertex* vertices,
                                                         std::uint32_t* indices, int verticalCount,
                                                         std::uint32_t startIndex, double leftX, double rightX,
                                                         std::optional<double> forcedLeftLongitude,
                                                         std::optional<double> forcedRightLongitude,
                                                         double cellHeight) const {
    for (int k = 0; k + 1 < verticalCount; ++k) {
        const std::uint32_t s = startIndex + 2 * static_cast<std::uint32_t>(k);
        const std::uint32_t quad[6] = {s, s + 2, s + 1, s + 2, s + 3, s + 1};
        std::copy(quad, quad + 6, indices + 6 * k);
    }
    auto coordinateAt = [this](double x, double y) {
        return mapProjection_ ? mapProjection_->coordinateForPoint({x, y}) : LocationCoordinate2D{};
    };
    auto texAt = [this](double latitude, double longitude) {
        return mapData_ ? mapData_->uvTexForCoordinate({latitude, longitude}) : std::pair<double, double>{0, 0};
    };
    const bool forceLeft = forcedLeftLongitude && *forcedLeftLongitude > -180;
    const bool forceRight = forcedRightLongitude && *forcedRightLongitude > -180;
    double rightLongitude = 0;
    for (int i = 0; i < verticalCount; ++i) {
        const double y = i * cellHeight;
        const LocationCoordinate2D left = coordinateAt(leftX, y);
        if (i == 0) rightLongitude = coordinateAt(rightX, 0).longitude;
        const double leftLongitude = forceLeft ? *forcedLeftLongitude : left.longitude;
        const double eastLongitude = forceRight ? *forcedRightLongitude : rightLongitude;
        const auto [uL, vL] = texAt(left.latitude, leftLongitude);
        const auto [uR, vR] = texAt(left.latitude, eastLongitude);
        vertices[2 * i] = {static_cast<float>(leftX), static_cast<float>(y), static_cast<float>(uL),
                           static_cast<float>(vL)};
        vertices[2 * i + 1] = {static_cast<float>(rightX), static_cast<float>(y), static_cast<float>(uR),
                               static_cast<float>(vR)};
    }
}

bool ForecastAnimationBackgroundDrawer::drawIntoViewport() {
    if (!isReady_ || indices_.empty()) return false;
    if (!buffersCreated_) createBuffersIfNeeded();
    if (!buffersCreated_) return false;  // no context to draw with
    // The caller's framebuffer and viewport are the ones drawn into.
    GLint target = 0;
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    const bool sameSize = copyValid_ && copyWidth_ == viewport[2] && copyHeight_ == viewport[3];
    if (!shouldRedraw_ && sameSize && copyShader_ && copyShader_->isValid()) {
        KLVDrawFullScreenTexture(*copyShader_, copyTexture_, KLVBlendFactors::premultipliedOver());
        return true;
    }
    if (!worldTexture_ && mapData_) {
        worldTexture_ = std::make_shared<ForecastAnimationWorldTexture>(
            mapData_->bitmapData(), backgroundGridSide(mapData_->width()), backgroundGridSide(mapData_->height()),
            mapData_->speedMax(), bgColorFunctor_);
    }
    if (worldTexture_) worldTexture_->drawTextures();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (!drawRows()) return false;
    keepCopy(viewport[0], viewport[1], viewport[2], viewport[3]);
    shouldRedraw_ = false;
    return true;
}

bool ForecastAnimationBackgroundDrawer::drawRows() {
    if (!worldTexture_ || worldTexture_->speedTexture() == 0 || worldTexture_->colorTexture() == 0) return false;
    if (!shader_ || !shader_->isValid()) return false;
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    if (!geometryUploaded_) {
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(vertices_.size() * sizeof(ForecastAnimationBackgroundVertex)),
                     vertices_.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint32_t)),
                     indices_.data(), GL_STREAM_DRAW);
        geometryUploaded_ = true;
    }

    glUseProgram(shader_->program());
    constexpr GLsizei stride = sizeof(ForecastAnimationBackgroundVertex);
    const auto position = static_cast<GLuint>(shader_->position());
    const auto uv = static_cast<GLuint>(shader_->uv());
    glEnableVertexAttribArray(position);
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(uv);
    glVertexAttribPointer(uv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glActiveTexture(GL_TEXTURE0);
    // The grid itself: the shader blends its points (see the shader).
    glBindTexture(GL_TEXTURE_2D, worldTexture_->speedTexture());
    glUniform1i(shader_->texture(), 0);
    glUniform2f(shader_->gridSize(), static_cast<float>(std::max(worldTexture_->width(), 1)),
                static_cast<float>(std::max(worldTexture_->height(), 1)));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, worldTexture_->colorTexture());
    glUniform1i(shader_->colorTexture(), 1);
    glActiveTexture(GL_TEXTURE0);
    glUniformMatrix4fv(shader_->projection(), 1, GL_FALSE, projection_.data());

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

void ForecastAnimationBackgroundDrawer::keepCopy(int x, int y, int width, int height) {
    copyValid_ = false;
    if (width <= 0 || height <= 0) return;
    glActiveTexture(GL_TEXTURE0);
    if (copyTexture_ == 0) glGenTextures(1, &copyTexture_);
    glBindTexture(GL_TEXTURE_2D, copyTexture_);
    if (width != copyWidth_ || height != copyHeight_) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        copyWidth_ = width;
        copyHeight_ = height;
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    copyValid_ = true;
}

void ForecastAnimationBackgroundDrawer::createBuffersIfNeeded() {
    switchToMainEAGLContext();
    if (GLContext::currentContext()) {
        deleteObjects();
        buffersContext_ = GLContext::currentContext();
        glGenBuffers(1, &vertexBuffer_);
        glGenBuffers(1, &indexBuffer_);
        geometryUploaded_ = false;
        buffersCreated_ = true;
    }
    switchToOldEAGLContext();
}

}  // namespace kelvra
