// View animations on the virtual clock: presentation values of curves and springs, completions,
// repeats, linear and cubic keyframes, explicit animations, custom properties, transactions and
// display links.

#include "platform/ui/animation.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/run_loop.h"
#include "platform/ui/display_link.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using testing::ScopedVirtualClock;

// Checks what views show while they animate, against values worked out independently of the
// engine. A test changes properties inside an animation block, moves the virtual clock with step,
// and then compares the presentation value, which follows time, with the model value, which
// usually takes its end value at once. The pump inside step lets queued completions run, so tests
// also use pump alone to receive a completion without moving time. Expected curve and spring
// values come from two free functions that solve the same mathematics by another route. Several
// tests carry on from the state their earlier parts left on the same view, so the order of their
// steps matters.
class AnimationTest : public ::testing::Test {
protected:
    // Time moves in a single jump, so a value read afterwards belongs to exactly the requested
    // instant and not to a frame near it.
    void step(double seconds) {
        clock.advance(seconds);
        pump();
    }
    ScopedVirtualClock clock;
};

// The y of a cubic Bézier timing curve at x, found by bisection on the curve parameter.
double bezierByBisection(double x1, double y1, double x2, double y2, double x) {
    // One coordinate of the curve with its end points fixed at 0 and 1, which is why only the two
    // inner control values are passed. The same function serves x and y.
    auto at = [](double p1, double p2, double t) { return 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t; };
    double lo = 0, hi = 1;
    // Halving works because x does not decrease along the curve while x1 and x2 lie in 0 to 1. 200
    // halvings are far more than a double can resolve, so the search itself adds no error that
    // matters.
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (at(x1, x2, mid) < x ? lo : hi) = mid;
    }
    // For (0.42, 0)(0.58, 1) at x = 0.5 the search ends at parameter 0.5, where y = 3 · 0.5 · 0.25
    // + 0.125 = 0.5.
    return at(y1, y2, (lo + hi) / 2);
}

// The phone's duration-based spring: mass 1, natural frequency ln(1000) / (ζ d), so that the
// envelope has decayed to 1/1000 at the end; x(0) = 1, x'(0) = −v0; shown progress 1 − x(t).
double dampedOscillatorProgress(double duration, double zeta, double v0, double t) {
    // For 0.95 s and ζ = 0.35 this is 6.908 / 0.3325, about 20.8. The envelope exp(−ζ ω0 t) is
    // then exp(−6.908) = 1/1000 at the end.
    const double w0 = std::log(1000.0) / (zeta * duration);
    const double stiffness = w0 * w0, damping = 2 * zeta * w0, mass = 1;
    // The same ω0 and ζ recovered from stiffness and damping, as a spring animation takes them.
    const double omega = std::sqrt(stiffness / mass);
    const double ratio = damping / (2 * std::sqrt(stiffness * mass));
    // Valid only for a ratio below 1: at 1 the result is 0 and the next line would divide by it.
    const double wd = omega * std::sqrt(1 - ratio * ratio);
    // The factor of the sine is chosen so that the derivative at 0 is −ζω + (ζω − v0) = −v0, while
    // the cosine gives x(0) = 1.
    const double x = std::exp(-ratio * omega * t) * (std::cos(wd * t) + (ratio * omega - v0) / wd * std::sin(wd * t));
    return 1 - x;
}

TEST_F(AnimationTest, PresentationFrameAlongCurvesAndSpring) {
    // Each case starts its own kind of animation around a block it is handed, and predicts the
    // progress from the elapsed fraction of the duration.
    struct Case {
        const char* name;
        double duration;
        std::function<void(const AnimationBlock&)> run;
        // The spring's prediction is exactly 1 at the end, because the formula would still be off
        // by about a thousandth there, or 0.2 of the 200 points travelled, while the view lands on
        // its model value.
        std::function<double(double fraction)> expected;
    } cases[] = {
        {"ease-in-out 0.3 s", 0.3,
         [](const AnimationBlock& b) { ViewAnimation::animate(0.3, 0, AnimationOptions{}, b); },
         [](double f) { return bezierByBisection(0.42, 0, 0.58, 1, f); }},
        {"cubic Bezier (0.4, 0)(0.2, 1) 0.3 s", 0.3,
         [](const AnimationBlock& b) { ViewAnimation::animateWithCurve(0.3, 0, TimingCurve::bezier(0.4, 0, 0.2, 1), b); },
         [](double f) { return bezierByBisection(0.4, 0, 0.2, 1, f); }},
        {"spring 0.95 s, damping 0.35, velocity 0.55", 0.95,
         [](const AnimationBlock& b) { ViewAnimation::animateWithSpring(0.95, 0, 0.35, 0.55, AnimationOptions{}, b); },
         [](double f) { return f >= 1 ? 1.0 : dampedOscillatorProgress(0.95, 0.35, 0.55, f * 0.95); }},
    };
    for (const auto& c : cases) {
        auto v = View::create(Rect(0, 0, 100, 50));
        c.run([&] { v->setFrame(Rect(200, 100, 100, 50)); });
        EXPECT_EQ(v->frame(), Rect(200, 100, 100, 50)) << c.name << ": the model changes at once";
        // No time has passed, so the old frame is still shown although the model has moved on.
        EXPECT_EQ(v->presentationFrame(), Rect(0, 0, 100, 50)) << c.name;
        double elapsed = 0;
        for (double fraction : {0.25, 0.5, 1.0}) {
            // The fractions are absolute and step takes a difference: for 0.3 s the steps are
            // 0.075, 0.075 and 0.15.
            step(fraction * c.duration - elapsed);
            elapsed = fraction * c.duration;
            const double p = c.expected(fraction);
            const Rect shown = v->presentationFrame();
            // The origin travels from 0 to 200 in x and from 0 to 100 in y, so both are the same
            // progress scaled. In the spring's case the progress may exceed 1.
            EXPECT_NEAR(shown.origin.x, 200 * p, 1e-6) << c.name << " at " << fraction * 100 << " %";
            EXPECT_NEAR(shown.origin.y, 100 * p, 1e-6) << c.name << " at " << fraction * 100 << " %";
            EXPECT_EQ(shown.size, Size(100, 50)) << c.name;
        }
        // Reaching the end removes the animation, not only its effect.
        EXPECT_FALSE(v->hasAnimations()) << c.name;
    }
    // Landmarks of the curves: the symmetric ease-in-out is half way at half time; the spring
    // overshoots within its duration.
    EXPECT_NEAR(cubicBezierValue(0.42, 0, 0.58, 1, 0.5), 0.5, 1e-7);
    double peak = 0;
    // Samples each millisecond, which is fine enough to come close to the peak of the overshoot.
    for (double t = 0; t < 0.95; t += 0.001) peak = std::max(peak, springProgress(0.95, 0.35, 0.55, t));
    EXPECT_GT(peak, 1.2);
}

TEST_F(AnimationTest, SpringParametersMapDurationToStiffnessAndDamping) {
    const SpringParameters p = springParametersForDuration(0.95, 0.35);
    EXPECT_NEAR(p.naturalFrequency, std::log(1000.0) / (0.35 * 0.95), 1e-12);
    EXPECT_NEAR(p.stiffness, p.naturalFrequency * p.naturalFrequency, 1e-9);
    // Solves damping = 2 ζ √(k m) for ζ, so the ratio passed in has to come back from the derived
    // values.
    EXPECT_NEAR(p.damping / (2 * std::sqrt(p.stiffness * p.mass)), 0.35, 1e-12);
    // Critical damping has no overshoot; a ratio above 1 counts as 1.
    for (double t = 0; t < 0.5; t += 0.01) EXPECT_LE(springProgress(0.5, 1.0, 0, t), 1.0);
    // Equal results for 3.0 and 1.0 show that the ratio is capped and does not slow the spring
    // further.
    EXPECT_EQ(springProgress(0.5, 3.0, 0, 0.1), springProgress(0.5, 1.0, 0, 0.1));
}

TEST_F(AnimationTest, CompletionRunsOnce) {
    // The vector keeps both the number of calls and their flags, so a second call would show up as
    // well as a wrong flag.
    std::vector<bool> calls;
    auto record = [&](bool finished) { calls.push_back(finished); };
    auto v = View::create(Rect(0, 0, 10, 10));

    // Duration 0: no animation, the completion still runs (once, on the main queue).
    ViewAnimation::animate(0, [&] { v->setAlpha(0.5); }, record);
    EXPECT_EQ(v->presentationAlpha(), 0.5);
    // Empty before the pump: even with nothing to animate, the completion is not called from
    // inside animate.
    EXPECT_TRUE(calls.empty());
    pump();
    // The extra second would reveal a second call for the same block.
    step(1);
    EXPECT_EQ(calls, std::vector<bool>{true});

    // Nothing changed in the block.
    calls.clear();
    ViewAnimation::animate(0.3, [] {}, record);
    step(1);
    EXPECT_EQ(calls, std::vector<bool>{true});

    // Several properties: one call when the last one ends.
    calls.clear();
    ViewAnimation::animate(0.2, [&] {
        v->setAlpha(1);
        v->setCenter(Point(50, 50));
    }, record);
    // Half way through the 0.2 s both properties are still moving. The next step goes to 0.3 s,
    // past the end of both, and must yield one call, not one for each property.
    step(0.1);
    EXPECT_TRUE(calls.empty());
    step(0.2);
    EXPECT_EQ(calls, std::vector<bool>{true});
    step(1);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(AnimationTest, InterruptionEndsTheFirstWithFalseAndContinuesFromTheShownValue) {
    std::vector<std::string> calls;
    auto v = View::create(Rect(0, 0, 10, 10));
    // Linear timing keeps the expected values simple: from 1 to 0, a quarter of the second gives
    // 0.75.
    ViewAnimation::animate(1, 0, AnimationOptions::withCurve(AnimationCurve::Linear), [&] { v->setAlpha(0); },
                           [&](bool f) { calls.push_back(f ? "first true" : "first false"); });
    step(0.25);
    EXPECT_NEAR(v->presentationAlpha(), 0.75, 1e-9);
    ViewAnimation::animate(1, 0, AnimationOptions::withCurve(AnimationCurve::Linear), [&] { v->setAlpha(1); },
                           [&](bool f) { calls.push_back(f ? "second true" : "second false"); });
    // The new animation starts from the 0.75 on screen and not from the model's 0, so nothing
    // jumps at the moment of the change.
    EXPECT_NEAR(v->presentationAlpha(), 0.75, 1e-9);
    // The interruption only queues the first completion; the pump delivers it without moving time.
    pump();
    EXPECT_EQ(calls, std::vector<std::string>{"first false"});
    step(0.5);
    // Half way from 0.75 to 1 is 0.875.
    EXPECT_NEAR(v->presentationAlpha(), 0.875, 1e-9);
    step(0.6);
    EXPECT_EQ(calls, (std::vector<std::string>{"first false", "second true"}));

    // A view made inside a block starts where it is made.
    std::shared_ptr<View> made;
    // The frame given at creation is no change from an earlier one, so there is nothing to animate
    // even inside the block.
    ViewAnimation::animate(1, [&] { made = View::create(Rect(1, 2, 3, 4)); });
    EXPECT_FALSE(made->hasAnimations());
    EXPECT_EQ(made->presentationFrame(), Rect(1, 2, 3, 4));
    pump();
    calls.clear();

    // Set without animation, and removal, end running animations with false.
    calls.clear();
    ViewAnimation::animate(1, [&] { v->setAlpha(0.2); }, [&](bool f) { calls.push_back(f ? "true" : "false"); });
    // A plain set outside a block wins over the running animation: 0.6 is shown at once and the
    // animation is cut off.
    v->setAlpha(0.6);
    EXPECT_EQ(v->presentationAlpha(), 0.6);
    ViewAnimation::animate(1, [&] { v->setCenter(Point(3, 3)); }, [&](bool f) { calls.push_back(f ? "true" : "false"); });
    v->removeAllAnimations();
    pump();
    // One false comes from the plain set and one from the removal.
    EXPECT_EQ(calls, (std::vector<std::string>{"false", "false"}));
    // A view that goes away ends its animations too.
    calls.clear();
    ViewAnimation::animate(1, [&] { v->setAlpha(0); }, [&](bool f) { calls.push_back(f ? "true" : "false"); });
    // Drops the test's only reference to the view, and with it the animated alpha. The completion
    // touches only the vector, so it can still run afterwards.
    v.reset();
    pump();
    EXPECT_EQ(calls, std::vector<std::string>{"false"});
}

TEST_F(AnimationTest, DelayHoldsTheStartValue) {
    auto v = View::create(Rect(0, 0, 10, 10));
    // The delay is added to the duration: movement runs from 0.2 s to 0.7 s.
    ViewAnimation::animate(0.5, 0.2, AnimationOptions::withCurve(AnimationCurve::Linear), [&] {
        v->setBackgroundColor(Color::whiteColor());
        v->setTransform(AffineTransform::scale(3, 3));
    });
    step(0.1);
    // Still inside the delay, so the start value is shown although the model already holds the
    // threefold scale.
    EXPECT_EQ(v->presentationTransform(), AffineTransform::identity());
    // The view never had a background of its own, and the animation treats that as clear.
    EXPECT_EQ(*v->presentationBackgroundColor(), Color::clearColor());
    step(0.35);  // half way
    // At 0.45 s the progress is (0.45 − 0.2) / 0.5 = 0.5, and the scale is 1 + 2 · 0.5 = 2.
    EXPECT_NEAR(v->presentationTransform().a, 2, 1e-9);
    // All four components, alpha included, go from 0 to 1, so half way each is 0.5.
    EXPECT_TRUE(v->presentationBackgroundColor()->nearlyEquals(Color(0.5, 0.5, 0.5, 0.5), 1e-9));
    step(0.3);
    EXPECT_EQ(v->presentationTransform(), AffineTransform::scale(3, 3));
}

TEST_F(AnimationTest, KeyframesRunInTheirParts) {
    auto v = View::create(Rect(0, 0, 10, 10));
    v->setAlpha(0);
    bool done = false;
    ViewAnimation::animateKeyframes(1, 0, AnimationOptions::withCurve(AnimationCurve::Linear), [&] {
        // Start and length are fractions of the whole duration. Keyframes of one property follow
        // each other, while another property may overlap them, as the centre does here from 0.25
        // to 0.75.
        ViewAnimation::addKeyframe(0, 0.5, [&] { v->setAlpha(1); });
        ViewAnimation::addKeyframe(0.5, 0.5, [&] { v->setAlpha(0.2); });
        ViewAnimation::addKeyframe(0.25, 0.5, [&] { v->setCenter(Point(105, 5)); });
    }, [&](bool f) { done = f; });
    // Worked out by hand: at 0.75 the alpha is half way from 1 to 0.2, so 0.6, and the centre has
    // just arrived at 105. Before 0.25 the centre waits at 5.
    struct {
        double at;
        double alpha;
        double x;
    } rows[] = {{0.1, 0.2, 5}, {0.25, 0.5, 5}, {0.5, 1, 55}, {0.75, 0.6, 105}, {1.0, 0.2, 105}};
    double elapsed = 0;
    for (const auto& r : rows) {
        step(r.at - elapsed);
        elapsed = r.at;
        EXPECT_NEAR(v->presentationAlpha(), r.alpha, 1e-9) << r.at;
        EXPECT_NEAR(v->presentationCenter().x, r.x, 1e-9) << r.at;
    }
    // The model ends with the value of the last alpha keyframe.
    EXPECT_EQ(v->alpha(), 0.2);
    pump();
    EXPECT_TRUE(done);
}

TEST_F(AnimationTest, EndlessRepeatsShowTheSameValueEveryPassAndNeverComplete) {
    constexpr double kPass = 2.7;
    const double endless = std::numeric_limits<double>::infinity();
    // Three components with different ranges, so that a mix-up between them would change the
    // numbers.
    AnimValue from, to;
    from.count = to.count = 3;
    from.v = {0, 0, 0.25};
    to.v = {0.75, 1, 1};
    struct Case {
        const char* name;
        // Starts the endless animation of "sweep" on the view; the completion is recorded.
        std::function<void(View&, const AnimationCompletion&)> start;
        // What the model holds while the animation runs, and hence what is shown once it is
        // removed.
        AnimValue modelAfterwards;
    } cases[] = {
        {"explicit animation: the model stays",
         [&](View& v, const AnimationCompletion&) {
             // An explicit animation affects only what is shown, so the 0.5 set before it stays in
             // the model. This case leaves the completion it is given unused.
             BasicAnimation sweep;
             sweep.keyPath = "sweep";
             sweep.fromValue = from;
             sweep.toValue = to;
             sweep.duration = kPass;
             sweep.repeatCount = endless;
             v.addAnimation(sweep);
         },
         AnimValue(0.5)},
        {"animation block: the model takes the end value",
         [&](View& v, const AnimationCompletion& completion) {
             // Puts the start value into the model without animating, so that the block below runs
             // from it and not from the earlier 0.5.
             ViewAnimation::performWithoutAnimation([&] { v.setAnimatableValue("sweep", from); });
             AnimationOptions options = AnimationOptions::withCurve(AnimationCurve::Linear);
             options.repeatCount = endless;
             ViewAnimation::animate(kPass, 0, options, [&] { v.setAnimatableValue("sweep", to); }, completion);
         },
         to},
    };
    for (const auto& c : cases) {
        auto v = View::create(Rect(0, 0, 10, 10));
        v->setAnimatableValue("sweep", 0.5);
        std::vector<bool> calls;
        c.start(*v, [&](bool finished) { calls.push_back(finished); });
        EXPECT_EQ(v->animatableValue("sweep"), c.modelAfterwards) << c.name;
        // The loop is running at this point, yet the count leaves it out; otherwise waiting for
        // the count to reach 0 would never end.
        EXPECT_EQ(AnimationEngine::shared().animatingViewCount(), 0u) << c.name << ": an endless loop counts as settled";
        double phase = 0;
        for (double t : {0.3, 0.675, 1.35, 2.0}) {  // away from the seam between passes
            // Each round ends whole passes later, at the same phase, so the difference between
            // phases is enough to reach the next one.
            step(t - phase);
            phase = t;
            const AnimValue first = v->presentationValue("sweep");
            // Linear: a quarter of the way at a quarter of the pass, and so on.
            EXPECT_NEAR(first.v[1], t / kPass, 1e-9) << c.name << " at " << t;
            EXPECT_NEAR(first.v[0], 0.75 * t / kPass, 1e-9) << c.name << " at " << t;
            for (int pass = 1; pass <= 3; ++pass) {
                step(kPass);
                const AnimValue again = v->presentationValue("sweep");
                for (std::size_t i = 0; i < 3; ++i) {
                    EXPECT_NEAR(again.v[i], first.v[i], 1e-9) << c.name << " at " << t << " + " << pass << " passes";
                }
            }
        }
        // A jump over a thousand passes must not finish the animation either.
        step(1000 * kPass);
        EXPECT_TRUE(v->hasAnimations()) << c.name;
        EXPECT_TRUE(calls.empty()) << c.name << ": an endless animation never completes by itself";
        v->removeAllAnimations();
        pump();
        // With the animation gone, the shown value falls back to the model.
        EXPECT_EQ(v->presentationValue("sweep"), c.modelAfterwards) << c.name;
        // Only the block case hands its completion on, and it is recognised by its model holding
        // the end value.
        if (c.modelAfterwards == to) {
            EXPECT_EQ(calls, std::vector<bool>{false}) << c.name;
        }
    }
}

TEST_F(AnimationTest, ARepeatCountRunsThatManyPassesThenCompletes) {
    auto v = View::create(Rect(0, 0, 10, 10));
    v->setAlpha(0);
    std::vector<bool> calls;
    AnimationOptions options = AnimationOptions::withCurve(AnimationCurve::Linear);
    // 2.5 passes of 1 s end at 2.5 s.
    options.repeatCount = 2.5;
    ViewAnimation::animate(1, 0, options, [&] { v->setAlpha(1); }, [&](bool f) { calls.push_back(f); });
    step(0.25);
    EXPECT_NEAR(v->presentationAlpha(), 0.25, 1e-9);
    step(1);
    EXPECT_NEAR(v->presentationAlpha(), 0.25, 1e-9) << "the second pass starts again from 0";
    // Unlike an endless loop, a finite repeat counts as animating until it ends.
    EXPECT_EQ(AnimationEngine::shared().animatingViewCount(), 1u);
    step(1);
    EXPECT_NEAR(v->presentationAlpha(), 0.25, 1e-9);
    EXPECT_TRUE(calls.empty());
    step(0.25);  // half of the third pass: the end
    // The last pass stops half way, but the view then shows the model's 1 and not 0.5.
    EXPECT_EQ(v->presentationAlpha(), 1);
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_FALSE(v->hasAnimations());
}

// The centre's x along a cubic keyframe animation at the poses of the button hint: keys at 0,
// 0.18, 0.66 and 1.
TEST_F(AnimationTest, CubicKeyframesPassThroughEachKeyWithAContinuousSlope) {
    const std::vector<double> times{0, 0.18, 0.66, 1};
    const std::vector<double> xs{0, 115, 65, 100};
    // An origin of −5 with a width of 10 puts the centre at x = 0, the first key.
    auto v = View::create(Rect(-5, 0, 10, 10));
    AnimationOptions options = AnimationOptions::withCurve(AnimationCurve::Linear);
    options.calculationMode = KeyframeCalculationMode::Cubic;
    bool done = false;
    ViewAnimation::animateKeyframes(1, 0, options, [&] {
        // Each keyframe starts where the one before ends (0.18, 0.66, 1), so no hold adds a key
        // and the keys match the tables above.
        ViewAnimation::addKeyframe(0, 0.18, [&] { v->setCenter(Point(115, 5)); });
        ViewAnimation::addKeyframe(0.18, 0.48, [&] { v->setCenter(Point(65, 5)); });
        ViewAnimation::addKeyframe(0.66, 0.34, [&] { v->setCenter(Point(100, 5)); });
    }, [&](bool f) { done = f; });

    double now = 0;
    // Times must be asked for in rising order, since the clock only moves forward here. Nothing is
    // pumped in between; the value is computed from the clock when it is read.
    auto xAt = [&](double t) {
        clock.advance(t - now);
        now = t;
        return v->presentationCenter().x;
    };
    // Small enough for a one-sided difference to be close to the slope, yet large enough for
    // rounding to stay well below the tolerance of 0.01.
    constexpr double h = 1e-7;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double t = times[i];
        if (i > 0 && i + 1 < times.size()) {
            const double before = xAt(t - h);
            const double at = xAt(t);
            const double after = xAt(t + h);
            EXPECT_NEAR(at, xs[i], 1e-9) << "key " << i;
            // The slope from the left and from the right agree, and it is the slope between the
            // neighbouring keys.
            const double expected = (xs[i + 1] - xs[i - 1]) / (times[i + 1] - times[i - 1]);
            EXPECT_NEAR((at - before) / h, expected, 1e-2) << "key " << i;
            EXPECT_NEAR((after - at) / h, expected, 1e-2) << "key " << i;
        } else {
            // The end keys have a neighbour on one side only, so just the value is checked.
            EXPECT_NEAR(xAt(t), xs[i], 1e-9) << "key " << i;
        }
        if (i + 1 < times.size()) {
            // One curve, not straight lines: half way between keys it leaves the chord.
            const double mid = (t + times[i + 1]) / 2;
            // The middle of the first chord is 57.5; straight segments would hit it, while the
            // curve has to miss it by more than a point.
            EXPECT_GT(std::abs(xAt(mid) - (xs[i] + xs[i + 1]) / 2), 1) << "between keys " << i << " and " << i + 1;
        }
    }
    pump();
    EXPECT_TRUE(done);
    EXPECT_EQ(v->presentationCenter().x, 100);

    // The same curve straight from the keys; a hold before a later keyframe is a key of its own.
    std::vector<AnimValue> values;
    for (double x : xs) values.emplace_back(x);
    EXPECT_NEAR(cubicKeyframeValue(times, values, 0.18).toDouble(), 115, 1e-12);
    // Times before the first key or after the last give that key's value; the curve is not
    // extended.
    EXPECT_EQ(cubicKeyframeValue(times, values, -1).toDouble(), 0);
    EXPECT_EQ(cubicKeyframeValue(times, values, 2).toDouble(), 100);
    auto held = View::create(Rect(0, 0, 10, 10));
    held->setAlpha(0);
    ViewAnimation::animateKeyframes(1, 0, options, [&] {
        ViewAnimation::addKeyframe(0, 0.25, [&] { held->setAlpha(1); });
        ViewAnimation::addKeyframe(0.75, 0.25, [&] { held->setAlpha(0.5); });
    });
    clock.advance(0.25);
    EXPECT_NEAR(held->presentationAlpha(), 1, 1e-9);
    clock.advance(0.5);
    // At 0.75 the alpha is still 1: the gap from 0.25 to 0.75 belongs to no keyframe, and the fall
    // to 0.5 takes only the last quarter.
    EXPECT_NEAR(held->presentationAlpha(), 1, 1e-9) << "the value holds until the later keyframe starts";
    clock.advance(0.25);
    EXPECT_NEAR(held->presentationAlpha(), 0.5, 1e-9);
}

// Counts its draws and declares that the custom key "progress" affects its drawing, so that a
// change of the shown value leads to a redraw.
class ProgressView : public View {
public:
    int draws = 0;
    bool needsDisplayForKey(const std::string& key) const override { return key == "progress"; }
    void drawRect(const Rect&) override { ++draws; }
};

TEST_F(AnimationTest, CustomPropertiesAnimateAndRedraw) {
    auto window = std::make_shared<Window>(Rect(0, 0, 100, 100));
    auto v = View::create<ProgressView>();
    v->setFrame(Rect(0, 0, 50, 50));
    window->addSubview(v);
    v->setAnimatableValue("progress", 0.0);
    // Uses up the first draw, so that the count taken next covers only redraws caused by the
    // animation.
    window->renderImage(1);
    const int before = v->draws;
    ViewAnimation::animate(1, 0, AnimationOptions::withCurve(AnimationCurve::Linear),
                           [&] { v->setAnimatableValue("progress", AnimValue(Point(10, 20))); });
    // A point animates component by component (from a number, the missing part jumps).
    ViewAnimation::animate(1, 0, AnimationOptions::withCurve(AnimationCurve::Linear),
                           [&] { v->setAnimatableValue("progress", 1.0); });
    for (int i = 0; i < 3; ++i) {
        step(0.1);
        window->renderImage(1);
    }
    EXPECT_NEAR(v->presentationValue("progress").toDouble(), 0.3, 1e-9);
    // One draw for each rendered frame in which the value moved, and none besides.
    EXPECT_EQ(v->draws, before + 3);
}

TEST_F(AnimationTest, TransactionsDisableAnimationOrSetTheCurve) {
    auto v = View::create(Rect(0, 0, 10, 10));
    // Inside a block, a transaction without actions changes at once.
    ViewAnimation::animate(1, [&] {
        Transaction::begin();
        Transaction::setDisableActions(true);
        // Shown at once, because actions are off until the commit; the border width set after the
        // commit animates again and still shows 0.
        v->layer().setCornerRadius(8);
        Transaction::commit();
        v->layer().setBorderWidth(4);
    });
    EXPECT_EQ(v->layer().presentationCornerRadius(), 8);
    EXPECT_EQ(v->layer().presentationBorderWidth(), 0);
    // Ends the border animation before the next part.
    step(1.1);
    ViewAnimation::animate(1, [&] { ViewAnimation::performWithoutAnimation([&] { v->setAlpha(0.3); }); });
    EXPECT_EQ(v->presentationAlpha(), 0.3);

    // A curve animation in the older form: the transaction's curve and completion apply to the
    // view and layer changes of the block.
    int completions = 0;
    // The two pairs are nested, and the transaction is committed before the enclosing block.
    ViewAnimation::beginAnimations();
    ViewAnimation::setAnimationDuration(0.3);
    Transaction::begin();
    Transaction::setAnimationDuration(0.3);
    Transaction::setAnimationTimingFunction(TimingCurve::bezier(0.4, 0, 0.2, 1));
    Transaction::setCompletionBlock([&] { ++completions; });
    v->setCenter(Point(105, 5));
    v->layer().setCornerRadius(0);
    Transaction::commit();
    ViewAnimation::commitAnimations();
    step(0.15);
    const double p = bezierByBisection(0.4, 0, 0.2, 1, 0.5);
    // At half time this curve has covered about 0.78 of the way, so the centre is near 82.6 and
    // the corner radius, falling from 8 to 0, near 1.8.
    EXPECT_NEAR(v->presentationCenter().x, 5 + 100 * p, 1e-6);
    EXPECT_NEAR(v->layer().presentationCornerRadius(), 8 * (1 - p), 1e-6);
    EXPECT_EQ(completions, 0);
    step(0.2);
    // One call for the whole transaction, although a view property and a layer property animated
    // in it.
    EXPECT_EQ(completions, 1);
}

TEST_F(AnimationTest, HitTestingSkipsAnimatingViewsUnlessAllowed) {
    auto window = std::make_shared<Window>(Rect(0, 0, 100, 100));
    auto v = View::create(Rect(0, 0, 50, 50));
    window->addSubview(v);
    ViewAnimation::animate(1, [&] { v->setAlpha(0.5); });
    // The point lies inside the view, but while it animates the touch goes to the window behind
    // it.
    EXPECT_EQ(window->hitTest(Point(10, 10), nullptr), window.get());
    AnimationOptions allow;
    allow.allowUserInteraction = true;
    // The new animation takes over the same property, and its option makes the view reachable
    // again while it moves.
    ViewAnimation::animate(1, 0, allow, [&] { v->setAlpha(0.9); });
    EXPECT_EQ(window->hitTest(Point(10, 10), nullptr), v.get());
}

TEST_F(AnimationTest, DisplayLinkCallsEveryFrameUntilInvalidated) {
    std::vector<double> stamps;
    auto link = DisplayLink::create([&](DisplayLink& l) {
        stamps.push_back(l.timestamp());
        // Checked on each call, the ones at the reduced rate further down included: the target
        // stays one sixtieth of a second ahead.
        EXPECT_NEAR(l.targetTimestamp() - l.timestamp(), 1.0 / 60, 1e-12);
    });
    link->addToMainRunLoop();
    for (int i = 0; i < 5; ++i) step(1.0 / 60);
    ASSERT_EQ(stamps.size(), 5u);
    for (std::size_t i = 1; i < stamps.size(); ++i) EXPECT_NEAR(stamps[i] - stamps[i - 1], 1.0 / 60, 1e-9);
    link->setPaused(true);
    for (int i = 0; i < 3; ++i) step(1.0 / 60);
    // Frames that pass during the pause are not made up for later.
    EXPECT_EQ(stamps.size(), 5u);
    link->setPaused(false);
    link->setPreferredFramesPerSecond(30);
    for (int i = 0; i < 6; ++i) step(1.0 / 60);
    // Six frames of 1/60 s at 30 calls per second add three calls: 5 + 3 = 8.
    EXPECT_EQ(stamps.size(), 8u);
    link->invalidate();
    for (int i = 0; i < 3; ++i) step(1.0 / 60);
    EXPECT_EQ(stamps.size(), 8u);
    EXPECT_EQ(AnimationEngine::shared().animatingViewCount(), 0u);
}

}  // namespace
}  // namespace kelvra
