#pragma once
// The forecast overlay of a map view: a GL view placed in the map view's superview just above
// the map view, kept in step with the camera, showing the colour field of one map-data frame and,
// over it, the moving wind particles (type 0, when the wind animation is on) or a grid of wind
// barbs (type 1, a plain view above the overlay).
//
// The manager installs a delegate proxy as the map view's delegate: camera changes and camera
// idle reach the manager first (it updates the overlay's viewport; idle also restarts drawing) and
// then the screen's delegate; every other delegate message goes straight to the screen's delegate.
//
// It is the drawers' and the barbs' source of wind: it reads the frame through its own map's
// projection of the latest viewport update, so that two maps never read through each other's.
// Without a GL context there is no overlay, and the barbs and the rest work on. Releasing the
// manager stops it, drops the world texture of its map data and removes its views. Main thread
// only.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "app/forecast/color_gradient.h"
#include "app/wind_animation/forecast_animation_view.h"
#include "app/wind_animation/forecast_animation_view_delegate.h"
#include "app/wind_animation/klv_map_wind_burbs_view.h"
#include "platform/map/camera.h"

namespace kelvra {

class GFSMapData;
class GLView;
class ForecastAnimationBackgroundDrawer;

namespace map {
class MapView;
class MapViewDelegate;
}  // namespace map

class KLVMapViewDelegateProxy;

using GFSMapDataPtr = std::shared_ptr<GFSMapData>;

class KLVForecastAnimationManager : public ForecastAnimationViewDelegate, public KLVMapWindBurbsViewDelegate {
public:
    static constexpr double kDefaultForcedAlpha = 0.7;
    static constexpr double kBurbSide = 35;
    static constexpr double kBurbOffset = 17.5;

    // The map view should already be in a superview; without one the overlay has nowhere to go and
    // nothing is drawn.
    KLVForecastAnimationManager(std::shared_ptr<map::MapView> mapView, std::weak_ptr<map::MapViewDelegate> mapDelegate);
    ~KLVForecastAnimationManager() override;
    KLVForecastAnimationManager(const KLVForecastAnimationManager&) = delete;
    KLVForecastAnimationManager& operator=(const KLVForecastAnimationManager&) = delete;

    std::shared_ptr<map::MapView> mapView() const { return mapView_.lock(); }
    std::shared_ptr<map::MapViewDelegate> mapDelegate() const { return mapDelegate_.lock(); }
    // Replaces the screen's delegate behind the proxy (the proxy stays the map view's delegate).
    void setMapDelegate(std::weak_ptr<map::MapViewDelegate> mapDelegate);
    // The object installed as the map view's delegate.
    std::shared_ptr<map::MapViewDelegate> mapDelegateProxy() const;

    const GFSMapDataPtr& mapData() const { return mapData_; }
    // The same object again changes nothing.
    void setMapData(GFSMapDataPtr mapData);
    const KLVColorFunctor& colorFunctor() const { return colorFunctor_; }
    void setColorFunctor(KLVColorFunctor colorFunctor);
    double forcedAlpha() const { return forcedAlpha_; }
    void setForcedAlpha(double forcedAlpha);
    bool windAnimationEnabled() const { return windAnimationEnabled_; }
    void setWindAnimationEnabled(bool enabled);
    // 0 particles over the colour field, 1 wind barbs over it.
    int visualizationType() const { return visualizationType_; }
    void setVisualizationType(int type);
    // startAnimation was called and stopAnimation not since.
    bool isAnimationEnabled() const { return isAnimationEnabled_; }

    void startAnimation();
    void stopAnimation();
    // Updates the viewport and draws a frame on the main thread.
    void redraw();
    // Gives the overlay the map view's frame; the screen calls it after laying out its map view.
    void layoutSubviews();

    // The overlay view; absent when no GL context could be made or the map view had no superview.
    std::shared_ptr<ForecastAnimationView> forecastAnimationView() const { return forecastAnimationView_; }
    // The overlay's colour-field drawer (none without an overlay).
    const ForecastAnimationBackgroundDrawer* backgroundDrawer() const;
    // The barb grid: present while the type is 1 and the map view has a superview.
    const std::shared_ptr<KLVMapWindBurbsView>& burbsView() const { return burbsView_; }
    // The map's projection at the latest viewport update (none before the first).
    const std::optional<map::Projection>& projection() const { return projection_; }

    // The wind at the record's (x, y) through this map's projection: u, v and the colour
    // (0.7, 0.5, 0, 1); unchanged without map data.
    void vertexForFieldPoint(VertexData* vertex) override;
    // Moves each record by its wind times cf (two thirds as far below zoom 4), then looks the wind
    // up again at its new place when there is map data.
    void newVertexes(VertexData* vertexes, int count, double cf) override;

    // The two delegate messages the proxy gives the manager before the screen's delegate.
    void mapViewDidChangeCameraPosition();
    void mapViewIdleAtCameraPosition();

private:
    void p_setupForecastAnimationView();
    void p_setupBurbsView();
    void p_removeBurbsView();
    void p_updateWindVisualisation();
    void p_updateViewPort();
    void p_beginRender();

    std::weak_ptr<map::MapView> mapView_;
    std::weak_ptr<map::MapViewDelegate> mapDelegate_;
    std::shared_ptr<KLVMapViewDelegateProxy> mapDelegateProxy_;
    GFSMapDataPtr mapData_;
    KLVColorFunctor colorFunctor_;
    int visualizationType_ = 0;
    bool windAnimationEnabled_ = false;
    double forcedAlpha_ = kDefaultForcedAlpha;
    bool isAnimationEnabled_ = false;
    std::shared_ptr<ForecastAnimationView> forecastAnimationView_;
    std::shared_ptr<KLVMapWindBurbsView> burbsView_;
    std::optional<map::Projection> projection_;
    // Latitudes of view rows under projection_ (a quarter point apart, from `latitudeRowsTop_`):
    // the particles look their wind up through them. Made when first needed after an update that
    // moved the rows' latitudes (a pan along them keeps them): `latitudeRowsKey_` is the top edge's
    // map y, the scale, the height and the bearing they were made for.
    std::vector<double> latitudeRows_;
    double latitudeRowsTop_ = 0;
    std::array<double, 4> latitudeRowsKey_{};
    map::Coordinate p_coordinateForPoint(Point point);
};

}  // namespace kelvra
