/*
 * Lays a GL animation view and, for visualization type 1, a view of wind burbs over a map view,
 * and keeps them in step with its camera. Camera messages arrive through a delegate proxy and end
 * in p_updateViewPort, which stores a new projection and hands the visible region and the data to
 * the overlays; changes of data, alpha or type run the same update. In the other direction,
 * vertexForFieldPoint and newVertexes turn screen points into coordinates with that stored
 * projection and have the wind there written into the vertices, so their results are as current as
 * the last update.
 */
#include "app/wind_animation/klv_forecast_animation_manager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "app/core/klv_run_on_main_thread.h"
#include "app/forecast/gfs_map_data.h"
#include "app/wind_animation/forecast_animation_background_drawer.h"
#include "app/wind_animation/forecast_animation_view.h"
#include "app/wind_animation/vertex_data.h"
#include "platform/map/mercator.h"
#include "platform/map/view/map_view.h"

namespace kelvra {

// Installed as the map view's delegate: the two camera messages reach the manager and then the
// screen's delegate, every other message only the screen's delegate. The manager owns the proxy and
// unhooks itself before it goes.
class KLVMapViewDelegateProxy : public map::MapViewDelegate {
public:
    KLVMapViewDelegateProxy(KLVForecastAnimationManager* interceptor, std::weak_ptr<map::MapViewDelegate> target)
        : interceptor_(interceptor), target_(std::move(target)) {}

    void setTarget(std::weak_ptr<map::MapViewDelegate> target) { target_ = std::move(target); }
    void detach() { interceptor_ = nullptr; }

    void mapViewWillMove(map::MapCore& map, bool gesture) override {
        if (auto target = target_.lock()) target->mapViewWillMove(map, gesture);
    }
    void mapViewDidChangeCameraPosition(map::MapCore& map, const map::CameraPosition& position) override {
        // The manager goes first, so the overlays already have the new viewport when the screen's
        // delegate hears of the move.
        if (interceptor_ != nullptr) interceptor_->mapViewDidChangeCameraPosition();
        if (auto target = target_.lock()) target->mapViewDidChangeCameraPosition(map, position);
    }
    void mapViewIdleAtCameraPosition(map::MapCore& map, const map::CameraPosition& position) override {
        if (interceptor_ != nullptr) interceptor_->mapViewIdleAtCameraPosition();
        if (auto target = target_.lock()) target->mapViewIdleAtCameraPosition(map, position);
    }
    void mapViewDidTapAtCoordinate(map::MapCore& map, map::Coordinate coordinate) override {
        if (auto target = target_.lock()) target->mapViewDidTapAtCoordinate(map, coordinate);
    }
    void mapViewDidLongPressAtCoordinate(map::MapCore& map, map::Coordinate coordinate) override {
        if (auto target = target_.lock()) target->mapViewDidLongPressAtCoordinate(map, coordinate);
    }
    bool mapViewDidTapMarker(map::MapCore& map, const std::shared_ptr<map::Marker>& marker) override {
        auto target = target_.lock();
        // With the screen's delegate gone the answer is false, the tap not handled.
        return target && target->mapViewDidTapMarker(map, marker);
    }
    void mapViewDidTapInfoWindowOfMarker(map::MapCore& map, const std::shared_ptr<map::Marker>& marker) override {
        if (auto target = target_.lock()) target->mapViewDidTapInfoWindowOfMarker(map, marker);
    }

private:
    // Not owned. Null after detach, because mapDelegateProxy() hands the proxy out and a holder
    // may keep it longer than the manager lives.
    KLVForecastAnimationManager* interceptor_;
    std::weak_ptr<map::MapViewDelegate> target_;
};

KLVForecastAnimationManager::KLVForecastAnimationManager(std::shared_ptr<map::MapView> mapView,
                                                         std::weak_ptr<map::MapViewDelegate> mapDelegate)
    : mapView_(mapView) {
    setMapDelegate(std::move(mapDelegate));
    p_setupForecastAnimationView();
}

KLVForecastAnimationManager::~KLVForecastAnimationManager() {
    if (mapData_) mapData_->cleanWorldTexture();
    stopAnimation();
    if (forecastAnimationView_) {
        // The view knows the manager by a plain pointer and may be held a little longer by someone
        // else, such as a running redraw task, so the pointer is cleared before the view is let
        // go.
        forecastAnimationView_->setAnimationDelegate(nullptr);
        forecastAnimationView_->removeFromSuperview();
        forecastAnimationView_.reset();
    }
    p_removeBurbsView();
    if (mapDelegateProxy_) {
        mapDelegateProxy_->detach();
        // The screen's delegate takes the map view's messages again.
        auto mapView = mapView_.lock();
        // Only if the proxy is still installed: a delegate that someone else has set since then is
        // left in place.
        if (mapView && mapView->delegate() == mapDelegateProxy_) mapView->setDelegate(mapDelegate_);
    }
}

// The proxy is made once and later calls only change its target, so a pointer obtained from
// mapDelegateProxy() stays the right one. Setting the map view's delegate again also puts the
// proxy back if another delegate had replaced it.
void KLVForecastAnimationManager::setMapDelegate(std::weak_ptr<map::MapViewDelegate> mapDelegate) {
    mapDelegate_ = mapDelegate;
    if (!mapDelegateProxy_) mapDelegateProxy_ = std::make_shared<KLVMapViewDelegateProxy>(this, mapDelegate);
    else mapDelegateProxy_->setTarget(mapDelegate);
    if (auto mapView = mapView_.lock()) mapView->setDelegate(mapDelegateProxy_);
}

std::shared_ptr<map::MapViewDelegate> KLVForecastAnimationManager::mapDelegateProxy() const { return mapDelegateProxy_; }

// Called from the constructor, so the map view must already sit in a superview for the overlay to
// be made. initWithFrame also gives nothing when no GL context can be had; the member is then
// null, which is why every use of it is guarded.
void KLVForecastAnimationManager::p_setupForecastAnimationView() {
    auto mapView = mapView_.lock();
    auto superview = mapView ? mapView->superview() : nullptr;
    if (superview) {
        forecastAnimationView_ =
            GLView::initWithFrame<ForecastAnimationView>(Rect(Point(0, 0), superview->bounds().size));
    }
    if (forecastAnimationView_) {
        forecastAnimationView_->setAlpha(forcedAlpha_);
        forecastAnimationView_->setColorFunctor(colorFunctor_);
        forecastAnimationView_->setAnimationDelegate(this);
        superview->insertSubviewAbove(forecastAnimationView_, mapView.get());
        // Its drawable at once, so that a frame can be drawn before the next layout pass.
        forecastAnimationView_->layoutIfNeeded();
    }
    p_updateWindVisualisation();
}

void KLVForecastAnimationManager::p_setupBurbsView() {
    auto mapView = mapView_.lock();
    auto superview = mapView ? mapView->superview() : nullptr;
    if (!superview) return;
    burbsView_ = std::make_shared<KLVMapWindBurbsView>(Size(kBurbSide, kBurbSide), kBurbOffset);
    burbsView_->delegate = this;
    burbsView_->setFrame(Rect(Point(0, 0), superview->bounds().size));
    // The burbs go above the animation view, or directly above the map when there is none.
    View* below = forecastAnimationView_ ? static_cast<View*>(forecastAnimationView_.get()) : mapView.get();
    superview->insertSubviewAbove(burbsView_, below);
    burbsView_->layoutIfNeeded();
}

void KLVForecastAnimationManager::p_removeBurbsView() {
    if (!burbsView_) return;
    burbsView_->delegate = nullptr;
    burbsView_->removeFromSuperview();
    burbsView_.reset();
}

const ForecastAnimationBackgroundDrawer* KLVForecastAnimationManager::backgroundDrawer() const {
    return forecastAnimationView_ ? forecastAnimationView_->backgroundDrawer() : nullptr;
}

void KLVForecastAnimationManager::setMapData(GFSMapDataPtr mapData) {
    // Compared by pointer: the same object with changed contents counts as no change and updates
    // nothing.
    if (mapData == mapData_) return;
    mapData_ = std::move(mapData);
    p_updateWindVisualisation();
    p_updateViewPort();
}

void KLVForecastAnimationManager::setColorFunctor(KLVColorFunctor colorFunctor) {
    // Two functors are not compared with each other; only replacing an empty one by an empty one
    // is skipped.
    if (!colorFunctor && !colorFunctor_) return;
    colorFunctor_ = std::move(colorFunctor);
    if (forecastAnimationView_) forecastAnimationView_->setColorFunctor(colorFunctor_);
}

void KLVForecastAnimationManager::setForcedAlpha(double forcedAlpha) {
    if (forcedAlpha == forcedAlpha_) return;
    forcedAlpha_ = forcedAlpha;
    // The update passes the alpha on to the view, which it reaches only when there is map data.
    // Until then the value waits in forcedAlpha_.
    p_updateViewPort();
}

void KLVForecastAnimationManager::setWindAnimationEnabled(bool enabled) {
    if (enabled == windAnimationEnabled_) return;
    windAnimationEnabled_ = enabled;
    p_updateWindVisualisation();
    p_updateViewPort();
}

void KLVForecastAnimationManager::setVisualizationType(int type) {
    if (type == visualizationType_) return;
    visualizationType_ = type;
    p_updateWindVisualisation();
    p_updateViewPort();
}

// Type 0 shows the wind animation if it is enabled and removes the burbs; type 1 turns the
// animation off and makes the burbs view unless it exists. windAnimationEnabled_ itself is
// untouched, so going back to type 0 restores the earlier choice. Another type leaves what is on
// screen as it was.
void KLVForecastAnimationManager::p_updateWindVisualisation() {
    if (visualizationType_ == 0) {
        p_removeBurbsView();
        if (forecastAnimationView_) forecastAnimationView_->shouldShowWindAnimation = windAnimationEnabled_;
    } else if (visualizationType_ == 1) {
        if (forecastAnimationView_) forecastAnimationView_->shouldShowWindAnimation = false;
        if (!burbsView_) p_setupBurbsView();
    }
}

void KLVForecastAnimationManager::startAnimation() {
    // Remembered even without a view or data, since p_beginRender consults it each time the camera
    // comes to rest.
    isAnimationEnabled_ = true;
    if (forecastAnimationView_) forecastAnimationView_->startAnimation();
}

void KLVForecastAnimationManager::stopAnimation() {
    isAnimationEnabled_ = false;
    if (forecastAnimationView_) forecastAnimationView_->stopAnimation();
}

void KLVForecastAnimationManager::redraw() {
    p_updateViewPort();
    // Held weakly, so a task still waiting for the main thread neither keeps the view alive nor
    // draws one that is gone.
    std::weak_ptr<ForecastAnimationView> weak = forecastAnimationView_;
    KLVRunOnMainThread([weak] {
        if (auto view = weak.lock()) {
            view->setNeedsPresent();
            view->drawView();
        }
    });
}

void KLVForecastAnimationManager::layoutSubviews() {
    if (auto mapView = mapView_.lock()) {
        if (forecastAnimationView_) {
            // Frames are set before p_updateViewPort runs below, so updateBurbs finds its view
            // already at the new size.
            forecastAnimationView_->setFrame(mapView->frame());
            forecastAnimationView_->layoutIfNeeded();
        }
        if (burbsView_) {
            burbsView_->setFrame(mapView->frame());
            burbsView_->layoutIfNeeded();
        }
    }
    p_updateViewPort();
}

void KLVForecastAnimationManager::mapViewDidChangeCameraPosition() { p_updateViewPort(); }

void KLVForecastAnimationManager::mapViewIdleAtCameraPosition() {
    p_updateViewPort();
    p_beginRender();
}

void KLVForecastAnimationManager::p_updateViewPort() {
    auto mapView = mapView_.lock();
    if (!mapView) return;
    // Taken before the check for map data, so that the projection is current by the time data
    // arrives.
    projection_ = mapView->projection();
    // A row's latitude follows from its y through the top edge's map y and the scale alone.
    const std::array<double, 4> rowsKey{projection_->mapPointForPoint(Point(0, 0)).y, projection_->scale(),
                                        projection_->size().height, projection_->camera().bearing};
    // A sideways pan leaves the key unchanged and the rows are reused; a vertical pan, a zoom or a
    // resize changes it. The rows are only dropped here, and p_coordinateForPoint fills them again
    // at its next call.
    if (rowsKey != latitudeRowsKey_) latitudeRows_.clear();
    latitudeRowsKey_ = rowsKey;
    if (!mapData_) return;
    if (forecastAnimationView_) {
        const map::CoordinateBounds bounds(projection_->visibleRegion());
        const Size size = mapView->bounds().size;
        // Both EdgeInsets carry positions of edges, not distances inwards: first the view in
        // points, then the visible region in degrees as north, west, south, east.
        forecastAnimationView_->setMapViewport(
            EdgeInsets{0, 0, size.height, size.width},
            EdgeInsets{bounds.northEast().latitude, bounds.southWest().longitude, bounds.southWest().latitude,
                       bounds.northEast().longitude},
            mapData_->structure().dx, mapData_->structure().dy, mapData_, projection_);
        forecastAnimationView_->setAlpha(forcedAlpha_);
    }
    if (visualizationType_ == 1 && burbsView_) burbsView_->updateBurbs();
}

void KLVForecastAnimationManager::p_beginRender() {
    if (mapData_ && isAnimationEnabled_ && forecastAnimationView_) forecastAnimationView_->startAnimation();
}

namespace {
constexpr double kLatitudeRowStep = 0.25;
}  // namespace

// Needs projection_ to be set; both callers check it.
map::Coordinate KLVForecastAnimationManager::p_coordinateForPoint(Point point) {
    // The projection has no bearing: a row's latitude depends on its y alone, and between rows a
    // quarter point apart it is as good as linear. Rows span the view and a quarter of its height
    // above and below (where particles live); other points go through the projection itself.
    const double height = projection_->size().height;
    // The upper limit keeps the table to about 600,000 rows. When the height is out of range the
    // table stays empty, and the test below sends every point to the projection.
    if (latitudeRows_.empty() && height > 0 && height < 100000) {
        latitudeRowsTop_ = -height / 4;
        // The two extra rows close the last interval and give the interpolation its i + 1. A
        // height of 800 starts at -200 and has 4802 rows, the last at y = 1000.25, just past the
        // 1000 that is wanted.
        const auto rows = static_cast<std::size_t>(height * 1.5 / kLatitudeRowStep) + 2;
        latitudeRows_.resize(rows);
        for (std::size_t i = 0; i < rows; ++i) {
            const double y = latitudeRowsTop_ + static_cast<double>(i) * kLatitudeRowStep;
            latitudeRows_[i] = projection_->coordinateForPoint(Point(0, y)).latitude;
        }
    }
    const double row = (point.y - latitudeRowsTop_) / kLatitudeRowStep;
    // Written as a negation so that a NaN y, for which both comparisons fail, also goes to the
    // projection.
    if (!(row >= 0 && row < static_cast<double>(latitudeRows_.size()) - 1))
        return projection_->coordinateForPoint(point);
    const auto i = static_cast<std::size_t>(row);
    // With the top at -200, y = 100.1 gives row 1200.4: four tenths of the way from row 1200 to
    // row 1201.
    const double f = row - static_cast<double>(i);
    const double latitude = latitudeRows_[i] + (latitudeRows_[i + 1] - latitudeRows_[i]) * f;
    // Map x runs from 0 to 1 around the world, so 0.75 gives 90 degrees; the wrap is for points
    // that lie beyond the antimeridian.
    return {latitude, map::wrapLongitude(projection_->mapPointForPoint(point).x * 360.0 - 180.0)};
}

void KLVForecastAnimationManager::vertexForFieldPoint(VertexData* vertex) {
    if (!mapData_ || vertex == nullptr) return;
    double latitude = std::nan("");
    double longitude = std::nan("");
    if (projection_) {
        const map::Coordinate coordinate = p_coordinateForPoint(Point(vertex->x, vertex->y));
        latitude = coordinate.latitude;
        longitude = coordinate.longitude;
    }
    // The vertex is passed as eight consecutive floats starting at x, so VertexData must keep x
    // first and its floats unpadded. Without a projection the coordinate is NaN.
    KLVMapDataInterpolatedUV(mapData_.get(), std::span<float, 8>(&vertex->x, 8), latitude, longitude);
}

// Moves each vertex by the wind it already carries, then looks up the wind at its new place for
// the next call. The order matters: u and v are overwritten by the lookup. Without map data the
// vertices still move, and keep their old wind.
void KLVForecastAnimationManager::newVertexes(VertexData* vertexes, int count, double cf) {
    if (vertexes == nullptr || count <= 0) return;
    const auto mapView = mapView_.lock();
    // Below zoom 4 the steps are a third shorter. With u = 6 and cf = 0.5 a vertex moves 3 points,
    // or 2 when zoomed out that far.
    const double c = mapView && mapView->camera().zoom < 4 ? 1.5 : 1;
    for (int i = 0; i < count; ++i) {
        VertexData& vertex = vertexes[i];
        vertex.x = static_cast<float>(static_cast<double>(vertex.x) + static_cast<double>(vertex.u) * cf / c);
        // Minus, because screen y grows downwards while a positive v moves the vertex up.
        vertex.y = static_cast<float>(static_cast<double>(vertex.y) - static_cast<double>(vertex.v) * cf / c);
    }
    if (!mapData_) return;
    // The wind at the new places, looked up a batch at a time (as vertexForFieldPoint looks up one).
    constexpr int kBatch = 64;
    // The distance in floats from one vertex to the next, which lets the batch lookup step through
    // the vertex array in place.
    constexpr std::size_t kVertexFloats = sizeof(VertexData) / sizeof(float);
    std::array<LocationCoordinate2D, kBatch> coordinates;
    for (int first = 0; first < count; first += kBatch) {
        // The last batch may be shorter: 150 vertices go as 64, 64 and 22.
        const int n = std::min(kBatch, count - first);
        for (int i = 0; i < n; ++i) {
            const VertexData& vertex = vertexes[first + i];
            coordinates[i] = projection_ ? p_coordinateForPoint(Point(vertex.x, vertex.y))
                                         : LocationCoordinate2D{std::nan(""), std::nan("")};
        }
        KLVMapDataInterpolatedUVs(mapData_.get(), std::span(coordinates.data(), static_cast<std::size_t>(n)),
                                  std::span(&vertexes[first].x, static_cast<std::size_t>(n) * kVertexFloats),
                                  kVertexFloats);
    }
}

}  // namespace kelvra
