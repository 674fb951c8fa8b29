/*
 * Turns property changes made inside animation blocks into timed animations and drives them frame
 * by frame. Blocks, transactions, keyframe parts and no-animation scopes are pushed on one context
 * stack; propertyChanged reads that stack when a change is reported and stores a PropertyAnimation
 * in the view, or cancels the running one. A repeating timer calls tick, which marks the animating
 * views for redrawing, removes finished animations and fires the display links, and it stops when
 * nothing needs it. Values are computed from the clock by valueAt, so a late frame skips ahead
 * instead of slowing the motion. Groups count the animations of a block or transaction and post
 * its completion when the last one ends.
 */
#include "platform/ui/animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/main_queue_stalls.h"
#include "platform/foundation/thread_check.h"
#include "platform/foundation/timer.h"
#include "platform/ui/display_link.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace kelvra {

// --- Timing curves

double cubicBezierValue(double x1, double y1, double x2, double y2, double x) {
    // Both ends are exact, so rounding in the solver can't leave an animation just short of its
    // end.
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    if (x1 == y1 && x2 == y2) return x;  // a straight line
    // Polynomial coefficients of the curve with end points (0, 0) and (1, 1).
    const double cx = 3 * x1, bx = 3 * (x2 - x1) - cx, ax = 1 - cx - bx;
    // Same expansion for y. With x1 = 0.42 and x2 = 0.58: cx = 1.26, bx = -0.78, ax = 0.52, and
    // sampleX(0.5) = 0.5.
    const double cy = 3 * y1, by = 3 * (y2 - y1) - cy, ay = 1 - cy - by;
    auto sampleX = [&](double t) { return ((ax * t + bx) * t + cx) * t; };
    auto sampleY = [&](double t) { return ((ay * t + by) * t + cy) * t; };
    auto slopeX = [&](double t) { return (3 * ax * t + 2 * bx) * t + cx; };
    constexpr double kEpsilon = 1e-13;
    // Newton's method first, bisection when it does not converge.
    double t = x;
    // Solves sampleX(t) = x. A nearly flat slope would throw t far away in the division, so the
    // loop leaves early there and bisection takes over, as it does after 12 rounds without
    // convergence.
    for (int i = 0; i < 12; ++i) {
        const double err = sampleX(t) - x;
        if (std::abs(err) < kEpsilon) return sampleY(t);
        const double d = slopeX(t);
        if (std::abs(d) < 1e-6) break;
        t -= err / d;
    }
    // Halving relies on sampleX rising over 0..1, which holds while x1 and x2 are within 0..1;
    // TimingCurve::bezier clamps them for that reason. The cap of 100 rounds ends the loop even if
    // rounding keeps the error above kEpsilon.
    double lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 100; ++i) {
        const double v = sampleX(t);
        if (std::abs(v - x) < kEpsilon) break;
        if (v < x) lo = t; else hi = t;
        t = (lo + hi) / 2;
    }
    return sampleY(t);
}

// Picks the frequency so that the decay factor exp(-zeta * w0 * t) has fallen to 1/1000 at t =
// duration. With duration 0.5 and ratio 1: w0 = 6.908 / 0.5 = 13.8, stiffness about 191, damping
// about 27.6 for a mass of 1.
SpringParameters springParametersForDuration(double duration, double dampingRatio) {
    SpringParameters p;
    // NaN is replaced before the clamp, which would let it through. The lower bound of 0.01 keeps
    // the division by zeta below finite; ratios above 1 are treated as critically damped.
    const double zeta = std::clamp(std::isnan(dampingRatio) ? 1.0 : dampingRatio, 0.01, 1.0);
    const double d = duration > 0 ? duration : 1e-6;
    p.dampingRatio = zeta;
    p.naturalFrequency = std::log(1000.0) / (zeta * d);
    p.mass = 1;
    p.stiffness = p.naturalFrequency * p.naturalFrequency;
    p.damping = 2 * zeta * p.naturalFrequency;
    return p;
}

// x is the part of the distance still to go: 1 at t = 0, tending to 0. The velocity is in whole
// distances per second, since the slope of the result at t = 0 works out to exactly v0 in both
// branches.
double springProgress(double duration, double dampingRatio, double initialVelocity, double t) {
    const SpringParameters p = springParametersForDuration(duration, dampingRatio);
    const double w0 = p.naturalFrequency;
    const double zeta = p.dampingRatio;
    const double v0 = std::isnan(initialVelocity) ? 0 : initialVelocity;
    double x;
    // Critical damping needs its own formula: wd below would be 0 and the sine term would divide
    // by it.
    if (zeta >= 1) {
        x = std::exp(-w0 * t) * (1 + (w0 - v0) * t);
    } else {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        // The cosine makes x negative at times, so the result passes 1 and swings back; callers
        // must accept progress beyond the end.
        x = std::exp(-zeta * w0 * t) * (std::cos(wd * t) + (zeta * w0 - v0) / wd * std::sin(wd * t));
    }
    return 1 - x;
}

// x is clamped so that each moment has a single solution on the curve; y is left free, so a curve
// may overshoot its end value.
TimingCurve TimingCurve::bezier(double x1, double y1, double x2, double y2) {
    TimingCurve c;
    c.x1 = std::clamp(x1, 0.0, 1.0);
    c.y1 = y1;
    c.x2 = std::clamp(x2, 0.0, 1.0);
    c.y2 = y2;
    return c;
}

TimingCurve TimingCurve::spring(double dampingRatio, double initialVelocity) {
    TimingCurve c;
    c.kind = Kind::Spring;
    c.dampingRatio = dampingRatio;
    c.initialVelocity = initialVelocity;
    return c;
}

double TimingCurve::progress(double elapsed, double duration) const {
    // Checked before the start, so a zero duration gives the end value even at elapsed 0 and the
    // division below never sees 0. It also cuts off the small remainder a spring still has at its
    // duration.
    if (duration <= 0 || elapsed >= duration) return 1;
    if (elapsed <= 0) return 0;
    if (kind == Kind::Spring) return springProgress(duration, dampingRatio, initialVelocity, elapsed);
    return cubicBezierValue(x1, y1, x2, y2, elapsed / duration);
}

TimingCurve timingCurveFor(AnimationCurve curve) {
    switch (curve) {
        case AnimationCurve::EaseIn: return TimingCurve::easeIn();
        case AnimationCurve::EaseOut: return TimingCurve::easeOut();
        case AnimationCurve::Linear: return TimingCurve::linear();
        case AnimationCurve::EaseInOut: break;
    }
    // Reached for EaseInOut and for a value outside the enum.
    return TimingCurve::easeInEaseOut();
}

// --- Property animations and groups

AnimValue cubicKeyframeValue(const std::vector<double>& keyTimes, const std::vector<AnimValue>& values, double t) {
    // Extra entries in the longer list are ignored. Outside the key range the first or last value
    // is held, and no keys give an empty value.
    const std::size_t n = std::min(keyTimes.size(), values.size());
    if (n == 0) return {};
    if (n == 1 || t <= keyTimes[0]) return values[0];
    if (t >= keyTimes[n - 1]) return values[n - 1];
    std::size_t i = 0;
    while (i + 2 < n && t >= keyTimes[i + 1]) ++i;
    const double t0 = keyTimes[i], t1 = keyTimes[i + 1];
    const double h = t1 - t0;
    // Two keys at one time have no span to divide by; the later value wins.
    if (h <= 0) return values[i + 1];
    // Slopes (value per unit of time) at both ends of the span.
    auto slope = [&](std::size_t k, std::size_t c) {
        // The outer keys have one neighbour only and take half the slope towards it; inner keys
        // take the slope between their two neighbours. For values 0, 10, 0 at times 0, 0.5, 1 the
        // slopes are 10, 0 and -10.
        if (k == 0) return (values[1].v[c] - values[0].v[c]) / (keyTimes[1] - keyTimes[0]) / 2;
        if (k == n - 1) return (values[k].v[c] - values[k - 1].v[c]) / (keyTimes[k] - keyTimes[k - 1]) / 2;
        return (values[k + 1].v[c] - values[k - 1].v[c]) / (keyTimes[k + 1] - keyTimes[k - 1]);
    };
    const double s = (t - t0) / h, s2 = s * s, s3 = s2 * s;
    // Hermite weights for start value, start slope, end value and end slope. The slopes are per
    // unit of time, hence the factor h below. In the example above, t = 0.25 gives s = 0.5 and
    // 0.125 * 0.5 * 10 + 0.5 * 10 = 5.625.
    const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    AnimValue r = values[i + 1];
    std::size_t components = r.count;
    // Only components that every key has are blended; the rest keep the value of the span's end
    // key.
    for (std::size_t k = 0; k < n; ++k) components = std::min(components, values[k].count);
    for (std::size_t c = 0; c < components; ++c) {
        r.v[c] = h00 * values[i].v[c] + h10 * h * slope(i, c) + h01 * values[i + 1].v[c] + h11 * h * slope(i + 1, c);
    }
    return r;
}

namespace {

// The keys of a cubic keyframe animation (see animation.h) from its parts, sorted by start.
void cubicKeys(const std::vector<PropertyAnimation::Segment>& segments, std::vector<double>& times,
               std::vector<AnimValue>& values) {
    constexpr double kSameTime = 1e-12;
    // Keeps the key times strictly increasing, which the slopes in cubicKeyframeValue need because
    // they divide by the differences between times.
    auto add = [&](double time, const AnimValue& value) {
        if (!times.empty() && time <= times.back() + kSameTime) {
            values.back() = value;  // a part that ends where the value already is
            return;
        }
        times.push_back(time);
        values.push_back(value);
    };
    times.push_back(0);
    values.push_back(segments.front().from);
    for (const auto& s : segments) {
        // A gap between parts gets a key at its far side too. Parts 0..0.25 and 0.5..1 give keys
        // at 0, 0.25, 0.5 and 1.
        if (s.start > times.back() + kSameTime) add(s.start, s.from);
        add(s.start + s.duration, s.to);
    }
    // Carries the last value on to the end, so the keys always span 0..1.
    if (times.back() < 1) add(1, values.back());
}

}  // namespace

double PropertyAnimation::activeDuration() const {
    if (isEndless()) return std::numeric_limits<double>::infinity();
    // Counts up to 1, including the default 0, mean a single pass; 2.5 means two and a half
    // durations.
    return repeatCount > 1 ? duration * repeatCount : duration;
}

bool PropertyAnimation::isEndless() const { return std::isinf(repeatCount) && repeatCount > 0 && duration > 0; }

// Time before the start counts as 0, so an animation still in its delay shows its start value.
AnimValue PropertyAnimation::valueAt(double now) const {
    double local = std::max(0.0, localTime(now));
    // At the very end the time is not wrapped. With duration 0.5 and two passes, 0.75 becomes
    // 0.25, but 1.0 stays as it is; wrapping it to 0 would flash the start value on the last
    // frame.
    if (repeatCount > 1 && duration > 0 && local < activeDuration()) {
        // Each pass starts again from the start value.
        local = std::fmod(local, duration);
    }
    // The curve shapes the animation as a whole; keyframe parts are then looked up by this shaped
    // progress, not by plain time.
    const double t = curve.progress(local, duration);
    if (segments.empty()) return {};
    // A single full-length part is interpolated directly, so progress above 1 from a spring shows
    // as overshoot. The loop below would stop at the part's end value.
    if (segments.size() == 1 && segments[0].start == 0 && segments[0].duration == 1) {
        return AnimValue::interpolate(segments[0].from, segments[0].to, t);
    }
    if (cubic) {
        std::vector<double> times;
        std::vector<AnimValue> values;
        cubicKeys(segments, times, values);
        return cubicKeyframeValue(times, values, t);
    }
    // Parts are sorted by start, and between them the last end value is held. With 0 to 10 over
    // 0..0.25 and 10 to 30 over 0.5..1, t = 0.4 gives 10 and t = 0.75 gives 20. Where parts
    // overlap, the earlier one wins until it ends.
    AnimValue value = segments.front().from;
    for (const auto& s : segments) {
        if (t >= s.start + s.duration) {
            value = s.to;
        } else if (t > s.start) {
            return AnimValue::interpolate(s.from, s.to, s.duration > 0 ? (t - s.start) / s.duration : 1);
        } else {
            break;
        }
    }
    return value;
}

double PropertyAnimation::localTime(double now) const {
    if (!timeline) return now - beginTime;
    // beginTime is on the monotonic clock, so its distance from the timeline's origin is the
    // animation's place on the timeline. With origin 100, beginTime 100.2 and 0.5 elapsed, the
    // local time is 0.3.
    return timeline->elapsed(now) - (beginTime - timeline->origin());
}

bool PropertyAnimation::isFinishedAt(double now) const {
    if (!timeline) return !isEndless() && now >= endTime() - 1e-9;
    // A paused timeline keeps its animations even at their end, so it can still be moved or
    // reversed.
    if (timeline->isPaused()) return false;
    // Running backwards, the end is the timeline's own start, not the animation's, so animations
    // with different delays finish together. Even an endless one finishes this way. The small
    // tolerances absorb rounding of the clock arithmetic.
    if (timeline->isReversed()) return timeline->elapsed(now) <= 1e-9;
    return !isEndless() && localTime(now) >= activeDuration() - 1e-9;
}

// --- Time lines

namespace {
std::shared_ptr<AnimationTimeline>& currentTimeline() {
    static std::shared_ptr<AnimationTimeline> timeline;
    return timeline;
}
}  // namespace

AnimationTimeline::AnimationTimeline(Key) : origin_(Clock::current().monotonic()) {}

std::shared_ptr<AnimationTimeline> AnimationTimeline::create() { return std::make_shared<AnimationTimeline>(Key{}); }

// base_ is the time reached at the last change of mode, and the clock only adds to it or takes
// from it since resumedAt_. Going backwards stops at 0.
double AnimationTimeline::elapsed(double now) const {
    switch (mode_) {
        case Mode::Paused: return base_;
        case Mode::Running: return base_ + (now - resumedAt_) * speed_;
        case Mode::Reversed: return std::max(0.0, base_ - (now - resumedAt_) * speed_);
    }
    return base_;
}

// Also pauses the timeline: the set position holds until resume or reverse.
void AnimationTimeline::setElapsed(double seconds) {
    base_ = std::max(0.0, seconds);
    mode_ = Mode::Paused;
}

void AnimationTimeline::resume(double speed) {
    const double now = Clock::current().monotonic();
    // Must be read while mode, speed and resumedAt_ are still the old ones, or the position would
    // jump. Running at speed 1 for 2 s and then resumed at speed 2, base_ is 2 and one second
    // later elapsed gives 4.
    base_ = elapsed(now);
    resumedAt_ = now;
    speed_ = speed > 0 ? speed : 1;
    mode_ = Mode::Running;
}

void AnimationTimeline::reverse(double speed) {
    const double now = Clock::current().monotonic();
    // Continues from the position reached, as in resume. From 0.4 at speed 2 the start is reached
    // after 0.2 s.
    base_ = elapsed(now);
    resumedAt_ = now;
    speed_ = speed > 0 ? speed : 1;
    mode_ = Mode::Reversed;
}

// Animations created while the scope lives are tied to this timeline. Scopes may nest, but must
// end in reverse order, as each puts back the one it found.
AnimationTimeline::Scope::Scope(std::shared_ptr<AnimationTimeline> timeline) : previous_(currentTimeline()) {
    currentTimeline() = std::move(timeline);
}

AnimationTimeline::Scope::~Scope() { currentTimeline() = std::move(previous_); }

std::shared_ptr<AnimationTimeline> AnimationTimeline::current() { return currentTimeline(); }

void AnimationGroup::animationEnded(bool finishedNaturally) {
    // One interrupted animation is enough for the completion to receive false; a later natural end
    // doesn't undo that.
    if (!finishedNaturally) finished = false;
    --pending;
    fireIfDone();
}

// Until this call the group can't complete, even if its animations end while the block is still
// running. A block that animated nothing completes here.
void AnimationGroup::close() {
    open = false;
    fireIfDone();
}

void AnimationGroup::fireIfDone() {
    if (open || pending > 0 || fired) return;
    fired = true;
    if (completion) {
        // Posted rather than called, so the completion never runs inside the property setter,
        // commit or tick that ended the last animation.
        MainQueue::shared().async([completion = std::move(completion), ok = finished] { completion(ok); });
    }
}

// --- Animation contexts (blocks and transactions), innermost last

namespace {

// One entry of the stack. Block and Transaction entries own a group; for NoAnimation and Keyframe
// it stays null.
struct AnimContext {
    enum class Kind { Block, Transaction, NoAnimation, Keyframe };
    Kind kind = Kind::Block;
    double duration = 0;
    double delay = 0;
    TimingCurve curve = TimingCurve::easeInEaseOut();
    // For a block, its curve was given explicitly and an inner transaction may not replace it; for
    // a transaction, it has a curve to hand on.
    bool curveSet = false;
    bool allowUserInteraction = false;
    double repeatCount = 0;
    bool keyframes = false;
    bool cubicKeyframes = false;
    // Start and length are fractions of the enclosing block's duration.
    double keyframeStart = 0;
    double keyframeDuration = 1;
    bool disableActions = false;
    // Monotonic clock time with the delay already added.
    double beginTime = 0;
    std::shared_ptr<AnimationGroup> group;
};

// Shared by all the functions here without a lock. Pointers into it last only until the next push
// or erase.
std::vector<AnimContext>& contexts() {
    static std::vector<AnimContext> stack;
    return stack;
}

bool& animationsEnabledFlag() {
    static bool enabled = true;
    return enabled;
}

void runBlock(AnimContext context, const AnimationBlock& animations, AnimationCompletion completion) {
    checkMainThread("ViewAnimation");
    context.group = std::make_shared<AnimationGroup>();
    context.group->completion = std::move(completion);
    // Taken once before the block runs, so all its animations start together however long the
    // block takes.
    context.beginTime = Clock::current().monotonic() + std::max(0.0, context.delay);
    // An enclosing transaction's curve applies to the block.
    for (auto it = contexts().rbegin(); it != contexts().rend(); ++it) {
        if (it->kind == AnimContext::Kind::Transaction && it->curveSet) {
            context.curve = it->curve;
            break;
        }
    }
    // A second reference, because the context is moved away below and is gone after the pop.
    auto group = context.group;
    contexts().push_back(std::move(context));
    if (animations) animations();
    contexts().pop_back();
    group->close();
}

AnimContext* innermostBlock() {
    for (auto it = contexts().rbegin(); it != contexts().rend(); ++it) {
        if (it->kind == AnimContext::Kind::Block) return &*it;
    }
    return nullptr;
}

}  // namespace

void ViewAnimation::animate(double duration, const AnimationBlock& animations, AnimationCompletion completion) {
    animate(duration, 0, AnimationOptions{}, animations, std::move(completion));
}

void ViewAnimation::animate(double duration, double delay, AnimationOptions options, const AnimationBlock& animations,
                            AnimationCompletion completion) {
    AnimContext c;
    c.duration = duration;
    c.delay = delay;
    // curveSet stays false here, so a transaction opened inside the block may still change the
    // curve.
    c.curve = timingCurveFor(options.curve);
    c.allowUserInteraction = options.allowUserInteraction;
    c.repeatCount = options.repeatCount;
    runBlock(std::move(c), animations, std::move(completion));
}

void ViewAnimation::animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                                      AnimationOptions options, const AnimationBlock& animations,
                                      AnimationCompletion completion) {
    AnimContext c;
    c.duration = duration;
    c.delay = delay;
    c.curve = TimingCurve::spring(dampingRatio, initialVelocity);
    c.curveSet = true;
    c.allowUserInteraction = options.allowUserInteraction;
    c.repeatCount = options.repeatCount;
    runBlock(std::move(c), animations, std::move(completion));
}

void ViewAnimation::animateWithCurve(double duration, double delay, const TimingCurve& curve,
                                     const AnimationBlock& animations, AnimationCompletion completion) {
    AnimContext c;
    c.duration = duration;
    c.delay = delay;
    c.curve = curve;
    c.curveSet = true;
    runBlock(std::move(c), animations, std::move(completion));
}

void ViewAnimation::animateKeyframes(double duration, double delay, AnimationOptions options,
                                     const AnimationBlock& animations, AnimationCompletion completion) {
    AnimContext c;
    c.duration = duration;
    c.delay = delay;
    c.curve = timingCurveFor(options.curve);
    c.allowUserInteraction = options.allowUserInteraction;
    c.repeatCount = options.repeatCount;
    c.keyframes = true;
    c.cubicKeyframes = options.calculationMode == KeyframeCalculationMode::Cubic;
    runBlock(std::move(c), animations, std::move(completion));
}

void ViewAnimation::addKeyframe(double relativeStartTime, double relativeDuration, const AnimationBlock& animations) {
    AnimContext c;
    c.kind = AnimContext::Kind::Keyframe;
    c.keyframeStart = std::clamp(relativeStartTime, 0.0, 1.0);
    // The part is cut at the end of the animation: start 0.75 with length 0.5 becomes length 0.25.
    c.keyframeDuration = std::clamp(relativeDuration, 0.0, 1.0 - c.keyframeStart);
    contexts().push_back(c);
    if (animations) animations();
    contexts().pop_back();
}

void ViewAnimation::performWithoutAnimation(const AnimationBlock& block) {
    AnimContext c;
    // Suppresses animation for everything inside, including blocks opened within it, because
    // propertyChanged looks at the whole stack.
    c.kind = AnimContext::Kind::NoAnimation;
    contexts().push_back(c);
    if (block) block();
    contexts().pop_back();
}

// Opens a block that stays on the stack until commitAnimations, so the two calls must be paired.
// The setters below affect only changes made after them: propertyChanged copies the settings at
// the moment of each change.
void ViewAnimation::beginAnimations() {
    AnimContext c;
    c.duration = 0.2;
    c.group = std::make_shared<AnimationGroup>();
    c.beginTime = Clock::current().monotonic();
    for (auto it = contexts().rbegin(); it != contexts().rend(); ++it) {
        if (it->kind == AnimContext::Kind::Transaction && it->curveSet) {
            c.curve = it->curve;
            break;
        }
    }
    contexts().push_back(std::move(c));
}

void ViewAnimation::setAnimationDuration(double duration) {
    if (AnimContext* c = innermostBlock()) c->duration = duration;
}

void ViewAnimation::setAnimationDelay(double delay) {
    if (AnimContext* c = innermostBlock()) {
        c->delay = delay;
        // Kept in step with delay: propertyChanged starts from beginTime and uses delay only to
        // rescale it for layer speeds.
        c->beginTime = Clock::current().monotonic() + std::max(0.0, delay);
    }
}

void ViewAnimation::setAnimationCurve(AnimationCurve curve) {
    if (AnimContext* c = innermostBlock()) c->curve = timingCurveFor(curve);
}

void ViewAnimation::commitAnimations() {
    auto& stack = contexts();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->kind == AnimContext::Kind::Block) {
            auto group = it->group;
            // base() of a reverse iterator points one element past it, so next(it).base() is the
            // found entry itself. The group is copied first because erasing destroys the entry. A
            // transaction left open above the block stays on the stack.
            stack.erase(std::next(it).base());
            if (group) group->close();
            return;
        }
    }
}

bool ViewAnimation::areAnimationsEnabled() { return animationsEnabledFlag(); }
void ViewAnimation::setAnimationsEnabled(bool enabled) { animationsEnabledFlag() = enabled; }

bool ViewAnimation::isInsideAnimationBlock() {
    for (auto it = contexts().rbegin(); it != contexts().rend(); ++it) {
        if (it->kind == AnimContext::Kind::NoAnimation) return false;
        if (it->kind == AnimContext::Kind::Transaction && it->disableActions) return false;
        if (it->kind == AnimContext::Kind::Block) return animationsEnabledFlag() && it->duration > 0;
    }
    return false;
}

// --- Transactions

void Transaction::begin() {
    AnimContext c;
    c.kind = AnimContext::Kind::Transaction;
    // The transaction's group collects every animation started while it is open, including those
    // of blocks inside it.
    c.group = std::make_shared<AnimationGroup>();
    contexts().push_back(std::move(c));
}

static AnimContext* innermostTransaction() {
    for (auto it = contexts().rbegin(); it != contexts().rend(); ++it) {
        if (it->kind == AnimContext::Kind::Transaction) return &*it;
    }
    return nullptr;
}

void Transaction::commit() {
    auto& stack = contexts();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->kind == AnimContext::Kind::Transaction) {
            auto group = it->group;
            stack.erase(std::next(it).base());
            if (group) group->close();
            return;
        }
    }
}

void Transaction::setDisableActions(bool disable) {
    if (AnimContext* c = innermostTransaction()) c->disableActions = disable;
}

bool Transaction::disableActions() {
    AnimContext* c = innermostTransaction();
    return c && c->disableActions;
}

void Transaction::setAnimationDuration(double duration) {
    if (AnimContext* c = innermostTransaction()) c->duration = duration;
}

void Transaction::setAnimationTimingFunction(const TimingCurve& curve) {
    if (AnimContext* c = innermostTransaction()) {
        c->curve = curve;
        c->curveSet = true;
    }
}

void Transaction::setCompletionBlock(std::function<void()> completion) {
    if (AnimContext* c = innermostTransaction()) {
        // Replaces an earlier completion, and must be set before commit, while the transaction is
        // still on the stack. The finished flag is dropped.
        c->group->completion = [completion = std::move(completion)](bool) {
            if (completion) completion();
        };
    }
}

// --- The engine

AnimationEngine& AnimationEngine::shared() {
    // Never deleted, so the engine stays valid during program exit and the timer's captured
    // pointer can't dangle.
    static AnimationEngine* engine = new AnimationEngine();
    return *engine;
}

// Animates from shownBefore to after when a block is in force; otherwise any running animation of
// the same key is dropped. At most one animation per key exists in a view.
void AnimationEngine::propertyChanged(View& view, const std::string& key, const AnimValue& shownBefore,
                                      const AnimValue& after) {
    // Find the block in force, the keyframe part and the transactions around the change.
    AnimContext* block = nullptr;
    const AnimContext* keyframe = nullptr;
    const TimingCurve* transactionCurve = nullptr;
    std::vector<std::shared_ptr<AnimationGroup>> transactionGroups;
    bool animate = animationsEnabledFlag();
    // Walks from innermost to outermost without stopping, since any enclosing entry can forbid
    // animation and every enclosing transaction waits for the result.
    for (auto it = contexts().rbegin(); it != contexts().rend(); ++it) {
        if (it->kind == AnimContext::Kind::NoAnimation) animate = false;
        if (it->kind == AnimContext::Kind::Transaction) {
            if (it->disableActions) animate = false;
            transactionGroups.push_back(it->group);
            // A transaction opened inside the block sets the block's curve.
            if (!block && it->curveSet && !transactionCurve) transactionCurve = &it->curve;
        }
        // Counts only when it lies inside the innermost block; a keyframe part around a nested
        // block doesn't apply to that block's changes.
        if (it->kind == AnimContext::Kind::Keyframe && !keyframe && !block) keyframe = &*it;
        if (it->kind == AnimContext::Kind::Block && !block) block = &*it;
    }
    if (!block || block->duration <= 0) animate = false;

    auto& list = view.animations_;
    auto existing = std::find_if(list.begin(), list.end(), [&](auto& a) { return a->key == key; });

    if (!animate) {
        // A plain change ends the running animation, and its groups are told it was interrupted.
        if (existing != list.end()) removeAnimation(view, static_cast<std::size_t>(existing - list.begin()), false);
        return;
    }

    const double start = keyframe ? keyframe->keyframeStart : 0;
    const double length = keyframe ? keyframe->keyframeDuration : 1;
    if (block->keyframes && existing != list.end() && !(*existing)->groups.empty() &&
        (*existing)->groups.front() == block->group) {
        // A further keyframe of the same property in the same keyframe animation.
        auto& segments = (*existing)->segments;
        // Continues from the previous part's end, so the parts join up. The groups' pending counts
        // stay as they are, because this is still one animation.
        const AnimValue from = segments.back().to;
        segments.push_back({start, length, from, after});
        std::stable_sort(segments.begin(), segments.end(), [](auto& a, auto& b) { return a.start < b.start; });
        return;
    }
    if (existing != list.end()) removeAnimation(view, static_cast<std::size_t>(existing - list.begin()), false);

    // The layers' speeds shorten (or stretch) the delay and the duration.
    double speed = 1;
    // The speeds of the view and all its ancestors multiply. At speed 2, a delay of 0.4 and a
    // duration of 1 become 0.2 and 0.5.
    for (const View* v = &view; v; v = v->superview()) speed *= v->layer().speed();
    auto a = std::make_shared<PropertyAnimation>();
    a->key = key;
    a->beginTime = block->beginTime;
    a->duration = block->duration;
    if (speed != 1) {
        const double delay = std::max(0.0, block->delay);
        a->beginTime = block->beginTime - delay + delay / speed;
        a->duration = block->duration / speed;
    }
    a->curve = transactionCurve && !block->curveSet ? *transactionCurve : block->curve;
    a->allowUserInteraction = block->allowUserInteraction;
    a->repeatCount = block->repeatCount;
    a->cubic = block->keyframes && block->cubicKeyframes;
    a->timeline = currentTimeline();
    if (block->keyframes) {
        a->segments.push_back({start, length, shownBefore, after});
    } else {
        a->segments.push_back({0, 1, shownBefore, after});
    }
    // The block's group must come first: the keyframe check above recognises its own animation by
    // groups.front().
    a->groups.push_back(block->group);
    for (auto& g : transactionGroups) a->groups.push_back(g);
    // Each group counts the animation before anything can end it; removeAnimation and
    // viewDestroyed give the count back.
    for (auto& g : a->groups) ++g->pending;
    list.push_back(std::move(a));
    track(view);
}

// Works without a block and ignores the context stack. The animation belongs to no group, so no
// completion follows, and the model value is left alone, so the view returns to it when the
// animation is removed.
void AnimationEngine::addExplicitAnimation(View& view, const BasicAnimation& animation) {
    checkMainThread("View::addAnimation");
    if (animation.keyPath.empty()) return;
    auto& list = view.animations_;
    auto existing = std::find_if(list.begin(), list.end(), [&](auto& a) { return a->key == animation.keyPath; });
    if (existing != list.end()) removeAnimation(view, static_cast<std::size_t>(existing - list.begin()), false);

    double speed = 1;
    for (const View* v = &view; v; v = v->superview()) speed *= v->layer().speed();
    auto a = std::make_shared<PropertyAnimation>();
    a->key = animation.keyPath;
    a->beginTime = Clock::current().monotonic() + std::max(0.0, animation.delay) / speed;
    a->duration = std::max(0.0, animation.duration) / speed;
    // NaN and negative counts become a single pass.
    a->repeatCount = std::isnan(animation.repeatCount) ? 0 : std::max(0.0, animation.repeatCount);
    a->curve = animation.timingFunction;
    a->segments.push_back({0, 1, animation.fromValue, animation.toValue});
    a->timeline = currentTimeline();
    list.push_back(std::move(a));
    if (view.needsDisplayForKey(animation.keyPath)) view.setNeedsDisplay();
    view.invalidateOnScreen();
    track(view);
}

void AnimationEngine::track(View& view) {
    // The list holds plain pointers, so a view must be reported to viewDestroyed before it goes
    // away.
    if (std::find(views_.begin(), views_.end(), &view) == views_.end()) views_.push_back(&view);
    ensureTimer();
}

std::size_t AnimationEngine::animatingViewCount() const {
    return static_cast<std::size_t>(std::count_if(views_.begin(), views_.end(), [](const View* view) {
        // Endless animations don't count, so a view that has only those is not reported as
        // animating.
        return std::any_of(view->animations_.begin(), view->animations_.end(),
                           [](const auto& a) { return !a->isEndless(); });
    }));
}

void AnimationEngine::removeAnimation(View& view, std::size_t index, bool finished) {
    auto& list = view.animations_;
    if (index >= list.size()) return;
    // Holds the animation past the erase, because its key and groups are still needed below.
    // Indices after this one shift down, which callers looping over the list must allow for.
    auto a = list[index];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    view.invalidateOnScreen();
    // What the view draws from the value shows the model value again.
    if (view.needsDisplayForKey(a->key)) view.setNeedsDisplay();
    if (list.empty()) {
        views_.erase(std::remove(views_.begin(), views_.end(), &view), views_.end());
    }
    for (auto& g : a->groups) g->animationEnded(finished);
}

void AnimationEngine::viewDestroyed(View& view) {
    views_.erase(std::remove(views_.begin(), views_.end(), &view), views_.end());
    // The groups are told false, so blocks waiting on this view still complete. No redraw is
    // requested from the view being destroyed.
    auto list = std::move(view.animations_);
    view.animations_.clear();
    for (auto& a : list) {
        for (auto& g : a->groups) g->animationEnded(false);
    }
}

void AnimationEngine::tick() {
    checkMainThread("AnimationEngine::tick");
    // A callback that ends up in here again must not start a second pass over the same lists.
    if (ticking_) return;
    ticking_ = true;
    const double now = Clock::current().monotonic();
    // Iterates over a copy because removals change views_. The check below compares pointers
    // before using them, so a view that left the list during this pass is not touched.
    const auto views = views_;
    for (View* view : views) {
        if (std::find(views_.begin(), views_.end(), view) == views_.end()) continue;
        // What it showed before this frame and shows now both need drawing.
        view->invalidateOnScreen();
        // The index advances only when the animation stays; after a removal the next one has moved
        // into its place.
        for (std::size_t i = 0; i < view->animations_.size();) {
            const auto& a = view->animations_[i];
            if (view->needsDisplayForKey(a->key)) view->setNeedsDisplay();
            if (a->isFinishedAt(now)) {
                if (a->endsAtStart() && !a->segments.empty()) {
                    // Run back to its start: the property takes its start value back.
                    const std::string key = a->key;
                    const AnimValue start = a->segments.front().from;
                    // Removed before the value is written, so the groups hear a natural end
                    // instead of an interruption, and the write can't start a new animation.
                    removeAnimation(*view, i, true);
                    ViewAnimation::performWithoutAnimation([&] { view->setModelValue(key, start); });
                    continue;
                }
                removeAnimation(*view, i, true);
            } else {
                ++i;
            }
        }
    }
    // Also a copy, since callbacks may add or invalidate links. Validity is checked at each link's
    // turn, so one invalidated by an earlier callback is skipped.
    const auto links = displayLinks_;
    for (const auto& link : links) {
        if (link->isValid() && !link->isPaused()) link->fire(now, frameInterval());
    }
    ticking_ = false;
    stopTimerIfIdle();
}

void AnimationEngine::addDisplayLink(const std::shared_ptr<DisplayLink>& link) {
    // Adding a known link again is harmless and restarts a stopped timer; setPaused(false) relies
    // on this.
    if (std::find(displayLinks_.begin(), displayLinks_.end(), link) == displayLinks_.end()) {
        displayLinks_.push_back(link);
    }
    ensureTimer();
}

void AnimationEngine::removeDisplayLink(const DisplayLink* link) {
    displayLinks_.erase(std::remove_if(displayLinks_.begin(), displayLinks_.end(),
                                       [&](auto& l) { return l.get() == link; }),
                        displayLinks_.end());
    // During a tick the idle check is left to the end of the tick.
    if (!ticking_) stopTimerIfIdle();
}

void AnimationEngine::ensureTimer() {
    // A timer made on another clock (a test's earlier virtual clock) keeps that clock's deadlines.
    if (timer_ && timer_->isValid() && timerClock_ == &Clock::current()) return;
    if (timer_) timer_->invalidate();
    timerClock_ = &Clock::current();
    timer_ = Timer::scheduled(frameInterval(), true, MainQueue::shared(), [this] { tick(); });
}

void AnimationEngine::stopTimerIfIdle() {
    // Paused links don't keep the timer running, but any animating view does, even with endless
    // animations only.
    const bool linksActive = std::any_of(displayLinks_.begin(), displayLinks_.end(),
                                         [](auto& l) { return l->isValid() && !l->isPaused(); });
    if (views_.empty() && !linksActive && timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

// --- Display links

std::shared_ptr<DisplayLink> DisplayLink::create(Callback callback) {
    // Must be owned by a shared_ptr, because the methods below call shared_from_this.
    return std::make_shared<DisplayLink>(Key{}, std::move(callback));
}

void DisplayLink::addToMainRunLoop() {
    checkMainThread("DisplayLink::addToMainRunLoop");
    if (!valid_ || added_) return;
    added_ = true;
    AnimationEngine::shared().addDisplayLink(shared_from_this());
}

void DisplayLink::invalidate() {
    if (!valid_) return;
    valid_ = false;
    // The engine may hold the last reference; without this one, removing the link would destroy it
    // in the middle of this function.
    auto keep = added_ ? shared_from_this() : nullptr;
    // What the callback captured is released on return, after the link's own state has been
    // settled.
    Callback released = std::move(callback_);
    callback_ = nullptr;
    if (added_) AnimationEngine::shared().removeDisplayLink(this);
    added_ = false;
}

void DisplayLink::setPaused(bool paused) {
    paused_ = paused;
    // The engine may have stopped its timer while the link was paused, so it is added again to get
    // ticks.
    if (!paused && added_ && valid_) AnimationEngine::shared().addDisplayLink(shared_from_this());
}

void DisplayLink::fire(double now, double interval) {
    // Limits the rate by skipping ticks, with half an interval of tolerance for timer jitter. At
    // 30 per second and an interval of 1/60, the threshold is 0.025 s: a tick after 0.0167 s is
    // skipped, one after 0.0333 s fires. A negative lastFire_ lets the first tick through.
    if (preferredFramesPerSecond_ > 0 && preferredFramesPerSecond_ < 60 && lastFire_ >= 0 &&
        now - lastFire_ < 1.0 / preferredFramesPerSecond_ - interval / 2) {
        return;
    }
    lastFire_ = now;
    timestamp_ = now;
    duration_ = interval;
    targetTimestamp_ = now + interval;
    // The callback may invalidate the link and drop its last owner; this reference and the copy of
    // the callback below keep both alive until the call returns.
    auto keep = shared_from_this();
    if (callback_) {
        Callback cb = callback_;
        // A slow frame is named after the link's callback, not after the engine's tick.
        const MainQueueTaskNaming naming(cb.target_type());
        cb(*this);
    }
}

}  // namespace kelvra
