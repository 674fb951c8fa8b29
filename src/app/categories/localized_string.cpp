/*
 * Fetches translated texts by key, falling back to the key itself, and reports misses to a
 * replaceable log. A variant lookup first tries its own key silently, then joins the plain path
 * through p_stringOrNilForKeyOrErrorToLog, the one place that logs. The sink is process-wide state
 * guarded by one mutex.
 */
#include "app/categories/localized_string.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/foundation/digest.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& sinkSlot() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

void logError(const std::string& message) {
    // The sink runs while the mutex is held, so it must not install another sink or look up a
    // missing key itself: std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(sinkMutex());
    if (sinkSlot()) {
        sinkSlot()(message);
    } else {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

}  // namespace

std::optional<std::string> YQLocalizedString::p_stringOrNilForKey(std::string_view key) {
    std::string text = localizedString(key);  // the key itself when there is no translation
    if (text == key) {
        return std::nullopt;
    }
    return text;
}

std::string YQLocalizedString::p_stringOrNilForKeyOrErrorToLog(std::string_view key) {
    if (std::optional<std::string> text = p_stringOrNilForKey(key)) {
        return *std::move(text);
    }
    logError(stringWithFormat("Unrecognized localized key: '%@'", {key}));
    return std::string(key);
}

std::string YQLocalizedString::stringForKey(std::string_view key) { return p_stringOrNilForKeyOrErrorToLog(key); }

std::string YQLocalizedString::stringForKeyAbIndex(std::string_view key, std::int32_t abIndex) {
    // Key "title" with index 2 looks up "title__ab2".
    if (std::optional<std::string> variant = p_stringOrNilForKey(stringWithFormat("%@__ab%i", {key, abIndex}))) {
        return *std::move(variant);
    }
    return stringForKey(key);
}

void YQLocalizedString::setErrorLogSink(std::function<void(const std::string& message)> sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sinkSlot() = std::move(sink);
}

std::string MD5(std::string_view text) {
    // A string_view may carry zero bytes inside; "ab\0c" is digested as "ab".
    const std::size_t zero = text.find('\0');
    return digest::md5Hex(zero == std::string_view::npos ? text : text.substr(0, zero));
}

}  // namespace kelvra
