#pragma once
// Installs a virtual clock for the life of a test and puts the system clock back afterwards.
// Step it with `advance`: timers and dispatchAfter blocks that fall due are posted to their queues
// before `advance` returns.

#include <memory>

#include "platform/foundation/clock.h"

namespace kelvra::testing {

class ScopedVirtualClock {
public:
    explicit ScopedVirtualClock(double now = 1'700'000'000.0)
        : clock_(std::make_shared<VirtualClock>(now)) {
        Clock::install(clock_);
    }
    ~ScopedVirtualClock() { Clock::install(nullptr); }
    ScopedVirtualClock(const ScopedVirtualClock&) = delete;
    ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;

    void advance(double seconds) { clock_->advance(seconds); }
    VirtualClock& clock() { return *clock_; }

private:
    std::shared_ptr<VirtualClock> clock_;
};

}  // namespace kelvra::testing
