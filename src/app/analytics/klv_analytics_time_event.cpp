/*
 * Builds a timing event that keeps its duration as a number and formats it only when the
 * parameters are read, so a later `setTimeMsec` shows in the next result.
 */
#include "app/analytics/klv_analytics_time_event.h"

#include "app/analytics/klv_log.h"
#include "platform/foundation/format.h"

namespace kelvra {

KLVAnalyticsTimeEvent::KLVAnalyticsTimeEvent(const std::string& name, double timeMsec, nlohmann::json parameters)
    : eventName_(stringWithFormat("time_%@", {name})),
      additionalParameters_(parameters.is_object() ? std::move(parameters) : nlohmann::json::object()),
      timeMsec_(timeMsec) {}

nlohmann::json KLVAnalyticsTimeEvent::parameters() const {
    // The setter stores any JSON value, so the object check is repeated here: indexing an array or
    // a string by key would throw.
    nlohmann::json result = additionalParameters_.is_object() ? additionalParameters_ : nlohmann::json::object();
    // Rounds to whole milliseconds: 12.6 becomes 13.
    result["timeMsec"] = formatNumber("%.0f", timeMsec_);
    return result;
}

std::string KLVAnalyticsTimeEvent::description() const {
    return stringWithFormat("%@ %@ %@", {KLVAnalyticsEvent::description(), eventName_, KLVDescription(parameters())});
}

}  // namespace kelvra
