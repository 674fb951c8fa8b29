#pragma once
// A finger on the screen and the events that carry its changes. Locations are kept in window
// coordinates and converted on request.

#include <memory>
#include <vector>

#include "platform/geometry/geometry.h"

namespace kelvra {

class View;
class Window;
class GestureRecognizer;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
public:
    TouchPhase phase() const { return phase_; }
    // Monotonic seconds of the clock in force at the last change.
    double timestamp() const { return timestamp_; }
    // Taps at nearly the same place in quick succession (1 for a single tap).
    int tapCount() const { return tapCount_; }
    // The view that was hit when the touch began.
    View* view() const { return view_.lock().get(); }
    Window* window() const { return window_; }
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
    Point locationInWindow() const { return location_; }

    // Set by the window that routes the touch.
    TouchPhase phase_ = TouchPhase::Began;
    double timestamp_ = 0;
    int tapCount_ = 1;
    std::weak_ptr<View> view_;
    Window* window_ = nullptr;
    Point location_;
    Point previous_;
};

class Event {
public:
    double timestamp() const { return timestamp_; }
    const std::vector<std::shared_ptr<Touch>>& allTouches() const { return touches_; }

    double timestamp_ = 0;
    std::vector<std::shared_ptr<Touch>> touches_;
};

}  // namespace kelvra
