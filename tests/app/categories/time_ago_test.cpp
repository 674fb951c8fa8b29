/*
 * Checks the short and long age texts against a clock frozen at one moment, so a given age yields
 * the same text in every run. The fixture installs that clock and the patterns for minutes, hours
 * and days, and removes both afterwards. Each row's age is subtracted from the frozen time to make
 * the date that is formatted.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/categories/text_format_helper.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

class FixedClock final : public Clock {
public:
    explicit FixedClock(double now) : now_(now) {}
    double now() const override { return now_; }
    double monotonic() const override { return now_; }

private:
    double now_;
};

// A whole number far below 2^53, so subtracting whole seconds is exact and 59 and 60 fall on their
// own sides of the limit.
constexpr double kNow = 1'700'000'000;

class TimeAgo : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::install(std::make_shared<FixedClock>(kNow));
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable",
              {{"report_minutes_ago", "%d min"}, {"report_hours_ago", "%d h"}, {"report_days_ago", "%d d"}}}})));
    }
    void TearDown() override {
        LocalizedStrings::install(nullptr);
        Clock::install(nullptr);
    }
};

TEST_F(TimeAgo, ShortAndLongForms) {
    struct Case {
        double age;
        std::string text;
        std::string longText;
    };
    // At 60, 3600 and 86400 seconds the larger unit takes over. Under an hour minutes round up, so
    // 3599 s reads "60 min", but past an hour they are cut: 86399 s is 23 h 59 min 59 s and gives
    // "23 h 59 min". From a day on, both forms drop the hours.
    const Case cases[] = {
        {59, "<1 min", "<1 min"},
        {60, "1 min", "1 min"},
        {61, "2 min", "2 min"},       // minutes round up
        {3599, "60 min", "60 min"},
        {3600, "1 h", "1 h"},
        {2 * 3600 + 30, "2 h", "2 h"},             // under a minute left: hours alone
        {2 * 3600 + 5 * 60, "2 h", "2 h 5 min"},
        {86399, "23 h", "23 h 59 min"},
        {86400, "1 d", "1 d"},
        {10 * 86400 + 7200, "10 d", "10 d"},
        {-3600, "<1 min", "<1 min"},  // a date in the future
    };
    for (const Case& c : cases) {
        const Date date(kNow - c.age);
        EXPECT_EQ(KLVTextFormatHelper::timeAgoForDate(date), c.text) << c.age;
        EXPECT_EQ(KLVTextFormatHelper::timeAgoLongForDate(date), c.longText) << c.age;
    }
}

}  // namespace
}  // namespace kelvra
