#pragma once
// Reading numbers out of text, independent of the process locale.
//
// The grammar is the plain decimal one: optional white space, an optional sign, digits with an
// optional "." and fraction digits (at least one digit in all), and an optional exponent ("e" or
// "E", an optional sign, at least one digit). Nothing else is a number: "nan", "inf", "infinity"
// and hexadecimal ("0x1A") are not read (of "0x1A" only the leading "0" is), and the decimal
// separator is always ".", whatever locale the process has set. Values beyond the range of a
// double read as the largest finite double of that sign; values too small read as zero. The
// scanner therefore never yields NaN or an infinity.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvra {

// Steps through a text the way a number scanner does: each scan skips leading ASCII white space,
// reads one item at the current position and advances past it; a failed scan leaves the
// position where it was.
class DecimalScanner {
public:
    explicit DecimalScanner(std::string_view text) : text_(text) {}

    std::optional<double> scanDouble();
    // An integer: sign and digits only (no fraction, no exponent); saturates at the int64 range.
    std::optional<std::int64_t> scanInt64();
    // The exact text `token` after white space.
    bool scanString(std::string_view token);
    void skipWhitespace();

    bool isAtEnd() const { return pos_ >= text_.size(); }
    std::size_t position() const { return pos_; }
    void setPosition(std::size_t pos) { pos_ = pos < text_.size() ? pos : text_.size(); }
    std::string_view remainder() const { return text_.substr(pos_); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The number at the start of `text` (after white space); none when there is no number there. The
// rest of the text is not examined: "12abc" gives 12, " -3e2x" gives -300.
std::optional<double> scanDouble(std::string_view text);
// The same, with 0 for a text without a number ("nan", "abc", "").
double doubleValue(std::string_view text);
// The whole text (white space around allowed) as one number, none when anything else is left.
std::optional<double> parseDouble(std::string_view text);
// True when a number can be read at the start of the text.
bool isNumeric(std::string_view text);

// Saturating conversions of a double to an integer: NaN gives 0, values beyond the range give
// its ends, a fraction is truncated toward zero.

}  // namespace kelvra
