/*
 * Lets the user choose a map area by moving the map under a fixed hole. viewDidLoad builds the
 * views, and viewDidLayoutSubviews places them and sets the largest hole. From then on a new size
 * or a camera move runs p_updateHole, which sizes the hole by the ground distance it covers,
 * switches Download on or off and refreshes the size estimate. The box is not stored:
 * p_bboxForRect derives it from the hole and the map's projection, for the estimate and again when
 * Download is pressed.
 */
#include "app/offline/klv_offline_region_selection.h"

#include <cmath>

#include "app/analytics/klv_both_loggers.h"
#include "app/core/yq_location_manager.h"
#include "app/offline/klv_offline_map_service.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/map/map_style.h"
#include "platform/map/view/map_view.h"
#include "platform/services/location_source.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

// ---- Hole view

KLVHoleView::KLVHoleView() : overlayColor_(Color(0, 0, 0, 0.5)) {
    setUserInteractionEnabled(false);
    setBackgroundColor(Color::clearColor());
    for (auto* part : {&top_, &bottom_, &left_, &right_}) {
        *part = View::create<View>();
        (*part)->setBackgroundColor(overlayColor_);
        addSubview(*part);
    }
    border_ = View::create<View>();
    border_->setBackgroundColor(Color::clearColor());
    // The width of 5 belongs with the 2.5 and 5 that layoutSubviews adds round the hole; they
    // change together.
    border_->layer().setBorderWidth(5);
    border_->layer().setBorderColor(Color::whiteColor());
    addSubview(border_);
}

void KLVHoleView::setOverlayColor(const Color& color) {
    overlayColor_ = color;
    for (auto* part : {&top_, &bottom_, &left_, &right_}) (*part)->setBackgroundColor(color);
}

void KLVHoleView::setHoleBorderColor(const Color& color) { border_->layer().setBorderColor(color); }

void KLVHoleView::setHoleSize(Size size) {
    // Camera moves call this again and again; an unchanged size needs no new layout.
    if (size == holeSize_) return;
    holeSize_ = size;
    layoutSubviews();
}

Rect KLVHoleView::holeRect() const {
    const Rect b = bounds();
    return Rect(b.midX() - holeSize_.width / 2, b.midY() - holeSize_.height / 2, holeSize_.width, holeSize_.height);
}

// Four plain views leave the hole open between them. Top and bottom take the full width, left and
// right only the hole's height, so the half-transparent parts don't overlap and darken the
// corners. With bounds of 390 by 688 and a hole of 290 by 588, the top part is 390 by 50 and the
// left one 50 by 588.
void KLVHoleView::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    const Rect hole = holeRect();
    top_->setFrame(Rect(0, 0, b.width(), hole.minY()));
    bottom_->setFrame(Rect(0, hole.maxY(), b.width(), b.height() - hole.maxY()));
    left_->setFrame(Rect(0, hole.minY(), hole.minX(), hole.height()));
    right_->setFrame(Rect(hole.maxX(), hole.minY(), b.width() - hole.maxX(), hole.height()));
    // The border is stroked on the hole's edge, half of it inside.
    border_->setFrame(Rect(hole.minX() - 2.5, hole.minY() - 2.5, hole.width() + 5, hole.height() + 5));
}

// ---- Screen

KLVCoordinate2D KLVOfflineRegionSelectionViewController::startCoordinate(KLVCoordinate2D initial,
                                                                          std::optional<KLVCoordinate2D> position) {
    if (initial.latitude != 0 && initial.longitude != 0) return initial;
    // The settings presenter passes 0, 0 when its screen was opened without a spot, which ends up
    // here.
    return position.value_or(KLVCoordinate2D{kDefaultLatitude, kDefaultLongitude});
}

double KLVOfflineRegionSelectionViewController::buttonHeight(bool isPad, double screenLongSide) {
    return !isPad && screenLongSide >= 812 ? 65 : 50;
}

void KLVOfflineRegionSelectionViewController::viewDidLoad() {
    KLVBaseViewController::viewDidLoad();
    setTitle(localizedString("offline_map_select_region_title"));
    view()->setBackgroundColor(*KLVColorTheme::mainColorTheme()->darkBlueColor);
    // The map goes in first, so that the overlay and label added below lie over it. Frames wait
    // for viewDidLayoutSubviews, which needs all of these views.
    p_setupMap();
    p_setupButtons();
    maxDistance = 3000000;
    holeView_ = View::create<KLVHoleView>();
    holeView_->setOverlayColor(Color(0, 0, 0, 0.5));
    holeView_->setHoleBorderColor(Color::whiteColor());
    view()->addSubview(holeView_);
    // What the region in the hole is about to cost, on the overlay below the hole.
    sizeLabel_ = View::create<Label>();
    sizeLabel_->setTextColor(Color::whiteColor());
    sizeLabel_->setTextAlignment(TextAlignment::Center);
    if (auto font = ztmFontOfSize(14)) sizeLabel_->setFont(*font);
    view()->addSubview(sizeLabel_);
}

void KLVOfflineRegionSelectionViewController::p_setupMap() {
    std::optional<KLVCoordinate2D> position;
    if (auto location = YQLocationManager::manager()->location())
        position = KLVCoordinate2D{location->coordinate().latitude, location->coordinate().longitude};
    const auto start = startCoordinate(initialCoordinates, position);
    mapView_ = map::MapView::mapWithFrame(view()->bounds(),
                                          map::CameraPosition::cameraWithLatitude(start.latitude, start.longitude, kStartZoom));
    const auto stylePath = Bundle::main().pathForResource("duskMapStyle.json");
    // Without a readable style the map keeps its default look.
    if (!stylePath.empty()) {
        auto style = map::MapStyle::styleWithContentsOfFile(stylePath);
        if (style.ok()) mapView_->setMapStyle(style.value());
    }
    // p_bboxForRect looks at two corners only. On a turned or tilted map the lower left corner of
    // the hole need not be its south-west, so both gestures stay off.
    mapView_->settings().rotateGestures = false;
    mapView_->settings().tiltGestures = false;
    mapView_->setMyLocationEnabled(true);
    mapView_->setMinZoom(1, 20);
    // The delegate interface is a separate base class, hence the dynamic cast. From here on a
    // camera callback could arrive before the hole view exists; p_updateHole checks for that.
    mapView_->setDelegate(std::dynamic_pointer_cast<map::MapViewDelegate>(shared_from_this()));
    view()->addSubview(mapView_);
}

void KLVOfflineRegionSelectionViewController::p_setupButtons() {
    const auto theme = KLVColorTheme::mainColorTheme();
    // The controller owns the buttons and they hold their actions, so a strong capture would keep
    // all of them alive.
    std::weak_ptr<KLVOfflineRegionSelectionViewController> weak =
        std::static_pointer_cast<KLVOfflineRegionSelectionViewController>(shared_from_this());

    cancelButton_ = Button::withType(Button::Type::Custom);
    if (auto font = ztmFontOfSize(16)) cancelButton_->titleLabel().setFont(*font);
    cancelButton_->setBackgroundImage(imageWithColor(*theme->mainBlueColor), ControlState::Normal);
    cancelButton_->setTitleColor(Color::whiteColor(), ControlState::Normal);
    cancelButton_->setTitle(localizedString("offline_map_select_region_cancel"), ControlState::Normal);
    cancelButton_->addAction([weak](Control&, unsigned) { if (auto self = weak.lock()) self->p_didPressOnCancelButton(); },
                             ControlEvent::TouchUpInside);
    view()->addSubview(cancelButton_);

    downloadButton_ = Button::withType(Button::Type::Custom);
    if (auto font = ztmBoldFontOfSize(16)) downloadButton_->titleLabel().setFont(*font);
    downloadButton_->setBackgroundImage(imageWithColor(*theme->mainBlueColor), ControlState::Normal);
    // The same background in both states leaves the grey title as the only sign that Download is
    // off.
    downloadButton_->setBackgroundImage(imageWithColor(*theme->mainBlueColor), ControlState::Disabled);
    downloadButton_->setTitleColor(*theme->mainOrangeColor, ControlState::Normal);
    downloadButton_->setTitleColor(Color::withWhite(0.4, 1), ControlState::Disabled);
    downloadButton_->setTitle(localizedString("offline_map_select_region_download"), ControlState::Normal);
    downloadButton_->addAction([weak](Control&, unsigned) { if (auto self = weak.lock()) self->p_didPressOnDownloadButton(); },
                               ControlEvent::TouchUpInside);
    view()->addSubview(downloadButton_);
}

void KLVOfflineRegionSelectionViewController::viewWillAppear(bool animated) {
    KLVBaseViewController::viewWillAppear(animated);
    setNavBarType(3);
}

void KLVOfflineRegionSelectionViewController::viewDidLayoutSubviews() {
    KLVBaseViewController::viewDidLayoutSubviews();
    const auto device = DeviceProfile::current();
    const double height = buttonHeight(device.isPad(), device.longSide());
    const double bottomInset = additionalSafeAreaInsets().bottom;
    // The map starts under the navigation bar, so that the hole is never hidden by it.
    const double top = view()->safeAreaInsets().top;
    const double w = view()->bounds().width(), y = view()->bounds().height() - bottomInset - height;
    cancelButton_->setFrame(Rect(0, y, w / 2, height));
    downloadButton_->setFrame(Rect(w / 2 + 1, y, w / 2, height));
    // Map and hole view share one frame, so a rectangle in the hole view's coordinates can go to
    // the map's projection unconverted.
    mapView_->setFrame(Rect(0, top, w, y - top));
    holeView_->setFrame(Rect(0, top, w, y - top));
    // Centred in the 50 points of overlay between the largest hole and the buttons.
    sizeLabel_->setFrame(Rect(0, y - 50, w, 50));
    // Leaves 50 points free on each side. For a map of 390 by 688 the largest hole is 290 by 588,
    // with a diagonal of about 655.6.
    const Size largest(w - 100, y - top - 100);
    if (!(largest == maxHoleSize_)) {
        maxHoleSize_ = largest;
        maxHoleSizeDistance_ = std::hypot(largest.width, largest.height);
        p_updateHole();
    }
}

// The ground distance under the hole changes with zoom and also with latitude, so panning counts
// too.
void KLVOfflineRegionSelectionViewController::mapViewDidChangeCameraPosition(map::MapCore&, const map::CameraPosition&) {
    p_updateHole();
}

KLVBBox KLVOfflineRegionSelectionViewController::p_bboxForRect(const Rect& rect) const {
    const auto projection = mapView_->projection();
    // Screen y grows downwards, so maxY is the southern edge.
    const auto sw = projection.coordinateForPoint(Point(rect.minX(), rect.maxY()));
    const auto ne = projection.coordinateForPoint(Point(rect.maxX(), rect.minY()));
    return KLVBBoxMake({sw.latitude, sw.longitude}, {ne.latitude, ne.longitude});
}

void KLVOfflineRegionSelectionViewController::p_updateHole() {
    // The hole view is created after the buttons, so this check covers downloadButton_ as well.
    if (!mapView_ || !holeView_) return;
    const Rect bounds = mapView_->bounds();
    // The test uses the largest hole, not the one now shown, so a hole that shrank returns to full
    // size once the user has zoomed in far enough. A distance of exactly maxDistance still passes.
    const Rect largest(bounds.midX() - maxHoleSize_.width / 2, bounds.midY() - maxHoleSize_.height / 2,
                       maxHoleSize_.width, maxHoleSize_.height);
    const KLVBBox box = p_bboxForRect(largest);
    const Location ne(box.northEast.latitude, box.northEast.longitude, 0);
    const Location sw(box.southWest.latitude, box.southWest.longitude, 0);
    if (ne.distanceFromLocation(sw) <= static_cast<double>(maxDistance)) {
        holeView_->setHoleSize(maxHoleSize_);
        downloadButton_->setEnabled(true);
    } else {
        const auto projection = mapView_->projection();
        const auto centre = projection.coordinateForPoint(Point(view()->bounds().midX(), view()->bounds().midY()));
        // The scale over 10 km, stretched to maxDistance, gives the diagonal allowed on screen in
        // points, and each side takes its share of it. A largest hole of 300 by 400 has a diagonal
        // of 500, so 250 allowed points give a hole of 150 by 200.
        const double points = projection.pointsForMeters(10000, centre) * static_cast<double>(maxDistance) / 10000;
        // Rounding to whole points lets small camera moves end in the same size, which setHoleSize
        // ignores.
        holeView_->setHoleSize(Size(std::floor(points * maxHoleSize_.width / maxHoleSizeDistance_),
                                    std::floor(points * maxHoleSize_.height / maxHoleSizeDistance_)));
        downloadButton_->setEnabled(false);
    }
    // Comes last, because it reads the hole size just set.
    p_updateSizeEstimate();
}

std::string KLVOfflineRegionSelectionViewController::sizeEstimateText(const KLVBBox& box) {
    // A megabyte is 1024 * 1024 bytes here: 15728640 bytes read 15.0.
    const double megabytes =
        static_cast<double>(KLVOfflineRegionEstimatedDownloadBytes(box, KLVOfflineMapAPIService::kMaxZoom)) / 1048576.0;
    const std::string size = stringWithFormat("%.1f %@", {megabytes, localizedString("size_bytes_mb")});
    return stringWithFormat(localizedString("offline_map_select_region_size"), {size});
}

void KLVOfflineRegionSelectionViewController::p_updateSizeEstimate() {
    if (!sizeLabel_ || !holeView_) return;
    sizeLabel_->setText(sizeEstimateText(p_bboxForRect(holeView_->holeRect())));
}

void KLVOfflineRegionSelectionViewController::p_didPressOnDownloadButton() {
    // The box is taken from the hole as it stands now and handed over before the pop. If the
    // delegate is gone, the screen just closes.
    const KLVBBox box = p_bboxForRect(holeView_->holeRect());
    if (auto target = delegate.lock()) target->selectRegionModuleDidSelectRegion(box);
    KLVLogEventOnBothLoggers("offline_map_region_selected");
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void KLVOfflineRegionSelectionViewController::p_didPressOnCancelButton() {
    KLVLogEventOnBothLoggers("offline_map_region_canceled");
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

}  // namespace kelvra
