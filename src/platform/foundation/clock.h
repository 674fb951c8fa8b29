#pragma once
// The clock that everything timed reads. Tests install a virtual clock and step it; nothing in
// the program reads the system time directly.

#include <memory>

namespace kelvra {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock seconds since 1970.
    virtual double now() const = 0;
    // Monotonic seconds from an arbitrary origin, for intervals and deadlines.
    virtual double monotonic() const = 0;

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

}  // namespace kelvra
