#pragma once
// Typed text substitution: the one way a format with placeholders is filled, localised formats
// included. Arguments travel as typed values, so a placeholder never reads memory it was not
// given: a placeholder without an argument prints the empty text (text placeholders) or 0
// (number placeholders).
//
// Placeholders, printf-style: %[n$][flags][width][.precision][length]conversion
//   %@ %s       text; a number argument prints in its natural form (3, 2.5, 18446744073709551615)
//   %d %i %u    integer; a double is truncated toward zero (NaN gives 0, out of range saturates);
//               a text is read with the decimal scanner ("42" gives 42, "abc" gives 0); %u of a
//               negative value gives 0
//   %x %X %o    hexadecimal / octal of the unsigned value (negative values give 0)
//   %f %F %e %E %g %G   floating point; an integer is converted, a text read with the decimal
//               scanner (0 when it holds no number); hexadecimal floats (%a) are not supported
//   %c          the character of an integer code point; of a text, its first character
//   %%          a literal percent sign
//   %1$@ ...    positional arguments (counted from 1); sequential placeholders keep their own count
//   length modifiers (hh h l ll q j z t L) are accepted and ignored: every argument is 64-bit
//   flags "-+ #0", width and precision as in C; "*" takes the width / precision from the next
//   sequential argument
// Unknown conversions are copied to the output as written. Numbers are written exactly as C printf
// writes them in the "C" locale (point as decimal separator, "%.0f" rounds ties to even, "%g"
// strips trailing zeros), whatever locale the process runs in.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace kelvra {

class FormatArg {
public:
    using Value = std::variant<std::string, std::int64_t, std::uint64_t, double>;

    FormatArg(std::string s) : v_(std::move(s)) {}
    FormatArg(std::string_view s) : v_(std::string(s)) {}
    // A null C string is taken as the empty text.
    FormatArg(const char* s) : v_(std::string(s ? s : "")) {}
    FormatArg(bool b) : v_(std::int64_t(b ? 1 : 0)) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    FormatArg(T n) {
        if constexpr (std::is_signed_v<T>) v_ = static_cast<std::int64_t>(n);
        else v_ = static_cast<std::uint64_t>(n);
    }
    template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    FormatArg(T d) : v_(static_cast<double>(d)) {}

    const Value& value() const { return v_; }

private:
    Value v_;
};

// Fills `format` with `args`; see the table above.
std::string stringWithFormat(std::string_view format, std::span<const FormatArg> args);
inline std::string stringWithFormat(std::string_view format, std::initializer_list<FormatArg> args) {
    return stringWithFormat(format, std::span<const FormatArg>(args.begin(), args.size()));
}
inline std::string stringWithFormat(std::string_view format, const std::vector<FormatArg>& args) {
    return stringWithFormat(format, std::span<const FormatArg>(args));
}
inline std::string stringWithFormat(std::string_view format) {
    return stringWithFormat(format, std::span<const FormatArg>());
}

// One number through one printf conversion ("%.0f", "%.6g", "%02X", "%ld"), in the "C" locale.
std::string formatNumber(std::string_view spec, double value);
std::string formatNumber(std::string_view spec, std::int64_t value);
std::string formatNumber(std::string_view spec, std::uint64_t value);
inline std::string formatNumber(std::string_view spec, int value) {
    return formatNumber(spec, static_cast<std::int64_t>(value));
}

// The shortest text that reads back as the same double ("0.1", "3", "1e+20"); "nan", "inf",
// "-inf" for the non-finite values.
std::string shortestDoubleText(double value);
// The same for a float: the shortest text that reads back as the same float (7.6f -> "7.6").
std::string shortestFloatText(float value);

}  // namespace kelvra
