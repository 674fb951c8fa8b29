#pragma once
// Runs the main queue's waiting tasks, and those they post, until none is left.

#include "platform/foundation/run_loop.h"

namespace kelvra {

inline void pump() {
    while (RunLoop::runPending() > 0) {
    }
}

}  // namespace kelvra
