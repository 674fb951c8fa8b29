#pragma once
// The clock that everything timed reads. Tests install a virtual clock and step it; nothing in
// the program reads the system time directly.

#include <memory>
#include <mutex>

namespace kelvra {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock seconds since 1970.
    virtual double now() const = 0;
    // Monotonic seconds from an arbitrary origin, for intervals and deadlines.
    virtual double monotonic() const = 0;

    // A virtual clock moves only when told to; timers then fire from `advance`, never on their own.
    virtual bool isVirtual() const { return false; }

    // The clock in force (the system clock unless a test installed another).
    static Clock& current();
    // Installs `clock` process-wide; nullptr restores the system clock.
    static void install(std::shared_ptr<Clock> clock);
};

class SystemClock final : public Clock {
public:
    double now() const override;
    double monotonic() const override;
};

// A clock that stands still until a test steps it. Stepping it fires the timers and
// `dispatchAfter` blocks that fall due (their tasks are posted to their queues before `advance`
// returns); nothing fires on its own.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double now = 1'700'000'000.0, double monotonic = 1000.0)
        : now_(now), monotonic_(monotonic) {}

    double now() const override;
    double monotonic() const override;
    bool isVirtual() const override { return true; }

    // Moves both the wall clock and the monotonic clock forward by `seconds` (>= 0), then fires
    // what fell due.
    void advance(double seconds);
    // Sets the wall clock (a change of the system time); the monotonic clock does not move.
    void setNow(double now);

private:
    mutable std::mutex mutex_;
    double now_;
    double monotonic_;
};

namespace detail {
// Told by the clocks when time moved or the clock in force changed; the timers react.
void clockChanged();
}  // namespace detail

}  // namespace kelvra
