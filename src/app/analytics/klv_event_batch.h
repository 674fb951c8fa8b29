#pragma once
// Batched upload of backend events. Each logged event is appended to an in-memory queue; every
// period (and on `sendAccumulatedEvents`, called when the application enters the background) the
// whole queue leaves in one request to the backend operation "analyticsLogEvents". A failed batch
// goes back to the end of the queue, after the events queued meanwhile, and travels with the next
// one. Nothing is stored on disk.
//
// The backend client lives in the data layer, so the request leaves through a sender that it
// installs (KLVInstallBackendHooks). Without a sender the queue keeps its events. The queue is
// guarded by a lock: events may be logged from any thread, and the sender may answer on any.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/date.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/timer.h"

namespace kelvra {

struct KqsKelvraEventQuery {
    std::string eventName;
    Date date;
    nlohmann::json params;  // null when the event has none
};

// The request body for a batch: {"events": [{"name", "ts" (whole seconds, truncated), "params"
// (only when present)}]}. Parameters that are not a JSON object are left out with a log line.
nlohmann::json KLVEventsBatchBody(const std::vector<KqsKelvraEventQuery>& events);

class KqsZipEventsQueryExecutor : public std::enable_shared_from_this<KqsZipEventsQueryExecutor> {
public:
    static constexpr const char* kOperation = "analyticsLogEvents";
    // Sends one batch body; `done(true)` on a "success" reply, `done(false)` otherwise. `done`
    // may run on any thread, once.
    using BatchSender = std::function<void(const nlohmann::json& body, std::function<void(bool ok)> done)>;

    // A repeating timer with `period` seconds posts `sendAccumulatedEvents` to `queue`.
    static std::shared_ptr<KqsZipEventsQueryExecutor> create(double period, DispatchQueue& queue);
    ~KqsZipEventsQueryExecutor();

    void execute(KqsKelvraEventQuery query);
    void sendAccumulatedEvents();
    std::vector<KqsKelvraEventQuery> eventsArray() const;

    static void setBatchSender(BatchSender sender);

    struct Key {};
    explicit KqsZipEventsQueryExecutor(Key) {}

private:
    mutable std::mutex mutex_;
    std::vector<KqsKelvraEventQuery> events_;
    std::shared_ptr<Timer> timer_;
};

// The shared chain: an executor with a 20 s period on the main queue. Making it also routes the
// backend event logger's events into it.
class DizEdavidIdeZaveZezavod {
public:
    static DizEdavidIdeZaveZezavod& shared();
    void logEventWithEventName(const std::string& name, Date date, const nlohmann::json& params);
    void sendAccumulatedEvents();
    KqsZipEventsQueryExecutor& executor() { return *executor_; }

private:
    explicit DizEdavidIdeZaveZezavod(double period);
    std::shared_ptr<KqsZipEventsQueryExecutor> executor_;
};

}  // namespace kelvra
