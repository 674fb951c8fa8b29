#pragma once
// The forecast overlay of a map view: a GL view placed in the map view's superview just above
// the map view, kept in step with the camera, showing the colour field of one map-data frame.
//
// The manager installs a delegate proxy as the map view's delegate: camera changes and camera
// idle reach the manager first (it updates the overlay's viewport; idle also restarts drawing) and
// then the screen's delegate; every other delegate message goes straight to the screen's delegate.
//
// This version draws the still colour field of the frame at `forcedAlpha`; particles and barbs are
// not drawn (the switches are kept). Releasing the manager stops it, drops the world texture of its
// map data and removes its views. Main thread only.

#include <memory>

#include "app/forecast/color_gradient.h"

namespace kelvra {

class GFSMapData;
class GLView;
class ForecastAnimationBackgroundDrawer;
class KLVForecastOverlayView;

namespace map {
class MapView;
class MapViewDelegate;
}  // namespace map

class KLVMapViewDelegateProxy;

using GFSMapDataPtr = std::shared_ptr<GFSMapData>;

class KLVForecastAnimationManager {
public:
    static constexpr double kDefaultForcedAlpha = 0.7;

    // The map view should already be in a superview; without one the overlay has nowhere to go and
    // nothing is drawn.
    KLVForecastAnimationManager(std::shared_ptr<map::MapView> mapView, std::weak_ptr<map::MapViewDelegate> mapDelegate);
    ~KLVForecastAnimationManager();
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
    std::shared_ptr<GLView> forecastAnimationView() const;
    // The overlay's colour-field drawer (none without an overlay).
    const ForecastAnimationBackgroundDrawer* backgroundDrawer() const;

    // The two delegate messages the proxy gives the manager before the screen's delegate.
    void mapViewDidChangeCameraPosition();
    void mapViewIdleAtCameraPosition();

private:
    void p_setupForecastAnimationView();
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
    std::shared_ptr<KLVForecastOverlayView> forecastAnimationView_;
};

}  // namespace kelvra
