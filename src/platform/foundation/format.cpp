/*
 * Fills printf-style templates from typed arguments. stringWithFormat scans the template once,
 * copying plain text and building one Spec per placeholder; formatOne then converts the argument
 * to the kind its conversion letter asks for and appends the result to the same output. Integers
 * and floating-point values both end in emitNumber, which places sign and zeros, while text goes
 * straight to pad. Digits come from std::to_chars, which ignores the process locale.
 */
#include "platform/foundation/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/foundation/decimal.h"
#include "platform/foundation/numeric.h"

namespace kelvra {
namespace {

// Widths and precisions beyond this are clamped, so that a mistyped format cannot ask for
// gigabytes of padding.
constexpr int kMaxWidth = 10000;

// A missing precision is kept apart from 0 because the two print differently: "%d" of 0 gives "0",
// while "%.0d" of 0 gives no digits at all.
struct Spec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    int precision = -1;  // -1: not given
    char conversion = 0;
};

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the two bytes of "é" count
// as one character.
std::size_t utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The first `count` characters (not bytes) of a UTF-8 text.
std::string_view utf8Prefix(std::string_view s, std::size_t count) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // The cut falls on the lead byte of the first character too many, so the last kept
            // character stays whole. The view points into `s`, which must outlive it.
            if (chars == count) return s.substr(0, i);
            ++chars;
        }
    }
    return s;
}

void appendCodePoint(std::string& out, std::uint32_t cp) {
    // Surrogates and values past the Unicode range have no UTF-8 form and become the replacement
    // character.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For example 0x20AC gives E2 82 AC: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// `bodyWidth` is counted in characters, not bytes: "é" in width 4 gets three spaces. A body wider
// than the field is never cut.
void pad(std::string& out, std::string_view body, const Spec& spec, std::size_t bodyWidth) {
    const std::size_t width = static_cast<std::size_t>(spec.width);
    const std::size_t fill = width > bodyWidth ? width - bodyWidth : 0;
    if (!spec.left) out.append(fill, ' ');
    out += body;
    if (spec.left) out.append(fill, ' ');
}

// Sign, prefix and digits, padded as C does: zeros go between the prefix and the digits.
void emitNumber(std::string& out, std::string_view sign, std::string_view digits, const Spec& spec,
                bool zeroPadAllowed) {
    const std::size_t length = sign.size() + digits.size();
    const std::size_t width = static_cast<std::size_t>(spec.width);
    // "%05d" of -42 has length 3, so two zeros follow the sign: "-0042". The left flag wins over
    // the zero flag.
    if (spec.zero && !spec.left && zeroPadAllowed && width > length) {
        out += sign;
        out.append(width - length, '0');
        out += digits;
        return;
    }
    std::string body(sign);
    body += digits;
    pad(out, body, spec, body.size());
}

void formatInteger(std::string& out, bool negative, std::uint64_t magnitude, const Spec& spec) {
    const char c = spec.conversion;
    const bool isSigned = c == 'd' || c == 'i';
    // After this line `negative` can only be true for %d and %i, so the unsigned conversions never
    // get a minus sign.
    if (!isSigned && negative) magnitude = 0, negative = false;  // unsigned of a negative value
    const int base = (c == 'x' || c == 'X') ? 16 : c == 'o' ? 8 : 10;

    // The longest result is 64 bits in octal, 22 digits, so the conversion cannot run out of room
    // and `ec` needs no check.
    char buffer[72];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, magnitude, base);
    std::string digits(buffer, end);
    if (c == 'X') std::transform(digits.begin(), digits.end(), digits.begin(), [](char ch) {
            return static_cast<char>(ch >= 'a' && ch <= 'f' ? ch - 'a' + 'A' : ch);
        });
    // For integers the precision is the least number of digits: "%.5d" of 42 gives "00042".
    if (spec.precision >= 0) {
        if (spec.precision == 0 && magnitude == 0) digits.clear();
        if (digits.size() < static_cast<std::size_t>(spec.precision))
            digits.insert(0, static_cast<std::size_t>(spec.precision) - digits.size(), '0');
    }
    std::string prefix;
    if (negative) prefix = "-";
    else if (isSigned && spec.plus) prefix = "+";
    else if (isSigned && spec.space) prefix = " ";
    if (spec.alt) {
        // Runs after the precision step, so a zero that is already there is not doubled: "%#.3o"
        // of 8 stays "010", and "%#.0o" of 0 still prints "0".
        if (base == 8 && (digits.empty() || digits[0] != '0')) digits.insert(0, "0");
        // The prefix travels with the sign, so padding zeros land behind it: "%#06x" of 255 gives
        // "0x00ff". Zero gets no prefix, as in C.
        if (base == 16 && magnitude != 0) prefix += c == 'X' ? "0X" : "0x";
    }
    // A given precision turns the zero flag off: "%05.3d" of 7 gives "  007".
    emitNumber(out, prefix, digits, spec, spec.precision < 0);
}

std::string toChars(double value, std::chars_format fmt, int precision) {
    // The largest double has 309 digits before the point; the rest of the 340 leaves room for the
    // point and an exponent. `precision` must not be negative.
    std::string buffer(static_cast<std::size_t>(precision) + 340, '\0');
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, fmt, precision);
    buffer.resize(ec == std::errc() ? static_cast<std::size_t>(end - buffer.data()) : 0);
    return buffer;
}

// Splits off the exponent first so that its zeros survive: "1.50000e+10" becomes "1.5e+10".
// Without a point nothing is stripped, since the zeros of "100" carry value.
void stripTrailingZeros(std::string& s) {
    const auto e = s.find('e');
    std::string mantissa = s.substr(0, e);
    const std::string exponent = e == std::string::npos ? "" : s.substr(e);
    if (mantissa.find('.') != std::string::npos) {
        while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
        if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
    }
    s = mantissa + exponent;
}

void formatDouble(std::string& out, double value, const Spec& spec) {
    const char c = spec.conversion;
    const bool upper = c == 'F' || c == 'E' || c == 'G';
    const char lower = static_cast<char>(upper ? c - 'A' + 'a' : c);
    // signbit, unlike a comparison with 0, also sees the sign of negative zero, which prints as
    // "-0.000000" with "%f".
    std::string sign = std::signbit(value) ? "-" : spec.plus ? "+" : spec.space ? " " : "";
    const double magnitude = std::fabs(value);

    if (!std::isfinite(value)) {
        std::string body = std::isnan(value) ? "nan" : "inf";
        if (upper) std::transform(body.begin(), body.end(), body.begin(), [](char ch) { return ch - 'a' + 'A'; });
        // Zeros in front of "inf" or "nan" would make no number, so these are padded with spaces
        // even under the zero flag.
        emitNumber(out, sign, body, spec, false);
        return;
    }
    int precision = spec.precision < 0 ? 6 : spec.precision;
    std::string digits;
    if (lower == 'f') {
        digits = toChars(magnitude, std::chars_format::fixed, precision);
        if (spec.alt && precision == 0) digits += '.';
    } else if (lower == 'e') {
        digits = toChars(magnitude, std::chars_format::scientific, precision);
        if (spec.alt && precision == 0) digits.insert(digits.find('e'), ".");
    } else {  // g: the style that C picks from the exponent the value has at this precision
        // For %g the precision counts significant digits, and there is at least one.
        if (precision == 0) precision = 1;
        // The exponent is read from the rounded text because rounding can raise it: 999999.7 with
        // "%g" rounds to 1.00000e+06, so it prints as "1e+06" and not as "1000000".
        const std::string sci = toChars(magnitude, std::chars_format::scientific, precision - 1);
        int exponent = 0;
        const auto e = sci.find('e');
        // std::from_chars takes a minus but no plus, so a plus is stepped over: "e+06" is read
        // from "06", "e-05" from "-05".
        std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
        // 1234.5 with "%g" has exponent 3, so 6 - 1 - 3 = 2 decimals give "1234.50", then
        // "1234.5". Exponent -5 is too small and stays scientific.
        if (precision > exponent && exponent >= -4)
            digits = toChars(magnitude, std::chars_format::fixed, precision - 1 - exponent);
        else
            digits = sci;
        if (!spec.alt) stripTrailingZeros(digits);
        else if (digits.find('.') == std::string::npos) {
            // The '#' flag keeps the zeros and demands a point, placed before any exponent:
            // "%#.1g" gives "3." for 3 and "1.e+10" for 1e10.
            const auto at = digits.find('e');
            digits.insert(at == std::string::npos ? digits.size() : at, ".");
        }
    }
    if (upper) std::transform(digits.begin(), digits.end(), digits.begin(), [](char ch) {
            return static_cast<char>(ch == 'e' ? 'E' : ch);
        });
    emitNumber(out, sign, digits, spec, true);
}

// The indexes follow the order of the alternatives in FormatArg::Value. Reordering that variant
// breaks this switch and those in asDouble, asInteger and formatOne.
std::string naturalText(const FormatArg::Value& v) {
    switch (v.index()) {
        case 0: return std::get<0>(v);
        case 1: return std::to_string(std::get<1>(v));
        case 2: return std::to_string(std::get<2>(v));
        default: return shortestDoubleText(std::get<3>(v));
    }
}

// Integers beyond 2^53 may be rounded here, which is why asInteger reads the two integer
// alternatives directly.
double asDouble(const FormatArg::Value& v) {
    switch (v.index()) {
        case 0: return doubleValue(std::get<0>(v));
        case 1: return static_cast<double>(std::get<1>(v));
        case 2: return static_cast<double>(std::get<2>(v));
        default: return std::get<3>(v);
    }
}

// (negative, magnitude) of an argument read as an integer.
std::pair<bool, std::uint64_t> asInteger(const FormatArg::Value& v) {
    std::int64_t n = 0;
    switch (v.index()) {
        case 2: return {false, std::get<2>(v)};
        case 1: n = std::get<1>(v); break;
        default: n = saturatingInt64(asDouble(v)); break;
    }
    // Negated as unsigned because the lowest int64 has no positive counterpart; its magnitude
    // comes out as 2^63.
    if (n < 0) return {true, std::uint64_t(0) - static_cast<std::uint64_t>(n)};
    return {false, static_cast<std::uint64_t>(n)};
}

void formatOne(std::string& out, const Spec& spec, const FormatArg* arg) {
    // Stands in for a missing number, so width and flags still apply: "%05d" without an argument
    // gives "00000".
    static const FormatArg kZero(std::int64_t(0));
    switch (spec.conversion) {
        case '@': case 's': case 'S': {
            std::string text = arg ? naturalText(arg->value()) : std::string();
            std::string_view shown = text;
            // Cut first, then measured for padding: "%5.2s" of "abc" gives three spaces and "ab".
            if (spec.precision >= 0) shown = utf8Prefix(shown, static_cast<std::size_t>(spec.precision));
            pad(out, shown, spec, utf8Length(shown));
            return;
        }
        case 'c': case 'C': {
            std::string text;
            if (arg && arg->value().index() == 0) {
                text = std::string(utf8Prefix(std::get<0>(arg->value()), 1));
            } else if (arg) {
                const auto [negative, magnitude] = asInteger(arg->value());
                // Clamped before the cast, so a huge value turns into the replacement character; a
                // bare cast would wrap 0x100000041 to "A". Zero and negative values print only the
                // padding.
                if (!negative && magnitude != 0) appendCodePoint(text, static_cast<std::uint32_t>(std::min<std::uint64_t>(magnitude, 0xFFFFFFFF)));
            }
            pad(out, text, spec, utf8Length(text));
            return;
        }
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': {
            const auto [negative, magnitude] = asInteger((arg ? *arg : kZero).value());
            formatInteger(out, negative, magnitude, spec);
            return;
        }
        // Reached by the floating-point letters alone, since the caller checks isConversion first.
        // A letter added there without a case here would print as %g does.
        default:
            formatDouble(out, asDouble((arg ? *arg : kZero).value()), spec);
            return;
    }
}

bool isConversion(char c) {
    return std::string_view("@sScCdiuxXofFeEgG").find(c) != std::string_view::npos;
}

int readNumber(std::string_view f, std::size_t& i) {
    int n = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        // Clamping at each digit keeps `n` from overflowing: at most 10000 * 10 + 9. Further
        // digits are still consumed.
        n = std::min(n * 10 + (f[i] - '0'), kMaxWidth);
        ++i;
    }
    return n;
}

}  // namespace

std::string stringWithFormat(std::string_view f, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(f.size() + 16 * args.size());
    std::size_t nextArg = 0;
    // Counts on even past the last argument. A "*" draws from the same count before the value
    // does, so "%*d" with 5 and 42 gives "   42".
    auto sequential = [&]() -> const FormatArg* {
        const std::size_t index = nextArg++;
        return index < args.size() ? &args[index] : nullptr;
    };

    std::size_t i = 0;
    while (i < f.size()) {
        const auto percent = f.find('%', i);
        if (percent == std::string_view::npos) {
            out += f.substr(i);
            break;
        }
        out += f.substr(i, percent - i);
        std::size_t j = percent + 1;
        // Only a percent sign directly after the first is an escape; "%5%" falls through to the
        // unknown conversions and is copied as written.
        if (j < f.size() && f[j] == '%') {
            out += '%';
            i = j + 1;
            continue;
        }

        Spec spec;
        // positional index: digits followed by "$"
        std::size_t position = 0;
        {
            // Reads ahead on a copy of the position: in "%12d" no "$" follows, so `j` stays put
            // and the digits are read again as the width.
            std::size_t k = j;
            const int n = readNumber(f, k);
            if (k > j && k < f.size() && f[k] == '$' && n > 0) {
                position = static_cast<std::size_t>(n);
                j = k + 1;
            }
        }
        // Flags come before the width, so the 0 of "%05d" is taken as the flag and only 5 as the
        // width.
        for (; j < f.size(); ++j) {
            const char c = f[j];
            if (c == '-') spec.left = true;
            else if (c == '+') spec.plus = true;
            else if (c == ' ') spec.space = true;
            else if (c == '#') spec.alt = true;
            else if (c == '0') spec.zero = true;
            else if (c == '\'') continue;  // grouping: not applied
            else break;
        }
        if (j < f.size() && f[j] == '*') {
            ++j;
            const FormatArg* w = sequential();
            std::int64_t width = w ? saturatingInt64(asDouble(w->value())) : 0;
            if (width < 0) spec.left = true, width = -width;
            spec.width = static_cast<int>(std::min<std::int64_t>(width, kMaxWidth));
        } else {
            spec.width = readNumber(f, j);
        }
        if (j < f.size() && f[j] == '.') {
            ++j;
            if (j < f.size() && f[j] == '*') {
                ++j;
                const FormatArg* p = sequential();
                const std::int64_t precision = p ? saturatingInt64(asDouble(p->value())) : 0;
                // A negative precision counts as not given, as in C: "%.*f" with -1 prints six
                // decimals.
                spec.precision = precision < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(precision, kMaxWidth));
            } else {
                // A point without digits reads as 0, so "%.f" equals "%.0f".
                spec.precision = readNumber(f, j);
            }
        }
        while (j < f.size() && std::string_view("hlqjztL").find(f[j]) != std::string_view::npos) ++j;

        if (j >= f.size() || !isConversion(f[j])) {
            // not a placeholder: copy what was read (and the unknown character) as it stands
            const std::size_t end = std::min(j + 1, f.size());
            // An unknown conversion takes no value: "%y %d" with 7 gives "%y 7". A lone "%" at the
            // end is copied too.
            out += f.substr(percent, end - percent);
            i = end;
            continue;
        }
        spec.conversion = f[j];
        const FormatArg* arg = nullptr;
        // An index past the end leaves `arg` null. Positional placeholders do not move the
        // sequential count: "%2$@ %@" prints the second argument, then the first.
        if (position > 0) arg = position <= args.size() ? &args[position - 1] : nullptr;
        else arg = sequential();
        formatOne(out, spec, arg);
        i = j + 1;
    }
    return out;
}

// Only the first sequential placeholder in `spec` gets the value; a further one prints as if its
// argument were missing.
std::string formatNumber(std::string_view spec, double value) { return stringWithFormat(spec, {FormatArg(value)}); }
std::string formatNumber(std::string_view spec, std::int64_t value) { return stringWithFormat(spec, {FormatArg(value)}); }
std::string formatNumber(std::string_view spec, std::uint64_t value) { return stringWithFormat(spec, {FormatArg(value)}); }

// A template so that a float reaches std::to_chars as a float; widened to double, 7.6f would print
// as 7.599999904632568.
template <typename Floating>
std::string shortestRoundTripText(Floating value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // Without a format std::to_chars picks the shorter of fixed and scientific notation, so 1e20
    // prints as "1e+20".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::string shortestDoubleText(double value) { return shortestRoundTripText(value); }
std::string shortestFloatText(float value) { return shortestRoundTripText(value); }

}  // namespace kelvra
