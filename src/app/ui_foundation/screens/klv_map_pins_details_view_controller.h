#pragma once
// The pins of a map pins list cell on a full map: framed so that all are visible (25-point
// insets, within the view model's zoom limits), an information window per pin, and a tap on a
// window handed back through the view model's callback. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "app/ui_foundation/screens/klv_map_pins_details_model.h"
#include "app/ui_foundation/ztm_view_controller.h"
#include "platform/map/view/map_view.h"

namespace kelvra {

class KLVMapPinsDetailsViewController : public ZTMViewController, public map::MapViewDelegate {
public:
    static constexpr double kFitInset = 25;
    static constexpr float kMinZoom = 1;
    static constexpr float kMaxZoom = 20;

    void configureWithViewModel(std::shared_ptr<KLVMapPinsDetailsModel> viewModel);

    const std::shared_ptr<KLVMapPinsDetailsModel>& mapPinsViewModel() const { return viewModel_; }
    const std::shared_ptr<map::MapView>& mapView() const { return mapView_; }
    const std::vector<std::shared_ptr<map::Marker>>& markers() const { return markers_; }

    // The camera that frames the pins: fitted with the insets, then held within the zoom limits.
    // Nothing when there are no pins (the camera stays where it is).
    static std::optional<map::CameraPosition> framingCamera(const map::MapCore& map,
                                                            const std::vector<std::shared_ptr<KLVMapPinsDetailsPin>>& pins,
                                                            double minAutoZoom, double maxAutoZoom);

    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    bool mapViewDidTapMarker(map::MapCore& map, const std::shared_ptr<map::Marker>& marker) override;
    void mapViewDidTapInfoWindowOfMarker(map::MapCore& map, const std::shared_ptr<map::Marker>& marker) override;

private:
    void p_setupMapView();
    void p_reloadData();
    void p_focusMapToShowAllMarkers();

    std::shared_ptr<KLVMapPinsDetailsModel> viewModel_;
    std::shared_ptr<map::MapView> mapView_;
    std::vector<std::shared_ptr<map::Marker>> markers_;
};

}  // namespace kelvra
