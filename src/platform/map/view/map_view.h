#pragma once
// The map view: a view that shows a map (MapCore) and turns touches into camera moves.
//
// Gestures: a one-finger drag pans (and glides on when let go with speed); a double tap zooms in
// one level about the tapped point; a tap selects a marker, opens an information window or reports
// the map coordinate (after the double tap has failed); a long press reports its coordinate. The
// desktop host hands mouse-wheel steps to `scrollWheel`, and a host with two-finger touches its
// pinches to `pinch`. Switching off the scroll or zoom gestures in `settings()` lets those
// gestures go to the views around the map.
//
// The map draws itself whenever its camera, tiles or content change. Main thread only.

#include <memory>

#include "platform/map/map_core.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"

namespace kelvra::map {

class MapView : public View, public MapCore {
public:
    MapView(const Rect& frame, const CameraPosition& camera);
    // A map view with the frame and camera (a zero frame and the camera at (0, 0), zoom 0, when
    // the caller has none yet).
    static std::shared_ptr<MapView> mapWithFrame(const Rect& frame, const CameraPosition& camera = {});
    ~MapView() override;

    using View::setNeedsDisplay;

    // A mouse wheel over the map: steps away from the user zoom in, about `location` (the view's
    // coordinates).
    void scrollWheel(double steps, Point location);
    // A two-finger pinch: its phase, the scale since it began and the fingers' centre.
    void pinch(GestureRecognizerState phase, double scale, Point focus);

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

    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<TapGestureRecognizer> tap_;
    std::shared_ptr<TapGestureRecognizer> doubleTap_;
    std::shared_ptr<LongPressGestureRecognizer> longPress_;
};

}  // namespace kelvra::map
