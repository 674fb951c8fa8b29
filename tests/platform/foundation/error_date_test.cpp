/*
 * Exercises three small value types: a Result that holds either a value or an Error, the Error
 * with its JSON details, and the Date as printed text. The Error test derives copies from one
 * plain error, so a write that leaked between copies would show in the plain one or in a sibling.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/foundation/clock.h"
#include "platform/foundation/date.h"
#include "platform/foundation/error.h"

namespace kelvra {
namespace {

TEST(Result, HoldsValueOrError) {
    Result<int> good = 3;
    Result<int> bad = Error::make("D", 7, "broken");
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 3);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().code, 7);
    EXPECT_TRUE(Error::cancelled().isCancelled());
    // The code -999 under another domain is not enough to count as a cancellation.
    EXPECT_FALSE(Error::make("Other", -999, "").isCancelled());
}

// The details read as an empty object until written, and a copy owns its own.
TEST(Error, UserInfoIsAnObjectCopiedByValue) {
    const Error plain = Error::make("D", 1, "broken");
    EXPECT_TRUE(plain.userInfo->is_object());
    EXPECT_EQ(plain.userInfo->value("detail", "none"), "none");
    // Reading an absent key gives null and inserts nothing, which the emptiness check on the same
    // object further down relies on.
    EXPECT_TRUE(plain.userInfo["missing"].is_null());

    Error original = plain;
    original.userInfo["detail"] = "first";
    Error copy = original;
    copy.userInfo["detail"] = "second";
    EXPECT_EQ(original.userInfo["detail"], "first");
    EXPECT_EQ(copy.userInfo["detail"], "second");
    EXPECT_TRUE(plain.userInfo->empty());

    copy = original;
    EXPECT_EQ(copy.userInfo->dump(), R"({"detail":"first"})");
    Error moved = std::move(copy);
    EXPECT_EQ(moved.userInfo["detail"], "first");
    moved.userInfo = {{"a", 1}};
    EXPECT_EQ(moved.userInfo->dump(), R"({"a":1})");
}

TEST(Date, PrintsUtcWithMilliseconds) {
    std::ostringstream os;
    // The quarter second is exact in binary, so the expected ".250" cannot be off by a rounding
    // step.
    os << Date(1'700'000'000.25);
    EXPECT_EQ(os.str(), "2023-11-14T22:13:20.250Z");
}

}  // namespace
}  // namespace kelvra
