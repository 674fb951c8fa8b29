#pragma once
// Tolerant conversions of decoded JSON values, through which every reader of backend replies
// turns a field into a flag, a number or a text.
//
// The backend is not consistent about types, so a number and a numeric string convert alike;
// null converts to the neutral value (NO, 0, "", no number) silently; any other value (object,
// array, binary) converts to the neutral value with a three-line warning in the system log.
// Every conversion also accepts a null pointer (an absent value), which gives the neutral value
// without a warning.
//
// Numeric strings are read without the C library and without a locale: leading white space is
// skipped, then an optional sign, digits and (for the floating-point conversions) a "." fraction
// and an exponent; reading stops at the first character that does not fit, and a string without
// digits reads 0, so "nan", "inf" and "0x1A" all read 0. The integer conversions read only the
// integer part ("12.7" gives 12). Values beyond a type's range saturate.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kelvra {

bool boolValueSafe(const nlohmann::json& value);
std::int32_t intValueSafe(const nlohmann::json& value);
std::int64_t integerValueSafe(const nlohmann::json& value);
std::int64_t longValueSafe(const nlohmann::json& value);
std::int64_t longLongValueSafe(const nlohmann::json& value);
float floatValueSafe(const nlohmann::json& value);
double doubleValueSafe(const nlohmann::json& value);
// A number's text ("1" for true, "12.7", "42"); a string itself.
std::string stringValueSafe(const nlohmann::json& value);
// A number itself; a string's double value as a number; null (no number) for anything else,
// without a warning.
nlohmann::json numberValueSafe(const nlohmann::json& value);

bool boolValueSafe(const nlohmann::json* value);
std::int32_t intValueSafe(const nlohmann::json* value);
std::int64_t integerValueSafe(const nlohmann::json* value);
std::int64_t longValueSafe(const nlohmann::json* value);
std::int64_t longLongValueSafe(const nlohmann::json* value);
float floatValueSafe(const nlohmann::json* value);
double doubleValueSafe(const nlohmann::json* value);
std::string stringValueSafe(const nlohmann::json* value);
nlohmann::json numberValueSafe(const nlohmann::json* value);

// The member `key` of an object, or nullptr when `object` is not an object or has no such member.
// Feed it to the conversions above: `intValueSafe(klvValueForKey(reply, "count"))`.
const nlohmann::json* klvValueForKey(const nlohmann::json& object, std::string_view key);

// Where the warnings go: the system log (standard error) unless a test installs a sink; each
// call receives one line. nullptr restores the system log. Thread-safe.
using KLVSafeValueLogSink = std::function<void(const std::string& line)>;
void setSafeValueLogSink(KLVSafeValueLogSink sink);

}  // namespace kelvra
