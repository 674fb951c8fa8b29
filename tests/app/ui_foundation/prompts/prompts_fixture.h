#pragma once
// What the tests of prompts, hints and the small views share: a data directory of their own for
// the user-defaults store, the virtual clock and a pump for the main queue.

#include <gtest/gtest.h>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/engine.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"
#include "pump.h"

namespace kelvra::testing {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override { graphics::setScreenScale(2); }
    // Steps the clock in small frames so that animations end and their completions run.
    void step(double seconds, int frames = 0) {
        if (frames <= 0) frames = std::max(1, static_cast<int>(seconds * 20));
        for (int i = 0; i < frames; ++i) {
            clock.advance(seconds / frames);
            pump();
        }
    }
    std::shared_ptr<Window> makeWindow(Size size = Size(375, 812)) {
        auto window = std::make_shared<Window>(Rect(Point(), size));
        window->layoutIfNeeded();
        return window;
    }
    void tap(Window& window, Point point) {
        window.handlePointer(PointerPhase::Down, point);
        window.handlePointer(PointerPhase::Up, point);
        pump();
    }
    ScopedVirtualClock clock;
};

}  // namespace kelvra::testing
