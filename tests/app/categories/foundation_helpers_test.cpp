/*
 * Feeds small conversion and device helpers with tables of inputs and compares the exact results:
 * timestamps, locales, hex dumps, machine identifiers and URL texts. The loops stream the input
 * into the failure message, so a broken row names itself. The old-device test is the one that
 * changes process-wide state: it installs a device profile for the overload without an argument
 * and uninstalls it at the end. The other tests pass everything in as arguments.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/categories/foundation_helpers.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/locale.h"

namespace kelvra {
namespace {

TEST(FoundationHelpers, MillisecondTimestamps) {
    // 1.5 and -2.5 are exact in binary, so the doubles can be compared without a tolerance.
    EXPECT_EQ(dateWithLongLongTimeIntervalSince1970(1500).timeIntervalSince1970(), 1.5);
    EXPECT_EQ(dateWithLongLongTimeIntervalSince1970(-2500).timeIntervalSince1970(), -2.5);
    struct Case {
        double seconds;
        std::int64_t milliseconds;
    };
    // Parts of a millisecond are cut, not rounded: 1.9999 s is 1999.9 ms and gives 1999. NaN gives
    // 0 and values beyond 64 bits stop at the nearer limit, because a bare cast of such a double
    // to an integer is undefined behaviour.
    const Case cases[] = {
        {1.9999, 1999},
        {-1.9999, -1999},  // toward zero
        {1'700'000'000.25, 1'700'000'000'250},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e300, std::numeric_limits<std::int64_t>::max()},
        {-1e300, std::numeric_limits<std::int64_t>::min()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(longLongTimeIntervalSince1970(Date(c.seconds)), c.milliseconds) << c.seconds;
    }
}

TEST(FoundationHelpers, Language) {
    struct Case {
        const char* locale;
        const char* language;
        bool ru;
    };
    // "RU" covers two things at once: a locale without a region, and a language code that has to
    // be lower-cased.
    const Case cases[] = {{"en_US", "en", false}, {"ru_RU", "ru", true}, {"RU", "ru", true}, {"de", "de", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(klv_languageCode(Locale(c.locale)), c.language) << c.locale;
        EXPECT_EQ(klv_isRuLocale(Locale(c.locale)), c.ru) << c.locale;
    }
}

TEST(FoundationHelpers, HexRepresentation) {
    const std::vector<std::uint8_t> five{0x00, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(hexRepresentationWithSpaces_AS(five, true), "00010203 04");
    EXPECT_EQ(hexRepresentationWithSpaces_AS(five, false), "0001020304");
    const std::vector<std::uint8_t> eight{0xAB, 0xCD, 0xEF, 0x10, 0xFF, 0x00, 0x7F, 0x80};
    // A complete group of four bytes gets its space even at the end, hence the trailing blank
    // here; the lone fifth byte above gets none.
    EXPECT_EQ(hexRepresentationWithSpaces_AS(eight, true), "ABCDEF10 FF007F80 ");
    std::vector<std::uint8_t> seventeen(17, 0x11);
    // After sixteen bytes a newline stands in place of the space.
    EXPECT_EQ(hexRepresentationWithSpaces_AS(seventeen, true),
              "11111111 11111111 11111111 11111111\n11");
    // The byte 0xFE must print as two digits; widened from a signed char it would be negative.
    EXPECT_EQ(hexRepresentationWithSpaces_AS(std::string_view("\x01\xfe", 2), false), "01FE");
    EXPECT_EQ(hexRepresentationWithSpaces_AS(std::vector<std::uint8_t>{}, true), "");
}

TEST(FoundationHelpers, OldDevices) {
    struct Case {
        const char* machine;
        bool old;
    };
    // The number before the comma doesn't decide alone: iPad4,1 and iPad4,7 are not old, iPad4,6
    // is. Identifiers of other families and the empty one count as not old.
    const Case cases[] = {
        {"iPhone1,1", true}, {"iPhone5,4", true},  {"iPhone6,1", false}, {"iPod4,1", true},
        {"iPod5,1", false},  {"iPad2,7", true},    {"iPad3,6", true},    {"iPad4,1", false},
        {"iPad4,6", true},   {"iPad4,7", false},   {"x86_64", false},    {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(klv_isOldDevice(c.machine), c.old) << c.machine;
    }
    DeviceProfile device = DeviceProfile::defaultProfile();
    device.machineIdentifier = "iPad2,5";
    DeviceProfile::install(device);
    EXPECT_TRUE(klv_isOldDevice());
    device.machineIdentifier = "iPhone12,1";
    DeviceProfile::install(device);
    EXPECT_FALSE(klv_isOldDevice());
    // Without this, later tests in the same process would still see the iPhone12,1 profile.
    DeviceProfile::install(std::nullopt);
}

TEST(FoundationHelpers, ArrowActionName) { EXPECT_EQ(KLVDetailedLabelActions::pressOnArrrow(), "pressOnArrow"); }

TEST(URLWithString, AcceptsOnlyTextsThatAreURLs) {
    // A relative path passes without a scheme, but a percent sign needs two hex digits after it,
    // so "%2" at the end and "%zz" fail.
    struct Case {
        const char* text;
        bool isURL;
    } cases[] = {
        {"https://a.example/p?q=1&r=%20#top", true},
        {"fb://profile/100", true},
        {"relative/path", true},
        {"", false},
        {"has space", false},
        {"https://a.example/\n", false},
        {"https://a.example/%2", false},
        {"https://a.example/%zz", false},
        {"https://\xC3\xA9.example", false},
        {"https://a.example/\"quoted\"", false},
    };
    for (const auto& c : cases) {
        auto url = klv_URLWithString(c.text);
        EXPECT_EQ(url.has_value(), c.isURL) << c.text;
        if (url) {
            // An accepted text comes back unchanged, with "%20" still escaped.
            EXPECT_EQ(*url, c.text);
        }
    }
}

}  // namespace
}  // namespace kelvra
