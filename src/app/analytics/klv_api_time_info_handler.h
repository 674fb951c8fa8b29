#pragma once
// Times selected backend calls: for a finished request whose address contains one of the tracked
// substrings, logs a KLVAnalyticsTimeEvent ("time_" + the substring with "=" made "_" and "/" and
// "?" removed) with its duration to the analytics object. The status code is not used: failed
// calls are timed too. Holds no changing state; callable from any thread.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/analytics/klv_analytics.h"

namespace kelvra {

class KlvAPITimeInfoKelvraHandler {
public:
    KlvAPITimeInfoKelvraHandler(std::set<std::string> substrings, std::shared_ptr<KLVAnalytics> analytics);
    // Tracks "method=<name>" for each backend operation name.
    static std::shared_ptr<KlvAPITimeInfoKelvraHandler> withKelvraMethods(const std::vector<std::string>& methods,
                                                                          std::shared_ptr<KLVAnalytics> analytics);

    // `url`: the request's absolute address (absent without a request or URL).
    void didFinishRequest(const std::optional<std::string>& url, long statusCode, double timeMs) const;

    const std::set<std::string>& trackingSubstrings() const { return trackingSubstrings_; }

private:
    std::set<std::string> trackingSubstrings_;
    std::shared_ptr<KLVAnalytics> analytics_;
};

}  // namespace kelvra
