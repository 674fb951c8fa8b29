/*
 * Keeps one process-wide address provider behind a mutex and hands out copies of it, or a
 * placeholder-returning function while none is set.
 */
#include "app/map/online/klv_online_map_forecast_constants.h"

#include <mutex>

namespace kelvra {

namespace {
std::mutex& providerMutex() {
    static std::mutex m;
    return m;
}
std::function<std::string()>& provider() {
    static std::function<std::string()> p;
    return p;
}
}  // namespace

std::function<std::string()> KlvOnlineMapForecastConstants::sharedKelvraUrl() {
    std::lock_guard lock(providerMutex());
    if (provider()) return provider();
    return [] { return std::string(kPlaceholderURL); };
}

void KlvOnlineMapForecastConstants::setSharedKelvraUrl(std::function<std::string()> p) {
    std::lock_guard lock(providerMutex());
    provider() = std::move(p);
}

// The copy runs after the lock is released, so a provider may itself call the setter without
// deadlocking.
std::string KlvOnlineMapForecastConstants::kelvraUrl() { return sharedKelvraUrl()(); }

}  // namespace kelvra
