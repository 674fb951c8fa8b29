/*
 * Turns each crash-reporter call into a named record with a JSON object of its arguments, and
 * keeps the process-wide client in a slot that callers reach through shared and replace through
 * install.
 */
#include "platform/services/crash_reporter.h"

namespace kelvra {

std::shared_ptr<CrashReporter> CrashReporter::shared() { return detail::ServiceSlot<CrashReporter>::get(); }
void CrashReporter::install(std::shared_ptr<CrashReporter> client) {
    detail::ServiceSlot<CrashReporter>::install(std::move(client));
}
std::shared_ptr<CrashReporter> CrashReporter::makeDefault() {
    return std::make_shared<RecordingCrashReporter>();
}

void RecordingCrashReporter::recordError(const Error& error) {
    record("recordError", {{"domain", error.domain}, {"code", error.code}, {"description", error.description}});
}

void RecordingCrashReporter::logCustomEvent(const std::string& name, const nlohmann::json& attributes) {
    // Null attributes are stored as a JSON null, so the key is present either way.
    record("logCustomEvent", {{"name", name}, {"attributes", attributes}});
}

void RecordingCrashReporter::log(const std::string& line) { record("log", {{"line", line}}); }

}  // namespace kelvra
