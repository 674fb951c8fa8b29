#pragma once
// The analytics and attribution service clients: product analytics, cloud analytics, the social
// network's app events, link attribution and two install-attribution services. Each kind is a
// small interface; the default client records every call (see service_recorder.h).
//
// A user id is optional everywhere: std::nullopt is the absent id (after log-out).

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/services/service_recorder.h"

namespace kelvra {

// Product analytics: events with properties, a user id, and changes of user properties.
class ProductAnalyticsClient {
public:
    virtual ~ProductAnalyticsClient() = default;
    virtual void setUserId(const std::optional<std::string>& userId) = 0;
    // `properties`: a JSON object, or null for none.
    virtual void logEvent(const std::string& name, const nlohmann::json& properties) = 0;
    // A "set" change of a user property.
    virtual void identifySet(const std::string& property, const std::string& value) = 0;
    // A "setOnce" change: the property keeps a value it already has. A client that cannot do this
    // leaves the property alone.
    virtual void identifySetOnce(const std::string& property, const std::string& value) {
        (void)property;
        (void)value;
    }
    // An "add" change of a numeric user property.
    virtual void identifyAdd(const std::string& property, long long amount) = 0;

    static std::shared_ptr<ProductAnalyticsClient> shared();
    static void install(std::shared_ptr<ProductAnalyticsClient> client);
    static std::shared_ptr<ProductAnalyticsClient> makeDefault();
};

// Cloud analytics: events with parameters and a user id.
class CloudAnalyticsClient {
public:
    virtual ~CloudAnalyticsClient() = default;
    virtual void setUserID(const std::optional<std::string>& userId) = 0;
    virtual void logEvent(const std::string& name, const nlohmann::json& parameters) = 0;

    static std::shared_ptr<CloudAnalyticsClient> shared();
    static void install(std::shared_ptr<CloudAnalyticsClient> client);
    static std::shared_ptr<CloudAnalyticsClient> makeDefault();
};

// The social network's app events.
class SocialAppEventsClient {
public:
    // The network's standard completed-registration event and its registration-method parameter.
    static constexpr const char* kEventNameCompletedRegistration = "completed_registration";
    static constexpr const char* kParameterRegistrationMethod = "registration_method";

    virtual ~SocialAppEventsClient() = default;
    virtual void setUserID(const std::optional<std::string>& userId) = 0;
    virtual void logEvent(const std::string& name, const nlohmann::json& parameters) = 0;

    static std::shared_ptr<SocialAppEventsClient> shared();
    static void install(std::shared_ptr<SocialAppEventsClient> client);
    static std::shared_ptr<SocialAppEventsClient> makeDefault();
};

// Link attribution: the identity of the user.
class LinkAttributionClient {
public:
    virtual ~LinkAttributionClient() = default;
    virtual void setIdentity(const std::optional<std::string>& identity) = 0;

    static std::shared_ptr<LinkAttributionClient> shared();
    static void install(std::shared_ptr<LinkAttributionClient> client);
    static std::shared_ptr<LinkAttributionClient> makeDefault();
};

// Install attribution with named events: a customer user id and events with values.
class InstallAttributionClient {
public:
    virtual ~InstallAttributionClient() = default;
    virtual void setCustomerUserID(const std::optional<std::string>& userId) = 0;
    virtual void trackEvent(const std::string& name, const nlohmann::json& values) = 0;

    static std::shared_ptr<InstallAttributionClient> shared();
    static void install(std::shared_ptr<InstallAttributionClient> client);
    static std::shared_ptr<InstallAttributionClient> makeDefault();
};

// Install attribution with event tokens: session callback parameters and events named by token.
class TokenAttributionClient {
public:
    virtual ~TokenAttributionClient() = default;
    virtual void addSessionCallbackParameter(const std::string& key, const std::string& value) = 0;
    virtual void trackEvent(const std::string& token) = 0;

    static std::shared_ptr<TokenAttributionClient> shared();
    static void install(std::shared_ptr<TokenAttributionClient> client);
    static std::shared_ptr<TokenAttributionClient> makeDefault();
};

// The recording clients. Arguments are recorded by name; an absent user id is recorded as null.
class RecordingProductAnalyticsClient final : public ProductAnalyticsClient, public RecordingService {
public:
    RecordingProductAnalyticsClient() : RecordingService("product-analytics") {}
    void setUserId(const std::optional<std::string>& userId) override;
    void logEvent(const std::string& name, const nlohmann::json& properties) override;
    void identifySet(const std::string& property, const std::string& value) override;
    void identifySetOnce(const std::string& property, const std::string& value) override;
    void identifyAdd(const std::string& property, long long amount) override;
};

class RecordingCloudAnalyticsClient final : public CloudAnalyticsClient, public RecordingService {
public:
    RecordingCloudAnalyticsClient() : RecordingService("cloud-analytics") {}
    void setUserID(const std::optional<std::string>& userId) override;
    void logEvent(const std::string& name, const nlohmann::json& parameters) override;
};

class RecordingSocialAppEventsClient final : public SocialAppEventsClient, public RecordingService {
public:
    RecordingSocialAppEventsClient() : RecordingService("social-app-events") {}
    void setUserID(const std::optional<std::string>& userId) override;
    void logEvent(const std::string& name, const nlohmann::json& parameters) override;
};

class RecordingLinkAttributionClient final : public LinkAttributionClient, public RecordingService {
public:
    RecordingLinkAttributionClient() : RecordingService("link-attribution") {}
    void setIdentity(const std::optional<std::string>& identity) override;
};

class RecordingInstallAttributionClient final : public InstallAttributionClient, public RecordingService {
public:
    RecordingInstallAttributionClient() : RecordingService("install-attribution") {}
    void setCustomerUserID(const std::optional<std::string>& userId) override;
    void trackEvent(const std::string& name, const nlohmann::json& values) override;
};

// Keeps its session callback parameters, as the service does, besides recording the calls.
class RecordingTokenAttributionClient final : public TokenAttributionClient, public RecordingService {
public:
    RecordingTokenAttributionClient() : RecordingService("token-attribution") {}
    void addSessionCallbackParameter(const std::string& key, const std::string& value) override;
    void trackEvent(const std::string& token) override;
    // The session callback parameters set so far (a JSON object).
    nlohmann::json sessionCallbackParameters() const;

private:
    mutable std::mutex parametersMutex_;
    nlohmann::json parameters_ = nlohmann::json::object();
};

}  // namespace kelvra
