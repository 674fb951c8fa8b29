#pragma once
// The window: the root of a view tree on screen. It keeps the region that needs redrawing, renders
// the tree for a host, and turns the host's pointer events into touches that it routes through
// hit-testing, gesture recognisers and the responder chain.
//
// What a host does (main thread):
//   - window->setFrame({0, 0, 375, 812}) once, and again when the canvas is resized;
//   - window->setDisplayNeededHandler(schedule a repaint of the canvas);
//   - on repaint: window->render(context) into a context of window size at the screen scale
//     (GraphicsContext::forNativePainter over the canvas painter), or renderDirty into a kept
//     image context, or renderImage; animation frames come from the main queue, which the host
//     drains (each frame marks what moved, which calls the handler again);
//   - mouse press / move (while pressed) / release / (grab lost) in window points:
//     window->handlePointer(PointerPhase::Down / Moved / Up / Cancelled, point);
//   - wheel turns: window->handleScrollWheel(point, delta); keys: sendKeyPress (responder.h);
//   - pinches (a touchpad's zoom gesture): window->handlePinch(phase, point, scale); the wheel
//     turned with the zoom modifier: window->handleZoomWheel(point, notches).
//
// The window shows its root view controller's view, filling the window; presented view
// controllers are laid over it in containers of their own (view_controller.h).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/touch.h"
#include "platform/ui/view.h"

namespace kelvra {

class ViewController;

enum class PointerPhase { Down, Moved, Up, Cancelled };

// A view that zooms with two fingers (the zooming scroll view, the map). The window hands it the
// host's pinches.
class PinchTarget {
public:
    virtual ~PinchTarget() = default;
    // Whether it zooms now (zooming allowed, something to zoom).
    virtual bool acceptsPinch() const = 0;
    // `scale` since the pinch began, about `focus` (the view's own coordinates).
    virtual void pinch(GestureRecognizerState phase, double scale, Point focus) = 0;
};

class Window : public View {
public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    // --- Drawing.
    // The union of the areas that changed since the last render, in window coordinates.
    Rect dirtyRect() const { return dirty_; }
    bool needsDisplay() const { return !dirty_.isNull() && !dirty_.isEmpty(); }
    void addDirtyRect(const Rect& rect);
    // Called (on the main thread) when the window goes from nothing to redraw to something: the
    // host schedules a repaint there.
    void setDisplayNeededHandler(std::function<void()> handler) { displayNeeded_ = std::move(handler); }
    void setNeedsDisplayAll() { addDirtyRect(bounds()); }
    // Lays the tree out, then draws all of it into `context` (whose user space is window points)
    // and clears the dirty region.
    void render(GraphicsContext& context);
    // Lays out and draws only the dirty region into `context` (which keeps the previous frame's
    // pixels, e.g. an image context kept by the host), then clears it. Returns the rectangle drawn.
    Rect renderDirty(GraphicsContext& context);
    // The whole window as an image at `scale` (0: the screen's scale).
    Image renderImage(double scale = 0);

    // --- Touches.
    // A pointer (mouse as one finger) in window coordinates; returns whether a view took it.
    bool handlePointer(PointerPhase phase, Point location);
    // Delivers touches to recognisers and views (the event of every touch of one change).
    void sendEvent(Event& event);
    // Called by a recogniser when its state changes (gesture_recognizer.cpp).
    void recognizerStateChanged(GestureRecognizer& recognizer, GestureRecognizerState previous);

    // --- Root view controller and key state.
    std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
    // Replaces the root: the old root's view leaves the window, the new one's fills it. While the
    // window is visible, the old root disappears and the new one appears (not animated).
    void setRootViewController(std::shared_ptr<ViewController> controller);
    // Makes this the application's key window and shows it: the root view controller appears.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    bool isVisible() const { return visible_; }
    // When the window's size changes (a host resize) the root view controller is told
    // (viewWillTransitionToSize, passed on to its children and what it presents) and its view
    // takes the new bounds, as do the containers of presentations.
    void layoutSubviews() override;

    // --- Safe area of the screen (status bar, rounded corners, home indicator), in window
    // coordinates; the main screen's insets unless set.
    EdgeInsets screenSafeAreaInsets() const;
    void setScreenSafeAreaInsets(std::optional<EdgeInsets> insets);

    // --- Wheel. A turn goes to the view under the point and up its responder chain
    // (Responder::scrollWheel); when no responder uses it, the innermost scroll view there that can
    // move scrolls (ScrollView::scrollByWheel). `delta` in points, positive to show content further
    // right / down. Returns whether it was used.
    bool handleScrollWheel(Point location, Point delta);

    // --- Pinch. A pinch of the host about `location` (window points), `scale` since it began. It
    // begins at the innermost view under the point that takes pinches (a PinchTarget that accepts
    // them), and its later phases go to that view until it ends or is cancelled. Returns whether a
    // view takes it.
    bool handlePinch(GestureRecognizerState phase, Point location, double scale);
    // The wheel turned with the zoom modifier, `notches` (positive: away from the user, zoom in):
    // one pinch of kZoomPerWheelNotch per notch about `location`.
    static constexpr double kZoomPerWheelNotch = 1.1;
    bool handleZoomWheel(Point location, double notches);

    std::string debugName() const override { return "Window"; }

private:
    void deliverToView(TouchPhase phase, const Event& event);
    void deliverNow(TouchPhase phase, const std::vector<std::shared_ptr<Touch>>& touches, const Event& event);
    void cleanUpAfterTouches();
    void resolveDeferred();
    void cancelViewTouches();
    bool mayRecognize(GestureRecognizer& recognizer);
    bool waitsForFailure(GestureRecognizer& recognizer);
    bool requiresFailureOf(GestureRecognizer& recognizer, GestureRecognizer& other);
    void accept(GestureRecognizer& recognizer, GestureRecognizerState state);
    void recognizerFailed(GestureRecognizer& recognizer);
    bool isActive(const GestureRecognizer& recognizer) const;
    bool touchesDown() const { return pointerTouch_ != nullptr; }

    Rect dirty_ = Rect::null();
    std::function<void()> displayNeeded_;
    std::shared_ptr<ViewController> rootViewController_;
    bool visible_ = false;
    Size laidOutSize_;
    std::optional<EdgeInsets> screenSafeAreaInsets_;
    std::shared_ptr<Touch> pointerTouch_;
    // The view that the running pinch goes to.
    std::weak_ptr<View> pinchView_;
    // Recognisers taking part in the current touch sequence.
    std::vector<std::shared_ptr<GestureRecognizer>> activeRecognizers_;
    // Touch deliveries to views held back while a recogniser that delays them is undecided.
    struct Held {
        TouchPhase phase;
        std::vector<std::shared_ptr<Touch>> touches;
    };
    std::vector<Held> held_;
    bool viewTouchesCancelled_ = false;
    // Touches whose deliveries to their views are still open (began sent, neither ended nor
    // cancelled yet, or held back).
    struct Tracked {
        std::shared_ptr<Touch> touch;
        std::weak_ptr<View> view;
        bool began = false;
        bool closed = false;
    };
    std::vector<Tracked> tracked_;
    Tracked* trackedFor(const Touch* touch);
    bool dispatching_ = false;
    std::weak_ptr<View> touchView_;
    // The last tap, for tap counts.
    double lastTapTime_ = -1;
    Point lastTapLocation_;
    int lastTapCount_ = 0;
};

// A view tree without a window drawn into an image of its bounds size: for tests and snapshots.
Image renderViewToImage(View& view, double scale = 0);

// The headless renderer: lays out `view` (a window or any view; a view without a superview is
// first given `size` when one is given) and writes it as a PNG file at `scale` (0: the screen's).
// Folders on the way are created. Fails with a described error when the file cannot be written.
Result<void> writeViewPNG(View& view, const std::string& path, std::optional<Size> size = std::nullopt,
                          double scale = 0);

}  // namespace kelvra
