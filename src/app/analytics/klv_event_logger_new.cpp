#include "app/analytics/klv_event_logger_new.h"

#include <mutex>

#include "app/analytics/klv_log.h"

namespace kelvra {

namespace {

std::mutex& senderMutex() {
    static std::mutex mutex;
    return mutex;
}

KLVEventLoggerNew::IdentitySender& identitySender() {
    static KLVEventLoggerNew::IdentitySender sender;
    return sender;
}

void send(const char* operation, const std::optional<std::string>& name, const std::optional<std::string>& value) {
    if (!name) return;
    KLVEventLoggerNew::IdentitySender sender;
    {
        std::lock_guard lock(senderMutex());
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
    static const auto shared = std::make_shared<KLVEventLoggerNew>();
    return shared;
}

void KLVEventLoggerNew::setIdentitySender(IdentitySender sender) {
    std::lock_guard lock(senderMutex());
    identitySender() = std::move(sender);
}

void KLVEventLoggerNew::setIdentityOnce(const std::optional<std::string>& name,
                                        const std::optional<std::string>& value) {
    send(kSetUserIdentityOnceOperation, name, value);
}

}  // namespace kelvra
