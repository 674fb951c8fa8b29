/*
 * Renders the forecast grid as a coloured field under the current map view and keeps a CPU copy of
 * the result. A viewport update only rebuilds the row geometry and marks the field for redrawing;
 * the GL work waits for the next draw call. That call makes the buffers and world texture if
 * needed, then either draws everything or shifts the kept pixels and draws the uncovered strips.
 * Both routes go through the same region step, which clears, draws and reads back one rectangle.
 * The kept pixels, their size, origin and scale must change together, since the next pan is
 * measured from them.
 */
#include "app/wind_animation/forecast_animation_background_drawer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "app/analytics/klv_log.h"
#include "app/forecast/gfs_map_data.h"
#include "app/wind_animation/forecast_animation_texture.h"
#include "app/wind_animation/gl_view.h"
#include "app/wind_animation/yq_shader.h"
#include "platform/gl/gl_context.h"
#include "platform/map/mercator.h"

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
    // Shader objects belong to the context that is current when they are made, so the view's
    // context is switched in for this and the previous one put back.
    switchToMainEAGLContext();
    shader_ = YQShader::make<ForecastAnimationBackgroundShader>();
    switchToOldEAGLContext();
    shouldRedraw_ = false;
}

ForecastAnimationBackgroundDrawer::~ForecastAnimationBackgroundDrawer() { deleteObjects(); }

void ForecastAnimationBackgroundDrawer::deleteObjects() {
    // Buffer names have meaning only where they were generated, so deletion runs in the remembered
    // context and not in whichever one is current. Zeroing the names afterwards makes a repeated
    // call delete nothing.
    GLContext::performInContext(buffersContext_, [this] {
        if (vertexBuffer_ != 0) glDeleteBuffers(1, &vertexBuffer_);
        if (indexBuffer_ != 0) glDeleteBuffers(1, &indexBuffer_);
    });
    vertexBuffer_ = indexBuffer_ = 0;
}

void ForecastAnimationBackgroundDrawer::setBgColorFunctor(KLVColorFunctor functor) {
    if (!functor && !bgColorFunctor_) return;
    bgColorFunctor_ = std::move(functor);
    worldTexture_.reset();
    // Kept pixels hold the old colours, so even a pure pan must now draw the whole field. The
    // redraw flag is left alone, which is why the old field stays up until a viewport update or a
    // size change.
    fieldStale_ = true;
}

void ForecastAnimationBackgroundDrawer::setMapData(std::shared_ptr<GFSMapData> mapData) {
    if (mapData == mapData_) return;
    mapData_ = std::move(mapData);
    worldTexture_.reset();
    fieldStale_ = true;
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
    // The frame and projection must both be in place before the geometry is rebuilt below, because
    // every vertex takes its texture coordinates from them.
    setMapData(std::move(mapData));
    // Bottom is passed as the view's height and top as 0, which flips the axis: view y 0 lands at
    // clip +1 and y = height at clip -1, so vertices can stay in view points with y running down.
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
    // The right edge has a smaller longitude than the left only when the view spans the
    // antimeridian, for example 170 on the left and -170 on the right. A single strip would then
    // interpolate backwards through nearly all longitudes.
    const bool crossing = region.nearRight.longitude < region.nearLeft.longitude;
    const std::size_t strips = crossing ? 2 : 1;
    const std::size_t rows = static_cast<std::size_t>(rows_);
    const std::size_t vertexCount = rows * 2 * strips;
    // Each pair of neighbouring rows bounds one cell of two triangles. 844 rows give 1688 vertices
    // and 843 * 6 = 5058 indices, doubled when there are two strips. A single row gives no
    // indices, and drawing then reports false.
    const std::size_t indexCount = rows > 0 ? (rows - 1) * 6 * strips : 0;
    if (vertexCount != vertices_.size() || indexCount != indices_.size()) {
        vertices_.assign(vertexCount, {});
        indices_.assign(indexCount, 0);
    }
    if (rows_ == 0) return;
    // Rounding up keeps row positions on whole points. A height of 844 gives 844 rows 1 point
    // apart, the last at 843; a height of 1366 is capped at 1000 rows 2 points apart, which run
    // past the bottom and are clipped.
    const double cellHeight = std::ceil(height / rows_);
    if (!crossing) {
        p_creareVertices(vertices_.data(), indices_.data(), rows_, 0, 0, mapViewport_.right, std::nullopt, std::nullopt,
                         cellHeight);
        return;
    }
    // Both strips meet at the view x of longitude 180. The west one ends there at 180 and the east
    // one starts there at its own forced longitude, so neither interpolates across the jump in
    // sign.
    const double x180 = mapProjection_->pointForCoordinate({region.nearRight.latitude, 180}).x;
    p_creareVertices(vertices_.data(), indices_.data(), rows_, 0, 0, x180, std::nullopt, 180.0, cellHeight);
    // The east strip is stored behind the west one: its vertices start after 2 * rows entries and
    // its indices after 6 * (rows - 1). The start index shifts its triangles by the same vertex
    // count, or they would reuse the west strip's corners.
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
        // Even vertices lie on the left edge and odd ones on the right. For the first cell this
        // gives triangles 0, 2, 1 and 2, 3, 1, which share the diagonal from 2 to 1 and wind the
        // same way.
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
        // The right longitude is looked up once, at the top, and each row takes its latitude from
        // its left end. Every row is thus treated as a line of constant latitude between two fixed
        // view edges.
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
    lastChange_ = {};
    if (!isReady_ || indices_.empty()) return false;
    if (!buffersCreated_) createBuffersIfNeeded();
    if (!buffersCreated_) return false;  // no context to draw with
    // The caller's framebuffer and viewport are the ones drawn into.
    GLint target = 0;
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    const int width = viewport[2];
    const int height = viewport[3];
    if (width <= 0 || height <= 0) return false;
    // An empty pixel store counts as a different size, so after a failed draw the next call draws
    // the whole field even without a new viewport update.
    const bool sameSize = !fieldPixels_.empty() && fieldWidth_ == width && fieldHeight_ == height;
    if (!shouldRedraw_ && sameSize) return true;
    if (!worldTexture_ && mapData_) {
        worldTexture_ = std::make_shared<ForecastAnimationWorldTexture>(
            mapData_->bitmapData(), backgroundGridSide(mapData_->width()), backgroundGridSide(mapData_->height()),
            mapData_->speedMax(), bgColorFunctor_);
    }
    if (worldTexture_) worldTexture_->drawTextures();
    // Binding the caller's target and viewport again keeps the field from landing in whatever the
    // texture step left bound.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(viewport[0], viewport[1], width, height);

    const auto shift = sameSize && !fieldStale_ ? panShift(width, height) : std::nullopt;
    const map::MapPoint origin = mapProjection_ ? mapProjection_->mapPointForPoint({0, 0}) : map::MapPoint{};
    const double scale = mapProjection_ ? mapProjection_->scale() : 0;
    FieldChange change;
    change.changed = true;
    if (!shift) {
        fieldWidth_ = width;
        fieldHeight_ = height;
        fieldPixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        fieldOriginX_ = origin.x;
        fieldOriginY_ = origin.y;
        fieldScale_ = scale;
        change.drawn.push_back({0, 0, width, height});
    } else {
        const auto [sx, sy] = *shift;
        if (sx == 0 && sy == 0) {
            shouldRedraw_ = false;
            return true;
        }
        KLVShiftPixels(fieldPixels_, width, height, sx, sy);
        // The kept pixels now show the field from a corner whole pixels away from the old one.
        const double pixelsPerPoint = width / mapViewport_.right;
        // The origin advances by the whole pixels really moved, not to the map's exact new place,
        // so rounding errors do not add up over many small pans. At 3 pixels per point and scale
        // 1, an origin move of 10.1 to the east shifts by -30 pixels and the stored origin by 10;
        // the remaining 0.1 point goes into moveX.
        fieldOriginX_ -= sx / pixelsPerPoint / scale;
        fieldOriginY_ += sy / pixelsPerPoint / scale;
        change.shiftX = sx;
        change.shiftY = sy;
        // Content moved right uncovers columns at the left edge, content moved left at the right
        // edge. With width 1170 and a shift of -30 the new strip starts at column 1140 and is 30
        // wide.
        if (sx > 0) change.drawn.push_back({0, 0, sx, height});
        if (sx < 0) change.drawn.push_back({width + sx, 0, -sx, height});
        // The rows stop a row short of the bottom edge: what lies below them is drawn again (left
        // clear) wherever a vertical move put other pixels there.
        const double coveredPoints = (rows_ - 1) * std::ceil(mapViewport_.bottom / rows_);
        const int below = std::clamp(height - static_cast<int>(std::floor(coveredPoints * pixelsPerPoint)), 0, height);
        // Moving up also carries the clear band from under the last row into the picture, so the
        // strip covers it too. At 844 points and 3 pixels per point the rows cover 2529 of 2532
        // pixels; a shift of 12 then redraws 12 + 3 = 15 rows.
        if (sy > 0) change.drawn.push_back({0, 0, width, std::min(sy + below, height)});
        // Moving down uncovers the top rows and pushes field pixels into the band under the last
        // row. That band is redrawn as well, to match what a whole draw leaves there.
        if (sy < 0) {
            change.drawn.push_back({0, height + sy, width, -sy});
            if (below > 0) change.drawn.push_back({0, 0, width, below});
        }
    }
    // The rows are laid where the kept pixels put the field (under half a pixel from the map's place).
    const double moveX = shift ? map::shortestDeltaX(fieldOriginX_, origin.x) * scale : 0;
    const double moveY = shift ? (origin.y - fieldOriginY_) * scale : 0;
    for (const KLVPixelRect& rect : change.drawn) {
        if (!drawRegion(rect, moveX, moveY)) {
            // The store may already be shifted with its strips unfilled, so it is dropped entirely
            // instead of being kept half updated.
            fieldPixels_.clear();
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(viewport[0], viewport[1], width, height);
    fieldStale_ = false;
    shouldRedraw_ = false;
    lastChange_ = std::move(change);
    return true;
}

void ForecastAnimationBackgroundDrawer::prepareWorldTexture() {
    if (worldTexture_) {
        // The copied bitmap is released only once the speed texture exists; before that the world
        // texture still has to read from it.
        if (worldTexture_->speedTexture() != 0) worldBitmap_ = {};
        return;
    }
    if (!mapData_) return;
    const auto bitmap = mapData_->bitmapData();
    worldBitmap_.assign(bitmap.begin(), bitmap.end());
    worldTexture_ = std::make_shared<ForecastAnimationWorldTexture>(
        worldBitmap_, backgroundGridSide(mapData_->width()), backgroundGridSide(mapData_->height()),
        mapData_->speedMax(), bgColorFunctor_);
}

std::optional<std::pair<int, int>> ForecastAnimationBackgroundDrawer::panShift(int width, int height) const {
    // The negated comparisons also turn away values that are not numbers.
    if (!mapProjection_ || !(mapViewport_.right > 0) || !(fieldScale_ > 0)) return std::nullopt;
    // Kept pixels can be moved but not resized, so the scale must match exactly. The offsets below
    // are applied straight to the screen's axes, which a turned map does not line up with.
    if (mapProjection_->scale() != fieldScale_ || mapProjection_->camera().bearing != 0) return std::nullopt;
    const map::MapPoint origin = mapProjection_->mapPointForPoint({0, 0});
    const double pixelsPerPoint = width / mapViewport_.right;
    // The content moves against the camera; GL's y runs up.
    const double x = std::round(-map::shortestDeltaX(fieldOriginX_, origin.x) * fieldScale_ * pixelsPerPoint);
    const double y = std::round((origin.y - fieldOriginY_) * fieldScale_ * pixelsPerPoint);
    // A move of a full width or height leaves no kept pixel in view, so a whole draw is due. The
    // bound also keeps both casts within range.
    if (!(std::abs(x) < width) || !(std::abs(y) < height)) return std::nullopt;
    return std::pair<int, int>{static_cast<int>(x), static_cast<int>(y)};
}

bool ForecastAnimationBackgroundDrawer::drawRegion(const KLVPixelRect& rect, double dx, double dy) {
    // Clearing and drawing both obey the scissor, so pixels outside the rectangle stay as they
    // are. Clearing first also matters where a vertical and a horizontal strip overlap in a
    // corner: blending twice there would make it too opaque.
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect.x, rect.y, rect.width, rect.height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    const bool drawn = drawRows(dx, dy);
    glDisable(GL_SCISSOR_TEST);
    if (!drawn) return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    const std::size_t rowBytes = static_cast<std::size_t>(rect.width) * 4;
    const std::size_t fieldRowBytes = static_cast<std::size_t>(fieldWidth_) * 4;
    // A full-width rectangle is one contiguous run in the store and can be read straight into it.
    // A narrower one arrives tightly packed, so it goes through a scratch buffer and is copied row
    // by row to its column offset.
    if (rect.x == 0 && rect.width == fieldWidth_) {
        glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE,
                     fieldPixels_.data() + static_cast<std::size_t>(rect.y) * fieldRowBytes);
        return true;
    }
    regionPixels_.resize(rowBytes * static_cast<std::size_t>(rect.height));
    glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, regionPixels_.data());
    for (int row = 0; row < rect.height; ++row) {
        std::copy_n(regionPixels_.data() + static_cast<std::size_t>(row) * rowBytes, rowBytes,
                    fieldPixels_.data() + static_cast<std::size_t>(rect.y + row) * fieldRowBytes +
                        static_cast<std::size_t>(rect.x) * 4);
    }
    return true;
}

bool ForecastAnimationBackgroundDrawer::drawRows(double dx, double dy) {
    if (!worldTexture_ || worldTexture_->speedTexture() == 0 || worldTexture_->colorTexture() == 0) return false;
    if (!shader_ || !shader_->isValid()) return false;
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    // The upload happens once per geometry rebuild, so the strips of one pan share it; their
    // sub-pixel offset goes into the matrix instead of the vertices.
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
    // The offset is applied to a local copy, so the stored matrix stays that of the viewport.
    // Elements 12 and 13 hold the translation, and scaling by elements 0 and 5 converts points to
    // clip units: on a 390 point wide view, 0.1 point adds 0.1 * 2 / 390. Element 5 is negative,
    // so a positive dy moves the rows down.
    GLMatrix4 projection = projection_;
    projection[12] += projection[0] * static_cast<float>(dx);
    projection[13] += projection[5] * static_cast<float>(dy);
    glUniformMatrix4fv(shader_->projection(), 1, GL_FALSE, projection.data());

    glEnable(GL_BLEND);
    // Over the cleared target this stores premultiplied colour: red 200 at alpha 0.5 becomes 100
    // with alpha 0.5. Alpha has its own source factor of one, since multiplying it by itself would
    // store 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

void ForecastAnimationBackgroundDrawer::createBuffersIfNeeded() {
    switchToMainEAGLContext();
    // Without a current context nothing is created and the flag stays false, so the draw call
    // returns false and the next one tries again.
    if (GLContext::currentContext()) {
        deleteObjects();
        // The context is remembered beside the names it generates, because deletion has to return
        // to it.
        buffersContext_ = GLContext::currentContext();
        glGenBuffers(1, &vertexBuffer_);
        glGenBuffers(1, &indexBuffer_);
        geometryUploaded_ = false;
        buffersCreated_ = true;
    }
    switchToOldEAGLContext();
}

}  // namespace kelvra
