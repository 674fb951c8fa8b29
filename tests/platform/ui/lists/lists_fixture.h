#pragma once
// A window of phone size on a virtual clock, with helpers that step frames and drag a finger.

#include "platform/foundation/run_loop.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kelvra {

class ListsFixture : public ::testing::Test {
protected:
    static void pump() {
        while (RunLoop::runPending() > 0) {
        }
    }
    // Runs the frames of `seconds` (60 a second), draining the main queue after each.
    void step(double seconds) {
        const int frames = static_cast<int>(std::ceil(seconds * 60 - 1e-9));
        for (int i = 0; i < frames; ++i) {
            clock.advance(1.0 / 60);
            pump();
        }
    }
    // A finger from `from` to `to` in `moves` equal moves over `duration` seconds; with `rest` it
    // stays still for 0.2 s before lifting (no velocity left).
    void drag(Point from, Point to, double duration = 0.3, bool rest = true, int moves = 12) {
        window->handlePointer(PointerPhase::Down, from);
        for (int i = 1; i <= moves; ++i) {
            clock.advance(duration / moves);
            window->handlePointer(PointerPhase::Moved, from + (to - from) * (static_cast<double>(i) / moves));
        }
        if (rest) clock.advance(0.2);
        window->handlePointer(PointerPhase::Up, to);
        pump();
    }
    void tap(Point at) {
        window->handlePointer(PointerPhase::Down, at);
        clock.advance(0.05);
        window->handlePointer(PointerPhase::Up, at);
        pump();
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 812));
};

}  // namespace kelvra
