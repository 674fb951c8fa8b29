#include <gtest/gtest.h>

#include <sstream>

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
    EXPECT_FALSE(Error::make("Other", -999, "").isCancelled());
}

TEST(Date, PrintsUtcWithMilliseconds) {
    std::ostringstream os;
    os << Date(1'700'000'000.25);
    EXPECT_EQ(os.str(), "2023-11-14T22:13:20.250Z");
}

}  // namespace
}  // namespace kelvra
