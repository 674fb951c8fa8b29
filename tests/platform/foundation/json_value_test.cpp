#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

TEST(JsonValue, TypedReadsConvertNumbersAndRefuseOtherKinds) {
    struct Case {
        const char* json;
        std::optional<std::int64_t> i64;
        std::optional<std::uint64_t> u64;
        std::optional<bool> flag;
    };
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
    EXPECT_FALSE(jsonInt64(Json(std::nan(""))).has_value());
    EXPECT_EQ(jsonInt64(Json(-1e300)), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(jsonString(Json("x")), "x");
    EXPECT_FALSE(jsonString(Json(1)).has_value());
    EXPECT_EQ(jsonMember(Json{{"k", 1}}, "k")->get<int>(), 1);
    EXPECT_EQ(jsonMember(Json::array(), "k"), nullptr);
}

}  // namespace
}  // namespace kelvra
