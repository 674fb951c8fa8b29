/*
 * Keeps the calls made to service clients and passes a text line for each to an optional
 * process-wide sink. The sink has its own lock, separate from the one that guards each client's
 * list.
 */
#include "platform/services/service_recorder.h"

#include <ostream>

namespace kelvra {

namespace {

std::mutex& debugSinkMutex() {
    static std::mutex m;
    return m;
}

ServiceDebugLogSink& debugSinkSlot() {
    static ServiceDebugLogSink sink;
    return sink;
}

// The sink is copied under the lock and called outside it, so it may itself replace the sink
// without deadlocking.
void writeDebugLine(const std::string& line) {
    ServiceDebugLogSink sink;
    {
        std::lock_guard lock(debugSinkMutex());
        sink = debugSinkSlot();
    }
    if (sink) sink(line);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const ServiceCall& call) {
    return os << call.service << ' ' << call.method << ' ' << call.arguments.dump();
}

void setServiceDebugLogSink(ServiceDebugLogSink sink) {
    std::lock_guard lock(debugSinkMutex());
    debugSinkSlot() = std::move(sink);
}

std::vector<ServiceCall> RecordingService::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<ServiceCall> RecordingService::calls(const std::string& method) const {
    std::lock_guard lock(mutex_);
    std::vector<ServiceCall> result;
    for (const auto& call : calls_) {
        if (call.method == method) result.push_back(call);
    }
    return result;
}

void RecordingService::clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void RecordingService::record(std::string method, nlohmann::json arguments) {
    ServiceCall call{service_, std::move(method), std::move(arguments)};
    std::string line = service_ + " " + call.method;
    if (!call.arguments.is_null()) {
        line += ' ';
        // Replaces invalid UTF-8, where a plain dump() would throw.
        line += call.arguments.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    // Logged before it is stored and without holding mutex_, so a sink that reads calls() does not
    // block, but does not see this call yet.
    writeDebugLine(line);
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

}  // namespace kelvra
