/*
 * Turns finished backend requests into timing events when their address contains a tracked
 * substring. The substrings are fixed at creation, either given directly or built from method
 * names, and each finished request is checked against them.
 */
#include "app/analytics/klv_api_time_info_handler.h"

#include <algorithm>

#include "app/analytics/klv_analytics_time_event.h"

namespace kelvra {

KlvAPITimeInfoKelvraHandler::KlvAPITimeInfoKelvraHandler(std::set<std::string> substrings,
                                                         std::shared_ptr<KLVAnalytics> analytics)
    : trackingSubstrings_(std::move(substrings)), analytics_(std::move(analytics)) {}

std::shared_ptr<KlvAPITimeInfoKelvraHandler> KlvAPITimeInfoKelvraHandler::withKelvraMethods(
    const std::vector<std::string>& methods, std::shared_ptr<KLVAnalytics> analytics) {
    std::set<std::string> substrings;
    // The set merges repeated method names and keeps the substrings sorted, which decides the
    // order of matching.
    for (const auto& method : methods) substrings.insert("method=" + method);
    return std::make_shared<KlvAPITimeInfoKelvraHandler>(std::move(substrings), std::move(analytics));
}

void KlvAPITimeInfoKelvraHandler::didFinishRequest(const std::optional<std::string>& url, long /*statusCode*/,
                                                   double timeMs) const {
    if (!url || !analytics_) return;
    // Only the first match in sorted order is logged, so a request yields at most one event. With
    // "method=get" and "method=getAll" both tracked, an address with "method=getAll" is timed
    // under the shorter one.
    for (const auto& substring : trackingSubstrings_) {
        if (url->find(substring) == std::string::npos) continue;
        // For example "/method=getSpots?" becomes "method_getSpots", and the event is named
        // "time_method_getSpots".
        std::string name = substring;
        std::replace(name.begin(), name.end(), '=', '_');
        std::erase(name, '/');
        std::erase(name, '?');
        analytics_->log(std::make_shared<KLVAnalyticsTimeEvent>(name, timeMs));
        return;
    }
}

}  // namespace kelvra
