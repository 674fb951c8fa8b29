#include "app/forecast/date_utils.h"

#include "platform/foundation/clock.h"

#include <gtest/gtest.h>

#include "dates.h"

namespace kelvra {
namespace {

Date utc(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    return testing::utcDate(year, month, day, hour, minute, second);
}

TimeZone zone(const char* name) { return testing::namedZone(name); }

struct SystemZone {
    explicit SystemZone(const char* name) { TimeZone::installSystem(zone(name)); }
    ~SystemZone() { TimeZone::installSystem(std::nullopt); }
};

TEST(DayBoundaries, OnDaysWhenTheClocksChange) {
    struct Case {
        const char* zone;
        Date date;
        Date start, end, morning, evening;
    };
    const Case cases[] = {
        // Clocks go forward at 02:00: the day starts in winter time and ends in summer time.
        {"Europe/Berlin", utc(2024, 3, 31, 13, 30), utc(2024, 3, 30, 23), utc(2024, 3, 31, 21, 59, 59),
         utc(2024, 3, 31, 6), utc(2024, 3, 31, 18)},
        // Clocks go back at 03:00: a day of 25 hours.
        {"Europe/Berlin", utc(2024, 10, 27, 1, 30), utc(2024, 10, 26, 22), utc(2024, 10, 27, 22, 59, 59),
         utc(2024, 10, 27, 7), utc(2024, 10, 27, 19)},
        {"America/New_York", utc(2024, 3, 10, 20), utc(2024, 3, 10, 5), utc(2024, 3, 11, 3, 59, 59),
         utc(2024, 3, 10, 12), utc(2024, 3, 11, 0)},
        {"Australia/Sydney", utc(2024, 10, 6, 1), utc(2024, 10, 5, 14), utc(2024, 10, 6, 12, 59, 59),
         utc(2024, 10, 5, 21), utc(2024, 10, 6, 9)},
        // Midnight itself was skipped: the day starts at 01:00.
        {"America/Sao_Paulo", utc(2018, 11, 4, 14), utc(2018, 11, 4, 3), utc(2018, 11, 5, 1, 59, 59),
         utc(2018, 11, 4, 10), utc(2018, 11, 4, 22)},
    };
    for (const Case& c : cases) {
        const TimeZone z = zone(c.zone);
        const Calendar calendar(z);
        SCOPED_TRACE(::testing::Message() << c.zone << " " << c.date);
        EXPECT_EQ(klv_dayStartInCalendar(c.date, calendar), c.start);
        EXPECT_EQ(klv_dayEndInCalendar(c.date, calendar), c.end);
        EXPECT_EQ(klv_meteoDayMorningInCalendar(c.date, calendar), c.morning);
        EXPECT_EQ(klv_meteoDayEveningInCalendar(c.date, calendar), c.evening);
        EXPECT_EQ(klv_dayStartForTimeZone(c.date, z), c.start);
        EXPECT_EQ(klv_dayEndForTimeZone(c.date, z), c.end);
        const SystemZone system(c.zone);
        EXPECT_EQ(klv_dayStart(c.date), c.start);
        EXPECT_EQ(klv_dayEnd(c.date), c.end);
        EXPECT_EQ(klv_meteoDayMorning(c.date), c.morning);
        EXPECT_EQ(klv_meteoDayEvening(c.date), c.evening);
    }
}

TEST(DayBoundaries, ComponentsAndTheZonesOwnDay) {
    const SystemZone system("America/New_York");
    // 22:00 on 31 May in New York is already 11:00 on 1 June in Tokyo.
    const Date date = utc(2024, 6, 1, 2, 17, 42);
    const TimeZone tokyo = zone("Asia/Tokyo");
    EXPECT_EQ(klv_dayStartForTimeZone(date, tokyo), utc(2024, 5, 31, 15));
    EXPECT_EQ(klv_dayStart(date), utc(2024, 5, 31, 4));

    const DateComponents inTokyo = klv_dayAndTimeComponentsForTimeZone(date, tokyo);
    const DateComponents inNewYork = klv_dayAndTimeComponents(date);
    EXPECT_EQ(std::tie(inTokyo.year, inTokyo.month, inTokyo.day, inTokyo.hour, inTokyo.minute, inTokyo.second),
              std::make_tuple(2024, 6, 1, 11, 17, 0));
    EXPECT_EQ(std::tie(inNewYork.month, inNewYork.day, inNewYork.hour), std::make_tuple(5, 31, 22));

    // 02:00 gives the morning of the same day, after the date.
    const Date night = utc(2024, 6, 1, 6);  // 02:00 in New York
    EXPECT_EQ(klv_meteoDayMorning(night), utc(2024, 6, 1, 12));
}

// A clock that stands still at one moment.
class FixedClock final : public Clock {
public:
    explicit FixedClock(Date at) : at_(at) {}
    double now() const override { return at_.seconds; }
    double monotonic() const override { return 0; }

private:
    Date at_;
};

TEST(DayBoundaries, CalendarsAreCachedPerZoneNotPerOffset) {
    // Today it is winter: Berlin and Lagos are both an hour ahead of GMT, but only Berlin moves
    // its clocks in summer.
    Clock::install(std::make_shared<FixedClock>(utc(2024, 1, 15, 12)));
    const std::shared_ptr<void> restoreClock(nullptr, [](void*) { Clock::install(nullptr); });
    ASSERT_EQ(zone("Africa/Lagos").secondsFromGMT(), zone("Europe/Berlin").secondsFromGMT());
    const TimeZone lagos = zone("Africa/Lagos");
    const TimeZone berlin = zone("Europe/Berlin");
    const auto lagosCalendar = klv_calendarForTimeZone(lagos);
    const auto berlinCalendar = klv_calendarForTimeZone(berlin);
    EXPECT_NE(lagosCalendar, berlinCalendar);
    EXPECT_EQ(lagosCalendar->timeZone().name(), "Africa/Lagos");
    EXPECT_EQ(berlinCalendar->timeZone().name(), "Europe/Berlin");
    EXPECT_EQ(klv_calendarForTimeZone(zone("Europe/Berlin")), berlinCalendar);

    const Date summer = utc(2024, 7, 1, 12);
    EXPECT_EQ(klv_dayStartForTimeZone(summer, lagos), utc(2024, 6, 30, 23));
    EXPECT_EQ(klv_dayStartForTimeZone(summer, berlin), utc(2024, 6, 30, 22));
    EXPECT_EQ(klv_dayStartForTimeZone(summer, TimeZone::forSecondsFromGMT(3600)), utc(2024, 6, 30, 23));
}

}  // namespace
}  // namespace kelvra
