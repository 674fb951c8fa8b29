#pragma once
// The coloured forecast field of the visible map area, drawn into the overlay's bound drawable.
// The screen is mapped to the forecast grid row by row through the map's projection (so the field
// follows the map), split in two where the antimeridian crosses it. After a viewport update the
// rows are drawn straight into the drawable, at its size, and read back into the field's pixels,
// which the overlay's frames show until the next update. When the map only moved (same zoom, size,
// frame and colours) the kept pixels are moved by whole pixels and only the strips the move
// uncovered are drawn, aligned with the moved pixels: a pan costs a copy and two thin strips, not
// a pass over every pixel of the view.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/forecast/color_gradient.h"
#include "app/wind_animation/forecast_animation_drawer.h"
#include "app/wind_animation/overlay_pixels.h"
#include "platform/geometry/geometry.h"
#include "platform/gl/gl_matrix.h"
#include "platform/map/camera.h"

namespace kelvra {

class ForecastAnimationBackgroundShader;
class ForecastAnimationWorldTexture;
class GFSMapData;

// A vertex of the field: view points and world-texture coordinates.
struct ForecastAnimationBackgroundVertex {
    float x = 0;
    float y = 0;
    float u = 0;
    float v = 0;
};
static_assert(sizeof(ForecastAnimationBackgroundVertex) == 16, "four packed floats");

class ForecastAnimationBackgroundDrawer : public ForecastAnimationDrawer {
public:
    static constexpr int kMaxRows = 1000;
    // The longitude the strip east of the antimeridian starts its look-up at.
    static constexpr double kEastStripLongitude = -179.75;

    // initWithGLView: the shader is made in the view's context.
    explicit ForecastAnimationBackgroundDrawer(const std::shared_ptr<GLView>& glView);
    ~ForecastAnimationBackgroundDrawer() override;

    const KLVColorFunctor& bgColorFunctor() const { return bgColorFunctor_; }
    // A function (any set one counts as new: functions cannot be compared) drops the world texture;
    // it shows at the next viewport update, not before.
    void setBgColorFunctor(KLVColorFunctor functor);
    const std::shared_ptr<GFSMapData>& mapData() const { return mapData_; }
    // Another frame drops the world texture; the same one changes nothing.
    void setMapData(std::shared_ptr<GFSMapData> mapData);
    const std::shared_ptr<ForecastAnimationWorldTexture>& worldTexture() const { return worldTexture_; }
    bool isReady() const { return isReady_; }
    // A viewport update (or the first one) is not drawn yet.
    bool shouldRedraw() const { return shouldRedraw_; }

    // The overlay's viewport in view points (top 0, left 0, bottom = height, right = width), the
    // visible area in degrees (top north, left west, bottom south, right east), the grid steps,
    // the frame and the map's projection now. Rebuilds the geometry and asks for a redraw.
    void setMapViewport(const EdgeInsets& viewport, const EdgeInsets& boundingBox, double dx, double dy,
                        std::shared_ptr<GFSMapData> mapData, std::optional<map::Projection> mapProjection);
    bool isReadyForRendering() const { return isReady_; }
    // What the last drawIntoViewport changed in the field's pixels: nothing, or the kept pixels
    // moved by (shiftX, shiftY) whole pixels (GL's rows, y up) and `drawn` drawn anew (the whole
    // field when nothing was kept).
    struct FieldChange {
        bool changed = false;
        int shiftX = 0;
        int shiftY = 0;
        std::vector<KLVPixelRect> drawn;
    };

    // Brings the field's pixels up to the last viewport update: draws what changed into the bound
    // framebuffer over its whole GL viewport (the viewport's points stretched onto it; the drawn
    // rectangles cleared first) as premultiplied colour and reads it back; the binding and the GL
    // viewport are as they were afterwards. Frames without an update draw nothing. False, with no
    // field, until ready, while the viewport has no rows, without map data or a usable program, or
    // without the view's context.
    bool drawIntoViewport();
    // Makes the world texture of the frame (when there is none) from a copy of its bitmap, so that
    // a drawIntoViewport off the main thread reads nothing the frame's owner may change meanwhile.
    // Main thread.
    void prepareWorldTexture();
    const FieldChange& lastChange() const { return lastChange_; }
    // The field as drawn: premultiplied RGBA, GL's rows (bottom-up), fieldWidth × fieldHeight.
    std::span<const std::uint8_t> fieldPixels() const { return fieldPixels_; }
    int fieldWidth() const { return fieldWidth_; }
    int fieldHeight() const { return fieldHeight_; }

    const EdgeInsets& mapViewport() const { return mapViewport_; }
    const EdgeInsets& boundingBox() const { return boundingBox_; }
    double dx() const { return dx_; }
    double dy() const { return dy_; }
    const GLMatrix4& projection() const { return projection_; }
    std::span<const ForecastAnimationBackgroundVertex> backgroundVertices() const { return vertices_; }
    std::span<const std::uint32_t> backgroundIndices() const { return indices_; }
    // Rows of the geometry; 0 for a viewport under one point high.
    int rows() const { return rows_; }
    const ForecastAnimationBackgroundShader* shader() const { return shader_.get(); }

private:
    void createVerticesAndIndices();
    // One strip of `rows` rows from leftX to rightX; a forced longitude replaces the looked-up one at
    // that edge (one of −180 or below counts as none).
    void p_creareVertices(ForecastAnimationBackgroundVertex* vertices, std::uint32_t* indices, int verticalCount,
                          std::uint32_t startIndex, double leftX, double rightX,
                          std::optional<double> forcedLeftLongitude, std::optional<double> forcedRightLongitude,
                          double cellHeight) const;
    void createBuffersIfNeeded();
    // Draws the rows over the bound framebuffer, moved by (dx, dy) points (false when there is
    // nothing to draw with).
    bool drawRows(double dx, double dy);
    // Clears `rect` of the bound framebuffer, draws the rows moved by (dx, dy) points into it and
    // reads it back into the field's pixels.
    bool drawRegion(const KLVPixelRect& rect, double dx, double dy);
    // How far in whole pixels the kept field moves to the last update's place, or nothing when it
    // must be drawn again whole.
    std::optional<std::pair<int, int>> panShift(int width, int height) const;
    void deleteObjects();

    KLVColorFunctor bgColorFunctor_;
    std::shared_ptr<GFSMapData> mapData_;
    std::shared_ptr<ForecastAnimationWorldTexture> worldTexture_;
    // The frame's bitmap as prepareWorldTexture copied it, until the world texture has read it.
    std::vector<std::uint8_t> worldBitmap_;
    bool isReady_ = false;
    bool shouldRedraw_ = false;

    EdgeInsets mapViewport_;
    EdgeInsets boundingBox_;
    double dx_ = 0;
    double dy_ = 0;
    std::optional<map::Projection> mapProjection_;
    GLMatrix4 projection_{};
    int rows_ = 0;
    std::vector<ForecastAnimationBackgroundVertex> vertices_;
    std::vector<std::uint32_t> indices_;

    bool buffersCreated_ = false;
    bool geometryUploaded_ = false;
    std::uint32_t vertexBuffer_ = 0;
    std::uint32_t indexBuffer_ = 0;
    // The field as last drawn, at the drawable's size, and the map point of its top left corner at
    // the points-per-map-unit scale it was drawn at. Stale after a new frame or colour function.
    std::vector<std::uint8_t> fieldPixels_;
    std::vector<std::uint8_t> regionPixels_;
    int fieldWidth_ = 0;
    int fieldHeight_ = 0;
    bool fieldStale_ = true;
    double fieldOriginX_ = 0;
    double fieldOriginY_ = 0;
    double fieldScale_ = 0;
    FieldChange lastChange_;
    std::weak_ptr<GLContext> buffersContext_;
    std::unique_ptr<ForecastAnimationBackgroundShader> shader_;
};

}  // namespace kelvra
