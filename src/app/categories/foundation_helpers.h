#pragma once
// Small helpers on platform types that several features share: millisecond timestamps, the
// user's language, hexadecimal text of bytes, a person's full name, old-device detection and the
// arrow action name.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/date.h"

namespace kelvra {

class Locale;

// The date `milliseconds` after 1970-01-01 UTC.
Date dateWithLongLongTimeIntervalSince1970(std::int64_t milliseconds);
// The date's milliseconds since 1970, truncated toward zero (saturating; NaN gives 0).
std::int64_t longLongTimeIntervalSince1970(Date date);

// The locale's language code («en»).
std::string klv_languageCode(const Locale& locale);
// True when the lower-cased language code contains "ru".
bool klv_isRuLocale(const Locale& locale);

// Each byte as two upper-case hexadecimal digits. With spaces, a line break follows every 16th
// byte and a blank every other 4th byte (also after the last byte when it ends a group).
std::string hexRepresentationWithSpaces_AS(std::span<const std::uint8_t> bytes, bool spaces);
std::string hexRepresentationWithSpaces_AS(std::string_view bytes, bool spaces);

// The non-empty names of a person joined by one space ("" for none).
std::string klv_fullName(const std::optional<std::string>& firstName, const std::optional<std::string>& lastName);

// A copy of the value.
template <typename T>
T copyAutoreleased(const T& value) {
    return value;
}

// True for the machine identifiers of devices too old for progressive image loading; false for
// every other identifier, the simulator and an unknown device.
bool klv_isOldDevice(std::string_view machineIdentifier);

// The text as a URL, when it is one: not empty, only characters that a URL may hold (ASCII letters,
// digits, "-._~:/?#[]@!$&'()*+,;=") and percent signs that start a two-digit hexadecimal escape.
// Anything else (blanks, control characters, non-ASCII letters, a stray "%") gives none.
std::optional<std::string> klv_URLWithString(std::string_view text);
// The same for the running device (its machine identifier from the device profile).
bool klv_isOldDevice();

class KLVDetailedLabelActions {
public:
    KLVDetailedLabelActions() = delete;
    // The action name the detailed-label cell sends when its arrow is pressed: "pressOnArrow".
    static std::string pressOnArrrow();
};

}  // namespace kelvra
