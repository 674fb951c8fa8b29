#pragma once
// Records the names of the analytics events that reach the shared event logger while it is alive.

#include <memory>
#include <optional>
#include <string>

#include "app/analytics/klv_analytics.h"
#include "app/analytics/klv_event_logger.h"
#include "recorder.h"

namespace kelvra::testing {

class EventNames final : public KLVAnalyticsWorkerInterface {
public:
    void setUserID(const std::optional<std::string>&) override {}
    void sendEvent(const KLVAnalyticsEventPtr& event) override { names.add(event->eventName()); }
    Recorder<std::string> names;
};

// Installs an EventNames worker for one scope.
class ScopedEventNames {
public:
    ScopedEventNames() { KLVEventLogger::logger()->analyticsManager()->addWorker(events); }
    ~ScopedEventNames() { KLVEventLogger::logger()->analyticsManager()->removeWorker(events); }
    ScopedEventNames(const ScopedEventNames&) = delete;
    ScopedEventNames& operator=(const ScopedEventNames&) = delete;
    std::vector<std::string> names() const { return events->names.values(); }

private:
    std::shared_ptr<EventNames> events = std::make_shared<EventNames>();
};

}  // namespace kelvra::testing
