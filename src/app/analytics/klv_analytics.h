#pragma once
// Analytics events and their fan-out to the analytics workers.
//
// `KLVAnalytics` hands every event, in list order and synchronously on the caller's thread, to
// its workers; each worker forwards it to one analytics service. The application reaches it
// through `KLVAnalytics::sharedInstance()`, a `KLVAnalyticsTimeEventWrapper` that sends timed
// events to one dedicated worker and everything else to the fan-out. Feature code logs through
// `KLVEventLogger` (klv_event_logger.h).
//
// Threads: every member may be called from any thread. Changing the worker list swaps in a new
// immutable list; a fan-out already running keeps the list it started with.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvra {

// An analytics event: a name and parameters (a JSON object; null when absent).
class KLVAnalyticsEvent {
public:
    virtual ~KLVAnalyticsEvent() = default;
    virtual std::string eventName() const = 0;
    virtual nlohmann::json parameters() const = 0;
    // "<ClassName: 0x...>"; subclasses add their name and parameters.
    virtual std::string description() const;

protected:
    virtual const char* className() const { return "KLVAnalyticsEvent"; }
};

using KLVAnalyticsEventPtr = std::shared_ptr<const KLVAnalyticsEvent>;

// An event with a fixed name and fixed parameters.
class KLVAnalyticsEventDefault final : public KLVAnalyticsEvent {
public:
    KLVAnalyticsEventDefault(std::string eventName, nlohmann::json parameters)
        : eventName_(std::move(eventName)), parameters_(std::move(parameters)) {}

    static std::shared_ptr<KLVAnalyticsEventDefault> eventWithName(std::string eventName);
    static std::shared_ptr<KLVAnalyticsEventDefault> eventWithName(std::string eventName,
                                                                   nlohmann::json parameters);

    std::string eventName() const override { return eventName_; }
    nlohmann::json parameters() const override { return parameters_; }
    // "<KLVAnalyticsEventDefault: 0x...> eventName: <name>, parameters: <parameters>"
    std::string description() const override;

protected:
    const char* className() const override { return "KLVAnalyticsEventDefault"; }

private:
    const std::string eventName_;
    const nlohmann::json parameters_;
};

// A worker forwards events to one analytics service. `isSupportsEvent` is optional in spirit: a
// worker that does not override it takes every event.
class KLVAnalyticsWorkerInterface {
public:
    virtual ~KLVAnalyticsWorkerInterface() = default;
    // The user id; std::nullopt is the absent id (after log-out).
    virtual void setUserID(const std::optional<std::string>& userID) = 0;
    // Called with the event object itself; may be called on any thread.
    virtual void sendEvent(const KLVAnalyticsEventPtr& event) = 0;
    virtual bool isSupportsEvent(const KLVAnalyticsEvent& /*event*/) { return true; }
};

using KLVAnalyticsWorkerPtr = std::shared_ptr<KLVAnalyticsWorkerInterface>;
using KLVAnalyticsWorkerList = std::vector<KLVAnalyticsWorkerPtr>;

class KLVAnalytics {
public:
    KLVAnalytics() = default;
    virtual ~KLVAnalytics() = default;
    KLVAnalytics(const KLVAnalytics&) = delete;
    KLVAnalytics& operator=(const KLVAnalytics&) = delete;

    // The shared instance: a KLVAnalyticsTimeEventWrapper over an empty KLVAnalytics, whose
    // time-event worker is a KLVAnalyticsCloudWorker. Made once, on first use.
    static std::shared_ptr<KLVAnalytics> sharedInstance();

    // The current worker list (immutable; starts empty).
    virtual std::shared_ptr<const KLVAnalyticsWorkerList> workers() const;
    // Appends a worker (the same worker twice receives every event twice).
    virtual void addWorker(KLVAnalyticsWorkerPtr worker);
    // Removes every occurrence of `worker`; no change when it is absent.
    virtual void removeWorker(const KLVAnalyticsWorkerPtr& worker);
    // Passes the user id to every worker, in list order.
    virtual void setUserID(const std::optional<std::string>& userID);
    // An empty name logs nothing; otherwise logs a KLVAnalyticsEventDefault.
    virtual void logWithName(const std::string& name);
    virtual void logWithName(const std::string& name, const nlohmann::json& parameters);
    // Sends the event to each worker that supports it, in list order, on the caller's thread.
    // A null event is ignored.
    virtual void log(const KLVAnalyticsEventPtr& event);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const KLVAnalyticsWorkerList> workers_ = std::make_shared<const KLVAnalyticsWorkerList>();
};

// Stands in front of a KLVAnalytics: timed events (KLVAnalyticsTimeEvent) go to the time-event
// worker alone, logged at info level as "TIME_EVENT <description>"; everything else goes to
// `origin` unchanged. The time-event worker receives no user id.
class KLVAnalyticsTimeEventWrapper final : public KLVAnalytics {
public:
    KLVAnalyticsTimeEventWrapper(std::shared_ptr<KLVAnalytics> origin, KLVAnalyticsWorkerPtr timeEventWorker);

    const std::shared_ptr<KLVAnalytics>& origin() const { return origin_; }
    const KLVAnalyticsWorkerPtr& timeEventWorker() const { return timeEventWorker_; }

    std::shared_ptr<const KLVAnalyticsWorkerList> workers() const override { return origin_->workers(); }
    void addWorker(KLVAnalyticsWorkerPtr worker) override { origin_->addWorker(std::move(worker)); }
    void removeWorker(const KLVAnalyticsWorkerPtr& worker) override { origin_->removeWorker(worker); }
    void setUserID(const std::optional<std::string>& userID) override { origin_->setUserID(userID); }
    void logWithName(const std::string& name) override { origin_->logWithName(name); }
    void logWithName(const std::string& name, const nlohmann::json& parameters) override {
        origin_->logWithName(name, parameters);
    }
    void log(const KLVAnalyticsEventPtr& event) override;

private:
    const std::shared_ptr<KLVAnalytics> origin_;
    const KLVAnalyticsWorkerPtr timeEventWorker_;
};

std::ostream& operator<<(std::ostream& os, const KLVAnalyticsEvent& event);

}  // namespace kelvra
