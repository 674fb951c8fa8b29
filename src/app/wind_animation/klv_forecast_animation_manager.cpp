#include "app/wind_animation/klv_forecast_animation_manager.h"

#include <GLES2/gl2.h>

#include "app/core/klv_run_on_main_thread.h"
#include "app/forecast/gfs_map_data.h"
#include "app/wind_animation/forecast_animation_background_drawer.h"
#include "app/wind_animation/fullscreen_texture_pass.h"
#include "app/wind_animation/gl_view.h"
#include "app/wind_animation/yq_shader.h"
#include "platform/map/view/map_view.h"

namespace kelvra {

// The overlay: the colour field of the frame, drawn into the background drawer's texture and laid
// over the whole drawable. A still field is presented again only when the drawer redrew it (after
// a viewport update) or when a frame is asked for, so the display link costs nothing in between.
class KLVForecastOverlayView : public GLView {
public:
    explicit KLVForecastOverlayView(const Rect& frame) : GLView(frame) {}

    void drawOpenGL() override {
        if (!drawer) return;
        // Fully transparent: nothing would show, so nothing is drawn.
        if (alpha() <= 0) return;
        const bool due = drawer->shouldRedraw() || presentRequested;
        const auto texture = drawer->drawToTexture();
        if (!due) return;
        presentRequested = false;
        if (!quad) quad = YQShader::make<ForecastAnimationFullscreenTextureShader>();
        bindDrawable();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        if (texture && quad) KLVDrawFullScreenTexture(*quad, texture->texture);
        presentDrawable();
    }

    std::string debugName() const override { return "KLVForecastOverlayView"; }

    std::unique_ptr<ForecastAnimationBackgroundDrawer> drawer;
    std::unique_ptr<ForecastAnimationFullscreenTextureShader> quad;
    bool presentRequested = true;
};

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
        return target && target->mapViewDidTapMarker(map, marker);
    }
    void mapViewDidTapInfoWindowOfMarker(map::MapCore& map, const std::shared_ptr<map::Marker>& marker) override {
        if (auto target = target_.lock()) target->mapViewDidTapInfoWindowOfMarker(map, marker);
    }

private:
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
        forecastAnimationView_->removeFromSuperview();
        forecastAnimationView_.reset();
    }
    if (mapDelegateProxy_) {
        mapDelegateProxy_->detach();
        // The screen's delegate takes the map view's messages again.
        auto mapView = mapView_.lock();
        if (mapView && mapView->delegate() == mapDelegateProxy_) mapView->setDelegate(mapDelegate_);
    }
}

void KLVForecastAnimationManager::setMapDelegate(std::weak_ptr<map::MapViewDelegate> mapDelegate) {
    mapDelegate_ = mapDelegate;
    if (!mapDelegateProxy_) mapDelegateProxy_ = std::make_shared<KLVMapViewDelegateProxy>(this, mapDelegate);
    else mapDelegateProxy_->setTarget(mapDelegate);
    if (auto mapView = mapView_.lock()) mapView->setDelegate(mapDelegateProxy_);
}

std::shared_ptr<map::MapViewDelegate> KLVForecastAnimationManager::mapDelegateProxy() const { return mapDelegateProxy_; }

void KLVForecastAnimationManager::p_setupForecastAnimationView() {
    auto mapView = mapView_.lock();
    if (!mapView) return;
    auto superview = mapView->superview();
    if (!superview) return;
    forecastAnimationView_ =
        GLView::initWithFrame<KLVForecastOverlayView>(Rect(Point(0, 0), superview->bounds().size));
    if (!forecastAnimationView_) return;
    forecastAnimationView_->setUserInteractionEnabled(false);
    forecastAnimationView_->setAlpha(forcedAlpha_);
    forecastAnimationView_->drawer = std::make_unique<ForecastAnimationBackgroundDrawer>(forecastAnimationView_);
    forecastAnimationView_->drawer->setBgColorFunctor(colorFunctor_);
    superview->insertSubviewAbove(forecastAnimationView_, mapView.get());
    // Its drawable at once, so that a frame can be drawn before the next layout pass.
    forecastAnimationView_->layoutIfNeeded();
}

std::shared_ptr<GLView> KLVForecastAnimationManager::forecastAnimationView() const { return forecastAnimationView_; }

const ForecastAnimationBackgroundDrawer* KLVForecastAnimationManager::backgroundDrawer() const {
    return forecastAnimationView_ ? forecastAnimationView_->drawer.get() : nullptr;
}

void KLVForecastAnimationManager::setMapData(GFSMapDataPtr mapData) {
    if (mapData == mapData_) return;
    mapData_ = std::move(mapData);
    p_updateViewPort();
}

void KLVForecastAnimationManager::setColorFunctor(KLVColorFunctor colorFunctor) {
    colorFunctor_ = std::move(colorFunctor);
    if (forecastAnimationView_ && forecastAnimationView_->drawer)
        forecastAnimationView_->drawer->setBgColorFunctor(colorFunctor_);
}

void KLVForecastAnimationManager::setForcedAlpha(double forcedAlpha) {
    if (forcedAlpha == forcedAlpha_) return;
    forcedAlpha_ = forcedAlpha;
    p_updateViewPort();
}

void KLVForecastAnimationManager::setWindAnimationEnabled(bool enabled) {
    if (enabled == windAnimationEnabled_) return;
    windAnimationEnabled_ = enabled;
    p_updateViewPort();
}

void KLVForecastAnimationManager::setVisualizationType(int type) {
    if (type == visualizationType_) return;
    visualizationType_ = type;
    p_updateViewPort();
}

void KLVForecastAnimationManager::startAnimation() {
    isAnimationEnabled_ = true;
    if (forecastAnimationView_) forecastAnimationView_->startAnimation();
}

void KLVForecastAnimationManager::stopAnimation() {
    isAnimationEnabled_ = false;
    if (forecastAnimationView_) forecastAnimationView_->stopAnimation();
}

void KLVForecastAnimationManager::redraw() {
    p_updateViewPort();
    std::weak_ptr<KLVForecastOverlayView> weak = forecastAnimationView_;
    KLVRunOnMainThread([weak] {
        if (auto view = weak.lock()) {
            view->presentRequested = true;
            view->drawView();
        }
    });
}

void KLVForecastAnimationManager::layoutSubviews() {
    auto mapView = mapView_.lock();
    if (forecastAnimationView_ && mapView) {
        forecastAnimationView_->setFrame(mapView->frame());
        forecastAnimationView_->layoutIfNeeded();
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
    if (!mapView || !mapData_ || !forecastAnimationView_) return;
    const map::Projection projection = mapView->projection();
    const map::CoordinateBounds bounds(projection.visibleRegion());
    const Size size = mapView->bounds().size;
    forecastAnimationView_->drawer->setMapViewport(
        EdgeInsets{0, 0, size.height, size.width},
        EdgeInsets{bounds.northEast().latitude, bounds.southWest().longitude, bounds.southWest().latitude,
                   bounds.northEast().longitude},
        mapData_->structure().dx, mapData_->structure().dy, mapData_, projection);
    forecastAnimationView_->setAlpha(forcedAlpha_);
}

void KLVForecastAnimationManager::p_beginRender() {
    if (mapData_ && isAnimationEnabled_ && forecastAnimationView_) forecastAnimationView_->startAnimation();
}

}  // namespace kelvra
