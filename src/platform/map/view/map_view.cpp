/*
 * Joins a view and a map core in one object, so that input and layout reach the core while its
 * redraw requests come back to the view. Recognizers, wheel and pinch become handle… calls on the
 * core. A display request first brings the information window view in line with the selected
 * marker, then marks the view for drawing. Drawing passes the current size and screen scale on
 * before the frame is prepared and rendered, since both steps work on the core's state.
 */
#include "platform/map/view/map_view.h"

#include "platform/map/map_renderer.h"

namespace kelvra::map {

MapView::MapView(const Rect& frame, const CameraPosition& camera) : View(frame), MapCore(camera) {
    setClipsToBounds(true);
    setMapSize(bounds().size);
    setMapDisplayHandler([this] { mapNeedsDisplay(); });
    installGestures();
}

void MapView::mapNeedsDisplay() {
    syncInfoWindowView(false);
    View::setNeedsDisplay();
}

// A rebuild is forced because the selected marker may be unchanged while the view made for it came
// from the previous provider.
void MapView::setInfoWindowProvider(InfoWindowProvider provider) {
    infoWindowProvider_ = std::move(provider);
    syncInfoWindowView(true);
    View::setNeedsDisplay();
}

void MapView::syncInfoWindowView(bool rebuild) {
    // Setting the size or adding the view below may lead to another display request, which comes
    // back here through mapNeedsDisplay; the flag ends that recursion.
    if (syncingInfoWindow_) return;
    syncingInfoWindow_ = true;
    const auto& selected = selectedMarker();
    // The stored marker pointer serves only as an identity to compare and is not dereferenced, as
    // it doesn't keep the marker alive.
    if (rebuild || selected.get() != infoWindowMarker_) {
        if (infoWindowView_) infoWindowView_->removeFromSuperview();
        infoWindowView_.reset();
        infoWindowMarker_ = selected.get();
        // Cleared before the provider is asked, so with no provider or a null view no earlier
        // custom size remains.
        setCustomInfoWindowSize(std::nullopt);
        if (selected && infoWindowProvider_) infoWindowView_ = infoWindowProvider_(selected);
        if (infoWindowView_) {
            Size size = infoWindowView_->bounds().size;
            // Written as a negation so that a NaN edge also counts as no size. The height of 10000
            // leaves the view practically free to grow downwards at a width of 240.
            if (!(size.width > 0 && size.height > 0)) size = infoWindowView_->sizeThatFits(Size(240, 10000));
            setCustomInfoWindowSize(size);
            addSubview(infoWindowView_);
        }
    }
    // Runs even when the view was kept, which is how it follows the camera. Without a frame from
    // the core it stays where it was.
    if (infoWindowView_) {
        if (auto frame = infoWindowFrame()) infoWindowView_->setFrame(*frame);
    }
    syncingInfoWindow_ = false;
}

std::shared_ptr<MapView> MapView::mapWithFrame(const Rect& frame, const CameraPosition& camera) {
    return std::make_shared<MapView>(frame, camera);
}

// The handler captures a bare `this`, and the core base outlives this class's members during
// destruction, so it is removed first.
MapView::~MapView() { setMapDisplayHandler(nullptr); }

void MapView::installGestures() {
    pan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& g) {
        auto& pan = static_cast<PanGestureRecognizer&>(g);
        switch (pan.state()) {
            case GestureRecognizerState::Began:
                handlePanBegan();
                // The movement that made the recognizer begin is applied at once instead of
                // waiting for the next change.
                handlePanChanged(pan.translationInView(this));
                break;
            case GestureRecognizerState::Changed:
                handlePanChanged(pan.translationInView(this));
                break;
            case GestureRecognizerState::Ended:
                handlePanEnded(pan.velocityInView(this));
                break;
            case GestureRecognizerState::Cancelled:
                // A cancelled pan ends with zero velocity, so the map doesn't glide on.
                handlePanEnded(Point());
                break;
            default:
                break;
        }
    });
    doubleTap_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) {
        if (g.state() == kGestureRecognized) handleDoubleTap(g.locationInView(this));
    });
    doubleTap_->setNumberOfTapsRequired(2);
    tap_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) {
        if (g.state() == kGestureRecognized) handleTap(g.locationInView(this));
    });
    tap_->requireGestureRecognizerToFail(doubleTap_);
    longPress_ = std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer& g) {
        if (g.state() == GestureRecognizerState::Began) handleLongPress(g.locationInView(this));
    });
    addGestureRecognizer(pan_);
    addGestureRecognizer(doubleTap_);
    addGestureRecognizer(tap_);
    addGestureRecognizer(longPress_);
}

bool MapView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    if (&recognizer == pan_.get()) return settings().scrollGestures;
    if (&recognizer == doubleTap_.get()) return settings().zoomGestures;
    return View::gestureRecognizerShouldBegin(recognizer);
}

void MapView::scrollWheel(double steps, Point location) { handleWheel(steps, location); }

bool MapView::scrollWheel(const ScrollWheelEvent& event) {
    // A delta.y of -80 gives 80 / 40 = 2 steps, which zooms in.
    constexpr double kPointsPerStep = 40;
    // The window passes the scroll distance: a wheel turned away from the user scrolls up (negative).
    handleWheel(-event.delta.y / kPointsPerStep, convertPointFromView(event.location, nullptr));
    return true;
}

void MapView::pinch(GestureRecognizerState phase, double scale, Point focus) {
    switch (phase) {
        case GestureRecognizerState::Began:
            handlePinchBegan(focus);
            handlePinchChanged(scale, focus);
            break;
        case GestureRecognizerState::Changed:
            handlePinchChanged(scale, focus);
            break;
        case GestureRecognizerState::Ended:
        case GestureRecognizerState::Cancelled:
            handlePinchEnded();
            break;
        default:
            break;
    }
}

void MapView::layoutSubviews() {
    View::layoutSubviews();
    setMapSize(bounds().size);
}

void MapView::drawRect(const Rect&) {
    GraphicsContext* context = currentGraphicsContext();
    if (!context) return;
    // Repeated here so the frame matches the bounds even if they changed without a layout pass.
    setMapSize(bounds().size);
    setScreenScale(context->scale());
    context->save();
    context->translate(bounds().origin.x, bounds().origin.y);
    prepareFrame();
    MapRenderer::draw(*context, *this);
    context->restore();
}

}  // namespace kelvra::map
