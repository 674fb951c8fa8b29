/*
 * Turns log calls into event objects and carries them to sinks. A formatted call builds its event
 * on the caller's thread and passes it through an area's facade to the sink behind it, which reads
 * the event's message to write a line or store a copy, or drops it. The areas share one
 * process-wide structure whose mutex guards only the reading and replacing of pointers, so no sink
 * runs under it. Installation puts the system sinks in place first and then routes service and
 * diagnostic lines into the default area.
 */
#include "app/analytics/klv_log.h"

#include <sys/stat.h>
#include <syslog.h>

#include <cstdlib>
#include <ostream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/diagnostic_log.h"
#include "platform/services/crash_reporter.h"
#include "platform/services/service_recorder.h"

namespace kelvra {

// The range is tested on the int, before the cast: the enum is eight bits wide, so 258 would
// otherwise become 2 and pass for error.
std::optional<KlgLogLevel> KlgLogLevelFromRawValue(int rawValue) {
    if (rawValue < 0 || rawValue > 2) return std::nullopt;
    return static_cast<KlgLogLevel>(rawValue);
}

std::string KLVDescription(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    // Indent -1 keeps the JSON on one line. The replace handler puts U+FFFD where a string holds
    // invalid UTF-8; the default handler would throw out of a log call.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

KlgLogEventWithParams::KlgLogEventWithParams(KlgLogLevel level, std::string event, nlohmann::json parameters)
    : level_(level), key_(std::move(event)), parameters_(std::make_shared<const nlohmann::json>(std::move(parameters))) {}

std::string KlgLogEventWithParams::message() const {
    // An empty object or array counts as no parameters, but an empty JSON string does not. Key
    // "tap" with {} gives "tap", with {"n":1} it gives "tap {"n":1}".
    if (parameters_->is_null() || parameters_->empty()) return key_;
    return key_ + " " + KLVDescription(*parameters_);
}

void KlgLog::log(KlgLogLevel level, const nlohmann::json& params, std::string_view format,
                 std::initializer_list<FormatArg> args) {
    // The event is a temporary that ends with this call, so a sink that needs it later has to copy
    // level and message, as KlgMemoryLog does.
    log(KlgLogEventWithParams(level, stringWithFormat(format, args), params));
}

void KlgLog::log(KlgLogLevel level, std::string_view format, std::initializer_list<FormatArg> args) {
    log(KlgLogEventDefault(level, stringWithFormat(format, args)));
}

// ---- system log

namespace {

struct LevelStyle {
    const char* prefix;
    int priority;
};

// A value outside the three enumerators leaves the switch and gets an empty prefix at notice
// priority.
LevelStyle styleForLevel(KlgLogLevel level) {
    switch (level) {
        case KlgLogLevel::error: return {"[ERROR]", LOG_ERR};
        case KlgLogLevel::info: return {"[INFO]", LOG_INFO};
        case KlgLogLevel::debug: return {"[DEBUG]", LOG_DEBUG};
    }
    return {"", LOG_NOTICE};
}

}  // namespace

// Walks the bytes once, and each is either copied or escaped. A backslash is copied unchanged, so
// a typed "\n" and an escaped line break look alike in the result and the escaping cannot be
// undone.
std::string KlgEscapedLogText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    auto hex = [&](unsigned char byte) {
        out += "\\x";
        // The high four bits come first: byte 0x1B gives 1, then B, so "\x1B".
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Here "continue" moves on to the next byte of the loop, while "break" leaves only the
        // switch and lets the tests below decide.
        switch (c) {
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            hex(c);
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // A UTF-8 sequence stays when it is well formed and no C1 control (U+0080...U+009F, which
        // some terminals take as escapes); any other byte is written as "\xHH".
        const std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // The length test comes first so that the loop never reads past the end. With E2 82 as the
        // last two bytes, length is 3 and the test fails.
        bool wellFormed = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            wellFormed = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        // Reading text[i + 1] relies on wellFormed being true already. For C2 85 this escapes C2;
        // the next round meets 85, which cannot start a sequence, and escapes it too.
        if (wellFormed && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) wellFormed = false;
        if (!wellFormed) {
            // Only this one byte is consumed, so scanning resumes at the very next one: C3
            // followed by "A" gives "\xC3A" and the letter survives.
            hex(c);
            continue;
        }
        out.append(text.substr(i, length));
        // The loop's own ++i makes up the last step of the sequence.
        i += length - 1;
    }
    return out;
}

std::string KlgOsLog::lineForEvent(const KlgLogEvent& event) {
    return std::string(styleForLevel(event.level()).prefix) + " " + KlgEscapedLogText(event.message());
}

namespace {

// Whether the machine has a system log to write to: checked once, since every syslog() call
// without one tries (and fails) to connect anew.
bool journalAvailable() {
    // The static's initializer runs once even when several threads arrive together, and its answer
    // stays for the life of the process: a socket that appears later is not noticed.
    static const bool available = [] {
        struct stat st {};
        // stat follows symbolic links, so a /dev/log that links to a socket passes as well.
        if (::stat("/dev/log", &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
        ::openlog(nullptr, LOG_NDELAY, LOG_USER);
        return true;
    }();
    return available;
}

}  // namespace

void KlgOsLog::log(const KlgLogEvent& event) {
    // Relies on the enum's numeric order, debug < info < error. Returning here also spares dropped
    // records the building of their message.
    if (event.level() < minimumLevel_) return;
    const LevelStyle style = styleForLevel(event.level());
    const std::string line = lineForEvent(event);
    // A null stream switches this half off and leaves the journal unaffected.
    if (stream_) {
        // One write per line, so lines from several threads do not interleave.
        const std::string withNewline = line + "\n";
        std::fwrite(withNewline.data(), 1, withNewline.size(), stream_);
        // A stream other than standard error may be buffered; flushing hands the line on before
        // the call returns, so a crash right after does not lose it.
        std::fflush(stream_);
    }
    // journal_ is tested first, so a sink without the journal never triggers the check of the
    // socket.
    if (journal_ && journalAvailable()) {
        // The subsystem and category tag the journal entry; "%s" keeps the message from being read
        // as a format.
        syslog(LOG_USER | style.priority, "%s.%s %s", subsystem_.c_str(), category_.c_str(), line.c_str());
    }
}

// ---- memory log

void KlgMemoryLog::log(const KlgLogEvent& event) {
    // Built before the lock is taken, so the event's message() runs outside the mutex and only a
    // move happens under it.
    Record record{event.level(), event.message()};
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
}

std::vector<KlgMemoryLog::Record> KlgMemoryLog::records() const {
    std::lock_guard lock(mutex_);
    // The copy is made while the lock is still held; a reference would let callers read the vector
    // while another thread appends.
    return records_;
}

void KlgMemoryLog::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

// ---- the facade and its areas

KlvLog::KlvLog(std::shared_ptr<KlgLog> origin)
    : origin_(origin ? std::move(origin) : std::make_shared<KlgNullLog>()) {}

namespace {

// One slot per area, all guarded by the mutex. An empty slot stands for the null sink until read()
// fills it.
struct Areas {
    std::mutex mutex;
    std::shared_ptr<KlvLog> defaultArea;
    std::shared_ptr<KlvLog> network;
    std::shared_ptr<KlvLog> ui;
};

// Never destroyed: threads still at work while the process exits may log.
Areas& areas() {
    static auto* a = new Areas;
    return *a;
}

// Filling the slot under the lock gives simultaneous first readers the same area. The returned
// pointer shares ownership, so a caller can finish logging to an area that is being replaced.
std::shared_ptr<KlvLog> read(std::shared_ptr<KlvLog> Areas::*slot) {
    auto& a = areas();
    std::lock_guard lock(a.mutex);
    auto& area = a.*slot;
    if (!area) area = std::make_shared<KlvLog>(std::make_shared<KlgNullLog>());
    return area;
}

void write(std::shared_ptr<KlvLog> Areas::*slot, std::shared_ptr<KlvLog> log) {
    auto& a = areas();
    std::lock_guard lock(a.mutex);
    a.*slot = std::move(log);
}

}  // namespace

std::shared_ptr<KlvLog> KlvLog::defaultLog() { return read(&Areas::defaultArea); }
std::shared_ptr<KlvLog> KlvLog::network() { return read(&Areas::network); }
std::shared_ptr<KlvLog> KlvLog::ui() { return read(&Areas::ui); }
void KlvLog::setDefault(std::shared_ptr<KlvLog> log) { write(&Areas::defaultArea, std::move(log)); }
void KlvLog::setNetwork(std::shared_ptr<KlvLog> log) { write(&Areas::network, std::move(log)); }
void KlvLog::setUi(std::shared_ptr<KlvLog> log) { write(&Areas::ui, std::move(log)); }

std::ostream& operator<<(std::ostream& os, KlgLogLevel level) {
    switch (level) {
        case KlgLogLevel::debug: return os << "debug";
        case KlgLogLevel::info: return os << "info";
        case KlgLogLevel::error: return os << "error";
    }
    return os << "level(" << static_cast<int>(level) << ")";
}

std::ostream& operator<<(std::ostream& os, const KlgMemoryLog::Record& record) {
    return os << record.level << ": " << record.message;
}

// Only the exact text "1" counts, so "true" leaves info. The pointer is tested first because a
// string_view must not be built from null.
KlgLogLevel KLVSystemLogMinimumLevel(bool debugBuild, const char* debugSetting) {
    if (debugBuild || (debugSetting && std::string_view(debugSetting) == "1")) return KlgLogLevel::debug;
    return KlgLogLevel::info;
}

void KLVInstallSystemLog(const std::string& subsystem) {
#ifdef NDEBUG
    constexpr bool debugBuild = false;
#else
    constexpr bool debugBuild = true;
#endif
    // The environment is read at installation only; each sink keeps its level as a constant, so
    // later changes have no effect until the next installation.
    const auto level = KLVSystemLogMinimumLevel(debugBuild, std::getenv("KELVRA_DEBUG_LOG"));
    const auto sink = [&](const char* category) {
        return std::make_shared<KlvLog>(std::make_shared<KlgOsLog>(subsystem, category, stderr, true, level));
    };
    KlvLog::setDefault(sink("default"));
    KlvLog::setNetwork(sink("network"));
    KlvLog::setUi(sink("ui"));
    KLVRouteServiceDebugLog();
}

void KLVRouteServiceDebugLog() {
    // The line is passed as an argument to "%@" and not as the format, so percent signs in it are
    // not read as directives.
    setServiceDebugLogSink([](const std::string& line) { KLVLogMessage(KlgLogLevel::debug, __func__, "", "%@", line); });
    setDiagnosticLogSink([](DiagnosticLevel level, const std::string& line) {
        // Any level other than error and info is logged as debug.
        KLVLogMessage(level == DiagnosticLevel::error  ? KlgLogLevel::error
                      : level == DiagnosticLevel::info ? KlgLogLevel::info
                                                       : KlgLogLevel::debug,
                      __func__, "",
                      "%@", line);
    });
}

// ---- the log function

void KLVLogMessageArgs(KlgLogLevel level, const char* /*function*/, const char* /*tag*/, const char* format,
                       std::span<const FormatArg> args) {
    // KLVLogMessage makes this test itself, but direct callers depend on it here.
    if (format == nullptr) return;
    KlvLog::defaultLog()->log(KlgLogEventDefault(level, stringWithFormat(format, args)));
}

void KLVLogError(const Error& error) {
    KLVLogMessage(KlgLogLevel::error, nullptr, "", "%@", error.description);
    CrashReporter::shared()->recordError(error);
}

// Without this overload an optional would match the catch-all template, which does nothing, and
// its error would be lost. An empty optional is neither logged nor recorded.
void KLVLogError(const std::optional<Error>& error) {
    if (error) KLVLogError(*error);
}

}  // namespace kelvra
