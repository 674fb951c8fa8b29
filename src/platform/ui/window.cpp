/*
 * Runs the root of a view tree: gathers the changed area and draws it, hosts the root view
 * controller, and turns a host's pointer, wheel and pinch input into calls on views and gesture
 * recognisers. A pointer change updates one shared Touch in handlePointer and goes through
 * sendEvent, which feeds the recognisers first and the touched view after them. Recognisers report
 * back through recognizerStateChanged, where accept and recognizerFailed settle which of them
 * wins. held_, tracked_ and viewTouchesCancelled_ record what the view has and has not been sent.
 * The window must be owned by a shared_ptr, since its input handling and setRootViewController
 * call sharedFromThis.
 */
#include "platform/ui/window.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/foundation/clock.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/view_image.h"

namespace kelvra {

Window::Window() { setWindowRecursive(this); }

Window::Window(const Rect& frame) : View(frame) { setWindowRecursive(this); }

Window::~Window() {
    // Recognisers are shared and can outlive the window, so their raw back pointers must be
    // cleared here or they would dangle.
    for (auto& r : activeRecognizers_) r->window_ = nullptr;
}

// --- Drawing

void Window::addDirtyRect(const Rect& rect) {
    // Only the part inside the window counts: in bounds 375 wide, a rect at x 370 with width 20
    // adds a strip 5 wide, and one wholly outside adds nothing.
    const Rect r = rect.intersection(bounds());
    if (r.isNull() || r.isEmpty()) return;
    // Read before dirty_ grows, so the handler runs only on the step from clean to dirty. Further
    // rects before the next render just widen the union.
    const bool wasClean = !needsDisplay();
    dirty_ = dirty_.isNull() ? r : dirty_.unionWith(r);
    if (wasClean && displayNeeded_) displayNeeded_();
}

void Window::render(GraphicsContext& context) {
    // Layout runs before drawing because it can move views. What it marks dirty is covered by this
    // pass, which draws everything and then clears the region.
    layoutIfNeeded();
    context.save();
    context.concat(toSuperviewTransform(true).inverted());
    drawHierarchy(context);
    context.restore();
    // Going back to null also rearms displayNeeded_: the next addDirtyRect sees a clean window and
    // calls the host again.
    dirty_ = Rect::null();
}

Rect Window::renderDirty(GraphicsContext& context) {
    layoutIfNeeded();
    if (!needsDisplay()) return Rect::null();
    // Whole pixels, so that edges drawn twice blend the same.
    const double s = context.scale() > 0 ? context.scale() : 1;
    const Rect d = dirty_;
    // The dirty rect is scaled to pixels, made whole there and scaled back below. At scale 2 a
    // left edge at 10.3 points is 20.6 pixels, and a whole pixel such as 20 comes back as 10
    // points.
    const Rect r = Rect(d.origin.x * s, d.origin.y * s, d.size.width * s, d.size.height * s).integral();
    const Rect area(r.origin.x / s, r.origin.y / s, r.size.width / s, r.size.height / s);
    context.save();
    context.clipToRect(area);
    // The context still holds the previous frame, so the area is emptied first; otherwise
    // translucent content would blend over its own old pixels.
    context.clearRect(area);
    context.concat(toSuperviewTransform(true).inverted());
    drawHierarchy(context);
    context.restore();
    dirty_ = Rect::null();
    // This is the pixel-aligned area, which can differ from the dirty rect, so the host should
    // copy this one to the screen.
    return area;
}

Image Window::renderImage(double scale) {
    layoutIfNeeded();
    Image image = snapshotImage(scale);
    dirty_ = Rect::null();
    return image;
}

Image renderViewToImage(View& view, double scale) {
    view.layoutIfNeeded();
    return view.snapshotImage(scale);
}

// The size applies only to a view without a superview; for a view inside a tree it is ignored,
// even when out of range. The new frame keeps the old origin and stays in place after the call.
Result<Image> renderViewForFile(View& view, std::optional<Size> size, double scale) {
    if (size && !view.superview()) {
        if (size->width <= 0 || size->height <= 0 || size->width > 10000 || size->height > 10000) {
            return Error::make("KelvraUI", 1, "a screenshot must be 1 to 10000 points wide and high");
        }
        const Rect f = view.frame();
        view.setFrame(Rect(f.origin, *size));
    }
    // A window goes through renderImage so that its dirty region is cleared too; other views have
    // no such region.
    Image image = dynamic_cast<Window*>(&view) ? static_cast<Window&>(view).renderImage(scale)
                                               : renderViewToImage(view, scale);
    if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0) {
        return Error::make("KelvraUI", 2, "nothing to write: the view has no size");
    }
    return image;
}

Result<void> writeViewPNG(View& view, const std::string& path, std::optional<Size> size, double scale) {
    auto image = renderViewForFile(view, size, scale);
    if (!image) return image.error();
    const auto png = image->pngData();
    if (png.empty()) return Error::make("KelvraUI", 2, "nothing to write: the view has no size");
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    // The error code is not read: if a folder could not be made, opening the file below fails and
    // reports it.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Error::make("KelvraUI", 3, "cannot write " + path);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    // Buffered bytes may reach the disk only on close, so the stream is checked again afterwards
    // to catch a late write error.
    if (!out) return Error::make("KelvraUI", 3, "cannot write " + path);
    return {};
}

// --- Root view controller, key state, safe area

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    checkMainThread("Window::setRootViewController");
    if (controller == rootViewController_) return;
    // Keeps the window alive while controller callbacks run, as they may drop the last outside
    // reference to it.
    auto self = sharedFromThis();
    auto old = rootViewController_;
    if (visible_ && old) old->beginAppearanceTransition(false, false);
    rootViewController_ = controller;
    if (controller) {
        auto view = controller->view();
        if (visible_) controller->beginAppearanceTransition(true, false);
        // The frame is set without animation, so a swap made inside an animation block doesn't
        // make the new view grow into place.
        ViewAnimation::performWithoutAnimation([&] { view->setFrame(bounds()); });
        // Index 0 puts the root view beneath the window's other subviews, such as presentation
        // containers.
        insertSubview(view, 0);
    }
    // viewIfLoaded avoids loading a view just to remove it, and the superview test leaves alone a
    // view that has since been moved to another parent.
    if (old && old->viewIfLoaded() && old->viewIfLoaded()->superview() == this) old->viewIfLoaded()->removeFromSuperview();
    setNeedsLayout();
    if (visible_ && old) old->endAppearanceTransition();
    if (visible_ && controller) controller->endAppearanceTransition();
    setNeedsDisplayAll();
}

void Window::makeKeyAndVisible() {
    makeKeyWindow();
    // A second call only makes the window key again; the appearance calls below must not be
    // repeated for a root that is already showing.
    if (visible_) return;
    visible_ = true;
    setHidden(false);
    if (rootViewController_) {
        rootViewController_->beginAppearanceTransition(true, false);
        // Layout sits between the two appearance calls, so the root view has its final frame by
        // the time the controller hears that it has appeared.
        layoutIfNeeded();
        rootViewController_->endAppearanceTransition();
    }
    setNeedsDisplayAll();
}

void Window::makeKeyWindow() {
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(sharedFromThis()));
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

// Fits the root view and the presentation containers to the window's bounds, after telling the
// root controller about a changed size.
void Window::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    if (b.size != laidOutSize_) {
        // laidOutSize_ starts as Size(), so the first layout is not reported as a resize. Going
        // from 375 by 812 to 812 by 375 later is.
        const bool resized = laidOutSize_ != Size();
        // Stored before the callback, so a layout triggered from inside it does not announce the
        // same size again.
        laidOutSize_ = b.size;
        if (resized && rootViewController_) rootViewController_->viewWillTransitionToSize(b.size, nullptr);
    }
    if (rootViewController_) {
        if (auto* v = rootViewController_->viewIfLoaded(); v && v->superview() == this && v->frame() != b) {
            v->setFrame(b);
        }
    }
    for (auto& sub : subviews()) {
        auto* container = dynamic_cast<PresentationContainerView*>(sub.get());
        if (!container) continue;
        auto pc = container->presentationController();
        if (!pc) continue;
        const auto style = pc->presentationStyle();
        // Containers of the two current-context styles keep the frame they have; those of other
        // styles follow the window.
        const bool fills = style != ModalPresentationStyle::CurrentContext &&
                           style != ModalPresentationStyle::OverCurrentContext;
        if (fills && container->frame() != b) {
            container->setFrame(b);
            auto presented = pc->presentedViewController();
            // While a transition coordinator exists the presented view's frame is left alone, so
            // that a resize doesn't overwrite a frame the transition is moving.
            if (auto view = pc->presentedView(); view && presented && !presented->transitionCoordinator()) {
                view->setFrame(pc->frameOfPresentedViewInContainerView());
            }
        }
    }
}

EdgeInsets Window::screenSafeAreaInsets() const {
    return screenSafeAreaInsets_ ? *screenSafeAreaInsets_ : Screen::mainScreen().safeAreaInsets();
}

// Passing nullopt returns to the main screen's insets. Every view in the tree is marked for
// layout, since a view at any depth may place its content by the safe area.
void Window::setScreenSafeAreaInsets(std::optional<EdgeInsets> insets) {
    screenSafeAreaInsets_ = insets;
    std::vector<View*> stack{this};
    while (!stack.empty()) {
        View* v = stack.back();
        stack.pop_back();
        v->setNeedsLayout();
        for (auto& s : v->subviews()) stack.push_back(s.get());
    }
}

// --- Wheel

bool Window::handleScrollWheel(Point location, Point delta) {
    checkMainThread("Window::handleScrollWheel");
    auto self = sharedFromThis();
    View* hit = hitTest(location, nullptr);
    if (!hit) return false;
    // Holds the hit view, because a scrollWheel handler may take it out of the tree before
    // wheelTarget uses it below.
    auto keep = hit->sharedFromThis();
    ScrollWheelEvent event;
    event.location = location;
    event.delta = delta;
    event.timestamp = Clock::current().monotonic();
    if (hit->scrollWheel(event)) return true;
    ScrollView* scroller = ScrollView::wheelTarget(hit, delta);
    return scroller && scroller->scrollByWheel(delta);
}

// --- Pinch

bool Window::handlePinch(GestureRecognizerState phase, Point location, double scale) {
    checkMainThread("Window::handlePinch");
    auto self = sharedFromThis();
    if (phase == GestureRecognizerState::Began) {
        pinchView_.reset();
        for (View* v = hitTest(location, nullptr); v; v = v->superview()) {
            if (auto* target = dynamic_cast<PinchTarget*>(v); target && target->acceptsPinch()) {
                pinchView_ = v->sharedFromThis();
                break;
            }
        }
    }
    auto view = pinchView_.lock();
    auto* target = dynamic_cast<PinchTarget*>(view.get());
    if (!target) return false;
    if (phase == GestureRecognizerState::Ended || phase == GestureRecognizerState::Cancelled ||
        phase == GestureRecognizerState::Failed) {
        // Forgotten before the target is called, so a handler that starts another pinch does not
        // have it wiped afterwards; the local view pointer keeps the target alive for this last
        // call.
        pinchView_.reset();
    }
    // The negated test also catches NaN, which fails every comparison. A scale of 1 means no
    // change of size.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    target->pinch(phase, scale, view->convertPointFromView(location, nullptr));
    return true;
}

bool Window::handleZoomWheel(Point location, double notches) {
    // Zero notches would give a scale of 1, a pinch that does nothing, so no target is bothered
    // with it.
    if (!std::isfinite(notches) || notches == 0) return false;
    // A turn may come while a touchpad pinch runs: it ends that one first.
    if (!pinchView_.expired()) handlePinch(GestureRecognizerState::Cancelled, location, 1);
    if (!handlePinch(GestureRecognizerState::Began, location, 1)) return false;
    // Scales multiply per notch: 2 notches give 1.1 * 1.1 = 1.21, and -1 gives about 0.91. Ended
    // repeats the same value because the scale counts from the start of the pinch, not from the
    // last phase.
    handlePinch(GestureRecognizerState::Changed, location, std::pow(kZoomPerWheelNotch, notches));
    handlePinch(GestureRecognizerState::Ended, location, std::pow(kZoomPerWheelNotch, notches));
    return true;
}

// --- Touches

bool Window::handlePointer(PointerPhase phase, Point location) {
    checkMainThread("Window::handlePointer");
    const double now = Clock::current().monotonic();
    auto self = sharedFromThis();
    if (phase == PointerPhase::Down) {
        // A second Down without an Up first cancels the old touch at its last position, so its
        // recognisers and view still get an end to their sequence.
        if (pointerTouch_) handlePointer(PointerPhase::Cancelled, pointerTouch_->locationInWindow());
        View* hit = hitTest(location, nullptr);
        // With nothing hit no touch is stored, so the moves and the release that follow return
        // false as well.
        if (!hit) return false;
        auto touch = std::make_shared<Touch>();
        touch->phase_ = TouchPhase::Began;
        touch->timestamp_ = now;
        touch->location_ = touch->previous_ = location;
        touch->window_ = this;
        touch->view_ = hit->sharedFromThis();
        // A press counts as a repeat when it is close enough in time and place to the last
        // release. Three quick clicks on one spot give tap counts 1, 2 and 3, while a slow or
        // distant one starts again at 1. The initial time of -1 means there was no release yet.
        const bool repeat = lastTapTime_ >= 0 && now - lastTapTime_ <= TapGestureRecognizer::kMaximumTapInterval &&
                            location.distanceTo(lastTapLocation_) <= TapGestureRecognizer::kMaximumTapDistance;
        touch->tapCount_ = repeat ? lastTapCount_ + 1 : 1;
        pointerTouch_ = touch;
        Event event;
        event.timestamp_ = now;
        event.touches_ = {touch};
        sendEvent(event);
        return true;
    }
    if (!pointerTouch_) return false;
    auto touch = pointerTouch_;
    touch->previous_ = touch->location_;
    touch->location_ = location;
    touch->timestamp_ = now;
    touch->phase_ = phase == PointerPhase::Moved  ? TouchPhase::Moved
                    : phase == PointerPhase::Up   ? TouchPhase::Ended
                                                  : TouchPhase::Cancelled;
    // A move to the same place is taken but not delivered, though the touch's timestamp has been
    // updated.
    if (phase == PointerPhase::Moved && location == touch->previous_) return true;
    if (phase == PointerPhase::Up) {
        lastTapTime_ = now;
        lastTapLocation_ = location;
        lastTapCount_ = touch->tapCount_;
    }
    Event event;
    event.timestamp_ = now;
    event.touches_ = {touch};
    sendEvent(event);
    // Reset only after sendEvent: while pointerTouch_ is set, touchesDown() is true and recogniser
    // changes during delivery don't end the sequence early.
    if (phase != PointerPhase::Moved) pointerTouch_.reset();
    return true;
}

bool Window::isActive(const GestureRecognizer& recognizer) const {
    return std::any_of(activeRecognizers_.begin(), activeRecognizers_.end(),
                       [&](auto& r) { return r.get() == &recognizer; });
}

namespace {

// Ended is not running: a finished recogniser no longer blocks others in mayRecognize unless they
// require it to fail.
bool isRunning(GestureRecognizerState s) {
    return s == GestureRecognizerState::Began || s == GestureRecognizerState::Changed;
}

// One consenting delegate is enough, whichever side it belongs to.
bool simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
    if (auto d = a.delegate(); d && d->shouldRecognizeSimultaneously(a, b)) return true;
    if (auto d = b.delegate(); d && d->shouldRecognizeSimultaneously(b, a)) return true;
    return false;
}

}  // namespace

// The first touch of the event sets the phase for all of it. Began gathers the recognisers from
// the hit view up to the root; later phases go to that same set, even when the pointer has left
// the view.
void Window::sendEvent(Event& event) {
    if (event.touches_.empty()) return;
    auto self = sharedFromThis();
    const auto touch = event.touches_.front();
    const TouchSet set{touch.get()};
    const TouchPhase phase = touch->phase();

    if (phase == TouchPhase::Began) {
        View* hit = touch->view();
        std::vector<std::shared_ptr<GestureRecognizer>> found;
        for (View* v = hit; v; v = v->superview()) {
            for (const auto& r : v->gestureRecognizers()) {
                if (!r->isEnabled()) continue;
                if (auto d = r->delegate(); d && !d->shouldReceiveTouch(*r, *touch)) continue;
                found.push_back(r);
            }
        }
        // Recognisers left waiting from the last touches (a double tap) that this touch misses fail.
        for (const auto& r : std::vector(activeRecognizers_)) {
            if (std::find(found.begin(), found.end(), r) == found.end()) {
                // The state is written directly, so recognizerFailed must be called by hand to
                // release those that waited for this one. The loop runs over a copy because the
                // list shrinks inside it.
                r->state_ = GestureRecognizerState::Failed;
                recognizerFailed(*r);
                r->reset();
                r->window_ = nullptr;
                activeRecognizers_.erase(std::remove(activeRecognizers_.begin(), activeRecognizers_.end(), r),
                                         activeRecognizers_.end());
            }
        }
        for (const auto& r : found) {
            // A recogniser still waiting from the last touch is not reset, so a double tap keeps
            // its first tap when the second one arrives.
            if (!isActive(*r)) {
                r->reset();
                activeRecognizers_.push_back(r);
            }
            r->window_ = this;
        }
        viewTouchesCancelled_ = false;
        // Touches of earlier sequences that are closed are forgotten.
        tracked_.erase(std::remove_if(tracked_.begin(), tracked_.end(), [](auto& t) { return t.closed; }),
                       tracked_.end());
        tracked_.push_back({touch, hit ? hit->sharedFromThis() : nullptr, false, false});
        touchView_ = hit ? hit->sharedFromThis() : nullptr;
    }

    // While this is set, recognizerStateChanged leaves the clean-up to the end of this method, so
    // recognisers are not reset in the middle of the round.
    dispatching_ = true;
    for (const auto& r : std::vector(activeRecognizers_)) {
        const auto s = r->state();
        // The state is read anew for each one, since a recogniser earlier in the round may have
        // failed or cancelled this one through accept.
        if (s != GestureRecognizerState::Possible && !isRunning(s)) continue;
        switch (phase) {
            case TouchPhase::Began:
                r->touches_.push_back(touch);
                r->touchesBegan(set, event);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                r->touchesMoved(set, event);
                break;
            case TouchPhase::Ended:
                r->touchesEnded(set, event);
                break;
            case TouchPhase::Cancelled:
                r->touchesCancelled(set, event);
                break;
        }
    }
    dispatching_ = true;
    // The view comes after the recognisers, so one that recognises on this very event can cancel
    // the view's touches before the view sees the change.
    deliverToView(phase, event);
    dispatching_ = false;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) cleanUpAfterTouches();
}

Window::Tracked* Window::trackedFor(const Touch* touch) {
    for (auto& t : tracked_) {
        if (t.touch.get() == touch) return &t;
    }
    return nullptr;
}

// Sends the change to the view or queues it. If a recogniser delays Began, the Moved after it is
// queued too, so the view never sees a move before its start.
void Window::deliverToView(TouchPhase phase, const Event& event) {
    if (viewTouchesCancelled_) return;
    const Touch* touch = event.touches_.front().get();
    // Later deliveries of a touch wait behind its held ones.
    bool hold = std::any_of(held_.begin(), held_.end(), [&](auto& h) { return h.touches.front().get() == touch; });
    for (const auto& r : activeRecognizers_) {
        if (r->state() != GestureRecognizerState::Possible) continue;
        if (phase == TouchPhase::Began && r->delaysTouchesBegan()) hold = true;
        if (phase == TouchPhase::Ended && r->delaysTouchesEnded()) hold = true;
    }
    if (phase == TouchPhase::Cancelled) {
        hold = false;
        // A cancelled touch drops its queued deliveries. If Began was among them the view hears
        // nothing at all, because deliverNow skips views that never got a start.
        held_.erase(std::remove_if(held_.begin(), held_.end(), [&](auto& h) { return h.touches.front().get() == touch; }),
                    held_.end());
    }
    if (hold) {
        // The phase is stored beside the touches because the Touch object is shared and its own
        // phase moves on while the delivery waits.
        held_.push_back({phase, event.touches_});
        return;
    }
    deliverNow(phase, event.touches_, event);
}

void Window::deliverNow(TouchPhase phase, const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) {
    Tracked* t = touches.empty() ? nullptr : trackedFor(touches.front().get());
    // A closed touch has had its end or its cancellation, so nothing more goes out for it.
    if (!t || t->closed) return;
    auto view = t->view.lock();
    if (!view) return;
    TouchSet set;
    for (const auto& touch : touches) set.push_back(touch.get());
    switch (phase) {
        case TouchPhase::Began:
            t->began = true;
            view->touchesBegan(set, &event);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (t->began) view->touchesMoved(set, &event);
            break;
        case TouchPhase::Ended:
            // Marked before the call, so a handler that leads back to cancelViewTouches finds the
            // touch closed and does not get a cancellation on top of the end.
            t->closed = true;
            if (t->began) view->touchesEnded(set, &event);
            break;
        case TouchPhase::Cancelled:
            t->closed = true;
            if (t->began) view->touchesCancelled(set, &event);
            break;
    }
}

// Releases the queue all at once or not at all: one undecided recogniser that delays any queued
// phase keeps everything back, which preserves the order.
void Window::resolveDeferred() {
    if (held_.empty() || viewTouchesCancelled_) return;
    for (const auto& r : activeRecognizers_) {
        if (r->state() != GestureRecognizerState::Possible) continue;
        for (const auto& h : held_) {
            if ((h.phase == TouchPhase::Began && r->delaysTouchesBegan()) ||
                (h.phase == TouchPhase::Ended && r->delaysTouchesEnded())) {
                return;
            }
        }
    }
    // The queue is emptied before delivery, since view handlers may cause new entries or another
    // call to this method.
    auto held = std::move(held_);
    held_.clear();
    for (const auto& h : held) {
        Event event;
        event.timestamp_ = Clock::current().monotonic();
        event.touches_ = h.touches;
        deliverNow(h.phase, h.touches, event);
    }
}

// Takes the touches away from the views for the rest of the sequence; the flag stays set until the
// next Began clears it in sendEvent. Queued deliveries are thrown away, not sent.
void Window::cancelViewTouches() {
    if (viewTouchesCancelled_) return;
    viewTouchesCancelled_ = true;
    held_.clear();
    // Every open touch is cancelled, one call per view.
    std::vector<std::pair<std::shared_ptr<View>, std::vector<std::shared_ptr<Touch>>>> byView;
    for (auto& t : tracked_) {
        if (t.closed) continue;
        t.closed = true;
        auto view = t.view.lock();
        // A view that was never sent Began gets no cancellation, but its touch is closed all the
        // same.
        if (!view || !t.began) continue;
        auto it = std::find_if(byView.begin(), byView.end(), [&](auto& e) { return e.first == view; });
        if (it == byView.end()) {
            byView.push_back({view, {t.touch}});
        } else {
            it->second.push_back(t.touch);
        }
    }
    for (auto& [view, touches] : byView) {
        Event event;
        event.timestamp_ = Clock::current().monotonic();
        event.touches_ = touches;
        TouchSet set;
        for (const auto& t : touches) set.push_back(t.get());
        view->touchesCancelled(set, &event);
    }
}

// The requirement can come from three places: the recogniser's own list, its delegate, or the
// other one's delegate. An expired entry in the list locks to null and matches nothing.
bool Window::requiresFailureOf(GestureRecognizer& recognizer, GestureRecognizer& other) {
    for (const auto& w : recognizer.requiredToFail_) {
        if (w.lock().get() == &other) return true;
    }
    if (auto d = recognizer.delegate(); d && d->shouldRequireFailureOf(recognizer, other)) return true;
    if (auto d = other.delegate(); d && d->shouldBeRequiredToFailBy(other, recognizer)) return true;
    return false;
}

// Asks whether r may leave Possible now. The delegate can refuse, then each view from the touched
// one up to r's own view, and then any running recogniser that r may not run beside.
bool Window::mayRecognize(GestureRecognizer& r) {
    if (auto d = r.delegate(); d && !d->gestureRecognizerShouldBegin(r)) return false;
    auto view = touchView_.lock();
    for (View* v = view.get(); v; v = v->superview()) {
        if (!v->gestureRecognizerShouldBegin(r)) return false;
        if (v == r.view()) break;
    }
    for (const auto& o : activeRecognizers_) {
        if (o.get() == &r) continue;
        const auto s = o->state();
        if (isRunning(s) && !simultaneous(r, *o)) return false;
        // What this one waits for has recognised: it fails.
        if ((isRunning(s) || s == GestureRecognizerState::Ended) && requiresFailureOf(r, *o)) return false;
    }
    return true;
}

// Only recognisers still in Possible hold r back; one that has failed or finished no longer does.
bool Window::waitsForFailure(GestureRecognizer& r) {
    for (const auto& o : activeRecognizers_) {
        if (o.get() == &r) continue;
        if (o->state() == GestureRecognizerState::Possible && requiresFailureOf(r, *o)) return true;
    }
    return false;
}

// Makes r the winner. Rivals that may not run beside it are failed if undecided, or cancelled with
// their actions if already running.
void Window::accept(GestureRecognizer& r, GestureRecognizerState state) {
    r.state_ = state;
    r.waiting_ = false;
    // The view loses its touches before anything else can deliver held ones.
    if (r.cancelsTouchesInView()) cancelViewTouches();
    for (const auto& o : std::vector(activeRecognizers_)) {
        if (o.get() == &r) continue;
        // One that needs r to fail has lost its chance, so it is stopped even when a delegate
        // allows both to run together.
        const bool waitsForR = requiresFailureOf(*o, r);
        if (!waitsForR && simultaneous(r, *o)) continue;
        if (o->state() == GestureRecognizerState::Possible) {
            o->state_ = GestureRecognizerState::Failed;
            o->waiting_ = false;
            recognizerFailed(*o);
        } else if (isRunning(o->state())) {
            o->state_ = GestureRecognizerState::Cancelled;
            o->sendActions();
        }
    }
    // Sent after the rivals are settled, so action handlers see the final states.
    r.sendActions();
    resolveDeferred();
}

// Wakes those that waited for the failed one. A single tap waiting on a double tap parks Ended in
// waitingState_; when the double tap fails, it is checked again and accepted with that Ended.
void Window::recognizerFailed(GestureRecognizer& failed) {
    for (const auto& w : std::vector(activeRecognizers_)) {
        if (!w->waiting_ || !requiresFailureOf(*w, failed)) continue;
        // Still held back by another undecided recogniser, whose own failure will bring it here
        // again.
        if (waitsForFailure(*w)) continue;
        w->waiting_ = false;
        const auto s = w->waitingState_;
        w->state_ = GestureRecognizerState::Possible;
        if (mayRecognize(*w)) {
            accept(*w, s);
        } else {
            w->state_ = GestureRecognizerState::Failed;
            // A refusal now counts as a failure too and may release others in turn. waiting_ was
            // cleared above, so this one is not taken up twice.
            recognizerFailed(*w);
        }
    }
    resolveDeferred();
}

void Window::recognizerStateChanged(GestureRecognizer& r, GestureRecognizerState previous) {
    auto keep = r.shared_from_this();
    const auto s = r.state_;
    if (previous == GestureRecognizerState::Possible &&
        (s == GestureRecognizerState::Began || s == GestureRecognizerState::Ended)) {
        // The new state is withdrawn until the checks pass, so r stays undecided for the others
        // meanwhile. It then fails, waits with the state parked, or gets it back through accept.
        r.state_ = GestureRecognizerState::Possible;
        if (!mayRecognize(r)) {
            r.state_ = GestureRecognizerState::Failed;
            recognizerFailed(r);
        } else if (waitsForFailure(r)) {
            r.waiting_ = true;
            r.waitingState_ = s;
        } else {
            accept(r, s);
        }
    } else if (s == GestureRecognizerState::Failed) {
        recognizerFailed(r);
    } else if (s == GestureRecognizerState::Changed || s == GestureRecognizerState::Ended ||
               s == GestureRecognizerState::Cancelled) {
        // A recogniser that was already accepted needs no second decision, so its change goes
        // straight to its actions.
        r.sendActions();
        resolveDeferred();
    }
    // A decision after the touches lifted (a timer) ends the sequence.
    if (!touchesDown() && !dispatching_) cleanUpAfterTouches();
}

// Ends a sequence: running recognisers are cancelled, decided ones are reset and leave the list,
// and undecided ones stay for a possible next touch.
void Window::cleanUpAfterTouches() {
    for (const auto& r : std::vector(activeRecognizers_)) {
        const auto s = r->state();
        if (isRunning(s)) {
            r->state_ = GestureRecognizerState::Cancelled;
            r->sendActions();
        }
        if (r->state() == GestureRecognizerState::Possible) {
            // Still deciding (a multiple tap, or waiting for another to fail).
            r->lastLocation_ = r->locationInView(nullptr);
            // These stay in the list with window_ set, so a timer or the next touch can still
            // decide them; sendEvent fails them if that touch misses them.
            r->touches_.clear();
            continue;
        }
        r->reset();
        r->window_ = nullptr;
        activeRecognizers_.erase(std::remove(activeRecognizers_.begin(), activeRecognizers_.end(), r),
                                 activeRecognizers_.end());
    }
    // Recognisers that have just left the list can no longer hold deliveries back, so the queue is
    // tried once more.
    resolveDeferred();
}

}  // namespace kelvra

namespace kelvra {

// A null view gives window coordinates, the form in which the touch stores its location.
Point Touch::locationInView(const View* view) const {
    return view ? view->convertPointFromView(location_, nullptr) : location_;
}

Point Touch::previousLocationInView(const View* view) const {
    return view ? view->convertPointFromView(previous_, nullptr) : previous_;
}

}  // namespace kelvra
