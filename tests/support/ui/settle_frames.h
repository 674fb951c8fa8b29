#pragma once
// Lets a window on the virtual clock run `frames` display frames: each lays the window out, moves
// the clock on by a sixtieth of a second and runs what the main queue then holds (animations,
// delayed blocks, image answers).

#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra::testing {

inline void settleFrames(Window& window, ScopedVirtualClock& clock, int frames) {
    for (int frame = 0; frame < frames; ++frame) {
        window.layoutIfNeeded();
        clock.advance(1.0 / 60);
        pump();
    }
}

}  // namespace kelvra::testing
