#include "app/analytics/klv_event_logger_new.h"

#include <cinttypes>
#include <cstdio>

#include "app/analytics/klv_event_batch.h"
#include "app/analytics/klv_log.h"

namespace kelvra {

namespace {

std::mutex& hooksMutex() {
    static std::mutex mutex;
    return mutex;
}

KLVEventLoggerNew::IdentitySender& identitySender() {
    static KLVEventLoggerNew::IdentitySender sender;
    return sender;
}

KLVEventLoggerNew::EventSink& eventSink() {
    static KLVEventLoggerNew::EventSink sink;
    return sink;
}

void send(const char* operation, const std::optional<std::string>& name, const std::optional<std::string>& value) {
    if (!name) return;
    KLVEventLoggerNew::IdentitySender sender;
    {
        std::lock_guard lock(hooksMutex());
        sender = identitySender();
    }
    if (!sender) {
        KLVLogMessage(0, __func__, "", "No backend for the identity %@", *name);
        return;
    }
    sender(operation, *name, value.value_or(std::string()));
}

}  // namespace

std::shared_ptr<KLVEventLoggerNew> KLVEventLoggerNew::logger() {
    static const auto shared = [] {
        DizEdavidIdeZaveZezavod::shared();  // routes the events into the batched upload
        return std::make_shared<KLVEventLoggerNew>();
    }();
    return shared;
}

void KLVEventLoggerNew::setIdentitySender(IdentitySender sender) {
    std::lock_guard lock(hooksMutex());
    identitySender() = std::move(sender);
}

void KLVEventLoggerNew::setEventSink(EventSink sink) {
    std::lock_guard lock(hooksMutex());
    eventSink() = std::move(sink);
}

std::string KLVEventLoggerNew::formatInt(int32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId32, value);
    return text;
}

std::string KLVEventLoggerNew::formatNSInt(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    return text;
}

std::string KLVEventLoggerNew::formatFloat(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

void KLVEventLoggerNew::setIdentity(const std::optional<std::string>& name, const std::optional<std::string>& value) {
    if (!name) return;
    KLVLogMessage(1, __func__, "", "SetIdentity %@ => %@", *name, value.value_or(std::string()));
    send(kSetUserIdentityOperation, name, value);
}

void KLVEventLoggerNew::setIdentityOnce(const std::optional<std::string>& name,
                                        const std::optional<std::string>& value) {
    send(kSetUserIdentityOnceOperation, name, value);
}

void KLVEventLoggerNew::setIdentityAdd(const std::optional<std::string>& name,
                                       const std::optional<std::string>& value) {
    send(kSetUserIdentityAddOperation, name, value);
}

void KLVEventLoggerNew::setIdentityInt(const std::optional<std::string>& n, int32_t v) { setIdentity(n, formatInt(v)); }
void KLVEventLoggerNew::setIdentityOnceInt(const std::optional<std::string>& n, int32_t v) {
    setIdentityOnce(n, formatInt(v));
}
void KLVEventLoggerNew::setIdentityAddInt(const std::optional<std::string>& n, int32_t v) {
    setIdentityAdd(n, formatInt(v));
}
void KLVEventLoggerNew::setIdentityNSInt(const std::optional<std::string>& n, int64_t v) {
    setIdentity(n, formatNSInt(v));
}
void KLVEventLoggerNew::setIdentityOnceNSInt(const std::optional<std::string>& n, int64_t v) {
    setIdentityOnce(n, formatNSInt(v));
}
void KLVEventLoggerNew::setIdentityAddNSInt(const std::optional<std::string>& n, int64_t v) {
    setIdentityAdd(n, formatNSInt(v));
}
void KLVEventLoggerNew::setIdentityFloat(const std::optional<std::string>& n, float v) {
    setIdentity(n, formatFloat(v));
}
void KLVEventLoggerNew::setIdentityOnceFloat(const std::optional<std::string>& n, float v) {
    setIdentityOnce(n, formatFloat(v));
}
void KLVEventLoggerNew::setIdentityAddFloat(const std::optional<std::string>& n, float v) {
    setIdentityAdd(n, formatFloat(v));
}

void KLVEventLoggerNew::logEvent(const std::optional<std::string>& name) { logEvent(name, nlohmann::json()); }

void KLVEventLoggerNew::logEvent(const std::optional<std::string>& name, const nlohmann::json& params) {
    const std::string eventName = name.value_or(std::string());
    KLVLogMessage(1, __func__, "", "Log event %@, params %@", eventName, params.is_null() ? "(null)" : params.dump());
    EventSink sink;
    {
        std::lock_guard lock(hooksMutex());
        sink = eventSink();
    }
    if (sink) {
        sink(eventName, Date::now(), params);
    } else {
        KLVLogMessage(0, __func__, "", "No backend for the event %@", eventName);
    }
    std::shared_ptr<KLVEventLoggerNewDelegate> delegate;
    {
        std::lock_guard lock(delegateMutex_);
        delegate = delegate_.lock();
    }
    if (delegate) delegate->eventLoggerDidLoggedEvent(*this, eventName);
}

void KLVEventLoggerNew::setDelegate(std::weak_ptr<KLVEventLoggerNewDelegate> delegate) {
    std::lock_guard lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

}  // namespace kelvra
