#pragma once
// View animations on the foundation's clock.
//
// Inside an animation block, every change of an animatable property (frame, bounds, centre,
// alpha, transform, background colour, the layer's corner radius, border and shadow values, and
// custom values) sets the model value at once and starts an animation from the value shown now to
// the new one. The value shown at any moment is computed from Clock::current().monotonic(), so a
// test that steps a VirtualClock reads exact in-flight values. Finished animations are removed and
// completions run on the main queue, from the frame tick (a 60 Hz timer on the main queue that runs
// while animations or display links are active) or, for blocks without animations, as soon as the
// main queue is drained.
//
// Completion: each block's completion runs exactly once: with true when all its animations ran to
// their end (or it had none, e.g. at duration 0), with false when any was removed or replaced
// before its end. A new animation of a property replaces the running one, starting from the value
// shown now; setting a property without animation also removes its running animation.
//
// Springs: `usingSpringWithDamping` takes the duration, a damping ratio ζ (0 < ζ ≤ 1; above 1 is
// treated as 1) and an initial velocity v0 in units of the whole distance per second. The spring is
// a damped harmonic oscillator of mass 1 whose natural frequency is chosen so that its envelope
// decays to 1/1000 of the distance at the end of the duration:
//     ω0 = ln(1000) / (ζ · duration),  stiffness k = ω0²,  damping c = 2 ζ ω0   (mass m = 1).
// With x(t) the remaining fraction of the distance (x(0) = 1, x'(0) = −v0) the shown progress is
// 1 − x(t), where for ζ < 1 (ωd = ω0 √(1 − ζ²))
//     x(t) = e^(−ζ ω0 t) · (cos ωd t + (ζ ω0 − v0) / ωd · sin ωd t)
// and for ζ = 1
//     x(t) = e^(−ω0 t) · (1 + (ω0 − v0) t).
// At the end of the duration the value jumps to the target (the residue is below 0.001).
//
// Repeats: an animation with a repeat count runs its duration that many times (a fraction runs
// part of the last pass), each pass from its start value again; infinity repeats for ever, so it
// never ends by itself and its completion runs (with false) only when it is removed. A count up
// to 1 runs it once.
//
// Keyframes: in the linear calculation mode each keyframe runs linearly within its part and the
// value holds between parts. In the cubic mode the value follows one smooth curve through all key
// values, as the phone's cubic mode (a Catmull-Rom spline) does: the keys are the start value at
// 0, the start and the end of every keyframe's part (the start only where the value held before
// it) and the last value at 1; the curve passes through each key value at its key time, and its
// slope at an inner key is the slope between the neighbouring keys, (v[i+1] − v[i−1]) /
// (t[i+1] − t[i−1]), the same on both sides. At the first and last key the slope is half the
// slope to the neighbour (the end key counted twice).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/animatable.h"

namespace kelvra {

class View;
class Timer;

// A timing function: a cubic Bézier from (0, 0) to (1, 1) with two control points, or a spring.
struct TimingCurve {
    enum class Kind { Bezier, Spring };
    Kind kind = Kind::Bezier;
    double x1 = 0.42, y1 = 0, x2 = 0.58, y2 = 1;
    double dampingRatio = 1;
    double initialVelocity = 0;

    static TimingCurve bezier(double x1, double y1, double x2, double y2);
    static TimingCurve linear() { return bezier(0, 0, 1, 1); }
    static TimingCurve easeIn() { return bezier(0.42, 0, 1, 1); }
    static TimingCurve easeOut() { return bezier(0, 0, 0.58, 1); }
    static TimingCurve easeInEaseOut() { return bezier(0.42, 0, 0.58, 1); }
    // The layer transactions' default curve.
    static TimingCurve defaultCurve() { return bezier(0.25, 0.1, 0.25, 1); }
    static TimingCurve spring(double dampingRatio, double initialVelocity);

    // The progress (0 at the start, 1 at the end; a spring may overshoot) after `elapsed` of
    // `duration` seconds.
    double progress(double elapsed, double duration) const;

    friend bool operator==(const TimingCurve&, const TimingCurve&) = default;
};

// y of the Bézier curve at x (solved for the curve parameter to 1e-13).
double cubicBezierValue(double x1, double y1, double x2, double y2, double x);

struct SpringParameters {
    double mass = 1;
    double stiffness = 0;
    double damping = 0;
    double naturalFrequency = 0;  // ω0
    double dampingRatio = 1;      // ζ
};
// The oscillator behind a duration-based spring (see above).
SpringParameters springParametersForDuration(double duration, double dampingRatio);
// 1 − x(t) of the oscillator (see above), not snapped at the end.
double springProgress(double duration, double dampingRatio, double initialVelocity, double t);

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

// How a keyframe animation runs between its key values (see above).
enum class KeyframeCalculationMode { Linear, Cubic };

struct AnimationOptions {
    AnimationCurve curve = AnimationCurve::EaseInOut;
    // Animating views take touches meanwhile (otherwise hit-testing skips them).
    bool allowUserInteraction = false;
    // Passes of the duration (see above); infinity: for ever.
    double repeatCount = 0;
    // Keyframe animations only.
    KeyframeCalculationMode calculationMode = KeyframeCalculationMode::Linear;
    static AnimationOptions withCurve(AnimationCurve c) {
        AnimationOptions o;
        o.curve = c;
        return o;
    }
};
TimingCurve timingCurveFor(AnimationCurve curve);

using AnimationBlock = std::function<void()>;
using AnimationCompletion = std::function<void(bool finished)>;

// The class operations of view animation.
class ViewAnimation {
public:
    static void animate(double duration, const AnimationBlock& animations, AnimationCompletion completion = {});
    static void animate(double duration, double delay, AnimationOptions options, const AnimationBlock& animations,
                        AnimationCompletion completion = {});
    // A spring (damping ratio and initial velocity, see above); the options' curve is not used.
    static void animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                                  AnimationOptions options, const AnimationBlock& animations,
                                  AnimationCompletion completion = {});
    // Any timing curve (e.g. a Bézier of four control values).
    static void animateWithCurve(double duration, double delay, const TimingCurve& curve,
                                 const AnimationBlock& animations, AnimationCompletion completion = {});
    // Keyframes: inside `animations`, addKeyframe blocks change properties during a part of the
    // duration (relative start and duration, 0..1). The options' curve maps the overall time and
    // their calculation mode says how the value runs between the keys (see above).
    static void animateKeyframes(double duration, double delay, AnimationOptions options,
                                 const AnimationBlock& animations, AnimationCompletion completion = {});
    static void addKeyframe(double relativeStartTime, double relativeDuration, const AnimationBlock& animations);
    // Changes made in the block are not animated, even inside an animation block.
    static void performWithoutAnimation(const AnimationBlock& block);
    // The older begin/commit form; the settings apply to the innermost open block.
    static void beginAnimations();
    static void setAnimationDuration(double duration);
    static void setAnimationDelay(double delay);
    static void setAnimationCurve(AnimationCurve curve);
    static void commitAnimations();
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    // Whether changes made now would animate.
    static bool isInsideAnimationBlock();
};

// A layer transaction: groups changes; may disable animation (no implicit animations), and sets
// the curve for view animation blocks opened inside it and a completion that runs when all
// animations added inside it are done.
class Transaction {
public:
    static void begin();
    static void commit();
    static void setDisableActions(bool disable);
    static bool disableActions();
    static void setAnimationDuration(double duration);
    static void setAnimationTimingFunction(const TimingCurve& curve);
    static void setCompletionBlock(std::function<void()> completion);
};

// An explicit animation of one animatable property ("position", "bounds", "opacity",
// "transform", "backgroundColor", the layer's keys, custom keys), as the layers' basic animation:
// it shows `fromValue` to `toValue` over `duration` and leaves the model value as it is, so the
// property shows its model value again once the animation is removed (an animation that ends by
// itself is removed at its end). It replaces a running animation of the same property.
struct BasicAnimation {
    std::string keyPath;
    AnimValue fromValue, toValue;
    double duration = 0.25;
    TimingCurve timingFunction = TimingCurve::linear();
    // Passes (see above); infinity: for ever.
    double repeatCount = 0;
    // Seconds from now before it starts (the start value shows meanwhile).
    double delay = 0;
};

// The value of a cubic keyframe curve (see above) at `t` through the key values at their key
// times (increasing); before the first key the first value, after the last key the last value.
AnimValue cubicKeyframeValue(const std::vector<double>& keyTimes, const std::vector<AnimValue>& values, double t);

struct AnimationGroup;

// A time line of its own for the animations that an interactive transition drives. Animations
// started while a time line is current (AnimationTimeline::Scope) follow it instead of the clock:
// paused, they show the moment `elapsed` seconds after the time line began and never end by
// themselves; resumed, they run on from there at `speed`; reversed, they run back to their start,
// end there, and their properties take their start values back (so a cancelled interactive
// transition leaves every view as it was). Main thread only.
class AnimationTimeline {
public:
    // Paused at 0, beginning now.
    static std::shared_ptr<AnimationTimeline> create();
    // Seconds of the time line at monotonic time `now`.
    double elapsed(double now) const;
    double origin() const { return origin_; }
    bool isPaused() const { return mode_ == Mode::Paused; }
    bool isReversed() const { return mode_ == Mode::Reversed; }
    // Pauses at a moment (not below 0).
    void setElapsed(double seconds);
    void resume(double speed = 1);
    void reverse(double speed = 1);
    // While a scope lives, new animations follow the time line.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<AnimationTimeline> timeline);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<AnimationTimeline> previous_;
    };
    static std::shared_ptr<AnimationTimeline> current();

    struct Key {};
    explicit AnimationTimeline(Key);

private:
    enum class Mode { Paused, Running, Reversed };
    Mode mode_ = Mode::Paused;
    double origin_ = 0;
    double base_ = 0;
    double resumedAt_ = 0;
    double speed_ = 1;
};

// One running animation of one property of one view.
struct PropertyAnimation {
    struct Segment {
        double start = 0;     // relative to the duration
        double duration = 1;  // relative
        AnimValue from, to;
    };
    std::string key;
    double beginTime = 0;  // monotonic seconds, delay included
    double duration = 0;   // of one pass
    // Passes of the duration; 0 and 1: once; infinity: for ever.
    double repeatCount = 0;
    TimingCurve curve;
    std::vector<Segment> segments;
    // Keyframes of the cubic calculation mode: one smooth curve through the segments' keys.
    bool cubic = false;
    bool allowUserInteraction = false;
    std::vector<std::shared_ptr<AnimationGroup>> groups;
    // The time line it follows instead of the clock (nothing: the clock).
    std::shared_ptr<AnimationTimeline> timeline;

    // The time of all passes (infinity for an endless one).
    double activeDuration() const;
    bool isEndless() const;
    double endTime() const { return beginTime + activeDuration(); }
    // Seconds since it began (its delay included) at monotonic time `now`.
    double localTime(double now) const;
    // Ended, allowing for the rounding of clock sums (a nanosecond).
    bool isFinishedAt(double now) const;
    // Ended by running back to its start (a reversed time line).
    bool endsAtStart() const { return timeline && timeline->isReversed(); }
    // The value shown at monotonic time `now`.
    AnimValue valueAt(double now) const;
};

struct AnimationGroup {
    AnimationCompletion completion;
    int pending = 0;
    bool open = true;
    bool finished = true;
    bool fired = false;
    void animationEnded(bool finishedNaturally);
    void close();
    void fireIfDone();
};

// Drives animations and display links: the frame tick and bookkeeping. Main thread only.
class AnimationEngine {
public:
    static AnimationEngine& shared();
    // Runs one frame: removes finished animations (their completions are posted), redraws views
    // whose custom keys animate, then calls the display links.
    void tick();
    // The views with an animation that is still to end by itself. Endless repeats do not count: a
    // screen whose only motion loops for ever has settled.
    std::size_t animatingViewCount() const;
    double frameInterval() const { return 1.0 / 60.0; }

    // Internal: a view's property changed.
    void propertyChanged(View& view, const std::string& key, const AnimValue& shownBefore, const AnimValue& after);
    void addExplicitAnimation(View& view, const BasicAnimation& animation);
    void removeAnimation(View& view, std::size_t index, bool finished);
    void viewDestroyed(View& view);
    void addDisplayLink(const std::shared_ptr<class DisplayLink>& link);
    void removeDisplayLink(const class DisplayLink* link);

private:
    AnimationEngine() = default;
    void ensureTimer();
    void stopTimerIfIdle();
    void track(View& view);

    std::vector<View*> views_;
    std::vector<std::shared_ptr<class DisplayLink>> displayLinks_;
    std::shared_ptr<Timer> timer_;
    const void* timerClock_ = nullptr;
    bool ticking_ = false;
};

}  // namespace kelvra
