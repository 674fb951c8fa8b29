/*
 * Turns touch callbacks into state changes for taps, long presses, drags and swipes. The
 * subclasses remember where and when a gesture started, judge later touches against that, and
 * report the verdict through setState. With a window attached, setState leaves the verdict to the
 * window and runs no action itself; without one it applies the state and runs the actions
 * directly. The touches methods count fingers by phase, so touches_ and the phases must be current
 * before they are called. reset then clears what one gesture left behind so that the next starts
 * from possible.
 */
#include "platform/ui/gesture_recognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace kelvra {

const char* toString(GestureRecognizerState state) {
    switch (state) {
        case GestureRecognizerState::Possible: return "possible";
        case GestureRecognizerState::Began: return "began";
        case GestureRecognizerState::Changed: return "changed";
        case GestureRecognizerState::Ended: return "ended";
        case GestureRecognizerState::Cancelled: return "cancelled";
        case GestureRecognizerState::Failed: return "failed";
    }
    // Reached only by a value outside the enum; there is no default case, so a compiler can still
    // warn about a state left out.
    return "?";
}

namespace {

Point centroid(const std::vector<std::shared_ptr<Touch>>& touches) {
    Point sum;
    for (const auto& t : touches) sum = sum + t->locationInWindow();
    // With no touches the sum is returned as it is, which avoids dividing by zero.
    return touches.empty() ? sum : sum * (1.0 / static_cast<double>(touches.size()));
}

Point firstLocation(const TouchSet& touches) {
    return touches.empty() ? Point() : touches.front()->locationInWindow();
}

}  // namespace

// --- Base

GestureRecognizer::GestureRecognizer(Action action) {
    if (action) actions_.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action) {
    if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool enabled) {
    // Setting the same value again must not cancel or fail anything.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled) {
        // A gesture that already reported a beginning has to report its end, so it is cancelled.
        // One that is still possible but holds touches fails, which runs no action. An idle
        // recogniser keeps its state.
        if (state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed) {
            setState(GestureRecognizerState::Cancelled);
        } else if (state_ == GestureRecognizerState::Possible && !touches_.empty()) {
            setState(GestureRecognizerState::Failed);
        }
    }
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    // Null is ignored, and so is the recogniser itself, which would otherwise wait for its own
    // failure. The others are held weakly, so this does not keep them alive.
    if (other && other.get() != this) requiredToFail_.push_back(other);
}

Point GestureRecognizer::locationInView(const View* view) const {
    // touches_ may still hold fingers that have lifted, and they count in the centroid. Once the
    // list is empty the last stored window location is used, which reset leaves in place.
    const Point inWindow = touches_.empty() ? lastLocation_ : centroid(touches_);
    return view ? view->convertPointFromView(inWindow, nullptr) : inWindow;
}

std::size_t GestureRecognizer::numberOfTouches() const {
    // Lifted and cancelled touches are skipped, so inside touchesEnded this gives the fingers
    // still down: two fingers with one lifted count as 1.
    return static_cast<std::size_t>(std::count_if(touches_.begin(), touches_.end(), [](auto& t) {
        return t->phase() != TouchPhase::Ended && t->phase() != TouchPhase::Cancelled;
    }));
}

void GestureRecognizer::touchesBegan(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesMoved(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {}

void GestureRecognizer::reset() {
    // Written directly and not through setState, so neither the window nor the actions hear of a
    // reset. Subclass versions call this first and then clear their own fields.
    state_ = GestureRecognizerState::Possible;
    waiting_ = false;
    touches_.clear();
}

void GestureRecognizer::setState(GestureRecognizerState state) {
    // Repeating a state does nothing, except for changed, which is reported again for every move
    // of a running gesture.
    if (state == state_ && state != GestureRecognizerState::Changed) return;
    // The window or an action may drop the last owner during the call. This also means that a
    // recogniser must be owned by a shared_ptr before its state changes.
    auto keep = shared_from_this();
    if (window_) {
        // The new state is stored before the window is told, so the old one has to be passed
        // along.
        const GestureRecognizerState previous = state_;
        state_ = state;
        // The window may refuse (failed) or defer (back to possible, waiting).
        window_->recognizerStateChanged(*this, previous);
    } else {
        state_ = state;
        if (state != GestureRecognizerState::Failed && state != GestureRecognizerState::Possible) sendActions();
    }
}

void GestureRecognizer::sendActions() {
    auto keep = shared_from_this();
    // Works on a copy, because an action may add or remove targets while the loop runs.
    const auto actions = actions_;
    for (const auto& a : actions) a(*this);
}

// --- Tap

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    // The next tap arrived in time, so the timer that would fail the gesture is stopped before
    // anything else is checked.
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    const Point p = firstLocation(touches);
    if (numberOfTouches() > static_cast<std::size_t>(touchesRequired_)) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    // The first tap sets the reference point. Later taps are measured from it and not from the tap
    // before, so a series cannot drift away step by step.
    if (taps_ == 0) {
        firstTap_ = p;
    } else if (p.distanceTo(firstTap_) > kMaximumTapDistance) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    // Movement is judged within the current tap, so this is renewed on every touch, unlike
    // firstTap_.
    touchStart_ = p;
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
    if (firstLocation(touches).distanceTo(touchStart_) > kAllowableMovement) setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
    if (state() != GestureRecognizerState::Possible) return;
    if (numberOfTouches() > 0) return;  // wait for the last finger
    // With two taps required, the first lift makes this 1 and starts the timer below; the second
    // lift makes it 2 and recognises the gesture.
    ++taps_;
    if (taps_ >= tapsRequired_) {
        setState(kGestureRecognized);
        return;
    }
    // A weak pointer keeps the pending timer from extending the recogniser's life. The state is
    // checked again when it fires, because the gesture may have been decided meanwhile.
    std::weak_ptr<GestureRecognizer> weak = shared_from_this();
    timer_ = dispatchAfter(kMaximumTapInterval, MainQueue::shared(), [weak] {
        auto self = weak.lock();
        if (self && self->state() == GestureRecognizerState::Possible) {
            // setState is protected, so it can be called here only through the derived type; the
            // cast holds because the pointer was made from this object.
            static_cast<TapGestureRecognizer*>(self.get())->setState(GestureRecognizerState::Failed);
        }
    });
}

void TapGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) { setState(GestureRecognizerState::Failed); }

void TapGestureRecognizer::reset() {
    GestureRecognizer::reset();
    // Drops the taps counted so far, so a reset between two taps starts the series over.
    taps_ = 0;
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

// --- Long press

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    if (numberOfTouches() > 1) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    start_ = firstLocation(touches);
    std::weak_ptr<GestureRecognizer> weak = shared_from_this();
    timer_ = dispatchAfter(minimumPressDuration_, MainQueue::shared(), [weak] {
        auto self = weak.lock();
        // The press begins only if nothing has decided it and a finger is still down. An early
        // lift or too much movement has already failed it, which makes a late timer harmless.
        if (self && self->state() == GestureRecognizerState::Possible && self->numberOfTouches() > 0) {
            static_cast<LongPressGestureRecognizer*>(self.get())->setState(GestureRecognizerState::Began);
        }
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
    // The movement limit applies only before the press begins. Afterwards the finger may travel
    // any distance, and each move reports changed.
    if (state() == GestureRecognizerState::Possible) {
        if (firstLocation(touches).distanceTo(start_) > allowableMovement_) setState(GestureRecognizerState::Failed);
    } else if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        setState(GestureRecognizerState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
    if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        setState(GestureRecognizerState::Ended);
    } else if (state() == GestureRecognizerState::Possible) {
        setState(GestureRecognizerState::Failed);
    }
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        setState(GestureRecognizerState::Cancelled);
    } else if (state() == GestureRecognizerState::Possible) {
        setState(GestureRecognizerState::Failed);
    }
}

void LongPressGestureRecognizer::reset() {
    GestureRecognizer::reset();
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

// --- Pan

Point PanGestureRecognizer::vectorInView(Point v, const View* view) const {
    if (!view) return v;
    // Converting the origin as well and subtracting it removes the view's position and keeps only
    // scale or rotation. For an unscaled view at (100, 50), the vector (30, 0) gives (-70, -50)
    // minus (-100, -50), which is (30, 0) again.
    const Point a = view->convertPointFromView(Point(0, 0), nullptr);
    const Point b = view->convertPointFromView(v, nullptr);
    return b - a;
}

Point PanGestureRecognizer::translationInView(const View* view) const { return vectorInView(current_ - start_, view); }

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
    // The window vector that shows as `translation` in the view.
    Point inWindow = translation;
    if (view) {
        const Point a = view->convertPointToView(Point(0, 0), nullptr);
        const Point b = view->convertPointToView(translation, nullptr);
        inWindow = b - a;
    }
    // Shifts the start point instead of storing a translation, so later moves add to the given
    // value. Passing zero after each change gives the movement since the last call. The velocity
    // is not affected.
    start_ = current_ - inWindow;
}

Point PanGestureRecognizer::velocityInView(const View* view) const { return vectorInView(velocity_, view); }

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    // Only the first finger sets the start; more fingers joining do not restart the measurement.
    if (state() == GestureRecognizerState::Possible && numberOfTouches() <= 1) {
        start_ = current_ = firstLocation(touches);
        samples_.clear();
        samples_.push_back({event.timestamp(), current_});
        velocity_ = Point();
    }
}

void PanGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
    current_ = locationInView(nullptr);
    const double now = event.timestamp();
    samples_.push_back({now, current_});
    // Velocity over the moves of the last 0.1 s.
    while (samples_.size() > 2 && now - samples_.front().time > 0.1) samples_.erase(samples_.begin());
    // At least two samples are kept however old they are, so a slow drag still has a velocity.
    // With samples at 0, 0.05 and 0.12 s the first is dropped; 14 points moved since 0.05 s then
    // give 14 / 0.07 = 200 points per second.
    const Sample& first = samples_.front();
    const double dt = now - first.time;
    // Two moves with the same timestamp leave the earlier velocity standing instead of dividing by
    // zero.
    if (dt > 0) velocity_ = (current_ - first.location) * (1.0 / dt);
    if (state() == GestureRecognizerState::Possible) {
        // start_ stays where the finger went down, so the translation seen at began already
        // includes these first 10 points.
        if (numberOfTouches() >= minimumTouches_ && current_.distanceTo(start_) >= kHysteresis) {
            setState(GestureRecognizerState::Began);
        }
    } else if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        setState(GestureRecognizerState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet&, const Event& event) {
    if (numberOfTouches() > 0) return;
    // A finger that rested before lifting has no velocity left.
    if (!samples_.empty() && event.timestamp() - samples_.back().time > 0.1) velocity_ = Point();
    // The velocity has to be settled before this, because actions run by the state change may read
    // it.
    if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        setState(GestureRecognizerState::Ended);
    } else if (state() == GestureRecognizerState::Possible) {
        setState(GestureRecognizerState::Failed);
    }
}

void PanGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        setState(GestureRecognizerState::Cancelled);
    } else if (state() == GestureRecognizerState::Possible) {
        setState(GestureRecognizerState::Failed);
    }
}

void PanGestureRecognizer::reset() {
    GestureRecognizer::reset();
    samples_.clear();
    velocity_ = Point();
    start_ = current_ = Point();
}

// --- Swipe

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    if (numberOfTouches() > 1) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    // Distance and time are both measured from here, in window coordinates and event time.
    start_ = firstLocation(touches);
    startTime_ = event.timestamp();
}

void SwipeGestureRecognizer::evaluate(Point location, double time, bool ended) {
    if (state() != GestureRecognizerState::Possible) return;
    // Checked before the distance, so a stroke that gets far enough only after the time limit
    // still fails.
    if (time - startTime_ > kMaximumDuration) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    const Point d = location - start_;
    struct Axis {
        unsigned direction;
        double along;
        double across;
    };
    // Window y grows downwards, so moving up is a negative d.y. Each row turns travel in its
    // direction into a positive `along`.
    const Axis axes[] = {{Right, d.x, d.y}, {Left, -d.x, d.y}, {Up, -d.y, d.x}, {Down, d.y, d.x}};
    for (const Axis& a : axes) {
        if (!(direction_ & a.direction)) continue;
        // A movement of (60, 20) passes for Right, as 20 is within 60 / 2. One of (60, 40) does
        // not, but the gesture stays possible and later moves may still straighten it.
        if (a.along >= kMinimumDistance && std::abs(a.across) <= a.along / 2) {
            setState(kGestureRecognized);
            return;
        }
    }
    // While the finger is down a miss decides nothing; at the lift there is no further chance.
    if (ended) setState(GestureRecognizerState::Failed);
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
    evaluate(firstLocation(touches), event.timestamp(), false);
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
    evaluate(firstLocation(touches), event.timestamp(), true);
}

void SwipeGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Failed);
}

}  // namespace kelvra
