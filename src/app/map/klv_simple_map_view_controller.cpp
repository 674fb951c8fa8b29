/*
 * Runs a small map whose overlay is created, stopped, released and rebuilt separately from the map
 * view under it. Setters store their value and pass it on only if the map, button or overlay
 * concerned exists; viewDidLoad and p_createAnimationManagerIfNeeded apply the stored values to
 * objects made later. Data, colours, style and centre can therefore be given before or after the
 * view loads. Turning drawing off only stops the overlay, while a freeze releases it.
 */
#include "app/map/klv_simple_map_view_controller.h"

#include "app/forecast/gfs_map_data.h"
#include "app/map/klv_map_styler.h"
#include "app/wind_animation/klv_forecast_animation_manager.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"

namespace kelvra {

KLVSimpleMapViewController::KLVSimpleMapViewController() = default;

KLVSimpleMapViewController::~KLVSimpleMapViewController() {
    if (forecastAnimationManager_) forecastAnimationManager_->stopAnimation();
    forecastAnimationManager_.reset();
}

void KLVSimpleMapViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const auto root = view();
    mapView_ = map::MapView::mapWithFrame(
        root->bounds(), map::CameraPosition::cameraWithLatitude(kStartLatitude, kStartLongitude, kStartZoom));
    mapView_->settings().rotateGestures = false;
    mapView_->settings().tiltGestures = false;
    mapView_->setMinZoom(kMinZoom, kMaxZoom);
    KLVMapStyler().applyDefaultStyleOnMap(mapView_);
    // A style the embedding screen gave before the view loaded replaces the default one.
    if (mapStyle_) mapView_->setMapStyle(mapStyle_);
    root->addSubview(mapView_);

    mapButton_ = Button::withType(Button::Type::Custom);
    mapButton_->setHidden(!showMapButton_);
    mapButton_->setTitle(LocalizedStrings::shared()->text("tap_to_open_map").value_or(""), ControlState::Normal);
    mapButton_->setImage(Image::named("spot_details_tap_icon"), ControlState::Normal);
    mapButton_->imageView().setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    mapButton_->imageView().setTintColor(Color::whiteColor());
    mapButton_->imageView().setContentMode(View::ContentMode::ScaleAspectFit);
    mapButton_->setImageEdgeInsets(
        EdgeInsets{kButtonImageInset, kButtonImageInset, kButtonImageInset, kButtonImageInset});
    root->addSubview(mapButton_);
}

void KLVSimpleMapViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    // viewDidLoad makes the map and the button together, so this one check also covers the button
    // that p_layoutMapButton uses without a test.
    if (!mapView_) return;
    mapView_->setFrame(view()->bounds());
    if (forecastAnimationManager_) forecastAnimationManager_->layoutSubviews();
    // The embedding screen's layout may have moved the camera: it goes back to the remembered centre.
    if (needCenter_) mapView_->setCamera(map::CameraPosition::cameraWithTarget(centerCoordinate_, kCenterZoom));
    p_layoutMapButton();
}

void KLVSimpleMapViewController::p_layoutMapButton() {
    const Size size = view()->bounds().size;
    const double height = DeviceProfile::current().isPad() ? kPadButtonHeight : kPhoneButtonHeight;
    const double width = mapButton_->sizeThatFits(size).width;
    // Centred along the bottom edge: on a phone, a 320 by 200 view with a 120 wide button gives x
    // = (320 - 120) / 2 = 100 and y = 200 - 10 - 25 = 165. The corner radius of half the height,
    // 12.5, rounds the ends fully.
    mapButton_->setFrame(Rect((size.width - width) / 2, size.height - kButtonBottomGap - height, width, height));
    mapButton_->layer().setCornerRadius(height / 2);
    mapButton_->setClipsToBounds(true);
}

void KLVSimpleMapViewController::p_createAnimationManagerIfNeeded() {
    if (forecastAnimationManager_ || !drawingEnabled_ || !mapData_) return;
    // The overlay is built on mapView_, which exists only after viewDidLoad, so data that arrives
    // early together with enabled drawing forces the view to load here.
    loadViewIfNeeded();
    std::weak_ptr<map::MapViewDelegate> delegate;
    // The weak pointer lets the overlay call back without keeping this controller alive. It stays
    // empty when no shared_ptr owns the controller.
    if (auto self = weak_from_this().lock()) delegate = std::static_pointer_cast<KLVSimpleMapViewController>(self);
    forecastAnimationManager_ = std::make_unique<KLVForecastAnimationManager>(mapView_, delegate);
    // Colours, opacity, wind setting and data are all in place before the animation starts.
    forecastAnimationManager_->setColorFunctor(colorFunctor_);
    forecastAnimationManager_->setForcedAlpha(kOverlayAlpha);
    forecastAnimationManager_->setWindAnimationEnabled(windAnimationEnabled_);
    forecastAnimationManager_->setMapData(mapData_);
    forecastAnimationManager_->startAnimation();
}

void KLVSimpleMapViewController::setMapData(std::shared_ptr<GFSMapData> mapData) {
    // Compared by pointer: the same object with changed contents is not passed on again. Null data
    // creates no overlay, but an existing one is kept and is given the null.
    if (mapData == mapData_) return;
    mapData_ = std::move(mapData);
    p_createAnimationManagerIfNeeded();
    if (forecastAnimationManager_) forecastAnimationManager_->setMapData(mapData_);
}

void KLVSimpleMapViewController::setColorFunctor(KLVColorFunctor colorFunctor) {
    if (!colorFunctor && !colorFunctor_) return;
    colorFunctor_ = std::move(colorFunctor);
    if (forecastAnimationManager_) forecastAnimationManager_->setColorFunctor(colorFunctor_);
}

void KLVSimpleMapViewController::setDrawingEnabled(bool enabled) {
    if (enabled == drawingEnabled_) return;
    drawingEnabled_ = enabled;
    if (enabled) {
        p_createAnimationManagerIfNeeded();
        if (forecastAnimationManager_) forecastAnimationManager_->startAnimation();
    } else if (forecastAnimationManager_) {
        // The stopped overlay is kept, so switching drawing on again restarts it without a
        // rebuild.
        forecastAnimationManager_->stopAnimation();
    }
}

void KLVSimpleMapViewController::setWindAnimationEnabled(bool enabled) {
    if (enabled == windAnimationEnabled_) return;
    windAnimationEnabled_ = enabled;
    p_createAnimationManagerIfNeeded();
    if (forecastAnimationManager_) forecastAnimationManager_->setWindAnimationEnabled(enabled);
}

void KLVSimpleMapViewController::setShowMapButton(bool show) {
    if (show == showMapButton_) return;
    showMapButton_ = show;
    if (mapButton_) mapButton_->setHidden(!show);
}

void KLVSimpleMapViewController::setMapStyle(std::optional<map::MapStyle> style) {
    // The rules are read only when both styles are present: the first test has already shown that
    // mapStyle_ has a value if style has one.
    const bool same = style.has_value() == mapStyle_.has_value() && (!style || style->rules() == mapStyle_->rules());
    if (same) return;
    mapStyle_ = std::move(style);
    if (mapView_) mapView_->setMapStyle(mapStyle_);
}

void KLVSimpleMapViewController::centerAtCoordinate(map::Coordinate coordinate, bool /*animated*/) {
    // Stored even before the view loads, so that the first layout can apply it. Nothing clears
    // needCenter_ afterwards; a new call only replaces the centre.
    centerCoordinate_ = coordinate;
    needCenter_ = true;
    if (mapView_) mapView_->setCamera(map::CameraPosition::cameraWithTarget(coordinate, kCenterZoom));
}

void KLVSimpleMapViewController::createSnapshotAndReleaseAnimation() {
    if (snapshotView_) return;
    // Freezing does not load a view that was never loaded. Without a window no picture is taken,
    // but the overlay is still released.
    View* root = viewIfLoaded();
    if (root != nullptr && root->window() != nullptr) {
        // The picture is taken before the overlay is released below; in the other order it would
        // show the map without its forecast field.
        auto snapshot = std::make_shared<ImageView>(root->snapshotImage());
        snapshot->setFrame(root->bounds());
        root->addSubview(snapshot);
        snapshotView_ = std::move(snapshot);
    }
    if (forecastAnimationManager_) forecastAnimationManager_->stopAnimation();
    forecastAnimationManager_.reset();
}

void KLVSimpleMapViewController::recreateAnimationIfNeeded() {
    if (!mapData_) return;
    if (!forecastAnimationManager_) {
        // With drawing off this makes no overlay; the snapshot still goes, leaving the plain map
        // until setDrawingEnabled builds one.
        p_createAnimationManagerIfNeeded();
        // The texture belonged to the released overlay's GL context: the data builds it again for
        // the new one.
        mapData_->cleanWorldTexture();
        // Creation has already passed this data, but before its texture was cleaned, so it is
        // passed again.
        if (forecastAnimationManager_) forecastAnimationManager_->setMapData(mapData_);
    }
    if (snapshotView_) {
        snapshotView_->removeFromSuperview();
        snapshotView_.reset();
    }
    bringMapButtonToFront();
}

// A freeze adds its snapshot after the button, so the button needs this call to lie above the
// picture. Before the view loads it does nothing.
void KLVSimpleMapViewController::bringMapButtonToFront() {
    if (mapButton_ && mapButton_->superview() != nullptr) mapButton_->superview()->bringSubviewToFront(mapButton_.get());
}

void KLVSimpleMapViewController::redraw() {
    if (forecastAnimationManager_) forecastAnimationManager_->redraw();
}

}  // namespace kelvra
