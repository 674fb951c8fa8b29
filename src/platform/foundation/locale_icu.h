#pragma once
// Private to the foundation's sources: the ICU objects behind Locale and TimeZone, and string
// conversions. Never include this from a public header.

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <string_view>

namespace kelvra {

class Locale;
class TimeZone;

icu::Locale icuLocale(const Locale& locale);
// The zone's ICU object, shared and never changed.
const icu::TimeZone& icuTimeZone(const TimeZone& zone);

inline icu::UnicodeString toIcu(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

inline std::string fromIcu(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace kelvra
