/*
 * Collects logged events in memory and hands them over in batches. The log object passes an event
 * to its executor, which appends it under a lock; the repeating timer or the background
 * notification later swaps the whole queue out and gives it to an origin function. An executor
 * made without an origin looks up the process-wide one at each send, so that one may be installed
 * after events were logged. The queue and the shared origin have separate locks, and neither is
 * held while an origin runs.
 */
#include "app/analytics/klv_event_batch.h"

#include <cmath>

#include "app/analytics/klv_event_logger_new.h"
#include "app/analytics/klv_log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {

std::mutex& originMutex() {
    static std::mutex mutex;
    return mutex;
}

KqsZipEventsQueryExecutor::Origin& sharedOrigin() {
    static KqsZipEventsQueryExecutor::Origin origin;
    return origin;
}

}  // namespace

namespace {

// dump() writes NaN and infinity as null without an error, so they have to be searched for
// separately, down through nested arrays and objects.
bool hasOnlyFiniteNumbers(const nlohmann::json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (!value.is_structured()) return true;
    for (const auto& element : value) {
        if (!hasOnlyFiniteNumbers(element)) return false;
    }
    return true;
}

// Whether the value can be written as JSON text: UTF-8 texts and keys, finite numbers.
bool isWritable(const nlohmann::json& value) {
    try {
        (void)value.dump();
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
    return hasOnlyFiniteNumbers(value);
}

}  // namespace

nlohmann::json KLVEventsBatchBody(const std::vector<KqsKelvraEventQuery>& events) {
    // Starting from an explicit array makes an empty batch give {"events": []} instead of a null
    // list.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& event : events) {
        // A name that is not UTF-8 keeps its readable part; one bad event must not stop the batch.
        std::string name = event.eventName;
        if (!isWritable(nlohmann::json(name))) {
            // The replace handler writes U+FFFD for invalid bytes and parsing reads the text back:
            // "ab" followed by the byte FF becomes "ab" plus U+FFFD.
            name = nlohmann::json::parse(
                       nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
                       .get<std::string>();
        }
        nlohmann::json item{{"name", name}, {"ts", saturatingInt64(std::trunc(event.date.timeIntervalSince1970()))}};
        // Null parameters pass both branches silently. An array, or an object holding NaN or
        // invalid UTF-8, is logged, and the event still goes with its name and time.
        if (event.params.is_object() && isWritable(event.params)) {
            item["params"] = event.params;
        } else if (!event.params.is_null()) {
            KLVLogMessage(KlgLogLevel::error, __func__, "", "Event %@: parameters are not a JSON dictionary, left out", name);
        }
        list.push_back(std::move(item));
    }
    return nlohmann::json{{"events", std::move(list)}};
}

std::shared_ptr<KqsZipEventsQueryExecutor> KqsZipEventsQueryExecutor::create(double period, DispatchQueue& queue,
                                                                             Origin origin) {
    auto executor = std::make_shared<KqsZipEventsQueryExecutor>(Key{}, std::move(origin));
    std::weak_ptr<KqsZipEventsQueryExecutor> weak = executor;
    // The executor owns the timer, so the timer's block holds it only weakly; a strong capture
    // would keep both alive in a cycle. A weak pointer needs an object already owned by a
    // shared_ptr, hence a factory and not the constructor.
    executor->timer_ = Timer::scheduled(period, true, queue, [weak] {
        if (auto self = weak.lock()) self->sendAccumulatedEvents();
    });
    return executor;
}

KqsZipEventsQueryExecutor::~KqsZipEventsQueryExecutor() {
    if (timer_) timer_->invalidate();
}

void KqsZipEventsQueryExecutor::setSharedOrigin(Origin origin) {
    std::lock_guard lock(originMutex());
    sharedOrigin() = std::move(origin);
}

void KqsZipEventsQueryExecutor::execute(KqsKelvraEventQuery query) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(query));
}

std::vector<KqsKelvraEventQuery> KqsZipEventsQueryExecutor::eventsArray() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void KqsZipEventsQueryExecutor::sendAccumulatedEvents() {
    Origin origin = origin_;
    if (!origin) {
        std::lock_guard lock(originMutex());
        origin = sharedOrigin();
    }
    if (!origin) return;  // keep the events until a backend is installed
    std::vector<KqsKelvraEventQuery> batch;
    {
        std::lock_guard lock(mutex_);
        if (events_.empty()) return;
        // The swap empties the queue in one step under the lock, so of two concurrent sends the
        // later one finds nothing and no event lands in both batches.
        batch.swap(events_);
    }
    auto events = std::make_shared<const std::vector<KqsKelvraEventQuery>>(std::move(batch));
    std::weak_ptr<KqsZipEventsQueryExecutor> weak = weak_from_this();
    // The handler shares ownership of the batch so that it can put it back. If [a, b] fails after
    // c was logged, the queue becomes [c, a, b]. If the executor is gone by then, the batch is
    // dropped.
    origin(*events).catchError(MainQueue::shared(), [weak, events](const Error&) {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard lock(self->mutex_);
        self->events_.insert(self->events_.end(), events->begin(), events->end());
    });
}

DizEdavidIdeZaveZezavod::DizEdavidIdeZaveZezavod(double period, KqsZipEventsQueryExecutor::Origin origin)
    : executor_(KqsZipEventsQueryExecutor::create(period, MainQueue::shared(), std::move(origin))) {
    std::weak_ptr<KqsZipEventsQueryExecutor> weak = executor_;
    backgroundObserver_ = NotificationCenter::defaultCenter().addObserverForName(
        kDidEnterBackgroundNotification, nullptr, nullptr, [weak](const Notification&) {
            if (auto executor = weak.lock()) executor->sendAccumulatedEvents();
        });
}

DizEdavidIdeZaveZezavod::~DizEdavidIdeZaveZezavod() {
    NotificationCenter::defaultCenter().removeObserver(backgroundObserver_);
}

DizEdavidIdeZaveZezavod& DizEdavidIdeZaveZezavod::shared() {
    // The event sink keeps the raw pointer, so this object must never be deleted while that sink
    // is installed.
    static DizEdavidIdeZaveZezavod* instance = [] {
        auto* made = new DizEdavidIdeZaveZezavod(20);  // lives until the process ends
        KLVEventLoggerNew::setEventSink([made](const std::string& name, Date date, const nlohmann::json& params) {
            made->logEventWithEventName(name, date, params);
        });
        return made;
    }();
    return *instance;
}

void DizEdavidIdeZaveZezavod::logEventWithEventName(const std::string& name, Date date, const nlohmann::json& params) {
    // Only queues. The date is the caller's, so an event that waits or is sent again keeps its
    // original time.
    executor_->execute(KqsKelvraEventQuery{name, date, params});
}

void DizEdavidIdeZaveZezavod::sendAccumulatedEvents() { executor_->sendAccumulatedEvents(); }

}  // namespace kelvra
