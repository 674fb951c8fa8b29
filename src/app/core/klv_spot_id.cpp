/*
 * Turns decimal text into a positive 32-bit id one digit at a time; the longer overload adds a log
 * line on refusal.
 */
#include "app/core/klv_spot_id.h"

#include <limits>

#include "app/analytics/klv_log.h"

namespace kelvra {

std::optional<std::int32_t> KLVSpotIDFromText(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Wide enough for the largest step: 2147483647 * 10 + 9 is 21474836479, which the check then
    // refuses.
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked at every digit, so that no length of text can overflow the sum.
        if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    }
    // Tested after the loop, so "000" fails while "007" gives 7.
    if (value == 0) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> KLVSpotIDFromText(std::string_view text, std::string_view what, std::string_view key) {
    auto id = KLVSpotIDFromText(text);
    if (!id) {
        KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "Ignored %@: %@ is not a whole number", what, key);
    }
    return id;
}

}  // namespace kelvra
