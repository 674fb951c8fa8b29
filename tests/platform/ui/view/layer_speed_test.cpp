// The speed of a view's layer: animations of the view and its subviews run faster (delay and
// duration alike), ancestors' speeds multiply, and views outside the subtree keep their pace.

#include "platform/foundation/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/view.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using testing::ScopedVirtualClock;

void layerStep(ScopedVirtualClock& clock, double seconds) {
    clock.advance(seconds);
    while (RunLoop::runPending() > 0) {
    }
}

TEST(LayerSpeedTest, SpeedScalesDelayAndDurationOfTheSubtree) {
    ScopedVirtualClock clock;
    auto root = View::create(Rect(0, 0, 100, 100));
    auto fast = View::create(Rect(0, 0, 100, 100));
    auto child = View::create();
    auto outside = View::create();
    root->addSubview(fast);
    fast->addSubview(child);
    root->addSubview(outside);
    root->layer().setSpeed(2);
    fast->layer().setSpeed(1.25);  // 2.5 for the child
    outside->layer().setSpeed(0);  // taken as 1: runs at the root's 2

    bool finished = false;
    ViewAnimation::animate(
        1.0, 0.5, AnimationOptions::withCurve(AnimationCurve::Linear),
        [&] {
            child->setAlpha(0);
            outside->setAlpha(0);
        },
        [&](bool done) { finished = done; });
    // The child waits 0.5 / 2.5 = 0.2 s, then runs 1 / 2.5 = 0.4 s.
    layerStep(clock, 0.2);
    EXPECT_DOUBLE_EQ(child->presentationAlpha(), 1);
    layerStep(clock, 0.2);
    EXPECT_NEAR(child->presentationAlpha(), 0.5, 1e-9);
    EXPECT_NEAR(outside->presentationAlpha(), 0.7, 1e-9) << "0.25 s delay, 0.5 s run at speed 2";
    layerStep(clock, 0.2);
    EXPECT_DOUBLE_EQ(child->presentationAlpha(), 0);
    EXPECT_FALSE(finished) << "the other view is still running";
    layerStep(clock, 0.2);
    EXPECT_DOUBLE_EQ(outside->presentationAlpha(), 0);
    EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace kelvra
