#pragma once
// A small map that other screens embed as a child view controller: a map view in the application's
// map style showing one forecast field as the wind animation's overlay, with an optional button
// along the bottom edge that invites the user to open the full map.
//
// The embedding screen supplies the data and colours, centres the map, switches drawing on and off
// as it appears and disappears, styles the button and handles its taps; the simple map loads
// nothing. The overlay exists only while drawing is on and there is data; setting the same value
// again changes nothing.
//
// To keep few GL contexts alive a screen can freeze the map (`createSnapshotAndReleaseAnimation`):
// a still picture of the view replaces the live overlay and the overlay is released; it is rebuilt
// by `recreateAnimationIfNeeded`. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/forecast/color_gradient.h"
#include "platform/map/camera.h"
#include "platform/map/map_core.h"
#include "platform/map/map_style.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class Button;
class GFSMapData;
class KLVForecastAnimationManager;
class View;

namespace map {
class MapView;
}

class KLVSimpleMapViewController : public ViewController, public map::MapViewDelegate {
public:
    static constexpr double kStartLatitude = 36.00785827636719;
    static constexpr double kStartLongitude = -5.608327865600586;
    static constexpr float kStartZoom = 4;
    static constexpr float kMinZoom = 1;
    static constexpr float kMaxZoom = 20;
    static constexpr float kCenterZoom = 4;
    static constexpr double kOverlayAlpha = 0.8;
    static constexpr double kPhoneButtonHeight = 25;
    static constexpr double kPadButtonHeight = 30;
    static constexpr double kButtonBottomGap = 10;
    static constexpr double kButtonImageInset = -8;

    KLVSimpleMapViewController();
    ~KLVSimpleMapViewController() override;

    // Made when the view loads.
    const std::shared_ptr<map::MapView>& mapView() const { return mapView_; }
    // Absent until drawing is on with data, and after a freeze.
    const std::unique_ptr<KLVForecastAnimationManager>& forecastAnimationManager() const {
        return forecastAnimationManager_;
    }
    // The still picture while frozen.
    const std::shared_ptr<View>& snapshotView() const { return snapshotView_; }
    // The embedding screen styles it and attaches its tap action.
    const std::shared_ptr<Button>& mapButton() const { return mapButton_; }

    const std::shared_ptr<GFSMapData>& mapData() const { return mapData_; }
    void setMapData(std::shared_ptr<GFSMapData> mapData);
    const KLVColorFunctor& colorFunctor() const { return colorFunctor_; }
    // Functions cannot be compared: any function counts as new; none after none changes nothing.
    void setColorFunctor(KLVColorFunctor colorFunctor);
    bool isDataFromOffline() const { return isDataFromOffline_; }
    void setIsDataFromOffline(bool fromOffline) { isDataFromOffline_ = fromOffline; }
    bool drawingEnabled() const { return drawingEnabled_; }
    void setDrawingEnabled(bool enabled);
    bool windAnimationEnabled() const { return windAnimationEnabled_; }
    void setWindAnimationEnabled(bool enabled);
    const std::string& errorDescription() const { return errorDescription_; }
    void setErrorDescription(std::string description) { errorDescription_ = std::move(description); }
    const std::optional<map::MapStyle>& mapStyle() const { return mapStyle_; }
    // Replaces the map's style (none: the kit's default look).
    void setMapStyle(std::optional<map::MapStyle> style);
    bool showMapButton() const { return showMapButton_; }
    void setShowMapButton(bool show);

    map::Coordinate centerCoordinate() const { return centerCoordinate_; }
    bool needCenter() const { return needCenter_; }
    // Moves the camera at once to the coordinate at zoom 4 and keeps it there at every layout.
    // `animated` is not used.
    void centerAtCoordinate(map::Coordinate coordinate, bool animated);

    // The simple map has no busy indicator: these change nothing on screen.
    void showThrobber() {}
    void hideThrobber() {}

    // Freezes the map: a snapshot replaces the overlay (when the view is in a window) and the
    // overlay is released. A second freeze keeps the first snapshot.
    void createSnapshotAndReleaseAnimation();
    // Unfreezes it: the overlay is made again over the data and the snapshot removed.
    void recreateAnimationIfNeeded();
    void bringMapButtonToFront();
    void redraw();

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    std::string debugName() const override { return "KLVSimpleMapViewController"; }

private:
    void p_createAnimationManagerIfNeeded();
    void p_layoutMapButton();

    std::shared_ptr<map::MapView> mapView_;
    std::unique_ptr<KLVForecastAnimationManager> forecastAnimationManager_;
    std::shared_ptr<View> snapshotView_;
    std::shared_ptr<Button> mapButton_;
    map::Coordinate centerCoordinate_{};
    bool needCenter_ = false;
    std::shared_ptr<GFSMapData> mapData_;
    KLVColorFunctor colorFunctor_;
    bool isDataFromOffline_ = false;
    bool drawingEnabled_ = false;
    bool windAnimationEnabled_ = false;
    std::string errorDescription_;
    std::optional<map::MapStyle> mapStyle_;
    bool showMapButton_ = false;
};

}  // namespace kelvra
