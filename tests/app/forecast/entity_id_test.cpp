#include "app/forecast/entity_id.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

TEST(KLVEntityIdStringBased, SplitsAndJoinsPrefixAndId) {
    struct Case {
        const char* string;
        const char* prefix;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"profile://42", "profile://", "42"},
        {"profile://", "profile://", ""},
        {"model://6", "profile://", std::nullopt},
        {"profile:/42", "profile://", std::nullopt},
        {"42", "profile://", std::nullopt},
        {"anything", "", "anything"},
    };
    for (const Case& c : cases) {
        const auto entity = KLVEntityIdStringBased::initWithString(c.string, c.prefix);
        // The assertion ends the test on a mismatch, so the continue below skips only rows that
        // expect a refusal, and *c.id is not read while empty.
        ASSERT_EQ(entity.has_value(), c.id.has_value()) << c.string;
        if (!entity) continue;
        EXPECT_EQ(entity->id(), *c.id);
        EXPECT_EQ(entity->string(), c.string);
    }
}

TEST(KLVForecastModelIdRef, ModelNumbersRoundTrip) {
    const KLVForecastModelIdRef ecmwf(KLVForecastModelTypeECMWF);
    EXPECT_EQ(ecmwf.string(), "model://6");
    const auto parsed = KLVForecastModelIdRef::initWithString(ecmwf.string());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->model(), KLVForecastModelTypeECMWF);
    EXPECT_EQ(KLVForecastModelIdRef(KLVForecastModelTypeECMWFEns90).string(), "model://19");
}

TEST(KLVForecastModelIdRef, ReadsTheIdAsTheLeadingInteger) {
    struct Case {
        const char* string;
        std::optional<std::uint64_t> model;  // none: no object
    };
    // Once the prefix matches there is an object, even for "abc", which gives model 0. Reading
    // stops at the first character that is no digit, so "12abc" gives 12.
    const Case cases[] = {
        {"model://", 0},
        {"model://12", 12},
        {"model://12abc", 12},
        {"model:// 7", 7},
        {"model://abc", 0},
        {"model://99999999999999999999", 9223372036854775807ULL},  // saturated
        {"profile://6", std::nullopt},
        {"6", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto ref = KLVForecastModelIdRef::initWithString(c.string);
        ASSERT_EQ(ref.has_value(), c.model.has_value()) << c.string;
        if (ref) {
            EXPECT_EQ(static_cast<std::uint64_t>(ref->model()), *c.model) << c.string;
        }
    }
}

}  // namespace
}  // namespace kelvra
