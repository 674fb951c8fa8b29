#pragma once
// Drives the main queue without a host event loop: tests and command-line tools run the main
// queue's tasks on the main thread until a condition holds.

#include <cstddef>
#include <functional>

namespace kelvra {

class RunLoop {
public:
    // Runs main-queue tasks on the main thread until `done()` returns true or `timeoutSeconds` of
    // real time pass (the timeout is a guard against hangs, not a timer: virtual-clock timers fire
    // when the test steps the clock). Returns the last value of `done()`. Main thread only.
    static bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 10.0);
    // Runs the main-queue tasks waiting now. Returns how many ran. Main thread only.
    static std::size_t runPending();
};

}  // namespace kelvra
