/*
 * Checks that decimal scanning, whole-text parsing, number formatting and saturating conversion
 * give fixed results whatever the C library's locale. One table of inputs runs twice, first in the
 * plain tests and then under a fixture that puts a comma locale in force, so a dependence on the
 * locale shows up as a difference between the two runs. The remaining tests cover stepping through
 * a list, integer limits and NaN.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "platform/foundation/decimal.h"
#include "platform/foundation/numeric.h"
#include "platform/foundation/format.h"

namespace kelvra {
namespace {

// Switches the C library to a locale whose decimal separator is a comma, as the desktop host does
// when the user's environment says so. When no such locale is installed, one is compiled with
// localedef into a folder under the temporary directory, kept there for later runs.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // setlocale returns null for a locale that is not installed, so the first name that
        // succeeds is already in force when SetUp returns.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
            if (std::setlocale(LC_ALL, name)) return;
        namespace fs = std::filesystem;
        const fs::path cache = fs::temp_directory_path() / "kelvra-test-locales";
        std::error_code ec;
        if (!fs::exists(cache / "de_DE.UTF-8", ec)) {
            // built aside and moved into place, so that parallel runs never see half a locale
            const fs::path work = cache / ("build-" + std::to_string(::getpid()));
            fs::create_directories(work, ec);
            const std::string command =
                "localedef -i de_DE -f UTF-8 '" + (work / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
            // A failed localedef leaves the cache without the locale, so the next run tries again.
            // A rename that loses to a parallel run only sets ec, and the copy already in place is
            // used.
            if (std::system(command.c_str()) == 0) fs::rename(work / "de_DE.UTF-8", cache / "de_DE.UTF-8", ec);
            fs::remove_all(work, ec);
        }
        ::setenv("LOCPATH", cache.c_str(), 1);
        // LOCPATH has to be set before this call, since the C library looks there when it loads
        // the locale.
        if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return;
        GTEST_SKIP() << "no comma locale available";
    }
    void TearDown() override {
        // The locale belongs to the whole process, so leaving it set would carry the comma into
        // later tests.
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
    }
};

struct ScanCase {
    const char* text;
    std::optional<double> value;  // none: no number at the start
    std::size_t consumed;         // characters read, white space included
};

constexpr double kMax = std::numeric_limits<double>::max();

// An exponent counts only with digits after it: "1e+" gives 1 and consumes 1 character, while
// "2E-2" consumes all 4. Overflow clamps to the largest finite double but still consumes the whole
// number, as "1e400" shows with 5.
const ScanCase kScanTable[] = {
    {"12.7", 12.7, 4},
    {" -3e2x", -300, 5},
    {"nan", std::nullopt, 0},
    {"NaN", std::nullopt, 0},
    {"inf", std::nullopt, 0},
    {"-Infinity", std::nullopt, 0},
    {"0x1A", 0, 1},
    {"12,7", 12, 2},
    {"1e", 1, 1},
    {"1e+", 1, 1},
    {"2E-2", 0.02, 4},
    {".5", 0.5, 2},
    {"5.", 5, 2},
    {"-.5e-1", -0.05, 6},
    {"+7", 7, 2},
    {"\t\n 42 ", 42, 5},
    {"", std::nullopt, 0},
    {".", std::nullopt, 0},
    {"-", std::nullopt, 0},
    {"+.e5", std::nullopt, 0},
    {"\xEF\xBC\x91", std::nullopt, 0},  // full-width digit one
    {"1e400", kMax, 5},
    {"-1e400", -kMax, 6},
    {"1e-400", 0, 6},
    {"0.1", 0.1, 3},
    {"123456789012345678901234567890", 1.2345678901234568e29, 30},
    {"55.7, 37.6", 55.7, 4},
};

void checkTable() {
    for (const ScanCase& c : kScanTable) {
        DecimalScanner scanner(c.text);
        const auto value = scanner.scanDouble();
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(scanner.position(), c.consumed) << '"' << c.text << '"';
        // doubleValue has no way to report a missing number, so those rows expect 0.
        EXPECT_EQ(doubleValue(c.text), c.value.value_or(0.0)) << '"' << c.text << '"';
    }
}

TEST(DecimalScanner, ReadsTheTable) { checkTable(); }

TEST_F(CommaLocale, ScannerAndFormatsKeepThePoint) {
    // the locale is really in force: the C library now writes a comma
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 12.7);
    // A fatal assertion, because without a comma in force the checks below would pass and prove
    // nothing.
    ASSERT_STREQ(buffer, "12,7");
    checkTable();
    EXPECT_EQ(formatNumber("%.1f", 12.7), "12.7");
    EXPECT_EQ(stringWithFormat("%@ %.6g, %@ %.6g", {"N", 55.7, "E", 37.6}), "N 55.7, E 37.6");
}

TEST(DecimalScanner, StepsThroughAList) {
    DecimalScanner scanner("55.7, 37.6 rest");
    EXPECT_EQ(scanner.scanDouble(), 55.7);
    EXPECT_FALSE(scanner.scanString(";"));
    EXPECT_TRUE(scanner.scanString(","));
    EXPECT_EQ(scanner.scanDouble(), 37.6);
    // The failed scan must also give back the white space it skipped, which is why the remainder
    // still starts with a space.
    EXPECT_EQ(scanner.scanDouble(), std::nullopt);
    EXPECT_EQ(scanner.remainder(), " rest");
}

TEST(DecimalScanner, IntegersSaturate) {
    EXPECT_EQ(DecimalScanner(" -42.9").scanInt64(), -42);
    EXPECT_EQ(DecimalScanner("99999999999999999999").scanInt64(), std::numeric_limits<std::int64_t>::max());
    // The minimum's magnitude is one more than the maximum, so this value must be reached exactly
    // and not through a positive int64.
    EXPECT_EQ(DecimalScanner("-9223372036854775808").scanInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(DecimalScanner("-99999999999999999999").scanInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(DecimalScanner("x1").scanInt64(), std::nullopt);
}

TEST(DecimalScanner, WholeTextAndNumericTest) {
    // parseDouble accepts white space around the number but no other leftover text, whereas
    // isNumeric is content with a number at the start.
    EXPECT_EQ(parseDouble(" 1.5 "), 1.5);
    EXPECT_EQ(parseDouble("1.5x"), std::nullopt);
    EXPECT_TRUE(isNumeric("55.7, 37.6"));
    EXPECT_TRUE(isNumeric("12abc"));
    EXPECT_FALSE(isNumeric("Moscow"));
}

TEST(SaturatingConversion, ClampsAndRejectsNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(saturatingInt64(nan), 0);
    EXPECT_EQ(saturatingInt64(1e19), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(saturatingInt64(-1e19), std::numeric_limits<std::int64_t>::min());
    // Conversion truncates toward zero, so -2.9 becomes -2 and not -3.
    EXPECT_EQ(saturatingInt64(-2.9), -2);
    EXPECT_EQ(saturatingInt32(3e9), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(saturatingInt32(-3e9), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(saturatingInt32(-std::numeric_limits<double>::infinity()), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace kelvra
