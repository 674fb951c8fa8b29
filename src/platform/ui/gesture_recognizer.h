#pragma once
// Gesture recognisers, as the phone's toolkit has them. A recogniser is attached to a view and
// sees the touches that begin in that view or its subviews before the view itself does. It moves
// through its states (possible → began → changed → ended, or possible → recognised for discrete
// gestures, or failed / cancelled) and calls its actions on every change but to failed.
//
// Rules the window applies (window.cpp):
// - A recogniser may begin (or recognise) only when its delegate and every view from the touched
//   view up to its own view agree (gestureRecognizerShouldBegin), when no other recogniser that
//   has begun excludes it, and when the recognisers it must wait for have failed.
// - Once one begins, the others still possible fail and those already running are cancelled,
//   unless a delegate lets the two recognise simultaneously.
// - A recogniser that begins with cancelsTouchesInView cancels the touches of the view
//   (touchesCancelled); with delaysTouchesEnded (default) the view's touchesEnded waits until every
//   such recogniser still possible has decided.
// Timers (double-tap gaps, long-press durations) run on the foundation's clock and the main queue.
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/timer.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/touch.h"

namespace kelvra {

class View;
class Window;
class GestureRecognizer;
using TouchSet = std::vector<Touch*>;

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };
constexpr GestureRecognizerState kGestureRecognized = GestureRecognizerState::Ended;

const char* toString(GestureRecognizerState state);

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& /*recognizer*/) { return true; }
    virtual bool shouldRecognizeSimultaneously(GestureRecognizer& /*recognizer*/, GestureRecognizer& /*other*/) {
        return false;
    }
    virtual bool shouldReceiveTouch(GestureRecognizer& /*recognizer*/, const Touch& /*touch*/) { return true; }
    // True: `recognizer` waits until `other` fails.
    virtual bool shouldRequireFailureOf(GestureRecognizer& /*recognizer*/, GestureRecognizer& /*other*/) {
        return false;
    }
    // True: `other` waits until `recognizer` fails (the same rule, asked of the other side).
    virtual bool shouldBeRequiredToFailBy(GestureRecognizer& /*recognizer*/, GestureRecognizer& /*other*/) {
        return false;
    }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    void addTarget(Action action);
    void removeAllTargets() { actions_.clear(); }

    GestureRecognizerState state() const { return state_; }
    View* view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    // Disabling a running recogniser cancels it.
    void setEnabled(bool enabled);

    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool delays) { delaysTouchesBegan_ = delays; }
    bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
    void setDelaysTouchesEnded(bool delays) { delaysTouchesEnded_ = delays; }

    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }
    // This recogniser begins only after `other` has failed (and fails when `other` recognises).
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

    // The centroid of the touches (the last ones after they ended), in the view's coordinates.
    Point locationInView(const View* view) const;
    std::size_t numberOfTouches() const;

    // --- For subclasses and the window.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    // Back to possible after a gesture (terminal state) or when the window drops the recogniser.
    virtual void reset();
    virtual bool isDiscrete() const { return false; }

protected:
    // Asks the window to move to the state (it may refuse: the state becomes failed).
    void setState(GestureRecognizerState state);

private:
    friend class Window;
    friend class View;
    void sendActions();

    View* view_ = nullptr;
    Window* window_ = nullptr;
    GestureRecognizerState state_ = GestureRecognizerState::Possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
    bool delaysTouchesEnded_ = true;
    std::vector<Action> actions_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
    std::vector<std::shared_ptr<Touch>> touches_;
    Point lastLocation_;
    // A recognition waiting for others to fail.
    bool waiting_ = false;
    GestureRecognizerState waitingState_ = GestureRecognizerState::Possible;
};

// Taps: recognised when the last required tap ends. Fails when a touch moves more than
// `allowableMovement` (10 points), when the next tap of a multiple tap does not begin within
// 0.35 s, or lands more than 45 points away from the first.
class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps < 1 ? 1 : taps; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }
    bool isDiscrete() const override { return true; }

    static constexpr double kAllowableMovement = 10;
    static constexpr double kMaximumTapInterval = 0.35;
    static constexpr double kMaximumTapDistance = 45;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    int tapsRequired_ = 1;
    int touchesRequired_ = 1;
    int taps_ = 0;
    Point firstTap_;
    Point touchStart_;
    std::shared_ptr<Timer> timer_;
};

// A press held for `minimumPressDuration` (0.5 s) without moving more than `allowableMovement`
// (10 points) begins; moves report changed; lifting ends it.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double points) { allowableMovement_ = points; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    double minimumPressDuration_ = 0.5;
    double allowableMovement_ = 10;
    Point start_;
    std::shared_ptr<Timer> timer_;
};

// A drag: begins once the touch has moved 10 points from where it went down; translation is
// measured from that first point, velocity over the last 0.1 s of moves (points per second).
class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    static constexpr double kHysteresis = 10;

    std::size_t minimumNumberOfTouches() const { return minimumTouches_; }
    void setMinimumNumberOfTouches(std::size_t n) { minimumTouches_ = n < 1 ? 1 : n; }
    // The movement in the view's coordinate system (a vector, not a position).
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    Point velocityInView(const View* view) const;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    struct Sample {
        double time;
        Point location;  // window coordinates
    };
    Point vectorInView(Point windowVector, const View* view) const;
    std::size_t minimumTouches_ = 1;
    Point start_;    // window coordinates
    Point current_;  // window coordinates
    std::vector<Sample> samples_;
    Point velocity_;  // window coordinates
};

// A quick one-finger stroke in one of the allowed directions: recognised once the touch has
// travelled 50 points along the direction within 0.5 s while straying less than half as far
// sideways.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    enum Direction : unsigned { Right = 1, Left = 2, Up = 4, Down = 8 };
    using GestureRecognizer::GestureRecognizer;
    static constexpr double kMinimumDistance = 50;
    static constexpr double kMaximumDuration = 0.5;

    unsigned direction() const { return direction_; }
    void setDirection(unsigned direction) { direction_ = direction; }
    int numberOfTouchesRequired() const { return 1; }
    bool isDiscrete() const override { return true; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

private:
    void evaluate(Point location, double time, bool ended);
    unsigned direction_ = Right;
    Point start_;
    double startTime_ = 0;
};

}  // namespace kelvra
