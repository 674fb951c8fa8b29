/*
 * Supplies a worker that stores each user id and event it is handed, and a guard that puts
 * recording clients in place of the installed service clients. A test adds the worker to an
 * analytics object, or holds the guard as a fixture member or local, then logs and reads the
 * recordings back. The worker keeps repeats and arrival order, so whole vectors can be compared.
 */
#pragma once
// Test doubles shared by the analytics tests.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/analytics/klv_analytics.h"
#include "platform/services/analytics_clients.h"
#include "platform/services/crash_reporter.h"

namespace kelvra::testing {

// Records what it is given; answers isSupportsEvent with `supports`.
class RecordingWorker final : public KLVAnalyticsWorkerInterface {
public:
    explicit RecordingWorker(bool supports = true) : supports_(supports) {}
    void setUserID(const std::optional<std::string>& userID) override { userIDs.push_back(userID); }
    void sendEvent(const KLVAnalyticsEventPtr& event) override { events.push_back(event); }
    // Ignores the event, so a worker built with false refuses them all. sendEvent does not consult
    // this answer; honouring it is up to the caller.
    bool isSupportsEvent(const KLVAnalyticsEvent&) override { return supports_; }

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& event : events) result.push_back(event->eventName());
        return result;
    }

    std::vector<std::optional<std::string>> userIDs;
    std::vector<KLVAnalyticsEventPtr> events;

private:
    const bool supports_;
};

// Installs fresh recording clients of every service kind for the life of a test.
struct ScopedRecordingServices {
    // Members are initialised before this body runs, so the recorders already exist when they are
    // installed.
    ScopedRecordingServices() {
        ProductAnalyticsClient::install(product);
        CloudAnalyticsClient::install(cloud);
        SocialAppEventsClient::install(social);
        LinkAttributionClient::install(link);
        InstallAttributionClient::install(install);
        TokenAttributionClient::install(token);
        CrashReporter::install(reporter);
    }
    // Installs null rather than the earlier clients, so guards must not be nested: the inner one's
    // end would leave the outer one without its recorders.
    ~ScopedRecordingServices() {
        ProductAnalyticsClient::install(nullptr);
        CloudAnalyticsClient::install(nullptr);
        SocialAppEventsClient::install(nullptr);
        LinkAttributionClient::install(nullptr);
        InstallAttributionClient::install(nullptr);
        TokenAttributionClient::install(nullptr);
        CrashReporter::install(nullptr);
    }
    // A copy would share the recorders, and its destructor would uninstall them while the first
    // guard still needs them.
    ScopedRecordingServices(const ScopedRecordingServices&) = delete;
    ScopedRecordingServices& operator=(const ScopedRecordingServices&) = delete;

    std::shared_ptr<RecordingProductAnalyticsClient> product = std::make_shared<RecordingProductAnalyticsClient>();
    std::shared_ptr<RecordingCloudAnalyticsClient> cloud = std::make_shared<RecordingCloudAnalyticsClient>();
    std::shared_ptr<RecordingSocialAppEventsClient> social = std::make_shared<RecordingSocialAppEventsClient>();
    std::shared_ptr<RecordingLinkAttributionClient> link = std::make_shared<RecordingLinkAttributionClient>();
    std::shared_ptr<RecordingInstallAttributionClient> install = std::make_shared<RecordingInstallAttributionClient>();
    std::shared_ptr<RecordingTokenAttributionClient> token = std::make_shared<RecordingTokenAttributionClient>();
    std::shared_ptr<RecordingCrashReporter> reporter = std::make_shared<RecordingCrashReporter>();
};

}  // namespace kelvra::testing
