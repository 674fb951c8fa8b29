#pragma once
// Timers and delayed work on the foundation's clock.
//
// Deadlines are read from `Clock::current().monotonic()`. With the system clock a timer thread
// waits for them; with a virtual clock nothing fires until the test calls `VirtualClock::advance`,
// which posts every block that fell due to its queue before it returns.
// A block runs on the queue given when the timer was made. After `invalidate` returns, the block
// never starts again (a run already started on another thread finishes), and the block and what
// it captured are released.

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/foundation/dispatch.h"

namespace kelvra {

class Timer : public std::enable_shared_from_this<Timer> {
public:
    // Posts `block` to `queue` `interval` seconds from now and, when `repeats`, every `interval`
    // seconds after (at least 0.1 ms apart). A repeating timer that falls behind fires once and
    // keeps its rhythm (missed deadlines are not made up). The timer runs until it is invalidated
    // (a one-shot timer: until it has fired), even when the returned handle is dropped.
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, DispatchQueue& queue,
                                            Task block);

    void invalidate();
    bool isValid() const { return valid_.load(); }
    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }

    struct Key {};
    Timer(Key, double interval, bool repeats, std::shared_ptr<DispatchQueue> queue, Task block);

private:
    friend class TimerScheduler;
    void post();
    void run();

    const double interval_;
    const bool repeats_;
    std::shared_ptr<DispatchQueue> queue_;
    std::atomic<bool> valid_{true};
    std::mutex mutex_;
    std::shared_ptr<Task> block_;
    // Scheduler bookkeeping (guarded by the scheduler's lock).
    double deadline_ = 0;
    unsigned long long sequence_ = 0;
};

// Runs `block` on `queue` after `seconds` (0 or less: posted at once). The returned timer may be
// ignored, or invalidated to call the block off.
std::shared_ptr<Timer> dispatchAfter(double seconds, DispatchQueue& queue, Task block);

}  // namespace kelvra
