/*
 * Covers the JSON layer in two halves: parsing, which returns a document or an Error with a domain
 * and code, and typed reads, which return an optional or a pointer. Parsing is bounded in nesting
 * depth and in bytes, and the cases sit directly on both sides of each limit. The typed reads
 * convert between numbers and booleans but give nothing for text, null or arrays.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/foundation/json_value.h"

namespace kelvra {
namespace {

TEST(JsonValue, ParseReportsErrorsAsValues) {
    auto good = parseJson(R"({"a": [1, 2.5, "x"]})");
    ASSERT_TRUE(good.ok());
    EXPECT_EQ((*good)["a"][1], 2.5);
    auto bad = parseJson(R"({"a": )");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().domain, "kelvra.json");
}

// Whatever the library would throw comes back as an Error; nothing escapes.
TEST(JsonValue, EveryFailureOfTheLibraryIsAnErrorAndDocumentsAreBounded) {
    struct Case {
        const char* name;
        std::string text;
        long code;  // 0: parses
    };
    // Gives that many opening brackets followed by as many closing ones, so the result is valid
    // JSON and only its depth can be refused.
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The string case holds 1000 brackets and an escaped quote, so a depth count has to skip
    // strings and must not take the escaped quote for the end of one. In the size cases the two
    // quotes count as well: the limit minus 2 letters lands exactly on the limit, and one letter
    // more passes it.
    const Case cases[] = {
        {"number beyond double", R"({"k": 1e400})", 406},
        {"negative number beyond double", "[-1e999]", 406},
        {"bad UTF-8 in a string", "[\"\xff\"]", 101},
        {"NUL inside", std::string("{\"a\"\0: 1}", 9), 101},
        {"256 deep", nested(256), 0},
        {"257 deep", nested(257), kJsonTooLarge},
        {"20000 deep", "{\"k\": " + nested(20000) + "}", kJsonTooLarge},
        {"brackets inside strings do not nest", "[\"" + std::string(1000, '[') + "\\\"\"]", 0},
        {"8 MiB", "\"" + std::string(kMaxJsonBytes - 2, 'x') + "\"", 0},
        {"beyond 8 MiB", "\"" + std::string(kMaxJsonBytes - 1, 'x') + "\"", kJsonTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseJson(c.text);
        if (c.code == 0) {
            // The message after << is evaluated only when the check fails, so error() is not asked
            // of a good result.
            EXPECT_TRUE(parsed.ok()) << parsed.error();
            continue;
        }
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().domain, "kelvra.json");
        EXPECT_EQ(parsed.error().code, c.code) << parsed.error();
    }
}

TEST(JsonValue, TypedReadsConvertNumbersAndRefuseOtherKinds) {
    struct Case {
        const char* json;
        std::optional<std::int64_t> i64;
        std::optional<std::uint64_t> u64;
        std::optional<bool> flag;
    };
    // Fractions are cut toward zero, and what does not fit is clamped: -3 read as unsigned is 0,
    // and the largest unsigned value read as signed is the signed maximum. A number is true when
    // it is not zero, so -3 is true.
    const Case cases[] = {
        {"7", 7, 7u, true},
        {"-3", -3, 0u, true},
        {"2.9", 2, 2u, true},
        {"-2.9", -2, 0u, true},
        {"1e300", std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::uint64_t>::max(), true},
        {"18446744073709551615", std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::uint64_t>::max(), true},
        {"0", 0, 0u, false},
        {"true", 1, 1u, true},
        {"\"5\"", std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt},
        {"[1]", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto value = Json::parse(c.json);
        EXPECT_EQ(jsonInt64(value), c.i64) << c.json;
        EXPECT_EQ(jsonUInt64(value), c.u64) << c.json;
        EXPECT_EQ(jsonBool(value), c.flag) << c.json;
    }
    // NaN has no JSON spelling, so the value is built directly; it reads as no value, not as 0.
    EXPECT_FALSE(jsonInt64(Json(std::nan(""))).has_value());
    EXPECT_EQ(jsonInt64(Json(-1e300)), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(jsonString(Json("x")), "x");
    EXPECT_FALSE(jsonString(Json(1)).has_value());
    EXPECT_EQ(jsonMember(Json{{"k", 1}}, "k")->get<int>(), 1);
    // Asking a non-object for a member gives a null pointer, so callers can test the pointer
    // without checking the kind first.
    EXPECT_EQ(jsonMember(Json::array(), "k"), nullptr);
}

}  // namespace
}  // namespace kelvra
