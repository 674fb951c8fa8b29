#pragma once
// The crash and event reporter: recorded errors and custom events with attributes.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"
#include "platform/services/service_recorder.h"

namespace kelvra {

class CrashReporter {
public:
    virtual ~CrashReporter() = default;

    // Records a caught error (not a crash).
    virtual void recordError(const Error& error) = 0;
    // A custom event with its attributes (a JSON object, or null for none).
    virtual void logCustomEvent(const std::string& name, const nlohmann::json& attributes) = 0;
    // A breadcrumb line kept with the next report (nothing by default).
    virtual void log(const std::string& /*line*/) {}

    // The process-wide client (a RecordingCrashReporter unless another was installed).
    static std::shared_ptr<CrashReporter> shared();
    // nullptr puts a fresh recording client back on the next `shared()`.
    static void install(std::shared_ptr<CrashReporter> client);
    static std::shared_ptr<CrashReporter> makeDefault();
};

// Records each call: "recordError" {domain, code, description}; "logCustomEvent" {name, attributes};
// "log" {line}.
class RecordingCrashReporter final : public CrashReporter, public RecordingService {
public:
    RecordingCrashReporter() : RecordingService("crash-reporter") {}
    void recordError(const Error& error) override;
    void logCustomEvent(const std::string& name, const nlohmann::json& attributes) override;
    void log(const std::string& line) override;
};

}  // namespace kelvra
