#pragma once
// The base of controls: a view that tracks a touch and sends control events to its actions.
//
// Tracking: touch-down when a touch begins in the control; while it moves, drag-inside or
// drag-outside (and drag-enter / drag-exit on crossing), where "inside" is the bounds grown by
// 70 points on every side, as on the phone; touch-up-inside or touch-up-outside when it ends;
// touch-cancel when the touch is cancelled (e.g. a recogniser took it). The control is
// highlighted while a tracked touch is inside. A disabled control tracks nothing.
// A single-finger tap recogniser on a view above the control does not begin when the tap is on
// the control, so the control keeps its taps.

#include <functional>
#include <vector>

#include "platform/ui/view.h"

namespace kelvra {

namespace ControlEvent {
constexpr unsigned TouchDown = 1u << 0;
constexpr unsigned TouchDownRepeat = 1u << 1;
constexpr unsigned TouchDragInside = 1u << 2;
constexpr unsigned TouchDragOutside = 1u << 3;
constexpr unsigned TouchDragEnter = 1u << 4;
constexpr unsigned TouchDragExit = 1u << 5;
constexpr unsigned TouchUpInside = 1u << 6;
constexpr unsigned TouchUpOutside = 1u << 7;
constexpr unsigned TouchCancel = 1u << 8;
constexpr unsigned ValueChanged = 1u << 12;
constexpr unsigned PrimaryActionTriggered = 1u << 13;
constexpr unsigned EditingDidBegin = 1u << 16;
constexpr unsigned EditingChanged = 1u << 17;
constexpr unsigned EditingDidEnd = 1u << 18;
constexpr unsigned EditingDidEndOnExit = 1u << 19;
constexpr unsigned AllTouchEvents = 0x0FFFu;
constexpr unsigned AllEvents = 0xFFFFFFFFu;
}  // namespace ControlEvent

class Control : public View {
public:
    using Action = std::function<void(Control& sender, unsigned event)>;

    using View::View;

    // Returns a token for removeAction.
    int addAction(Action action, unsigned events);
    void removeAction(int token);
    void removeAllActions() { actions_.clear(); }
    // Calls, in the order added, every action registered for any of the events.
    void sendActionsForControlEvents(unsigned events);
    unsigned allControlEvents() const;

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    // Tracking hooks for subclasses: return false from begin/continue to stop tracking.
    virtual bool beginTracking(const Touch& touch, const Event* event);
    virtual bool continueTracking(const Touch& touch, const Event* event);
    virtual void endTracking(const Touch* touch, const Event* event);
    virtual void cancelTracking(const Event* event);

    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void touchesCancelled(const TouchSet& touches, const Event* event) override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

    std::string debugName() const override { return "Control"; }

    static constexpr double kTrackingSlop = 70;

private:
    bool isInsideForTracking(Point point) const;
    struct Entry {
        int token;
        unsigned events;
        Action action;
    };
    std::vector<Entry> actions_;
    int nextToken_ = 1;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
};

}  // namespace kelvra
