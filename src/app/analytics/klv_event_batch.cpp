#include "app/analytics/klv_event_batch.h"

#include <cmath>

#include "app/analytics/klv_event_logger_new.h"
#include "app/analytics/klv_log.h"

namespace kelvra {

namespace {

std::mutex& senderMutex() {
    static std::mutex mutex;
    return mutex;
}

KqsZipEventsQueryExecutor::BatchSender& batchSender() {
    static KqsZipEventsQueryExecutor::BatchSender sender;
    return sender;
}

}  // namespace

nlohmann::json KLVEventsBatchBody(const std::vector<KqsKelvraEventQuery>& events) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& event : events) {
        nlohmann::json item{{"name", event.eventName},
                            {"ts", static_cast<int64_t>(std::trunc(event.date.timeIntervalSince1970()))}};
        if (event.params.is_object()) {
            item["params"] = event.params;
        } else if (!event.params.is_null()) {
            KLVLogMessage(2, __func__, "", "Event %@: parameters are not a dictionary, left out", event.eventName);
        }
        list.push_back(std::move(item));
    }
    return nlohmann::json{{"events", std::move(list)}};
}

std::shared_ptr<KqsZipEventsQueryExecutor> KqsZipEventsQueryExecutor::create(double period, DispatchQueue& queue) {
    auto executor = std::make_shared<KqsZipEventsQueryExecutor>(Key{});
    std::weak_ptr<KqsZipEventsQueryExecutor> weak = executor;
    executor->timer_ = Timer::scheduled(period, true, queue, [weak] {
        if (auto self = weak.lock()) self->sendAccumulatedEvents();
    });
    return executor;
}

KqsZipEventsQueryExecutor::~KqsZipEventsQueryExecutor() {
    if (timer_) timer_->invalidate();
}

void KqsZipEventsQueryExecutor::setBatchSender(BatchSender sender) {
    std::lock_guard lock(senderMutex());
    batchSender() = std::move(sender);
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
    BatchSender sender;
    {
        std::lock_guard lock(senderMutex());
        sender = batchSender();
    }
    if (!sender) return;  // keep the events until a backend is installed
    std::vector<KqsKelvraEventQuery> batch;
    {
        std::lock_guard lock(mutex_);
        if (events_.empty()) return;
        batch.swap(events_);
    }
    auto body = KLVEventsBatchBody(batch);
    auto shared = std::make_shared<std::vector<KqsKelvraEventQuery>>(std::move(batch));
    std::weak_ptr<KqsZipEventsQueryExecutor> weak = weak_from_this();
    sender(body, [weak, shared](bool ok) {
        if (ok) return;
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard lock(self->mutex_);
        for (auto& event : *shared) self->events_.push_back(std::move(event));
    });
}

DizEdavidIdeZaveZezavod::DizEdavidIdeZaveZezavod(double period)
    : executor_(KqsZipEventsQueryExecutor::create(period, MainQueue::shared())) {}

DizEdavidIdeZaveZezavod& DizEdavidIdeZaveZezavod::shared() {
    static DizEdavidIdeZaveZezavod* instance = [] {
        auto* made = new DizEdavidIdeZaveZezavod(20);
        KLVEventLoggerNew::setEventSink([made](const std::string& name, Date date, const nlohmann::json& params) {
            made->logEventWithEventName(name, date, params);
        });
        return made;
    }();
    return *instance;
}

void DizEdavidIdeZaveZezavod::logEventWithEventName(const std::string& name, Date date, const nlohmann::json& params) {
    executor_->execute(KqsKelvraEventQuery{name, date, params});
}

void DizEdavidIdeZaveZezavod::sendAccumulatedEvents() { executor_->sendAccumulatedEvents(); }

}  // namespace kelvra
