/*
 * Zooms one view inside a scroll view about a chosen anchor. Setting a scale, zooming to a
 * rectangle and pinching each work out a scale and an anchor, then hand both to applyZoom, which
 * limits the scale, resizes the content and moves the offset. Anchors are in the zoomed view's
 * unscaled points, so callers divide by the old scale before applyZoom replaces it.
 */
#include "platform/ui/zooming_scroll_view.h"

#include <algorithm>
#include <cmath>

namespace kelvra {

ZoomingScrollView::ZoomingScrollView() = default;

void ZoomingScrollView::applyZoom(double scale, Point anchorInView, Point anchorInZoomView) {
    if (std::isnan(scale)) return;
    // std::clamp needs ordered limits; with minimum 1 and maximum 0.5 the range collapses to 1.
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    View* zoomView = provider_ ? provider_() : nullptr;
    zoomScale_ = scale;
    if (zoomView) {
        zoomView->setTransform(AffineTransform::scale(scale, scale));
        const Rect frame = zoomView->frame();
        zoomView->setCenter(Point(frame.size.width / 2, frame.size.height / 2));
        setContentSize(zoomView->frame().size);
        // Keeps the anchor under the same point of the view.
        const Point offset(anchorInZoomView.x * scale - anchorInView.x, anchorInZoomView.y * scale - anchorInView.y);
        // Anchor (100, 50) at scale 2, held under view point (80, 60), asks for offset (120, 40).
        setContentOffset(clampedOffset(offset));
    }
    if (zoomHandler_) zoomHandler_();
}

void ZoomingScrollView::setZoomScale(double scale, bool /*animated*/) {
    View* zoomView = provider_ ? provider_() : nullptr;
    const Point centre(bounds().size.width / 2, bounds().size.height / 2);
    Point anchor;
    if (zoomView && zoomScale_ > 0) {
        const Point offset = contentOffset();
        anchor = Point((offset.x + centre.x) / zoomScale_, (offset.y + centre.y) / zoomScale_);
    }
    applyZoom(scale, centre, anchor);
}

void ZoomingScrollView::zoomToRect(const Rect& rect, bool /*animated*/) {
    if (rect.size.width <= 0 || rect.size.height <= 0) return;
    // The smaller ratio keeps the whole rectangle visible: bounds 300 by 400 and a rectangle 100
    // by 200 give min(3, 2) = 2.
    const double scale = std::min(bounds().size.width / rect.size.width, bounds().size.height / rect.size.height);
    const Point centre(bounds().size.width / 2, bounds().size.height / 2);
    applyZoom(scale, centre, Point(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2));
}

bool ZoomingScrollView::acceptsPinch() const {
    return maximumZoomScale_ > minimumZoomScale_ && provider_ && provider_() != nullptr;
}

void ZoomingScrollView::pinch(GestureRecognizerState phase, double scale, Point focus) {
    switch (phase) {
        case GestureRecognizerState::Began:
            pinchStartScale_ = zoomScale_;
            [[fallthrough]];
        case GestureRecognizerState::Changed: {
            if (pinchStartScale_ <= 0) pinchStartScale_ = zoomScale_;
            const Point offset = contentOffset();
            const Point inView(focus.x - offset.x, focus.y - offset.y);
            const Point anchor(focus.x / zoomScale_, focus.y / zoomScale_);
            // The scale counts from the start of the pinch, so a start of 1.5 with reports of 1.2
            // and 1.4 gives 1.8 and 2.1; multiplying the current scale would compound them.
            applyZoom(pinchStartScale_ * scale, inView, anchor);
            break;
        }
        default:
            pinchStartScale_ = 0;
            break;
    }
}

}  // namespace kelvra
