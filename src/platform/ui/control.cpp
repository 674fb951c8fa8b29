/*
 * Turns a touch sequence into control events and runs the actions registered for them. The touch
 * handlers share two flags, whether tracking goes on and whether the finger was last inside, and
 * choose the drag events from them. Subclasses steer this through the tracking hooks. Tracking and
 * highlight are updated before the actions are sent, so an action sees the new state.
 */
#include "platform/ui/control.h"

#include <algorithm>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/touch.h"

namespace kelvra {

int Control::addAction(Action action, unsigned events) {
    // Tokens count up and are not handed out again after a removal, so removing with an old token
    // leaves later actions alone.
    const int token = nextToken_++;
    actions_.push_back({token, events, std::move(action)});
    return token;
}

void Control::removeAction(int token) {
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [&](auto& e) { return e.token == token; }),
                   actions_.end());
}

void Control::sendActionsForControlEvents(unsigned events) {
    // An action may release the last outside reference to this control; this one keeps it alive
    // until the loops end.
    auto keep = sharedFromThis();
    // Each event in bit order; an action added meanwhile waits for the next send.
    const auto entries = actions_;
    // An entry runs once for each sent event it listens to: with bits 0 and 2 in both masks it is
    // called with 1, then with 4. An action removed during the send still runs, as the loop reads
    // the copy.
    for (unsigned bit = 0; bit < 32; ++bit) {
        const unsigned event = 1u << bit;
        if (!(events & event)) continue;
        for (const auto& e : entries) {
            if ((e.events & event) && e.action) e.action(*this, event);
        }
    }
}

unsigned Control::allControlEvents() const {
    unsigned all = 0;
    for (const auto& e : actions_) all |= e.events;
    return all;
}

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // No touch event is behind this call, so overrides of cancelTracking must accept null.
    if (!enabled && tracking_) cancelTracking(nullptr);
    setNeedsDisplay();
}

void Control::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    setNeedsDisplay();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

bool Control::beginTracking(const Touch&, const Event*) { return true; }
bool Control::continueTracking(const Touch&, const Event*) { return true; }
void Control::endTracking(const Touch*, const Event*) {}
// An override should call this one, since touchesCancelled leaves clearing the flag and the
// highlight to it.
void Control::cancelTracking(const Event*) {
    tracking_ = false;
    setHighlighted(false);
}

bool Control::isInsideForTracking(Point point) const {
    // Negative insets grow the rectangle, so a finger slightly past the edge still counts as
    // inside.
    return bounds().insetBy(-kTrackingSlop, -kTrackingSlop).contains(point);
}

void Control::touchesBegan(const TouchSet& touches, const Event* event) {
    if (!enabled_ || touches.empty()) return;
    const Touch& touch = *touches.front();
    auto keep = sharedFromThis();
    touchInside_ = true;
    tracking_ = beginTracking(touch, event);
    setHighlighted(true);
    unsigned events = ControlEvent::TouchDown;
    if (touch.tapCount() > 1) events |= ControlEvent::TouchDownRepeat;
    sendActionsForControlEvents(events);
}

void Control::touchesMoved(const TouchSet& touches, const Event* event) {
    // Once continueTracking has returned false, further moves send nothing.
    if (!enabled_ || touches.empty() || !tracking_) return;
    const Touch& touch = *touches.front();
    const bool inside = isInsideForTracking(touch.locationInView(this));
    const bool was = touchInside_;
    touchInside_ = inside;
    setHighlighted(inside);
    tracking_ = continueTracking(touch, event);
    unsigned events = inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside;
    // Crossing the edge adds a second event: moving out sends TouchDragOutside together with
    // TouchDragExit.
    if (inside != was) events |= inside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit;
    sendActionsForControlEvents(events);
}

void Control::touchesEnded(const TouchSet& touches, const Event* event) {
    if (!enabled_ || touches.empty()) return;
    const Touch& touch = *touches.front();
    auto keep = sharedFromThis();
    const bool inside = isInsideForTracking(touch.locationInView(this));
    touchInside_ = inside;
    tracking_ = false;
    setHighlighted(false);
    endTracking(&touch, event);
    sendActionsForControlEvents(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
    touchInside_ = false;
}

void Control::touchesCancelled(const TouchSet& touches, const Event* event) {
    if (!enabled_ || touches.empty()) return;
    auto keep = sharedFromThis();
    cancelTracking(event);
    touchInside_ = false;
    sendActionsForControlEvents(ControlEvent::TouchCancel);
}

bool Control::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    // A superview's single tap does not take the control's tap.
    if (recognizer.view() != this) {
        if (auto* tap = dynamic_cast<TapGestureRecognizer*>(&recognizer)) {
            // Recognizers that need more taps or fingers may still begin, and so may a single tap
            // over a disabled control.
            if (tap->numberOfTapsRequired() == 1 && tap->numberOfTouchesRequired() == 1 && enabled_) return false;
        }
    }
    return true;
}

}  // namespace kelvra
