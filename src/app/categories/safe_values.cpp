/*
 * Converts JSON values of uncertain type into flags, numbers and texts. Integer results go through
 * int64Safe and floating-point ones through doubleSafe, which sort a value into number, string,
 * null or unsupported. The pointer overloads check for null and forward to the reference
 * overloads, so the result of klvValueForKey can be passed straight in. Warnings share one
 * process-wide sink behind a mutex.
 */
#include "app/categories/safe_values.h"

#include <cstdio>
#include <limits>
#include <mutex>

#include "platform/foundation/decimal.h"
#include "platform/foundation/format.h"
#include "platform/foundation/numeric.h"

namespace kelvra {
namespace {

using json = nlohmann::json;

std::mutex& logSinkMutex() {
    static std::mutex mutex;
    return mutex;
}

KLVSafeValueLogSink& logSinkSlot() {
    static KLVSafeValueLogSink sink;
    return sink;
}

void logLine(const std::string& line) {
    // Locked for a single line, with the sink called inside the lock. A sink must therefore
    // neither install a sink nor convert an unsupported value, as both would take this mutex
    // again.
    std::lock_guard<std::mutex> lock(logSinkMutex());
    if (logSinkSlot()) {
        logSinkSlot()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

// `method` is the name of the public conversion, passed down by the shared helpers so that the
// warning tells which one met the value.
void warnUnsupported(const json& value, const char* method) {
    static const std::string kBanner = "!!!!!!!!!!!!!! WARNING !!!!!!!!!!!!!!!";
    logLine(kBanner);
    logLine("Unsupported values: " + value.dump() + " in -[NSObject(utils) " + method + "]");
    logLine(kBanner);
}

// The JSON library does not count booleans among its numbers, so they are admitted here; true
// converts as 1 and false as 0.
bool isNumber(const json& value) { return value.is_number() || value.is_boolean(); }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view skipSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    return text.substr(i);
}

// Sign and digits after white space, saturating; a text without digits reads 0.
std::int64_t integerFromText(std::string_view text) { return DecimalScanner(text).scanInt64().value_or(0); }

double doubleFromText(std::string_view text) { return doubleValue(text); }

// White space, an optional sign and leading zeros are skipped; then Y, y, T, t or a digit 1-9
// means YES.
bool boolFromText(std::string_view text) {
    // " -007" loses the blank, the sign and the zeros and is true by its 7; "0.5" stops at the
    // point and is false. Only the first remaining character decides, so "yes" and "Table" are
    // both true.
    text = skipSpace(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    // Empty texts and texts of zeros alone end here, which also keeps the read of text[i] within
    // bounds.
    if (i == text.size()) return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::int64_t int64FromNumber(const json& value) {
    // is_number_integer() also holds for unsigned values, so these are excluded here; a large one
    // would turn negative in a plain conversion.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // 18446744073709551615 becomes 9223372036854775807 instead of wrapping to -1.
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    return saturatingCast<std::int64_t>(value.get<double>());
}

double doubleFromNumber(const json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    return value.get<double>();
}

// Clamps before narrowing: 4294967296 gives 2147483647, where a bare cast would keep the low 32
// bits and give 0.
std::int32_t int32FromInt64(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

std::int64_t int64Safe(const json& value, const char* method) {
    if (isNumber(value)) return int64FromNumber(value);
    if (value.is_string()) return integerFromText(value.get_ref<const std::string&>());
    // Null passes silently as an expected absence; objects, arrays and binary values are reported,
    // and both cases return 0.
    if (!value.is_null()) warnUnsupported(value, method);
    return 0;
}

double doubleSafe(const json& value, const char* method) {
    if (isNumber(value)) return doubleFromNumber(value);
    if (value.is_string()) return doubleFromText(value.get_ref<const std::string&>());
    if (!value.is_null()) warnUnsupported(value, method);
    return 0;
}

}  // namespace

bool boolValueSafe(const json& value) {
    if (isNumber(value)) {
        if (value.is_boolean()) return value.get<bool>();
        // Compared as a double, so that 0.5 counts as true; going through an integer would lose
        // the fraction.
        if (value.is_number_float()) return value.get<double>() != 0;
        return int64FromNumber(value) != 0;
    }
    if (value.is_string()) return boolFromText(value.get_ref<const std::string&>());
    if (!value.is_null()) warnUnsupported(value, "boolValueSafe");
    return false;
}

std::int32_t intValueSafe(const json& value) {
    // A floating-point number is saturated straight to 32 bits. Everything else takes the 64-bit
    // path and is clamped afterwards, so the text "12.7" gives 12.
    if (value.is_number_float()) return saturatingCast<std::int32_t>(value.get<double>());
    return int32FromInt64(int64Safe(value, "intValueSafe"));
}

std::int64_t integerValueSafe(const json& value) { return int64Safe(value, "integerValueSafe"); }
std::int64_t longValueSafe(const json& value) { return int64Safe(value, "longValueSafe"); }
std::int64_t longLongValueSafe(const json& value) { return int64Safe(value, "longLongValueSafe"); }

float floatValueSafe(const json& value) { return static_cast<float>(doubleSafe(value, "floatValueSafe")); }
double doubleValueSafe(const json& value) { return doubleSafe(value, "doubleValueSafe"); }

std::string stringValueSafe(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_number_float()) return shortestDoubleText(value.get<double>());
    // Must come before the is_number_integer() test, which unsigned values pass too; there
    // 18446744073709551615 would be written as "-1".
    if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
    if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
    if (!value.is_null()) warnUnsupported(value, "stringValueSafe");
    return std::string();
}

json numberValueSafe(const json& value) {
    // The value is returned unchanged, so a boolean stays a JSON boolean and an integer keeps its
    // integer type.
    if (isNumber(value)) return value;
    // A string yields a floating-point number even for whole digits: "12" becomes 12.0. A text
    // without digits becomes 0, not null.
    if (value.is_string()) return json(doubleFromText(value.get_ref<const std::string&>()));
    return json();
}

bool boolValueSafe(const json* value) { return value ? boolValueSafe(*value) : false; }
std::int32_t intValueSafe(const json* value) { return value ? intValueSafe(*value) : 0; }
std::int64_t integerValueSafe(const json* value) { return value ? integerValueSafe(*value) : 0; }
std::int64_t longValueSafe(const json* value) { return value ? longValueSafe(*value) : 0; }
std::int64_t longLongValueSafe(const json* value) { return value ? longLongValueSafe(*value) : 0; }
float floatValueSafe(const json* value) { return value ? floatValueSafe(*value) : 0; }
double doubleValueSafe(const json* value) { return value ? doubleValueSafe(*value) : 0; }
std::string stringValueSafe(const json* value) { return value ? stringValueSafe(*value) : std::string(); }
json numberValueSafe(const json* value) { return value ? numberValueSafe(*value) : json(); }

const json* klvValueForKey(const json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    // The pointer refers into `object` and is valid only while that object lives and the member is
    // not removed. A member holding JSON null gives a pointer to that null, not nullptr.
    return it == object.end() ? nullptr : &*it;
}

void setSafeValueLogSink(KLVSafeValueLogSink sink) {
    // Taking the same mutex as logLine means the previous sink is no longer running once the new
    // one is in place.
    std::lock_guard<std::mutex> lock(logSinkMutex());
    logSinkSlot() = std::move(sink);
}

}  // namespace kelvra
