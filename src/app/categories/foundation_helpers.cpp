/*
 * Holds independent conversions and checks that keep no state of their own. The overloads for text
 * bytes and for the running device only prepare an argument and call the main version. Text checks
 * go byte by byte and give an empty result, not an exception, for input they refuse.
 */
#include "app/categories/foundation_helpers.h"

#include <algorithm>
#include <iterator>
#include <cctype>

#include "platform/foundation/device_profile.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

Date dateWithLongLongTimeIntervalSince1970(std::int64_t milliseconds) {
    // The cast comes before the division so that the fraction survives: 1500 gives 1.5 seconds,
    // not 1.
    return Date(static_cast<double>(milliseconds) / 1000);
}

std::int64_t longLongTimeIntervalSince1970(Date date) {
    // A plain cast of a double that does not fit the integer is undefined behaviour, hence the
    // saturating one.
    return saturatingCast<std::int64_t>(date.timeIntervalSince1970() * 1000);
}

std::string klv_languageCode(const Locale& locale) { return locale.languageCode(); }

bool klv_isRuLocale(const Locale& locale) {
    std::string code = klv_languageCode(locale);
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return code.find("ru") != std::string::npos;
}

std::string hexRepresentationWithSpaces_AS(std::span<const std::uint8_t> bytes, bool spaces) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Each full group of four adds one separator, blank or line break: 16 bytes need 32 digits,
    // three blanks and one break, 36 characters.
    text.reserve(bytes.size() * 2 + (spaces ? bytes.size() / 4 : 0));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
        if (spaces) {
            const std::size_t count = i + 1;
            // Tested before 4, since every multiple of 16 is also a multiple of 4 and would
            // otherwise get a blank.
            if (count % 16 == 0) {
                text.push_back('\n');
            } else if (count % 4 == 0) {
                text.push_back(' ');
            }
        }
    }
    return text;
}

std::string hexRepresentationWithSpaces_AS(std::string_view bytes, bool spaces) {
    return hexRepresentationWithSpaces_AS(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), spaces);
}

bool klv_isOldDevice(std::string_view machineIdentifier) {
    static constexpr std::string_view kOld[] = {
        "iPhone1,1", "iPhone1,2", "iPhone2,1", "iPhone3,1", "iPhone3,2", "iPhone3,3", "iPhone4,1",
        "iPhone5,1", "iPhone5,2", "iPhone5,3", "iPhone5,4",
        "iPod1,1",   "iPod2,1",   "iPod3,1",   "iPod4,1",
        "iPad1,1",   "iPad1,2",   "iPad2,1",   "iPad2,2",   "iPad2,3",   "iPad2,4",   "iPad2,5",
        "iPad2,6",   "iPad2,7",   "iPad3,1",   "iPad3,2",   "iPad3,3",   "iPad3,4",   "iPad3,5",
        "iPad3,6",   "iPad4,4",   "iPad4,5",   "iPad4,6",
    };
    // Matches whole identifiers only, so "iPad4,4" is old while "iPad4,1", which is not listed, is
    // not.
    return std::find(std::begin(kOld), std::end(kOld), machineIdentifier) != std::end(kOld);
}

bool klv_isOldDevice() { return klv_isOldDevice(DeviceProfile::current().machineIdentifier); }

std::string KLVDetailedLabelActions::pressOnArrrow() { return "pressOnArrow"; }

// Checks characters only, not structure: "abc" passes without a scheme. The text comes back
// unchanged, with its escapes still encoded.
std::optional<std::string> klv_URLWithString(std::string_view text) {
    if (text.empty()) return std::nullopt;
    static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) return std::nullopt;
        if (std::isalnum(c) || kAllowed.find(static_cast<char>(c)) != std::string_view::npos) continue;
        // Both digits must lie inside the text: "%41" passes with 0 + 2 < 3, while "a%4" fails
        // with 1 + 2 < 3 and is refused.
        if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            i += 2;
            continue;
        }
        return std::nullopt;
    }
    return std::string(text);
}

std::string klv_fullName(const std::optional<std::string>& firstName, const std::optional<std::string>& lastName) {
    std::string name;
    for (const auto* part : {&firstName, &lastName}) {
        if (!*part || (*part)->empty()) continue;
        // The blank is added only once a name is already there, so a last name alone gets no
        // leading blank.
        if (!name.empty()) name += ' ';
        name += **part;
    }
    return name;
}

}  // namespace kelvra
