// Spot ids from outside the program: a whole number in digits only, or no spot id at all.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/analytics/klv_log.h"
#include "app/core/klv_spot_id.h"

namespace kelvra {
namespace {

TEST(KLVSpotID, ReadsOnlyWholeNumbersInRange) {
    struct Case {
        std::string text;
        std::optional<std::int32_t> id;
    } cases[] = {
        {"42", 42},
        {"1", 1},
        {"007", 7},
        {"2147483647", 2147483647},
        {"0000000000000000000000042", 42},  // leading zeros do not count towards the range
        // Refused whole, never read by a prefix.
        {"1' OR '1'='1", std::nullopt},
        {"12abc", std::nullopt},
        {"42 ", std::nullopt},
        {" 42", std::nullopt},
        {"+42", std::nullopt},
        {"-1", std::nullopt},
        {"4.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x1A", std::nullopt},
        {"42\n", std::nullopt},
        {std::string("4\0" "2", 3), std::nullopt},
        {"\xd9\xa4\xd9\xa2", std::nullopt},  // digits of another script
        {"", std::nullopt},
        {"0", std::nullopt},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {std::string(400, '9'), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(KLVSpotIDFromText(c.text), c.id) << '"' << c.text << '"';
}

TEST(KLVSpotID, ARefusalLeavesOneLineNamingTheKeyNotTheText) {
    auto log = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    EXPECT_EQ(KLVSpotIDFromText("17", "deep link", "spotID"), 17);
    EXPECT_TRUE(log->records().empty());
    EXPECT_FALSE(KLVSpotIDFromText("1 token=s3cr3t", "deep link", "spotID"));
    KlvLog::setDefault(nullptr);
    EXPECT_EQ(log->records(), (std::vector<KlgMemoryLog::Record>{
                                  {KlgLogLevel::info, "Ignored deep link: spotID is not a whole number"}}));
}

}  // namespace
}  // namespace kelvra
