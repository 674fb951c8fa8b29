/*
 * Turns the view model's pins into markers on a map, moves the camera to frame them and passes
 * taps on information windows to the model's callback. The model may come before or after the map
 * is built; both paths end in the same reload, which rebuilds the markers and frames them again.
 * Each marker carries its pin as user data, which leads a tap back to the pin.
 */
#include "app/ui_foundation/screens/klv_map_pins_details_view_controller.h"

#include <cmath>

namespace kelvra {

void KLVMapPinsDetailsViewController::configureWithViewModel(std::shared_ptr<KLVMapPinsDetailsModel> viewModel) {
    viewModel_ = std::move(viewModel);
    // Before the first appearance there is no map: the markers are made without one, framing is
    // skipped, and viewWillAppear repeats the reload.
    p_reloadData();
}

void KLVMapPinsDetailsViewController::viewWillAppear(bool animated) {
    ZTMViewController::viewWillAppear(animated);
    setNavBarType(3);
    // Later appearances skip the reload, so the camera is not framed again when the user comes
    // back.
    if (!mapView_) {
        p_setupMapView();
        p_reloadData();
    }
}

void KLVMapPinsDetailsViewController::viewDidLayoutSubviews() {
    ZTMViewController::viewDidLayoutSubviews();
    if (mapView_) mapView_->setFrame(view()->bounds());
}

void KLVMapPinsDetailsViewController::p_setupMapView() {
    mapView_ = map::MapView::mapWithFrame(view()->bounds());
    mapView_->setDelegate(std::static_pointer_cast<KLVMapPinsDetailsViewController>(shared_from_this()));
    mapView_->settings().rotateGestures = false;
    mapView_->settings().tiltGestures = false;
    mapView_->setMyLocationEnabled(false);
    mapView_->setMinZoom(kMinZoom, kMaxZoom);
    view()->addSubview(mapView_);
}

void KLVMapPinsDetailsViewController::p_reloadData() {
    for (auto& marker : markers_) marker->setMap(nullptr);
    std::vector<std::shared_ptr<map::Marker>> markers;
    if (viewModel_) {
        const auto icon = Image::named("pin.png");
        for (const auto& pin : viewModel_->pins) {
            if (!pin) continue;
            auto marker = map::Marker::markerWithPosition(pin->coordinate);
            marker->setGroundAnchor(Point(0.5, 0.95));
            marker->setInfoWindowAnchor(Point(0.2, 0));
            marker->setIcon(icon);
            // The tap handler casts back to exactly this pointer type; with another type stored it
            // would report a null pin.
            marker->setUserData(pin);
            marker->setTitle(pin->title);
            marker->setSnippet(pin->snippet);
            marker->setAppearAnimation(map::MarkerAnimation::Pop);
            marker->setMap(mapView_.get());
            markers.push_back(std::move(marker));
        }
    }
    markers_ = std::move(markers);
    p_focusMapToShowAllMarkers();
}

std::optional<map::CameraPosition> KLVMapPinsDetailsViewController::framingCamera(
    const map::MapCore& map, const std::vector<std::shared_ptr<KLVMapPinsDetailsPin>>& pins, double minAutoZoom,
    double maxAutoZoom) {
    map::CoordinateBounds bounds;
    for (const auto& pin : pins) {
        if (pin) bounds = bounds.includingCoordinate(pin->coordinate);
    }
    if (!bounds.isValid()) return std::nullopt;
    auto fitted = map.cameraForBounds(bounds, EdgeInsets(kFitInset, kFitInset, kFitInset, kFitInset));
    if (!fitted) return std::nullopt;
    double zoom = fitted->zoom;
    // The maximum is applied last and wins over a larger minimum. With limits 5 and 15, a fitted
    // zoom of 17 becomes 15 and one of 3 becomes 5; limits 12 and 10 give 10.
    if (minAutoZoom > zoom) zoom = minAutoZoom;
    if (maxAutoZoom > 0 && maxAutoZoom < zoom) zoom = maxAutoZoom;
    return map::CameraPosition::cameraWithTarget(fitted->target, static_cast<float>(zoom));
}

void KLVMapPinsDetailsViewController::p_focusMapToShowAllMarkers() {
    if (!mapView_ || !viewModel_) return;
    if (auto camera = framingCamera(*mapView_, viewModel_->pins, viewModel_->minAutoZoom, viewModel_->maxAutoZoom)) {
        mapView_->setCamera(*camera);
    }
}

bool KLVMapPinsDetailsViewController::mapViewDidTapMarker(map::MapCore& map, const std::shared_ptr<map::Marker>& marker) {
    map.setSelectedMarker(marker);
    return true;
}

void KLVMapPinsDetailsViewController::mapViewDidTapInfoWindowOfMarker(map::MapCore&, const std::shared_ptr<map::Marker>& marker) {
    if (!viewModel_ || !viewModel_->didSelectPinCallback || !marker) return;
    // This form of any_cast gives null instead of throwing on a type mismatch, so the callback
    // must be ready for a null pin.
    const auto* pin = std::any_cast<std::shared_ptr<KLVMapPinsDetailsPin>>(&marker->userData());
    viewModel_->didSelectPinCallback(viewModel_, nullptr, pin ? *pin : nullptr);
}

}  // namespace kelvra
