#pragma once
// The log function and the log layer.
//
// Every class writes its diagnostic messages through `KLVLogMessage` and reports caught errors
// through `KLVLogError`. Both end in `KlvLog`, a facade with three areas (`defaultLog()`,
// `network()`, `ui()`), each forwarding records to a sink (`KlgLog`). Every area starts with the
// null sink, so nothing is written until someone installs another one: the desktop host installs
// the system-log sink (`KLVInstallSystemLog`); tests install a recording sink (`KlgMemoryLog`).
//
// Threads: the log function and the `KlgLog` helpers may be called from any thread; they format
// on the caller's thread and call the sink synchronously. Replacing an area is safe at any time
// and takes effect for later records.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/error.h"
#include "platform/foundation/format.h"

namespace kelvra {

enum class KlgLogLevel : std::uint8_t { debug = 0, info = 1, error = 2 };

// The level of a raw value; none above 2.
std::optional<KlgLogLevel> KlgLogLevelFromRawValue(int rawValue);

// A log record.
class KlgLogEvent {
public:
    virtual ~KlgLogEvent() = default;
    virtual KlgLogLevel level() const = 0;
    virtual std::string message() const = 0;
};

class KlgLogEventDefault final : public KlgLogEvent {
public:
    KlgLogEventDefault(KlgLogLevel level, std::string message)
        : level_(level), message_(std::move(message)) {}
    KlgLogLevel level() const override { return level_; }
    std::string message() const override { return message_; }

private:
    const KlgLogLevel level_;
    const std::string message_;
};

// A record of a key and parameters; its message is the key alone when there are no parameters,
// else the key, a blank and the parameters' description.
class KlgLogEventWithParams final : public KlgLogEvent {
public:
    KlgLogEventWithParams(KlgLogLevel level, std::string event, nlohmann::json parameters);
    KlgLogLevel level() const override { return level_; }
    std::string message() const override;
    const std::string& key() const { return key_; }
    const nlohmann::json& parameters() const { return *parameters_; }

private:
    const KlgLogLevel level_;
    const std::string key_;
    const std::shared_ptr<const nlohmann::json> parameters_;  // never null
};

// The description of a value as "%@" prints it: a text as it stands, anything else as compact JSON.
std::string KLVDescription(const nlohmann::json& value);

// A log sink.
class KlgLog {
public:
    virtual ~KlgLog() = default;
    virtual void log(const KlgLogEvent& event) = 0;

    // Formats the text from `format` and `args` and logs a KlgLogEventWithParams with that key.
    void log(KlgLogLevel level, const nlohmann::json& params, std::string_view format,
             std::initializer_list<FormatArg> args = {});
    void debug(const nlohmann::json& params, std::string_view format, std::initializer_list<FormatArg> args = {}) {
        log(KlgLogLevel::debug, params, format, args);
    }
    void info(const nlohmann::json& params, std::string_view format, std::initializer_list<FormatArg> args = {}) {
        log(KlgLogLevel::info, params, format, args);
    }
    void error(const nlohmann::json& params, std::string_view format, std::initializer_list<FormatArg> args = {}) {
        log(KlgLogLevel::error, params, format, args);
    }
    // Formats the text and logs a KlgLogEventDefault.
    void log(KlgLogLevel level, std::string_view format, std::initializer_list<FormatArg> args = {});
};

// Drops every record.
class KlgNullLog final : public KlgLog {
public:
    using KlgLog::log;
    void log(const KlgLogEvent&) override {}
};

// A message made safe for a line of a log: line breaks and tabs read "\n", "\r" and "\t", every
// other control character (C0, DEL and the C1 controls of UTF-8) and every byte of malformed UTF-8
// "\xHH", so that outside text can neither start a forged line nor send a terminal escape.
// Everything else stays as written.
std::string KlgEscapedLogText(std::string_view text);

// The system log: one line "[DEBUG] ", "[INFO] " or "[ERROR] " followed by the message (escaped
// with KlgEscapedLogText), written to `stream` (standard error by default) and, when `journal` is
// set, to the system journal (syslog; nothing when the machine has no /dev/log, checked once).
// Records below `minimumLevel` are dropped.
class KlgOsLog final : public KlgLog {
public:
    KlgOsLog(std::string subsystem, std::string category, std::FILE* stream = stderr, bool journal = true,
             KlgLogLevel minimumLevel = KlgLogLevel::debug)
        : subsystem_(std::move(subsystem)),
          category_(std::move(category)),
          stream_(stream),
          journal_(journal),
          minimumLevel_(minimumLevel) {}
    using KlgLog::log;
    void log(const KlgLogEvent& event) override;

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    // The line written for a record: prefix, a blank, the message.
    static std::string lineForEvent(const KlgLogEvent& event);

private:
    const std::string subsystem_;
    const std::string category_;
    std::FILE* const stream_;
    const bool journal_;
    const KlgLogLevel minimumLevel_;
};

// Keeps every record in memory (level and message), for tests and diagnostics. Thread-safe.
class KlgMemoryLog final : public KlgLog {
public:
    struct Record {
        KlgLogLevel level;
        std::string message;
        friend bool operator==(const Record&, const Record&) = default;
    };
    using KlgLog::log;
    void log(const KlgLogEvent& event) override;
    std::vector<Record> records() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
};

// The log facade: hands every record to its origin.
class KlvLog final : public KlgLog {
public:
    // A null origin is taken as the null sink.
    explicit KlvLog(std::shared_ptr<KlgLog> origin);
    using KlgLog::log;
    void log(const KlgLogEvent& event) override { origin_->log(event); }
    const std::shared_ptr<KlgLog>& origin() const { return origin_; }

    // The three areas; each starts as a KlvLog over a KlgNullLog, made on first read.
    static std::shared_ptr<KlvLog> defaultLog();
    static std::shared_ptr<KlvLog> network();
    static std::shared_ptr<KlvLog> ui();
    // Replace an area (nullptr puts a null-sink area back).
    static void setDefault(std::shared_ptr<KlvLog> log);
    static void setNetwork(std::shared_ptr<KlvLog> log);
    static void setUi(std::shared_ptr<KlvLog> log);

private:
    const std::shared_ptr<KlgLog> origin_;
};

std::ostream& operator<<(std::ostream& os, KlgLogLevel level);
std::ostream& operator<<(std::ostream& os, const KlgMemoryLog::Record& record);

// The lowest level the system log writes: debug in a debug build or when the user turned debug
// lines on ("KELVRA_DEBUG_LOG" set to "1", given as `debugSetting`), info otherwise.
KlgLogLevel KLVSystemLogMinimumLevel(bool debugBuild, const char* debugSetting);

// Installs the system-log sink (standard error and the journal) in all three areas, at the level
// KLVSystemLogMinimumLevel gives for this build and environment, and routes
// the service stand-ins' debug lines and the platform's diagnostic lines into the log
// (KLVRouteServiceDebugLog).
void KLVInstallSystemLog(const std::string& subsystem = "kelvrapro");
// Routes every call of the service stand-ins (platform/services) to `KLVLogMessage` at debug
// level, and the diagnostic lines of platform/foundation (diagnostic_log.h) at their own level.
void KLVRouteServiceDebugLog();

// The log function. `function` and `tag` are accepted and not used. A null `format` logs nothing; otherwise the message is `format` filled
// with `args` (printf-style with "%@", see platform/foundation/format.h) and goes to the default
// area.
void KLVLogMessageArgs(KlgLogLevel level, const char* function, const char* tag, const char* format,
                       std::span<const FormatArg> args);

template <typename... Args>
void KLVLogMessage(KlgLogLevel level, const char* function, const char* tag, const char* format, Args&&... args) {
    if (format == nullptr) return;
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(std::forward<Args>(args))...};
    KLVLogMessageArgs(level, function, tag, format, std::span<const FormatArg>(list.data(), list.size()));
}

// Logs the description of an error at error level and records the error with the crash reporter.
// Any other object is ignored.
void KLVLogError(const Error& error);
void KLVLogError(const std::optional<Error>& error);
template <typename T>
void KLVLogError(const T&) {}

}  // namespace kelvra
