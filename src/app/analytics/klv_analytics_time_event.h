#pragma once
// A timed event: how long something took, reported as "time_<name>" with the parameter
// "timeMsec" (whole milliseconds). The shared analytics instance routes it to the cloud
// analytics worker alone.

#include <string>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_analytics.h"

namespace kelvra {

class KLVAnalyticsTimeEvent final : public KLVAnalyticsEvent {
public:
    // eventName = "time_" + name.
    KLVAnalyticsTimeEvent(const std::string& name, double timeMsec,
                          nlohmann::json parameters = nlohmann::json::object());

    std::string eventName() const override { return eventName_; }
    // `additionalParameters` plus "timeMsec" written with "%.0f" (it replaces an additional
    // parameter of that name).
    nlohmann::json parameters() const override;
    // "<KLVAnalyticsTimeEvent: 0x...> <name> <parameters>"
    std::string description() const override;

    void setEventName(std::string name) { eventName_ = std::move(name); }
    const nlohmann::json& additionalParameters() const { return additionalParameters_; }
    void setAdditionalParameters(nlohmann::json parameters) { additionalParameters_ = std::move(parameters); }
    double timeMsec() const { return timeMsec_; }
    void setTimeMsec(double timeMsec) { timeMsec_ = timeMsec; }

protected:
    const char* className() const override { return "KLVAnalyticsTimeEvent"; }

private:
    std::string eventName_;
    nlohmann::json additionalParameters_;
    double timeMsec_;
};

}  // namespace kelvra
