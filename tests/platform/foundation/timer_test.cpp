/*
 * Drives timers and delayed dispatch with a virtual clock, so no test waits in real time. Stepping
 * the clock posts due blocks to their target queue, and a block on the main queue runs only when
 * the run loop is drained. The tests therefore step first, then drain, and can check the state
 * between the two.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/timer.h"
#include "recorder.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using testing::ScopedVirtualClock;

class TimerTest : public ::testing::Test {
protected:
    // The main queue is shared by the tests, so blocks left on it would upset the pending and
    // fired counts.
    void SetUp() override { RunLoop::runPending(); }
    ScopedVirtualClock clock_;
    int fired_ = 0;
};

TEST_F(TimerTest, HalfSecondTimerFiresWhenTheClockIsSteppedNotBefore) {
    auto timer = Timer::scheduled(0.5, false, MainQueue::shared(), [this] { ++fired_; });
    // Steps that add up exactly in binary floating point.
    clock_.advance(0.25);
    clock_.advance(0.125);
    clock_.advance(0.0625);
    RunLoop::runPending();
    EXPECT_EQ(fired_, 0);
    EXPECT_EQ(MainQueue::shared().pendingCount(), 0u);

    clock_.advance(0.0625);
    EXPECT_EQ(MainQueue::shared().pendingCount(), 1u);  // posted by the step itself
    RunLoop::runPending();
    EXPECT_EQ(fired_, 1);
    EXPECT_FALSE(timer->isValid());

    clock_.advance(10);
    RunLoop::runPending();
    EXPECT_EQ(fired_, 1);  // one-shot
}

TEST_F(TimerTest, RepeatingTimerKeepsItsRhythmAndCoalescesMissedFires) {
    auto timer = Timer::scheduled(0.5, true, MainQueue::shared(), [this] { ++fired_; });
    // Each step passes one deadline and posts its own fire, so three wait for the single drain.
    for (int i = 0; i < 3; ++i) clock_.advance(0.5);
    RunLoop::runPending();
    EXPECT_EQ(fired_, 3);

    clock_.advance(2.25);  // four deadlines passed: one fire, the next on the old rhythm
    RunLoop::runPending();
    EXPECT_EQ(fired_, 4);
    // The clock stands at 3.75 and the next deadline is 4.0: this step reaches 3.875, the
    // following one 4.0.
    clock_.advance(0.125);
    RunLoop::runPending();
    EXPECT_EQ(fired_, 4);
    clock_.advance(0.125);
    RunLoop::runPending();
    EXPECT_EQ(fired_, 5);

    timer->invalidate();
    clock_.advance(5);
    RunLoop::runPending();
    EXPECT_EQ(fired_, 5);
}

TEST_F(TimerTest, InvalidateAfterThePostStillStopsTheBlockAndReleasesItsCaptures) {
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> watch = token;
    auto timer = Timer::scheduled(1.0, true, MainQueue::shared(), [this, token] { ++fired_; });
    // Leaves the block's capture as the sole owner, so the weak pointer expires only once the
    // block is destroyed.
    token.reset();
    clock_.advance(1.0);
    ASSERT_EQ(MainQueue::shared().pendingCount(), 1u);
    timer->invalidate();
    EXPECT_TRUE(watch.expired());
    RunLoop::runPending();
    EXPECT_EQ(fired_, 0);
}

TEST_F(TimerTest, DispatchAfterRunsOnTheGivenQueueOnceDue) {
    auto queue = SerialQueue::create("test.after");
    testing::Recorder<bool> ran;
    dispatchAfter(3.0, *queue, [&] { ran.add(queue->isCurrent()); });
    auto cancelled = dispatchAfter(3.0, *queue, [&] { ran.add(false); });
    cancelled->invalidate();
    clock_.advance(2.75);
    // The empty sync waits its turn behind blocks already queued, so the count is read after they
    // ran.
    queue->sync([] {});
    EXPECT_EQ(ran.size(), 0u);
    clock_.advance(0.25);
    queue->sync([] {});
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_TRUE(ran.values()[0]);
}

TEST_F(TimerTest, DueTimersArePostedInDeadlineOrder) {
    std::vector<int> order;
    // The returned timer is dropped, yet the block must still run.
    dispatchAfter(0.3, MainQueue::shared(), [&] { order.push_back(3); });
    dispatchAfter(0.1, MainQueue::shared(), [&] { order.push_back(1); });
    dispatchAfter(0.2, MainQueue::shared(), [&] { order.push_back(2); });
    dispatchAfter(0, MainQueue::shared(), [&] { order.push_back(0); });
    clock_.advance(1);
    RunLoop::runPending();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace kelvra
