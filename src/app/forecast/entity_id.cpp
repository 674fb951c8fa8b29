#include "app/forecast/entity_id.h"

#include <cstdint>
#include <limits>
#include <ostream>

namespace kelvra {
namespace {

// The integer value of a text as the platform reads it: blanks skipped, an optional sign, then
// the leading decimal digits; 0 without digits; saturated at the 64-bit range.
std::int64_t leadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        // Tested before multiplying, so the magnitude never exceeds 2^63 and cannot wrap. After
        // 922337203685477580 a digit 8 still fits (the limit is 922337203685477580), while a 9
        // lowers the limit to 922337203685477579 and counts as overflow.
        if (magnitude > (static_cast<std::uint64_t>(kMax) + 1 - digit) / 10) {
            overflow = true;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        // A magnitude of exactly 2^63 has no positive signed counterpart, so it must return here
        // before the cast and negation below.
        if (overflow || magnitude > static_cast<std::uint64_t>(kMax)) return std::numeric_limits<std::int64_t>::min();
        return -static_cast<std::int64_t>(magnitude);
    }
    if (overflow || magnitude > static_cast<std::uint64_t>(kMax)) return kMax;
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace

std::optional<KLVEntityIdStringBased> KLVEntityIdStringBased::initWithString(std::string_view string,
                                                                             std::string_view prefix) {
    if (!string.starts_with(prefix)) return std::nullopt;
    return KLVEntityIdStringBased(std::string(string.substr(prefix.size())), std::string(prefix));
}

std::ostream& operator<<(std::ostream& os, const KLVEntityIdStringBased& entityId) {
    return os << entityId.string();
}

KLVForecastModelIdRef::KLVForecastModelIdRef(KLVForecastModelType model)
    : KLVForecastModelIdRef(std::to_string(static_cast<int>(model))) {}

std::optional<KLVForecastModelIdRef> KLVForecastModelIdRef::initWithString(std::string_view string) {
    if (!string.starts_with(kPrefix)) return std::nullopt;
    return KLVForecastModelIdRef(std::string(string.substr(kPrefix.size())));
}

KLVForecastModelType KLVForecastModelIdRef::model() const {
    return static_cast<KLVForecastModelType>(leadingInteger(id_));
}

}  // namespace kelvra
