#pragma once
// The region selection screen: a full-screen map under a dimmed overlay with a fixed rectangular
// hole in its middle; the part of the map inside the hole is the region the user downloads. The
// hole never spans more than `maxDistance` (3000 km) corner to corner on the ground: beyond that it
// shrinks to that span and Download is disabled until the user zooms in. Cancel and Download end
// the screen (popped from its navigation controller); only Download reaches the delegate. Under
// the hole a line tells about how much the region in it would download.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/offline/klv_offline_region.h"
#include "app/ui_foundation/base_view_controller.h"
#include "platform/map/map_core.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace kelvra {

namespace map {
class MapView;
}  // namespace map

class KLVOfflineRegionSelectionViewControllerDelegate {
public:
    virtual ~KLVOfflineRegionSelectionViewControllerDelegate() = default;
    virtual void selectRegionModuleDidSelectRegion(const KLVBBox& bbox) = 0;
};

// The dimmed overlay with a hole of `holeSize` centred in it and a 5-point border round the hole.
// Takes no touches.
class KLVHoleView : public View {
public:
    KLVHoleView();
    Color overlayColor() const { return overlayColor_; }
    void setOverlayColor(const Color& color);
    void setHoleBorderColor(const Color& color);
    Size holeSize() const { return holeSize_; }
    void setHoleSize(Size size);
    // The hole, centred in the bounds.
    Rect holeRect() const;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVHoleView"; }

private:
    std::shared_ptr<View> top_, bottom_, left_, right_, border_;
    Color overlayColor_;
    Size holeSize_;
};

class KLVOfflineRegionSelectionViewController : public KLVBaseViewController, public map::MapViewDelegate {
public:
    static constexpr double kDefaultLatitude = 40.979898;
    static constexpr double kDefaultLongitude = 9.272461;
    static constexpr float kStartZoom = 9;

    std::weak_ptr<KLVOfflineRegionSelectionViewControllerDelegate> delegate;
    // Where the map starts; a 0 in either part means none.
    KLVCoordinate2D initialCoordinates;
    std::uint64_t maxDistance = 3000000;  // metres

    // The start: `initial` when both parts differ from 0, else the known position, else the default.
    static KLVCoordinate2D startCoordinate(KLVCoordinate2D initial, std::optional<KLVCoordinate2D> position);
    // 65 points on a phone whose longer side is at least 812, else 50.
    static double buttonHeight(bool isPad, double screenLongSide);

    const std::shared_ptr<map::MapView>& mapView() const { return mapView_; }
    const std::shared_ptr<KLVHoleView>& holeView() const { return holeView_; }
    const std::shared_ptr<Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<Button>& downloadButton() const { return downloadButton_; }
    // The estimated size of the region in the hole, under the hole.
    const std::shared_ptr<Label>& sizeLabel() const { return sizeLabel_; }
    Size maxHoleSize() const { return maxHoleSize_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void mapViewDidChangeCameraPosition(map::MapCore& map, const map::CameraPosition& position) override;
    std::string debugName() const override { return "KLVOfflineRegionSelectionViewController"; }

    // The box under a rectangle of the map view: south-west under its lower left corner,
    // north-east under its upper right.
    KLVBBox p_bboxForRect(const Rect& rect) const;
    void p_updateHole();
    // "About <n.n> MB to download" for the box.
    static std::string sizeEstimateText(const KLVBBox& box);
    void p_updateSizeEstimate();
    void p_didPressOnDownloadButton();
    void p_didPressOnCancelButton();

private:
    void p_setupMap();
    void p_setupButtons();

    std::shared_ptr<map::MapView> mapView_;
    std::shared_ptr<KLVHoleView> holeView_;
    std::shared_ptr<Button> cancelButton_;
    std::shared_ptr<Button> downloadButton_;
    std::shared_ptr<Label> sizeLabel_;
    Size maxHoleSize_;
    double maxHoleSizeDistance_ = 0;
};

}  // namespace kelvra
