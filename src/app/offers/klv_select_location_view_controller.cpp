/*
 * Keeps the map camera, the held location value and the form row's value in step while a map moves
 * under a fixed pin. Picks go through selectCoordinate, coming from recenter when a row or
 * starting value is shown, or from the map observer when the camera comes to rest. An accepted
 * pick replaces the held value and is written to the row if there is one. The delegate hears
 * nothing until the view is about to disappear.
 */
#include "app/offers/klv_select_location_view_controller.h"

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

namespace {

std::optional<std::string> pickedLocationText(KLVCoordinate2D coordinate) {
    // Both parts must be 0 to mean no pick, so (0, 32.5) still gives text. Four decimals are kept:
    // (41.38506, 2.1734) gives "41.3851, 2.1734".
    if (coordinate.latitude == 0 && coordinate.longitude == 0) return std::nullopt;
    return stringWithFormat("%0.4f, %0.4f", {coordinate.latitude, coordinate.longitude});
}

}  // namespace

std::string KLVSelectLocationValue::formDisplayText() const {
    return pickedLocationText(selectedCoordinate_).value_or("");
}

std::optional<std::string> KLVSelectLocationValueTransformer::transformedValue(const FormValue& value) const {
    const auto* object = std::get_if<FormObjectPtr>(&value);
    if (!object) return std::nullopt;
    // The cast gives null for a form object of another type and for a null pointer alike, so one
    // test covers both.
    auto location = std::dynamic_pointer_cast<const KLVSelectLocationValue>(*object);
    if (!location) return std::nullopt;
    return pickedLocationText(location->selectedCoordinate());
}

class KLVSelectLocationViewController::MapObserver : public map::MapViewDelegate {
public:
    explicit MapObserver(KLVSelectLocationViewController* owner) : owner_(owner) {}
    void mapViewIdleAtCameraPosition(map::MapCore&, const map::CameraPosition&) override {
        owner_->mapViewDidBecomeIdle();
    }

private:
    KLVSelectLocationViewController* owner_;
};

KLVSelectLocationViewController::KLVSelectLocationViewController()
    : mapObserver_(std::make_shared<MapObserver>(this)) {}

KLVSelectLocationViewController::KLVSelectLocationViewController(
    std::shared_ptr<const KLVSelectLocationValue> selectedLocation)
    : KLVSelectLocationViewController() {
    selectedLocation_ = std::move(selectedLocation);
}

KLVSelectLocationViewController::~KLVSelectLocationViewController() {
    // The observer holds a plain pointer to this controller, and the shared map view may live on,
    // so reports must stop before the controller is gone.
    if (mapView_) mapView_->setDelegate({});
}

// Setting the same row again keeps the current pick. For a new row the old value is dropped first,
// so a row without a location value does not inherit the previous row's place.
void KLVSelectLocationViewController::setRowDescriptor(std::shared_ptr<FormRowDescriptor> row) {
    if (row == row_) return;
    row_ = std::move(row);
    selectedLocation_ = nullptr;
    if (row_) {
        if (const auto* object = std::get_if<FormObjectPtr>(&row_->value())) {
            selectedLocation_ = std::dynamic_pointer_cast<const KLVSelectLocationValue>(*object);
        }
    }
    recenter();
}

void KLVSelectLocationViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const auto theme = KLVAppTheme::colorTheme();
    if (auto* navigation = navigationController()) {
        auto& bar = navigation->navigationBar();
        if (theme->mainBgColor) bar.setBackgroundImage(Image::withColor(*theme->mainBgColor));
        if (theme->mainTintColor) bar.setTitleColor(*theme->mainTintColor);
        if (auto font = ztmBoldFontOfSize(14)) bar.setTitleFont(*font);
    }
    setTitle(text::uppercase(localizedString("special_choose_location")));

    auto root = view();
    mapView_ = map::MapView::mapWithFrame(root->bounds());
    mapView_->settings().rotateGestures = false;
    mapView_->settings().tiltGestures = false;
    mapView_->setMyLocationEnabled(false);
    mapView_->setDelegate(mapObserver_);
    mapView_->setMinZoom(kMinZoom, kMaxZoom);
    root->addSubview(mapView_);

    markerImageView_ = std::make_shared<ImageView>(Image::named("offer_select_location_pin"));
    root->addSubview(markerImageView_);
    // Needs the map view made above: a value set before loading was stored without moving a
    // camera, and this call shows it.
    recenter();
}

void KLVSelectLocationViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    const Rect bounds = view()->bounds();
    if (markerImageView_) {
        // The pin's bottom middle lies on the centre of the view, the point mapViewDidBecomeIdle
        // reads. In bounds of 320 by 480 the frame starts at (130, 180) and its lower edge is at
        // 240.
        markerImageView_->setFrame(Rect(bounds.size.width / 2 - kPinSide / 2, bounds.size.height / 2 - kPinSide,
                                        kPinSide, kPinSide));
    }
    if (mapView_) mapView_->setFrame(bounds);
}

void KLVSelectLocationViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (delegate_) {
        // With no value held the delegate gets (0, 0), the same mark for no pick that the value
        // uses.
        const KLVCoordinate2D picked = selectedLocation_ ? selectedLocation_->selectedCoordinate() : KLVCoordinate2D{};
        delegate_->selectLocationController(*this, picked);
    }
}

void KLVSelectLocationViewController::recenter() {
    if (!selectedLocation_) return;
    KLVCoordinate2D target = selectedLocation_->center();
    const KLVCoordinate2D selected = selectedLocation_->selectedCoordinate();
    if (selected.latitude != 0 && selected.longitude != 0) target = selected;
    // Without an earlier pick the opening centre itself becomes the pick and reaches the row,
    // before the user has moved the map.
    selectCoordinate(target, false);
}

void KLVSelectLocationViewController::selectCoordinate(KLVCoordinate2D coordinate, bool fromUser) {
    if (coordinate.latitude == 0 && coordinate.longitude == 0) return;
    double zoom = 0;
    if (selectedLocation_) {
        zoom = selectedLocation_->zoom();
    } else if (mapView_) {
        zoom = mapView_->camera().zoom;
    }
    // A pick from the user is read from where the camera already rests, so the camera is left
    // alone.
    if (!fromUser && mapView_) {
        mapView_->setCamera(
            map::CameraPosition::cameraWithLatitude(coordinate.latitude, coordinate.longitude, static_cast<float>(zoom)));
    }
    // The held value is const and may be shared with the row, so a pick builds a new one and
    // carries over the old centre and zoom.
    auto value = std::make_shared<KLVSelectLocationValue>(
        selectedLocation_ ? selectedLocation_->center() : KLVCoordinate2D{}, zoom);
    value->setSelectedCoordinate(coordinate);
    selectedLocation_ = value;
    if (row_) row_->setValue(FormObjectPtr(value));
}

void KLVSelectLocationViewController::mapViewDidBecomeIdle() {
    if (!mapView_) return;
    const Size size = mapView_->bounds().size;
    const auto coordinate = mapView_->projection().coordinateForPoint(Point(size.width / 2, size.height / 2));
    selectCoordinate({coordinate.latitude, coordinate.longitude}, true);
}

}  // namespace kelvra
