#pragma once
// The location picker: a full-screen map with a fixed pin in the middle; the coordinate under the
// pin's tip is the picked location. Opened from a form row (the row's value is written at once on
// every pick) or with a starting value and a delegate, which hears the picked coordinate when the
// picker goes away. The value and its display text for the form row live here too.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/search/model/klv_spot_view_model.h"
#include "platform/ui/forms/form_descriptor.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

namespace map {
class MapView;
}

// The value of a location row: where the map opens and the picked coordinate ((0, 0): none).
class KLVSelectLocationValue : public FormObject {
public:
    KLVSelectLocationValue(KLVCoordinate2D center, double zoom) : center_(center), zoom_(zoom) {}
    KLVCoordinate2D center() const { return center_; }
    double zoom() const { return zoom_; }
    KLVCoordinate2D selectedCoordinate() const { return selectedCoordinate_; }
    void setSelectedCoordinate(KLVCoordinate2D coordinate) { selectedCoordinate_ = coordinate; }
    std::string formDisplayText() const override;

private:
    KLVCoordinate2D center_;
    double zoom_;
    KLVCoordinate2D selectedCoordinate_{};
};

// "%0.4f, %0.4f" of the selected latitude and longitude when either is non-zero; none otherwise.
class KLVSelectLocationValueTransformer : public FormValueTransformer {
public:
    std::optional<std::string> transformedValue(const FormValue& value) const override;
};

class KLVSelectLocationViewController;

class KLVSelectLocationViewControllerDelegate {
public:
    virtual ~KLVSelectLocationViewControllerDelegate() = default;
    virtual void selectLocationController(KLVSelectLocationViewController& controller, KLVCoordinate2D coordinate) = 0;
};

class KLVSelectLocationViewController : public ViewController, public FormRowDescriptorViewController {
public:
    static constexpr float kMinZoom = 1;
    static constexpr float kMaxZoom = 20;
    static constexpr double kPinSide = 60;

    KLVSelectLocationViewController();
    explicit KLVSelectLocationViewController(std::shared_ptr<const KLVSelectLocationValue> selectedLocation);
    ~KLVSelectLocationViewController() override;

    std::shared_ptr<FormRowDescriptor> rowDescriptor() const override { return row_; }
    // A row other than the one held: keeps it, takes its value and re-centres.
    void setRowDescriptor(std::shared_ptr<FormRowDescriptor> row) override;

    // Held strongly.
    const std::shared_ptr<KLVSelectLocationViewControllerDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<KLVSelectLocationViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<const KLVSelectLocationValue>& selectedLocation() const { return selectedLocation_; }
    const std::shared_ptr<map::MapView>& mapView() const { return mapView_; }
    const std::shared_ptr<ImageView>& markerImageView() const { return markerImageView_; }

    // Selects the coordinate; (0, 0) is ignored. Not from the user: the camera jumps there.
    void selectCoordinate(KLVCoordinate2D coordinate, bool fromUser);
    // The map came to rest: the coordinate under the centre of the map view is picked.
    void mapViewDidBecomeIdle();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;
    std::string debugName() const override { return "KLVSelectLocationViewController"; }

private:
    class MapObserver;
    void recenter();

    std::shared_ptr<FormRowDescriptor> row_;
    std::shared_ptr<KLVSelectLocationViewControllerDelegate> delegate_;
    std::shared_ptr<const KLVSelectLocationValue> selectedLocation_;
    std::shared_ptr<map::MapView> mapView_;
    std::shared_ptr<ImageView> markerImageView_;
    std::shared_ptr<MapObserver> mapObserver_;
};

}  // namespace kelvra
