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

// Local days around each clock change of 2026 in zones that change at midnight (Santiago, Nuuk),
// at 02:00 (Madrid), by half an hour (Lord Howe) and by two hours (Troll). The expected starts were
// taken from Python's zoneinfo over the system's tzdata: the first UTC minute whose local date is
// the day. A day ends the second before the next one starts, whatever its length.
TEST(DayBoundaries, DaysAroundEveryClockChangeOf2026) {
    struct Case {
        const char* zone;
        const char* day;  // the local day, for the trace
        Date start, next;
        double hours;  // the day's length
    };
    const Case cases[] = {
        // Back at 24:00 to 23:00 of the 4th (03:00Z): 23:00-23:59 twice.
        {"America/Santiago", "04-03", utc(2026, 4, 3, 3), utc(2026, 4, 4, 3), 24},
        {"America/Santiago", "04-04", utc(2026, 4, 4, 3), utc(2026, 4, 5, 4), 25},
        {"America/Santiago", "04-05", utc(2026, 4, 5, 4), utc(2026, 4, 6, 4), 24},
        // Forward at 00:00 of the 6th to 01:00 (04:00Z): the day starts at 01:00.
        {"America/Santiago", "09-05", utc(2026, 9, 5, 4), utc(2026, 9, 6, 4), 24},
        {"America/Santiago", "09-06", utc(2026, 9, 6, 4), utc(2026, 9, 7, 3), 23},
        {"America/Santiago", "09-07", utc(2026, 9, 7, 3), utc(2026, 9, 8, 3), 24},
        // Forward at 23:00 of the 28th to 00:00 (01:00Z): 23:00-23:59 never happen.
        {"America/Nuuk", "03-27", utc(2026, 3, 27, 2), utc(2026, 3, 28, 2), 24},
        {"America/Nuuk", "03-28", utc(2026, 3, 28, 2), utc(2026, 3, 29, 1), 23},
        {"America/Nuuk", "03-29", utc(2026, 3, 29, 1), utc(2026, 3, 30, 1), 24},
        // Back at 00:00 of the 25th to 23:00 of the 24th (01:00Z).
        {"America/Nuuk", "10-23", utc(2026, 10, 23, 1), utc(2026, 10, 24, 1), 24},
        {"America/Nuuk", "10-24", utc(2026, 10, 24, 1), utc(2026, 10, 25, 2), 25},
        {"America/Nuuk", "10-25", utc(2026, 10, 25, 2), utc(2026, 10, 26, 2), 24},
        {"Europe/Madrid", "03-28", utc(2026, 3, 27, 23), utc(2026, 3, 28, 23), 24},
        {"Europe/Madrid", "03-29", utc(2026, 3, 28, 23), utc(2026, 3, 29, 22), 23},
        {"Europe/Madrid", "03-30", utc(2026, 3, 29, 22), utc(2026, 3, 30, 22), 24},
        {"Europe/Madrid", "10-24", utc(2026, 10, 23, 22), utc(2026, 10, 24, 22), 24},
        {"Europe/Madrid", "10-25", utc(2026, 10, 24, 22), utc(2026, 10, 25, 23), 25},
        {"Europe/Madrid", "10-26", utc(2026, 10, 25, 23), utc(2026, 10, 26, 23), 24},
        // Back half an hour at 02:00 of 5 April, forward half an hour at 02:00 of 4 October.
        {"Australia/Lord_Howe", "04-04", utc(2026, 4, 3, 13), utc(2026, 4, 4, 13), 24},
        {"Australia/Lord_Howe", "04-05", utc(2026, 4, 4, 13), utc(2026, 4, 5, 13, 30), 24.5},
        {"Australia/Lord_Howe", "04-06", utc(2026, 4, 5, 13, 30), utc(2026, 4, 6, 13, 30), 24},
        {"Australia/Lord_Howe", "10-03", utc(2026, 10, 2, 13, 30), utc(2026, 10, 3, 13, 30), 24},
        {"Australia/Lord_Howe", "10-04", utc(2026, 10, 3, 13, 30), utc(2026, 10, 4, 13), 23.5},
        {"Australia/Lord_Howe", "10-05", utc(2026, 10, 4, 13), utc(2026, 10, 5, 13), 24},
        // Two hours forward at 01:00 (01:00Z), two hours back at 03:00 (01:00Z).
        {"Antarctica/Troll", "03-28", utc(2026, 3, 28, 0), utc(2026, 3, 29, 0), 24},
        {"Antarctica/Troll", "03-29", utc(2026, 3, 29, 0), utc(2026, 3, 29, 22), 22},
        {"Antarctica/Troll", "03-30", utc(2026, 3, 29, 22), utc(2026, 3, 30, 22), 24},
        {"Antarctica/Troll", "10-24", utc(2026, 10, 23, 22), utc(2026, 10, 24, 22), 24},
        {"Antarctica/Troll", "10-25", utc(2026, 10, 24, 22), utc(2026, 10, 26, 0), 26},
        {"Antarctica/Troll", "10-26", utc(2026, 10, 26, 0), utc(2026, 10, 27, 0), 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.zone << " " << c.day);
        ASSERT_EQ(c.next.timeIntervalSince(c.start), c.hours * 3600) << "the table itself";
        const TimeZone z = zone(c.zone);
        const Calendar calendar(z);
        // The first and the last second of the day, and the middle.
        for (const Date at : {c.start, Date((c.start.seconds + c.next.seconds) / 2), c.next - 1}) {
            SCOPED_TRACE(at);
            EXPECT_EQ(klv_dayStartInCalendar(at, calendar), c.start);
            EXPECT_EQ(klv_dayEndInCalendar(at, calendar), c.next - 1);
            EXPECT_EQ(klv_nextDayStartInCalendar(at, calendar), c.next);
            EXPECT_EQ(klv_dayEndForTimeZone(at, z), c.next - 1);
        }
        EXPECT_EQ(klv_dayStartByAddingDaysInCalendar(c.start - 1, 1, calendar), c.start) << "from the day before";
        EXPECT_EQ(klv_dayStartByAddingDaysInCalendar(c.next, -1, calendar), c.start) << "from the day after";
        const SystemZone system(c.zone);
        EXPECT_EQ(klv_dayEnd(c.start), c.next - 1);
    }
}

// A time of day carried to another day stays on that day even where the clocks skip it or run it
// twice (times from Python's zoneinfo, as above).
TEST(DayBoundaries, SameTimeOnAnotherDay) {
    struct Case {
        const char* zone;
        Date from;
        int days;
        Date expected;
    };
    const Case cases[] = {
        // 23:30 on 27 March in Nuuk: 23:30 on the 28th never happens; the 28th's last second.
        {"America/Nuuk", utc(2026, 3, 28, 1, 30), 1, utc(2026, 3, 29, 0, 59, 59)},
        {"America/Nuuk", utc(2026, 3, 28, 1, 30), 2, utc(2026, 3, 30, 0, 30)},
        // 00:30 on 25 October in Madrid (summer time) and 00:30 of the next days (winter time).
        {"Europe/Madrid", utc(2026, 10, 24, 22, 30), 1, utc(2026, 10, 25, 23, 30)},
        {"Europe/Madrid", utc(2026, 10, 25, 23, 30), -1, utc(2026, 10, 24, 22, 30)},
        // 02:30 on 28 March in Madrid; 02:30 on the 29th is skipped: 03:30 summer time.
        {"Europe/Madrid", utc(2026, 3, 28, 1, 30), 1, utc(2026, 3, 29, 1, 30)},
        // 00:30 on 5 September in Santiago; 00:30 on the 6th is skipped: 01:30 summer time.
        {"America/Santiago", utc(2026, 9, 5, 4, 30), 1, utc(2026, 9, 6, 4, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.zone << " " << c.from << " + " << c.days);
        EXPECT_EQ(klv_dateByAddingDaysInCalendar(c.from, c.days, Calendar(zone(c.zone))), c.expected);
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
class DateUtilsClock final : public Clock {
public:
    explicit DateUtilsClock(Date at) : at_(at) {}
    double now() const override { return at_.seconds; }
    double monotonic() const override { return 0; }

private:
    Date at_;
};

TEST(DayBoundaries, CalendarsAreCachedPerZoneNotPerOffset) {
    // Today it is winter: Berlin and Lagos are both an hour ahead of GMT, but only Berlin moves
    // its clocks in summer.
    Clock::install(std::make_shared<DateUtilsClock>(utc(2024, 1, 15, 12)));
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
