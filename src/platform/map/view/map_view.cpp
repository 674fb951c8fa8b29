#include "platform/map/view/map_view.h"

namespace kelvra::map {

MapView::MapView(const Rect& frame, const CameraPosition& camera) : View(frame), MapCore(camera) {
    setClipsToBounds(true);
    setMapSize(bounds().size);
    setMapDisplayHandler([this] { View::setNeedsDisplay(); });
    installGestures();
}

std::shared_ptr<MapView> MapView::mapWithFrame(const Rect& frame, const CameraPosition& camera) {
    return std::make_shared<MapView>(frame, camera);
}

MapView::~MapView() { setMapDisplayHandler(nullptr); }

void MapView::installGestures() {
    pan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& g) {
        auto& pan = static_cast<PanGestureRecognizer&>(g);
        switch (pan.state()) {
            case GestureRecognizerState::Began:
                handlePanBegan();
                handlePanChanged(pan.translationInView(this));
                break;
            case GestureRecognizerState::Changed:
                handlePanChanged(pan.translationInView(this));
                break;
            case GestureRecognizerState::Ended:
                handlePanEnded(pan.velocityInView(this));
                break;
            case GestureRecognizerState::Cancelled:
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
    setMapSize(bounds().size);
    setScreenScale(context->scale());
    context->save();
    context->translate(bounds().origin.x, bounds().origin.y);
    MapCore::draw(*context);
    context->restore();
}

}  // namespace kelvra::map
