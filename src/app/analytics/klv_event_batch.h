#pragma once
// Batched upload of backend events. Each logged event is appended to an in-memory queue; every
// period, and when the application enters the background ("UIApplicationDidEnterBackground-
// Notification"), the whole queue leaves as one batch to the backend operation
// "analyticsLogEvents". A failed batch goes back to the end of the queue, after the events queued
// meanwhile, and travels with the next one; there is no retry count and no back-off. Nothing is
// stored on disk.
//
// The batch's web query and the executors that run it belong to the query layer of the data
// layer, which installs them as the executor's origin (KLVInstallBackendHooks). Until one is
// installed the queue keeps its events. The queue is guarded by a lock: events may be logged from
// any thread; the failure handler runs on the main queue.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/date.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/promise.h"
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
    // The next executor: runs one batch. The promise is rejected when the batch was not taken (a
    // transfer failure, an error envelope, a reply that cannot be read).
    using Origin = std::function<Promise<void>(const std::vector<KqsKelvraEventQuery>& events)>;

    // A repeating timer with `period` seconds posts `sendAccumulatedEvents` to `queue`; the timer
    // ends with the executor. `origin` empty: the shared origin in force when a batch leaves.
    static std::shared_ptr<KqsZipEventsQueryExecutor> create(double period, DispatchQueue& queue,
                                                             Origin origin = {});
    ~KqsZipEventsQueryExecutor();

    // Appends the event; no input or output.
    void execute(KqsKelvraEventQuery query);
    // Sends the whole queue as one batch; nothing when the queue is empty or no origin is
    // installed.
    void sendAccumulatedEvents();
    std::vector<KqsKelvraEventQuery> eventsArray() const;

    // The origin of executors made without one (installed by the data layer).
    static void setSharedOrigin(Origin origin);

    struct Key {};
    KqsZipEventsQueryExecutor(Key, Origin origin) : origin_(std::move(origin)) {}

private:
    const Origin origin_;
    mutable std::mutex mutex_;
    std::vector<KqsKelvraEventQuery> events_;
    std::shared_ptr<Timer> timer_;
};

// The batched event log: one zipped executor that sends on its timer and when the application
// enters the background. The shared one has a 20 s period on the main queue, and making it routes
// the backend event logger's events into it.
class DizEdavidIdeZaveZezavod {
public:
    static constexpr const char* kDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";

    static DizEdavidIdeZaveZezavod& shared();
    // The timer runs on the main queue; `origin` as for the executor.
    explicit DizEdavidIdeZaveZezavod(double period, KqsZipEventsQueryExecutor::Origin origin = {});
    ~DizEdavidIdeZaveZezavod();
    DizEdavidIdeZaveZezavod(const DizEdavidIdeZaveZezavod&) = delete;
    DizEdavidIdeZaveZezavod& operator=(const DizEdavidIdeZaveZezavod&) = delete;

    // An absent name arrives as the empty text.
    void logEventWithEventName(const std::string& name, Date date, const nlohmann::json& params);
    void sendAccumulatedEvents();
    KqsZipEventsQueryExecutor& executor() { return *executor_; }

private:
    std::shared_ptr<KqsZipEventsQueryExecutor> executor_;
    const void* backgroundObserver_ = nullptr;
};

}  // namespace kelvra
