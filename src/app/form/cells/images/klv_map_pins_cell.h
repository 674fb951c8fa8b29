#pragma once
// The map pins row: a small map framed so that every pin shows (within the view model's zoom
// limits), an optional information panel at the map's bottom, a small top-right button that sends
// "topRightButtonDidPressed", and a tap handler. The map is made lazily, 0.2 s after the cell
// enters a view tree. In the list's first section the map moves at half the scrolling speed.
//
// Diffing: the row's identity is its pins' identifiers joined by "-", and two rows with the same
// pins are always equal, so a rebuilt row with the same pins is not reloaded on screen.
// Main thread only.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_cell.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/styles/map_pins_cell_style.h"
#include "platform/map/marker.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/blur_view.h"
#include "platform/ui/button.h"
#include "platform/ui/display_link.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVMapPinsCell;
struct KLVMapPinsViewModel;

struct KLVMapPinViewModel {
    std::string identifier;
    map::Coordinate coordinate;
    // For the full-screen map's information window; the row does not show them.
    std::string title;
    std::string snippet;
    std::any userData;
};

struct KLVMapPinsViewModel : KLVBaseViewModel {
    using TapCallback = std::function<void(const std::shared_ptr<KLVMapPinsViewModel>&, KLVMapPinsCell&)>;
    using SelectPinCallback = std::function<void(const std::shared_ptr<KLVMapPinsViewModel>&, std::nullptr_t,
                                                 const std::shared_ptr<KLVMapPinViewModel>&)>;

    bool allowScroll = false;
    std::vector<std::shared_ptr<KLVMapPinViewModel>> pins;
    // Above 0: the highest zoom the framing may choose.
    double maxAutoZoom = 0;
    double minAutoZoom = 0;
    bool openDetailsOnTap = false;
    std::string infoText;
    TapCallback tapCallback;
    // Run by the full-screen map of the pins; the row does not use it.
    SelectPinCallback didSelectPinCallback;
    std::shared_ptr<KLVMapPinsCellStyle> style;

    std::string diffIdentifier() const override;
    bool isEqualToDiffableObject(const ListDiffable& other) const override;
    // The row has no registry line of its own: its section controller makes KLVMapPinsCell.
    CellClass defaultCellClass() const override;
};

class KLVMapPinsCell : public KLVFormCell<KLVMapPinsViewModel, KLVMapPinsCellStyle> {
public:
    static constexpr double kSetupDelay = 0.2;
    static constexpr double kRowHeight = 300;
    static constexpr double kLandscapeRowHeight = 180;

    KLVMapPinsCell();
    ~KLVMapPinsCell() override;

    Size sizeThatFits(Size size) const override { return {size.width, kRowHeight}; }
    void layoutSubviews() override;
    void didMoveToSuperview() override;
    std::string debugName() const override { return "KLVMapPinsCell"; }

    bool useParallax() const { return useParallax_; }
    void setUseParallax(bool use) { useParallax_ = use; }

    // Null until the delayed setup ran.
    const std::shared_ptr<map::MapView>& mapView() const { return mapView_; }
    const std::vector<std::shared_ptr<map::Marker>>& markers() const { return markers_; }
    Button* topRightButton() const { return topRightButton_.get(); }
    View* infoContainerView() const { return infoContainerView_.get(); }
    Label* infoLabel() const { return infoLabel_.get(); }
    // The per-frame parallax step.
    void updateOffset();

protected:
    void reload() override;

private:
    void setUp();
    void fitCamera();
    void layoutFrames();
    void handleTap();

    bool useParallax_ = false;
    double offset_ = 0;
    bool setupScheduled_ = false;
    std::shared_ptr<map::MapView> mapView_;
    std::vector<std::shared_ptr<map::Marker>> markers_;
    std::shared_ptr<Button> topRightButton_;
    std::shared_ptr<BlurView> topRightButtonEffectView_;
    std::shared_ptr<View> infoContainerView_;
    std::shared_ptr<BlurView> infoLabelEffectView_;
    std::shared_ptr<Label> infoLabel_;
    std::shared_ptr<DisplayLink> displayLink_;
    std::shared_ptr<GestureRecognizer> tapRecognizer_;
};

// One map row per section: as wide as the list, 300 high (180 when the list is wider than tall).
class KLVMapPinsSectionController : public KLVBaseSectionController {
public:
    using KLVBaseSectionController::KLVBaseSectionController;
    Size sizeForItemAtIndex(long index) override;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index) override;
};

}  // namespace kelvra
