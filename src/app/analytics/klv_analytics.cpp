/*
 * Creates events and delivers them to the analytics workers. A call by name is wrapped in a
 * default event and passed to `log`, which offers it to each worker in turn. The worker list is
 * never edited in place: changes build a copy and swap it in under the mutex, so delivery can run
 * without the lock. The shared instance puts a wrapper in front that takes timed events out of
 * this path.
 */
#include "app/analytics/klv_analytics.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "app/analytics/klv_analytics_time_event.h"
#include "app/analytics/klv_analytics_workers.h"
#include "app/analytics/klv_log.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"

namespace kelvra {

std::string KLVAnalyticsEvent::description() const {
    std::ostringstream text;
    // className is virtual, so a subclass calling this base version still prints its own class
    // name.
    text << '<' << className() << ": " << static_cast<const void*>(this) << '>';
    return text.str();
}

std::shared_ptr<KLVAnalyticsEventDefault> KLVAnalyticsEventDefault::eventWithName(std::string eventName) {
    // The nullptr becomes a JSON null, which description prints as "(null)".
    return std::make_shared<KLVAnalyticsEventDefault>(std::move(eventName), nullptr);
}

std::shared_ptr<KLVAnalyticsEventDefault> KLVAnalyticsEventDefault::eventWithName(std::string eventName,
                                                                                  nlohmann::json parameters) {
    return std::make_shared<KLVAnalyticsEventDefault>(std::move(eventName), std::move(parameters));
}

std::string KLVAnalyticsEventDefault::description() const {
    return stringWithFormat("%@ eventName: %@, parameters: %@",
                            {KLVAnalyticsEvent::description(), eventName_,
                             parameters_.is_null() ? std::string("(null)") : KLVDescription(parameters_)});
}

std::ostream& operator<<(std::ostream& os, const KLVAnalyticsEvent& event) {
    // A null parameter value prints as "null" here, not "(null)" as in description. dump throws if
    // a string holds invalid UTF-8.
    return os << event.eventName() << ' ' << event.parameters().dump();
}

// ---- fan-out

std::shared_ptr<KLVAnalytics> KLVAnalytics::sharedInstance() {
    static OnceToken once;
    static std::shared_ptr<KLVAnalytics> instance;
    dispatchOnce(once, [] {
        instance = std::make_shared<KLVAnalyticsTimeEventWrapper>(std::make_shared<KLVAnalytics>(),
                                                                  std::make_shared<KLVAnalyticsCloudWorker>());
    });
    return instance;
}

std::shared_ptr<const KLVAnalyticsWorkerList> KLVAnalytics::workers() const {
    std::lock_guard lock(mutex_);
    return workers_;
}

void KLVAnalytics::addWorker(KLVAnalyticsWorkerPtr worker) {
    if (!worker) return;
    std::lock_guard lock(mutex_);
    // The lock spans both copy and swap; otherwise two threads adding at once could start from the
    // same list and lose one worker.
    auto list = std::make_shared<KLVAnalyticsWorkerList>(*workers_);
    list->push_back(std::move(worker));
    workers_ = std::move(list);
}

void KLVAnalytics::removeWorker(const KLVAnalyticsWorkerPtr& worker) {
    std::lock_guard lock(mutex_);
    auto list = std::make_shared<KLVAnalyticsWorkerList>(*workers_);
    std::erase(*list, worker);
    workers_ = std::move(list);
}

void KLVAnalytics::setUserID(const std::optional<std::string>& userID) {
    // Works on a snapshot with the mutex released, so a worker may add or remove workers from
    // inside the call without deadlock.
    const auto list = workers();
    for (const auto& worker : *list) worker->setUserID(userID);
}

void KLVAnalytics::logWithName(const std::string& name) {
    if (name.empty()) return;
    log(KLVAnalyticsEventDefault::eventWithName(name));
}

void KLVAnalytics::logWithName(const std::string& name, const nlohmann::json& parameters) {
    if (name.empty()) return;
    log(KLVAnalyticsEventDefault::eventWithName(name, parameters));
}

void KLVAnalytics::log(const KLVAnalyticsEventPtr& event) {
    if (!event) return;
    const auto list = workers();
    for (const auto& worker : *list) {
        // Support is asked per event, so one worker's refusal does not stop the others from
        // receiving it.
        if (!worker->isSupportsEvent(*event)) continue;
        worker->sendEvent(event);
    }
}

// ---- timed-event routing

KLVAnalyticsTimeEventWrapper::KLVAnalyticsTimeEventWrapper(std::shared_ptr<KLVAnalytics> origin,
                                                           KLVAnalyticsWorkerPtr timeEventWorker)
    : origin_(origin ? std::move(origin) : std::make_shared<KLVAnalytics>()),
      timeEventWorker_(std::move(timeEventWorker)) {}

void KLVAnalyticsTimeEventWrapper::log(const KLVAnalyticsEventPtr& event) {
    // A null event fails this test and goes on to `origin_`, whose log ignores it.
    if (event && dynamic_cast<const KLVAnalyticsTimeEvent*>(event.get())) {
        KLVLogMessage(KlgLogLevel::info, __func__, "", "TIME_EVENT %@", event->description());
        // Without a time-event worker the event is only written to the log; the return below keeps
        // it from the ordinary workers either way.
        if (timeEventWorker_) timeEventWorker_->sendEvent(event);
        return;
    }
    origin_->log(event);
}

}  // namespace kelvra
