#pragma once
// The base of the two particle drawers: their delegate (the manager), the viewport they spawn in
// with its orthographic projection, their sprite image and their vertex and index buffers.

#include <cstdint>
#include <memory>
#include <string>

#include "app/wind_animation/forecast_animation_drawer.h"
#include "platform/geometry/geometry.h"
#include "platform/gl/gl_matrix.h"

namespace kelvra {

class ForecastAnimationViewDelegate;
class GFSMapData;

class ForecastAnimationParticleDrawer : public ForecastAnimationDrawer {
public:
    ~ForecastAnimationParticleDrawer() override;

    // Not owned; whoever sets it clears it before it goes.
    ForecastAnimationViewDelegate* delegate = nullptr;

    // Stores the viewport (view points), the visible area and the grid steps (the map data is not
    // kept) and builds the orthographic projection of the viewport.
    void setMapViewport(const EdgeInsets& viewport, const EdgeInsets& boundingBox, double dx, double dy,
                        const std::shared_ptr<GFSMapData>& mapData);
    const EdgeInsets& mapViewport() const { return mapViewport_; }
    const EdgeInsets& boundingBox() const { return boundingBox_; }
    const GLMatrix4& projection() const { return projection_; }
    bool hasProjection() const { return hasProjection_; }
    std::uint32_t oneFlightObjectTexture() const { return oneFlightObjectTexture_; }

protected:
    // Loads the named sprite image in the view's context.
    ForecastAnimationParticleDrawer(const std::shared_ptr<GLView>& glView, std::string className,
                                    const char* imageName, bool premultipliedImage);

    EdgeInsets mapViewport_;
    EdgeInsets boundingBox_;
    double dx_ = 0;
    double dy_ = 0;
    GLMatrix4 projection_{};
    bool hasProjection_ = false;
    std::uint32_t vertexBuffer_ = 0;
    std::uint32_t indexBuffer_ = 0;
    std::uint32_t oneFlightObjectTexture_ = 0;
};

}  // namespace kelvra
