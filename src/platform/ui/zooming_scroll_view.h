#pragma once
// A scroll view that zooms one content view, as the phone's scroll view does when its delegate
// names a view for zooming: the zoom scale (kept within the minimum and maximum) scales that view
// about its top left corner, and the content size follows the scaled view. Pinches come from the
// host (a touchpad's zoom gesture, or the wheel with the zoom modifier) through the window, which
// hands them to `pinch`. Zoom changes apply at once;
// `animated` is kept for the callers' intent. Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window.h"

namespace kelvra {

class ZoomingScrollView : public ScrollView, public PinchTarget {
public:
    using ZoomViewProvider = std::function<View*()>;

    ZoomingScrollView();

    // The view that zooms (the delegate's viewForZoomingInScrollView).
    void setZoomViewProvider(ZoomViewProvider provider) { provider_ = std::move(provider); }

    double minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(double scale) { minimumZoomScale_ = scale; }
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double scale) { maximumZoomScale_ = scale; }
    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double scale, bool animated = false);
    // Zooms so that `rect` (in the zooming view's own coordinates) fills the bounds, centred.
    void zoomToRect(const Rect& rect, bool animated);

    // A pinch from the host: `scale` since the pinch began, about `focus` (this view's points).
    void pinch(GestureRecognizerState phase, double scale, Point focus) override;
    // While there is a view to zoom and room between the zoom limits.
    bool acceptsPinch() const override;
    bool isZooming() const { return pinchStartScale_ > 0; }

    // Called after every zoom change (the delegate's scrollViewDidZoom).
    void setZoomHandler(std::function<void()> handler) { zoomHandler_ = std::move(handler); }

    std::string debugName() const override { return "ZoomingScrollView"; }

private:
    void applyZoom(double scale, Point anchorInView, Point anchorInZoomView);

    ZoomViewProvider provider_;
    std::function<void()> zoomHandler_;
    double minimumZoomScale_ = 1;
    double maximumZoomScale_ = 1;
    double zoomScale_ = 1;
    double pinchStartScale_ = 0;
};

}  // namespace kelvra
