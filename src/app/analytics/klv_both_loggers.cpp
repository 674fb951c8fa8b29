/*
 * Sends one event or user property to two loggers in turn, testing each separately so that a
 * missing one doesn't keep the other from getting it.
 */
#include "app/analytics/klv_both_loggers.h"

#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"

namespace kelvra {

void KLVLogEventOnBothLoggers(const std::string& name, const nlohmann::json& params) {
    // `empty()` is true for `{}` and `[]`, but not for a plain value such as 0 or "", which is
    // passed on as parameters.
    const bool plain = params.is_null() || params.empty();
    if (auto logger = KLVEventLogger::logger()) plain ? logger->logEvent(name) : logger->logEvent(name, params);
    if (auto logger = KLVEventLoggerNew::logger()) plain ? logger->logEvent(name) : logger->logEvent(name, params);
}

void KLVSetIdentityOnBothLoggers(const std::string& name, const std::string& value) {
    if (auto logger = KLVEventLogger::logger()) logger->setIdentity(name, value);
    if (auto logger = KLVEventLoggerNew::logger()) logger->setIdentity(name, value);
}

}  // namespace kelvra
