#include "platform/foundation/clock.h"

#include <atomic>
#include <chrono>
#include <vector>

#include "platform/foundation/date.h"

namespace kelvra {
namespace {

std::shared_ptr<Clock>& installedClock() {
    // Never destroyed: threads may read the clock while the process exits.
    static auto* clock = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
    return *clock;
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
    // `current()` hands out plain references, which another thread may still be reading through;
    // replaced clocks are therefore kept until the process ends (tests replace a few small ones).
    static std::mutex retiredMutex;
    static auto* retired = new std::vector<std::shared_ptr<Clock>>();
    auto previous = std::atomic_exchange(&installedClock(), std::move(clock));
    {
        std::lock_guard lock(retiredMutex);
        retired->push_back(std::move(previous));
    }
    detail::clockChanged();
}

double VirtualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

double VirtualClock::monotonic() const {
    std::lock_guard lock(mutex_);
    return monotonic_;
}

void VirtualClock::advance(double seconds) {
    if (!(seconds > 0)) return;
    {
        std::lock_guard lock(mutex_);
        now_ += seconds;
        monotonic_ += seconds;
    }
    detail::clockChanged();
}

void VirtualClock::setNow(double now) {
    std::lock_guard lock(mutex_);
    now_ = now;
}

Date Date::now() { return Date(Clock::current().now()); }

}  // namespace kelvra
