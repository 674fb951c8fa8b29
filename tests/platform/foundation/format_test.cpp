/*
 * Pins down a typed replacement for printf: format strings are filled from argument lists, single
 * numbers are converted on their own, and floating-point values are turned into their shortest
 * text. The table of cases covers what C leaves undefined, such as missing or mistyped arguments,
 * where a fixed text is expected instead. The number conversions are compared with the C library
 * itself over a grid of specs and values. Where the two are meant to differ, the grid skips the
 * pair and a literal expectation or a table row covers the behaviour.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/foundation/format.h"

namespace kelvra {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct FormatCase {
    const char* format;
    std::vector<FormatArg> args;
    std::string expected;
};

// The test framework finds this by argument-dependent lookup, so it must stay in the namespace of
// the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << '"' << c.format << "\" with " << c.args.size() << " args"; }

class TypedFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TypedFormat, FillsExactly) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(stringWithFormat(c.format, c.args), c.expected);
}

// Out-of-range numbers clamp: 1e300 under "%ld" gives the largest signed value and -5 under "%lu"
// gives 0. In "%*d|%.*f" the arguments 4, 7, 2, 1.005 are taken in turn as width, value,
// precision, value. Text widths and precisions count characters, not bytes: "é" is two bytes yet
// gets three spaces to fill four places, and "%.3@" keeps three Cyrillic letters. "%%" uses up no
// argument, so the 3 in "%%d %d" goes to the second placeholder. The huge width in the last row is
// cut to 10000, giving 9999 spaces and the digit.
INSTANTIATE_TEST_SUITE_P(
    Placeholders, TypedFormat,
    ::testing::Values(
        // plain substitution
        FormatCase{"%@ %@", {"N", "55.7"}, "N 55.7"},
        FormatCase{"%@%@", {"-3", "°C"}, "-3°C"},
        FormatCase{"%i", {42}, "42"},
        FormatCase{"%ld / %lu", {-7L, 7UL}, "-7 / 7"},
        FormatCase{"%.1fk", {1.5}, "1.5k"},
        FormatCase{"%f", {0.1}, "0.100000"},
        FormatCase{"%s", {"plain"}, "plain"},
        FormatCase{"<%@", {"1 min"}, "<1 min"},
        // more placeholders than arguments: text placeholders empty, numbers 0
        FormatCase{"%@ and %@", {"a"}, "a and "},
        FormatCase{"%d items, %.1f km, %@!", {}, "0 items, 0.0 km, !"},
        FormatCase{"%s|%ld|%lu|%02X|%f", {}, "|0|0|00|0.000000"},
        // arguments of the wrong type
        FormatCase{"%d", {"abc"}, "0"},
        FormatCase{"%d", {"42 apples"}, "42"},
        FormatCase{"%d", {2.7}, "2"},
        FormatCase{"%d", {-2.7}, "-2"},
        FormatCase{"%d", {kNaN}, "0"},
        FormatCase{"%ld", {1e300}, "9223372036854775807"},
        FormatCase{"%lu", {-5}, "0"},
        FormatCase{"%02X", {-1}, "00"},
        FormatCase{"%.2f", {"3.14159"}, "3.14"},
        FormatCase{"%.1f", {"nan"}, "0.0"},
        FormatCase{"%f", {7}, "7.000000"},
        FormatCase{"%@ %@ %@", {3, 2.5, std::numeric_limits<std::uint64_t>::max()}, "3 2.5 18446744073709551615"},
        FormatCase{"%s", {0.1}, "0.1"},
        FormatCase{"%@", {kNaN}, "nan"},
        // percent signs
        FormatCase{"100%%", {}, "100%"},
        FormatCase{"%i%%", {50}, "50%"},
        FormatCase{"%%d %d", {3}, "%d 3"},
        FormatCase{"50%", {}, "50%"},
        FormatCase{"%y and %", {"unused"}, "%y and %"},
        // positional arguments
        FormatCase{"%2$@ %1$@", {"world", "hello"}, "hello world"},
        FormatCase{"%1$@-%1$@", {"x"}, "x-x"},
        FormatCase{"%2$d of %1$d", {10, 3}, "3 of 10"},
        FormatCase{"%3$@|%1$@", {"a"}, "|a"},
        FormatCase{"%1$.1f %2$@", {2.25}, "2.2 "},
        // flags, width, precision
        FormatCase{"%5.1f|%-6d|%06.2f", {3.14159, 42, -1.5}, "  3.1|42    |-01.50"},
        FormatCase{"%+d % d %+.0f", {5, 5, 0.4}, "+5  5 +0"},
        FormatCase{"%-4@|%4s|", {"é", "ab"}, "é   |  ab|"},
        FormatCase{"%.3@", {"Привет"}, "При"},
        FormatCase{"%*d|%.*f", {4, 7, 2, 1.005}, "   7|1.00"},
        FormatCase{"%#x %#o %x", {255, 8, 255}, "0xff 010 ff"},
        FormatCase{"%c%c", {0x263A, "Ωmega"}, "☺Ω"},
        FormatCase{"%99999999999d", {1}, std::string(10000 - 1, ' ').append("1")}));

// The number conversions must match C printf in the "C" locale character for character.
TEST(FormatNumber, MatchesPrintfInTheCLocale) {
    // snprintf takes its decimal point from the locale, so a comma locale would break every
    // comparison with a fraction.
    std::setlocale(LC_ALL, "C");
    const char* doubleSpecs[] = {"%f",   "%.0f",  "%.1f", "%.2f", "%.6g", "%g",   "%e",  "%.3E", "%G",
                                 "%10.3f", "%-10.2f|", "%+.1f", "%08.3f", "%#.0f", "%#g", "%.0e", "%.10g", "%.17g"};
    // The values include exact ties (0.5, 2.5, 0.125), both zeros, numbers that round up into
    // another power of ten, the smallest subnormal, the infinities and NaN.
    const double values[] = {0.0,    -0.0,   0.5,     1.5,     2.5,       -2.5,    0.125,     1.005,  2.675,
                             1e-5,   123456, 1234567, 1e21,    -1e-300,   3.14159, 29.921,    1013.4, 0.1 + 0.2,
                             1e308,  4.9e-324, 999999.5, 0.0001, 0.00001234, kInf,  -kInf,     kNaN};
    for (const char* spec : doubleSpecs) {
        for (double v : values) {
            // glibc writes "1.e+06" here; C asks for "1.00000e+06" (checked below)
            if (std::string_view(spec) == "%#g" && v == 999999.5) continue;
            // 1e308 under "%f" needs 309 digits, a point, six decimals and the terminator, so the
            // buffer has to be well beyond 300 bytes.
            char expected[512];
            std::snprintf(expected, sizeof expected, spec, v);
            EXPECT_EQ(formatNumber(spec, v), expected) << spec << " of " << v;
        }
    }
    const char* intSpecs[] = {"%d", "%i", "%ld", "%5d", "%-5d|", "%05d", "%+d", "%.3d", "%x", "%X", "%02X", "%#X", "%o", "%lu"};
    const long long ints[] = {0, 1, -1, 7, 255, 4096, -123456, 2147483647LL, -2147483648LL, 9007199254740993LL};
    for (const char* spec : intSpecs) {
        for (long long v : ints) {
            // These conversion letters read their argument as unsigned; none of the signed specs
            // in the list contains one of them.
            const bool unsignedSpec = std::string_view(spec).find_first_of("xXou") != std::string_view::npos;
            if (unsignedSpec && v < 0) continue;  // C reinterprets the bits; the typed helper gives 0
            char expected[64];
            std::string cspec(spec);
            // The reference call passes a long long, so "ll" goes in front of the conversion
            // letter, which is one place further left when a '|' ends the spec: "%-5d|" becomes
            // "%-5lld|".
            cspec.insert(cspec.size() - (cspec.back() == '|' ? 2 : 1), "ll");
            // A spec that already had one 'l' now has three, so one is dropped: "%ld" went to
            // "%llld" and ends as "%lld".
            if (cspec.find("lll") != std::string::npos) cspec.erase(cspec.find("lll"), 1);
            std::snprintf(expected, sizeof expected, cspec.c_str(), v);
            EXPECT_EQ(formatNumber(spec, static_cast<std::int64_t>(v)), expected) << spec << " of " << v;
        }
    }
}

TEST(FormatNumber, HalvesRoundToEvenLikePrintf) {
    EXPECT_EQ(formatNumber("%.0f", 0.5), "0");
    EXPECT_EQ(formatNumber("%.0f", 1.5), "2");
    EXPECT_EQ(formatNumber("%.0f", 2.5), "2");
    // The sign survives rounding to zero, as in C.
    EXPECT_EQ(formatNumber("%.0f", -0.3), "-0");
    EXPECT_EQ(formatNumber("%.2f", 2.675), "2.67");  // 2.67499999... in binary
    EXPECT_EQ(formatNumber("%.6g", 55.75580), "55.7558");
    EXPECT_EQ(formatNumber("%.6g", 1234567.0), "1.23457e+06");
    EXPECT_EQ(formatNumber("%02X", 10), "0A");
    // Rounded to six digits the value becomes 10 to the 6th, an exponent no longer below the
    // precision, so the scientific form is used, and '#' keeps the trailing zeros.
    EXPECT_EQ(formatNumber("%#g", 999999.5), "1.00000e+06");
}

// The shortest text is the one with the fewest digits that still parses to the same value. The
// float version needs its own search, because 7.6f widened to double is about 7.5999999 and would
// print all those digits.
TEST(ShortestDoubleText, ReadsBackExactly) {
    EXPECT_EQ(shortestDoubleText(0.1), "0.1");
    EXPECT_EQ(shortestDoubleText(3.0), "3");
    EXPECT_EQ(shortestDoubleText(-2.5), "-2.5");
    EXPECT_EQ(shortestDoubleText(-kInf), "-inf");
    // A float reads back as the float, not as the double it widens to.
    EXPECT_EQ(shortestFloatText(7.6f), "7.6");
    EXPECT_EQ(shortestFloatText(0.1f), "0.1");
    EXPECT_EQ(shortestFloatText(-static_cast<float>(kInf)), "-inf");
}

}  // namespace
}  // namespace kelvra
