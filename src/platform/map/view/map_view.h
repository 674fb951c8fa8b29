#pragma once
// The map view: a view that shows a map (MapCore) and turns touches into camera moves.
//
// Gestures: a one-finger drag pans (and glides on when let go with speed); a double tap zooms in
// one level about the tapped point; a tap selects a marker, opens an information window or reports
// the map coordinate (after the double tap has failed); a long press reports its coordinate. The
// desktop host hands mouse-wheel steps to `scrollWheel`, and the window hands the host's pinches
// (a touchpad's zoom gesture, the wheel with the zoom modifier) to `pinch`. Switching off the
// scroll or zoom gestures in `settings()` lets those gestures go to the views around the map.
//
// Information windows: with a provider set, the selected marker's window is the view the provider
// makes for it (none: the map's own window with the title and snippet). The view keeps the size
// it comes with (when it has none, the size that fits a width of 240 points), stands with its
// bottom middle on the marker's info-window anchor and follows the marker as the camera moves; it
// goes when the selection changes. A tap on it that no control inside takes reports the
// info-window tap to the delegate.
//
// The map draws itself whenever its camera, tiles or content change. Main thread only.

#include <functional>
#include <memory>

#include "platform/map/map_core.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace kelvra::map {

class MapView : public View, public MapCore, public PinchTarget {
public:
    MapView(const Rect& frame, const CameraPosition& camera);
    // A map view with the frame and camera (a zero frame and the camera at (0, 0), zoom 0, when
    // the caller has none yet).
    static std::shared_ptr<MapView> mapWithFrame(const Rect& frame, const CameraPosition& camera = {});
    ~MapView() override;

    using View::setNeedsDisplay;
    using InfoWindowProvider = std::function<std::shared_ptr<View>(const std::shared_ptr<Marker>& marker)>;

    void setInfoWindowProvider(InfoWindowProvider provider);
    // The view of the selected marker's information window, while one shows.
    const std::shared_ptr<View>& infoWindowView() const { return infoWindowView_; }

    // A mouse wheel over the map: steps away from the user zoom in, about `location` (the view's
    // coordinates).
    void scrollWheel(double steps, Point location);
    // A wheel turn the window hands on: 40 points of scroll make one step.
    bool scrollWheel(const ScrollWheelEvent& event) override;
    // A two-finger pinch: its phase, the scale since it began and the fingers' centre.
    void pinch(GestureRecognizerState phase, double scale, Point focus) override;
    // While the zoom gestures are on.
    bool acceptsPinch() const override { return settings().zoomGestures; }

    PanGestureRecognizer& panRecognizer() const { return *pan_; }
    TapGestureRecognizer& tapRecognizer() const { return *tap_; }
    TapGestureRecognizer& doubleTapRecognizer() const { return *doubleTap_; }
    LongPressGestureRecognizer& longPressRecognizer() const { return *longPress_; }

    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    std::string debugName() const override { return "MapView"; }

private:
    void installGestures();
    void mapNeedsDisplay();
    void syncInfoWindowView(bool rebuild);

    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<TapGestureRecognizer> tap_;
    std::shared_ptr<TapGestureRecognizer> doubleTap_;
    std::shared_ptr<LongPressGestureRecognizer> longPress_;
    InfoWindowProvider infoWindowProvider_;
    std::shared_ptr<View> infoWindowView_;
    const Marker* infoWindowMarker_ = nullptr;
    bool syncingInfoWindow_ = false;
};

}  // namespace kelvra::map
