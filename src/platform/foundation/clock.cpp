#include "platform/foundation/clock.h"

#include <atomic>
#include <chrono>

#include "platform/foundation/date.h"

namespace kelvra {
namespace {

std::shared_ptr<Clock>& installedClock() {
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::monotonic() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Clock& Clock::current() {
    return *std::atomic_load(&installedClock());
}

void Clock::install(std::shared_ptr<Clock> clock) {
    if (!clock) clock = std::make_shared<SystemClock>();
    std::atomic_store(&installedClock(), std::move(clock));
}

Date Date::now() { return Date(Clock::current().now()); }

}  // namespace kelvra
