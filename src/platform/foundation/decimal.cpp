/*
 * Reads a double in two steps: one function measures the longest prefix that fits the number
 * grammar, a second converts exactly that slice, so the library conversion never meets text the
 * grammar excludes, such as "inf". The scanner methods work on local indices and store the new
 * position only on success, which is how a failed scan leaves it untouched. Integers skip both
 * steps and are accumulated digit by digit. The free functions at the end each run a fresh scanner
 * from the start of their text.
 */
#include "platform/foundation/decimal.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace kelvra {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the decimal number at the start of `s` (no white space), 0 when there is none.
std::size_t numberLength(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        // Looks ahead with `j` and commits to `i` only once a digit is known to exist, so "."
        // yields 0 while ".5" yields 2.
        std::size_t j = i + 1;
        std::size_t fraction = 0;
        while (j < s.size() && isDigit(s[j])) ++j, ++fraction;
        // "5." reads as 5 with the point; a lone "." is nothing
        if (digits + fraction > 0) i = j;
        digits += fraction;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        std::size_t expDigits = 0;
        while (j < s.size() && isDigit(s[j])) ++j, ++expDigits;
        if (expDigits > 0) i = j;  // "1e" and "1e+" read as 1
    }
    return i;
}

// Converts a text that numberLength accepted in full.
double convert(std::string_view s) {
    const bool negative = !s.empty() && s[0] == '-';
    // from_chars rejects a leading "+", and the sign is put back at the end, so the range handling
    // below deals with magnitudes only.
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; tell overflow from underflow by the magnitude the
        // text spells: its exponent plus the position of the first significant digit
        long exponent = 0;
        if (auto e = s.find_first_of("eE"); e != std::string_view::npos) {
            std::string_view digits = s.substr(e + 1);
            const bool expNegative = !digits.empty() && digits[0] == '-';
            if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
            // The cap keeps a very long exponent from overflowing `long`.
            for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 100000L);
            if (expNegative) exponent = -exponent;
            s = s.substr(0, e);
        }
        const auto point = s.find('.');
        const auto firstSignificant = s.find_first_of("123456789");
        const long intDigits = static_cast<long>(point == std::string_view::npos ? s.size() : point);
        // Reads the text as 0.d... times ten to `magnitude`. "1e400" gives 400 + 1 = 401;
        // "0.001e-400" has its point at 1 and its first significant digit at 4, so -400 + (1 - 4 +
        // 1) = -402.
        long magnitude = exponent;
        if (firstSignificant != std::string_view::npos) {
            const long at = static_cast<long>(firstSignificant);
            magnitude += point == std::string_view::npos || at < intDigits ? intDigits - at : intDigits - at + 1;
        }
        // A value out of range for a double lies hundreds of powers of ten from 1, so the sign of
        // `magnitude` is enough to choose.
        value = magnitude > 0 ? std::numeric_limits<double>::max() : 0.0;
    } else if (ec != std::errc() || ptr != s.data() + s.size()) {
        value = 0;
    }
    return negative ? -value : value;
}

}  // namespace

void DecimalScanner::skipWhitespace() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
}

std::optional<double> DecimalScanner::scanDouble() {
    std::size_t start = pos_;
    while (start < text_.size() && isSpace(text_[start])) ++start;
    const std::size_t n = numberLength(text_.substr(start));
    if (n == 0) return std::nullopt;
    pos_ = start + n;
    return convert(text_.substr(start, n));
}

std::optional<std::int64_t> DecimalScanner::scanInt64() {
    std::size_t i = pos_;
    while (i < text_.size() && isSpace(text_[i])) ++i;
    bool negative = false;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) negative = text_[i++] == '-';
    if (i >= text_.size() || !isDigit(text_[i])) return std::nullopt;
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    for (; i < text_.size() && isDigit(text_[i]); ++i) {
        const unsigned d = static_cast<unsigned>(text_[i] - '0');
        // Tests before multiplying, so the product cannot wrap. With the positive limit
        // 9223372036854775807 and 922337203685477580 read so far, a 7 still fits and an 8
        // saturates; once at the limit, further digits keep it there.
        magnitude = magnitude > (limit - d) / 10 ? limit : magnitude * 10 + d;
    }
    // Digits past saturation are consumed too, so the next scan does not start in the middle of a
    // number. "12.5" stops before ".5".
    pos_ = i;
    // The minimum has no positive counterpart in int64, so it is returned directly instead of by
    // negation.
    if (negative) return magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(magnitude);
    return std::int64_t(magnitude);
}

// Matches a prefix, not a word: "ab" is found in "abc". An empty token succeeds and still moves
// past the white space.
bool DecimalScanner::scanString(std::string_view token) {
    std::size_t i = pos_;
    while (i < text_.size() && isSpace(text_[i])) ++i;
    if (text_.substr(i, token.size()) != token) return false;
    pos_ = i + token.size();
    return true;
}

std::optional<double> scanDouble(std::string_view text) { return DecimalScanner(text).scanDouble(); }

double doubleValue(std::string_view text) { return scanDouble(text).value_or(0.0); }

std::optional<double> parseDouble(std::string_view text) {
    DecimalScanner scanner(text);
    const auto value = scanner.scanDouble();
    if (!value) return std::nullopt;
    scanner.skipWhitespace();
    if (!scanner.isAtEnd()) return std::nullopt;
    return value;
}

bool isNumeric(std::string_view text) { return scanDouble(text).has_value(); }


}  // namespace kelvra
