/*
 * Pins how loosely typed JSON values are read as bool, integer, floating-point number or text
 * without failing. One table sends numbers and numeric texts through the readers; further tests
 * cover null and absent values, which give neutral results silently, and objects and arrays, which
 * give neutral results with a warning. The fixture catches the warning lines in a vector, so
 * silence is checked as strictly as output.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/categories/safe_values.h"

namespace kelvra {
namespace {

using json = nlohmann::json;

// Collects the warning lines instead of writing them to the system log.
class SafeValues : public ::testing::Test {
protected:
    void SetUp() override {
        setSafeValueLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    // The sink points at this fixture and must be gone before the fixture is.
    void TearDown() override { setSafeValueLogSink(nullptr); }

    std::vector<std::string> lines;
};

TEST_F(SafeValues, NumbersAndNumericTextsConvertAlike) {
    struct Case {
        json value;
        // Not the same as a nonzero integer: 0.5 is true though it reads as 0, and "yes" and
        // "True" are true while their numbers are 0.
        bool b;
        std::int32_t i;
        std::int64_t i64;
        double d;
        std::string s;
    };
    // Integer reads cut toward zero and stop at the limits of their width, so 1e20 gives both
    // maxima. Text reads skip leading blanks and end at the first character that doesn't belong to
    // a number: "  -42xyz" is -42, while its text comes back with blanks and tail. "nan", "inf"
    // and "0x1A" must read as 0, although strtod would accept all three.
    const Case cases[] = {
        {json(12.7), true, 12, 12, 12.7, "12.7"},
        {json("12.7"), true, 12, 12, 12.7, "12.7"},
        {json(42), true, 42, 42, 42, "42"},
        {json("  -42xyz"), true, -42, -42, -42, "  -42xyz"},
        {json(true), true, 1, 1, 1, "1"},
        {json(false), false, 0, 0, 0, "0"},
        {json(0.5), true, 0, 0, 0.5, "0.5"},
        {json("1e3"), true, 1, 1, 1000, "1e3"},         // the integer reads stop at "e"
        {json("nan"), false, 0, 0, 0, "nan"},
        {json("inf"), false, 0, 0, 0, "inf"},
        {json("0x1A"), false, 0, 0, 0, "0x1A"},
        {json(""), false, 0, 0, 0, ""},
        {json("12,7"), true, 12, 12, 12, "12,7"},        // no locale: "," ends the number
        {json("yes"), true, 0, 0, 0, "yes"},
        {json("True"), true, 0, 0, 0, "True"},
        {json("no"), false, 0, 0, 0, "no"},
        {json("007"), true, 7, 7, 7, "007"},
        {json("-0"), false, 0, 0, -0.0, "-0"},
        {json(1e20), true, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int64_t>::max(), 1e20,
         "1e+20"},
        {json("-99999999999999999999"), true, std::numeric_limits<std::int32_t>::min(),
         std::numeric_limits<std::int64_t>::min(), -1e20, "-99999999999999999999"},
        {json(std::uint64_t{18446744073709551615u}), true, std::numeric_limits<std::int32_t>::max(),
         std::numeric_limits<std::int64_t>::max(), 1.8446744073709552e19, "18446744073709551615"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(boolValueSafe(c.value), c.b);
        EXPECT_EQ(intValueSafe(c.value), c.i);
        EXPECT_EQ(integerValueSafe(c.value), c.i64);
        EXPECT_EQ(longValueSafe(c.value), c.i64);
        EXPECT_EQ(longLongValueSafe(c.value), c.i64);
        // Zero and negative zero compare equal, so the "-0" row passes with either sign.
        EXPECT_EQ(doubleValueSafe(c.value), c.d);
        // 12.7 has no exact binary value, so the expected double is narrowed first; a float
        // compared with the double itself would differ.
        EXPECT_EQ(floatValueSafe(c.value), static_cast<float>(c.d));
        EXPECT_EQ(stringValueSafe(c.value), c.s);
    }
    // Texts that hold no number, such as "yes", still count as supported and read as 0 without a
    // warning.
    EXPECT_TRUE(lines.empty());
}

TEST_F(SafeValues, NumberValue) {
    EXPECT_EQ(numberValueSafe(json("12.7")), json(12.7));
    // A text without a number becomes 0, not null; null is the answer for null, objects and
    // arrays.
    EXPECT_EQ(numberValueSafe(json("abc")), json(0.0));
    // nlohmann compares integers and floats by value, so this pins the value 3 and not the kind of
    // number stored.
    EXPECT_EQ(numberValueSafe(json(3)), json(3));
    EXPECT_EQ(stringValueSafe(numberValueSafe(json(true))), "1");
    EXPECT_TRUE(numberValueSafe(json()).is_null());
    EXPECT_TRUE(numberValueSafe(json::object()).is_null());
    EXPECT_TRUE(numberValueSafe(json::array({1})).is_null());
    EXPECT_TRUE(lines.empty());  // numberValueSafe never warns
}

TEST_F(SafeValues, NullAndAbsentAreNeutralAndSilent) {
    const json null;
    const json reply = {{"count", "7"}, {"nothing", nullptr}};
    EXPECT_FALSE(boolValueSafe(null));
    EXPECT_EQ(intValueSafe(null), 0);
    EXPECT_EQ(doubleValueSafe(null), 0);
    EXPECT_EQ(stringValueSafe(null), "");
    EXPECT_EQ(intValueSafe(klvValueForKey(reply, "count")), 7);
    EXPECT_EQ(intValueSafe(klvValueForKey(reply, "nothing")), 0);
    EXPECT_EQ(klvValueForKey(reply, "missing"), nullptr);
    // Looking up a key in something other than an object gives nullptr, like an absent key, and
    // doesn't throw.
    EXPECT_EQ(klvValueForKey(json::array({1}), "count"), nullptr);
    EXPECT_EQ(stringValueSafe(klvValueForKey(reply, "missing")), "");
    // The readers take the lookup's pointer directly, so callers need no null check in between.
    EXPECT_FALSE(boolValueSafe(static_cast<const json*>(nullptr)));
    EXPECT_TRUE(numberValueSafe(static_cast<const json*>(nullptr)).is_null());
    EXPECT_TRUE(lines.empty());
}

TEST_F(SafeValues, ObjectsAndArraysWarnWithTheMethodName) {
    const json object = {{"a", 1}};
    EXPECT_FALSE(boolValueSafe(object));
    // One warning is three lines, a banner before and after the message. The assertion stops the
    // test here because the checks below index into the vector.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "!!!!!!!!!!!!!! WARNING !!!!!!!!!!!!!!!");
    EXPECT_EQ(lines[1], "Unsupported values: {\"a\":1} in -[NSObject(utils) boolValueSafe]");
    EXPECT_EQ(lines[2], lines[0]);

    lines.clear();
    const json array = json::array({1, 2});
    EXPECT_EQ(intValueSafe(array), 0);
    EXPECT_EQ(integerValueSafe(array), 0);
    EXPECT_EQ(longValueSafe(array), 0);
    EXPECT_EQ(longLongValueSafe(array), 0);
    EXPECT_EQ(floatValueSafe(array), 0);
    EXPECT_EQ(doubleValueSafe(array), 0);
    EXPECT_EQ(stringValueSafe(array), "");
    // Seven calls of three lines make 21. The message of call n, counted from 0, stands at 3n + 1,
    // so index 19 belongs to the seventh call.
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[1], "Unsupported values: [1,2] in -[NSObject(utils) intValueSafe]");
    EXPECT_EQ(lines[19], "Unsupported values: [1,2] in -[NSObject(utils) stringValueSafe]");
}

}  // namespace
}  // namespace kelvra
