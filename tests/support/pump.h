#pragma once
// Driving the main queue from a test: running what waits on it, and waiting for a promise.

#include "platform/foundation/promise.h"
#include "platform/foundation/run_loop.h"

#include <gtest/gtest.h>

namespace kelvra {

// Runs the main queue's waiting tasks, and those they post, until none is left.
inline void pump() {
    while (RunLoop::runPending() > 0) {
    }
}

// Moves the virtual `clock` on by `step` seconds `steps` times and runs the main queue after each:
// by default a second in steps of 50 ms, long enough for a screen's transitions to end.
template <typename SteppedClock>
void advanceAndPump(SteppedClock& clock, int steps = 20, double step = 0.05) {
    for (int i = 0; i < steps; ++i) {
        clock.advance(step);
        pump();
    }
}

// Runs the main queue until `promise` is settled (a failure after 30 s: backend replies can be slow
// on a busy machine) and hands it back.
template <typename T>
Promise<T> awaitSettled(Promise<T> promise) {
    EXPECT_TRUE(RunLoop::runUntil([&] { return !promise.isPending(); }, 30));
    return promise;
}

}  // namespace kelvra
