/*
 * Turns each analytics and attribution call into a named record with a JSON object of its
 * arguments, and sends nothing to a service itself. The methods build that object and hand it to
 * record, which comes from the RecordingService base, so argument names here are what a reader of
 * the records looks up. Only the token attribution client keeps state of its own, a parameter
 * object under its own mutex.
 */
#include "platform/services/analytics_clients.h"

namespace kelvra {

namespace {

// An absent id becomes JSON null, not a left-out key, so a log-out call stays distinct from one
// that passed an empty string.
nlohmann::json optionalText(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace

// Each line ties a client interface to the recording class that serves as its default, so a new
// kind of client needs a line here too.
KELVRA_SERVICE_SLOT(ProductAnalyticsClient, RecordingProductAnalyticsClient)
KELVRA_SERVICE_SLOT(CloudAnalyticsClient, RecordingCloudAnalyticsClient)
KELVRA_SERVICE_SLOT(SocialAppEventsClient, RecordingSocialAppEventsClient)
KELVRA_SERVICE_SLOT(LinkAttributionClient, RecordingLinkAttributionClient)
KELVRA_SERVICE_SLOT(InstallAttributionClient, RecordingInstallAttributionClient)
KELVRA_SERVICE_SLOT(TokenAttributionClient, RecordingTokenAttributionClient)


void RecordingProductAnalyticsClient::setUserId(const std::optional<std::string>& userId) {
    record("setUserId", {{"userId", optionalText(userId)}});
}
void RecordingProductAnalyticsClient::logEvent(const std::string& name, const nlohmann::json& properties) {
    record("logEvent", {{"name", name}, {"properties", properties}});
}
void RecordingProductAnalyticsClient::identifySet(const std::string& property, const std::string& value) {
    record("identifySet", {{"property", property}, {"value", value}});
}
// Overrides the base version, which does nothing. Earlier values are not checked, so two calls for
// one property give two records.
void RecordingProductAnalyticsClient::identifySetOnce(const std::string& property, const std::string& value) {
    record("identifySetOnce", {{"property", property}, {"value", value}});
}
// Records the amount of this change; no running total is kept.
void RecordingProductAnalyticsClient::identifyAdd(const std::string& property, long long amount) {
    record("identifyAdd", {{"property", property}, {"amount", amount}});
}

void RecordingCloudAnalyticsClient::setUserID(const std::optional<std::string>& userId) {
    record("setUserID", {{"userId", optionalText(userId)}});
}
void RecordingCloudAnalyticsClient::logEvent(const std::string& name, const nlohmann::json& parameters) {
    record("logEvent", {{"name", name}, {"parameters", parameters}});
}

void RecordingSocialAppEventsClient::setUserID(const std::optional<std::string>& userId) {
    record("setUserID", {{"userId", optionalText(userId)}});
}
void RecordingSocialAppEventsClient::logEvent(const std::string& name, const nlohmann::json& parameters) {
    record("logEvent", {{"name", name}, {"parameters", parameters}});
}

void RecordingLinkAttributionClient::setIdentity(const std::optional<std::string>& identity) {
    record("setIdentity", {{"identity", optionalText(identity)}});
}

void RecordingInstallAttributionClient::setCustomerUserID(const std::optional<std::string>& userId) {
    record("setCustomerUserID", {{"userId", optionalText(userId)}});
}
void RecordingInstallAttributionClient::trackEvent(const std::string& name, const nlohmann::json& values) {
    record("trackEvent", {{"name", name}, {"values", values}});
}

void RecordingTokenAttributionClient::addSessionCallbackParameter(const std::string& key,
                                                                  const std::string& value) {
    {
        // The inner block releases the mutex before record runs, so the two are never nested.
        // Setting "a" to "1" and then "2" leaves only "2" in the object, while both calls are
        // recorded.
        std::lock_guard lock(parametersMutex_);
        parameters_[key] = value;
    }
    record("addSessionCallbackParameter", {{"key", key}, {"value", value}});
}
void RecordingTokenAttributionClient::trackEvent(const std::string& token) {
    record("trackEvent", {{"token", token}});
}
nlohmann::json RecordingTokenAttributionClient::sessionCallbackParameters() const {
    // The return value is copied while the lock is held, so the caller can read it freely as other
    // threads add parameters.
    std::lock_guard lock(parametersMutex_);
    return parameters_;
}

}  // namespace kelvra
