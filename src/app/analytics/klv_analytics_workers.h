#pragma once
// The analytics workers: each adapts the application's events to one analytics service. A worker
// decides which events its service sees, renames them where the service has names of its own,
// and passes the user id on in the service's way.
//
// Each worker talks to its service through the client given at creation; without one it uses the
// service's shared client (platform/services) at every call. Workers hold no changing state and
// may be called from any thread.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/analytics/klv_analytics.h"
#include "platform/services/analytics_clients.h"
#include "platform/services/crash_reporter.h"

namespace kelvra {

// Product analytics: events under their own name with their parameters as event properties.
class KLVAnalyticsProductWorker final : public KLVAnalyticsWorkerInterface {
public:
    explicit KLVAnalyticsProductWorker(std::shared_ptr<ProductAnalyticsClient> client = nullptr)
        : client_(std::move(client)) {}
    void setUserID(const std::optional<std::string>& userID) override;
    void sendEvent(const KLVAnalyticsEventPtr& event) override;

private:
    std::shared_ptr<ProductAnalyticsClient> client() const;
    const std::shared_ptr<ProductAnalyticsClient> client_;
};

// Keeps the events named in `stopEvents` from `origin`; everything else passes unchanged.
class KLVAnalyticsProductWithFilterWorker final : public KLVAnalyticsWorkerInterface {
public:
    // The default stop events: { "screen_spot" }.
    static std::set<std::string> defaultStopEvents();

    explicit KLVAnalyticsProductWithFilterWorker(KLVAnalyticsWorkerPtr origin)
        : KLVAnalyticsProductWithFilterWorker(std::move(origin), defaultStopEvents()) {}
    KLVAnalyticsProductWithFilterWorker(KLVAnalyticsWorkerPtr origin, std::set<std::string> stopEvents)
        : origin_(std::move(origin)), stopEvents_(std::move(stopEvents)) {}

    const KLVAnalyticsWorkerPtr& origin() const { return origin_; }
    const std::set<std::string>& stopEvents() const { return stopEvents_; }

    void setUserID(const std::optional<std::string>& userID) override;
    void sendEvent(const KLVAnalyticsEventPtr& event) override;

private:
    const KLVAnalyticsWorkerPtr origin_;
    const std::set<std::string> stopEvents_;
};

// Link attribution: takes the user id as the identity, and no events.
class KLVAnalyticsLinkWorker final : public KLVAnalyticsWorkerInterface {
public:
    explicit KLVAnalyticsLinkWorker(std::shared_ptr<LinkAttributionClient> client = nullptr)
        : client_(std::move(client)) {}
    void setUserID(const std::optional<std::string>& userID) override;
    void sendEvent(const KLVAnalyticsEventPtr&) override {}
    bool isSupportsEvent(const KLVAnalyticsEvent&) override { return false; }

private:
    const std::shared_ptr<LinkAttributionClient> client_;
};

// The crash and event reporter: custom events with the parameters as custom attributes.
class KLVAnalyticsReporterWorker final : public KLVAnalyticsWorkerInterface {
public:
    explicit KLVAnalyticsReporterWorker(std::shared_ptr<CrashReporter> client = nullptr)
        : client_(std::move(client)) {}
    void setUserID(const std::optional<std::string>&) override {}
    void sendEvent(const KLVAnalyticsEventPtr& event) override;

private:
    const std::shared_ptr<CrashReporter> client_;
};

// The social network's app events: only the two registration events, as completed registrations.
class KLVAnalyticsSocialWorker final : public KLVAnalyticsWorkerInterface {
public:
    explicit KLVAnalyticsSocialWorker(std::shared_ptr<SocialAppEventsClient> client = nullptr)
        : client_(std::move(client)) {}
    void setUserID(const std::optional<std::string>& userID) override;
    // "signin_fb" gives the method "facebook", "sign_up" the method "custom"; the event's own
    // parameters are dropped. Any other name: nothing.
    void sendEvent(const KLVAnalyticsEventPtr& event) override;
    bool isSupportsEvent(const KLVAnalyticsEvent&) override { return true; }

private:
    std::shared_ptr<SocialAppEventsClient> client() const;
    const std::shared_ptr<SocialAppEventsClient> client_;
};

// Cloud analytics: events under their own name with their parameters.
class KLVAnalyticsCloudWorker final : public KLVAnalyticsWorkerInterface {
public:
    explicit KLVAnalyticsCloudWorker(std::shared_ptr<CloudAnalyticsClient> client = nullptr)
        : client_(std::move(client)) {}
    void setUserID(const std::optional<std::string>& userID) override;
    void sendEvent(const KLVAnalyticsEventPtr& event) override;

private:
    std::shared_ptr<CloudAnalyticsClient> client() const;
    const std::shared_ptr<CloudAnalyticsClient> client_;
};

// Install attribution by event token: only the events of the token table, without parameters.
class KLVAnalyticsAttributionWorker final : public KLVAnalyticsWorkerInterface {
public:
    // Event name to token; built once.
    static const std::map<std::string, std::string>& eventTokens();

    explicit KLVAnalyticsAttributionWorker(std::shared_ptr<TokenAttributionClient> client = nullptr)
        : client_(std::move(client)) {}
    // A present id becomes the session callback parameter "userID"; an absent one changes nothing.
    void setUserID(const std::optional<std::string>& userID) override;
    void sendEvent(const KLVAnalyticsEventPtr& event) override;
    bool isSupportsEvent(const KLVAnalyticsEvent&) override { return true; }

private:
    std::shared_ptr<TokenAttributionClient> client() const;
    const std::shared_ptr<TokenAttributionClient> client_;
};

// Install attribution by name: every event, renamed where the table says, with its parameters as
// values.
class KLVAnalyticsInstallWorker final : public KLVAnalyticsWorkerInterface {
public:
    // Event name to the service's name; built once.
    static const std::map<std::string, std::string>& eventNames();

    explicit KLVAnalyticsInstallWorker(std::shared_ptr<InstallAttributionClient> client = nullptr)
        : client_(std::move(client)) {}
    void setUserID(const std::optional<std::string>& userID) override;
    void sendEvent(const KLVAnalyticsEventPtr& event) override;

private:
    std::shared_ptr<InstallAttributionClient> client() const;
    const std::shared_ptr<InstallAttributionClient> client_;
};

// The seven workers of the running application, in their order: the product worker behind its
// filter (default stop events), link, reporter, social, cloud, attribution, install. The
// application's start-up command adds them to the shared instance with `KLVAddDefaultWorkers`.
KLVAnalyticsWorkerList KLVDefaultAnalyticsWorkers();
void KLVAddDefaultWorkers(KLVAnalytics& analytics);

// The counters of the product-analytics user profile.
class ProductAnalyticsHelper {
public:
    ProductAnalyticsHelper() = delete;

    static void prepare() {}
    // Adds one to "Number of launches"; counts the launch in the session; logs "Second launch"
    // when the count read was 1, and initialises the session as at first launch when it was 0.
    static void increaseNumberOfLaunches();
    static void increaseNumberOfSharing();
    static void increaseNumberOfSpotsSeen();
    static void increaseNumberOfMapsSeen();
};

}  // namespace kelvra
