/*
 * Converts between instants and wall-clock fields through one ICU calendar per zone object. That
 * calendar is mutable scratch state: each conversion locks it, loads a time or a set of fields,
 * and reads the result back. The day helpers are built on the same two conversions, so carrying
 * and daylight-saving rules come from ICU.
 */
#include "platform/foundation/calendar.h"

#include <unicode/gregocal.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <ostream>

#include "platform/foundation/locale_icu.h"

namespace kelvra {

// Shared by copies of a Calendar, so they also share the lock. Even const methods need it, because
// they set the ICU calendar's time.
struct Calendar::Impl {
    std::mutex mutex;
    std::unique_ptr<icu::GregorianCalendar> calendar;
};

namespace {

// ICU keeps dates as milliseconds; Date is seconds.
UDate toUDate(Date d) { return d.seconds * 1000.0; }
Date fromUDate(UDate u) { return Date(u / 1000.0); }

std::atomic<std::uint64_t> calendarsMade{0};

// Clearing first drops fields left by the previous use, which could otherwise conflict with the
// new ones. ICU counts months from 0, hence the minus one.
void setWallClock(icu::Calendar& c, const DateComponents& k) {
    c.clear();
    c.set(UCAL_YEAR, k.year);
    c.set(UCAL_MONTH, k.month - 1);
    c.set(UCAL_DATE, k.day);
    c.set(UCAL_HOUR_OF_DAY, k.hour);
    c.set(UCAL_MINUTE, k.minute);
    c.set(UCAL_SECOND, k.second);
    c.set(UCAL_MILLISECOND, k.millisecond);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const DateComponents& c) {
    return os << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second
              << "." << c.millisecond << " (weekday " << c.weekday << ")";
}

std::uint64_t Calendar::instancesMade() { return calendarsMade.load(std::memory_order_relaxed); }

Calendar::Calendar(TimeZone zone) : zone_(std::move(zone)), impl_(std::make_shared<Impl>()) {
    calendarsMade.fetch_add(1, std::memory_order_relaxed);
    UErrorCode status = U_ZERO_ERROR;
    impl_->calendar = std::make_unique<icu::GregorianCalendar>(icuTimeZone(zone_), icu::Locale::getRoot(), status);
    // proleptic Gregorian: no switch to the Julian calendar in 1582
    impl_->calendar->setGregorianChange(-std::numeric_limits<double>::max(), status);
    // Lenient mode is what lets out-of-range fields carry over instead of failing.
    impl_->calendar->setLenient(true);
    impl_->calendar->setFirstDayOfWeek(UCAL_SUNDAY);
}

DateComponents Calendar::components(Date date) const {
    std::lock_guard lock(impl_->mutex);
    auto& c = *impl_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    c.setTime(toUDate(date), status);
    DateComponents k;
    // The extended year runs on through zero, so 1 BC is 0, with no separate era to keep.
    k.year = c.get(UCAL_EXTENDED_YEAR, status);
    k.month = c.get(UCAL_MONTH, status) + 1;
    k.day = c.get(UCAL_DATE, status);
    k.hour = c.get(UCAL_HOUR_OF_DAY, status);
    k.minute = c.get(UCAL_MINUTE, status);
    k.second = c.get(UCAL_SECOND, status);
    k.millisecond = c.get(UCAL_MILLISECOND, status);
    k.weekday = c.get(UCAL_DAY_OF_WEEK, status);
    return k;
}

Date Calendar::date(const DateComponents& components) const {
    std::lock_guard lock(impl_->mutex);
    auto& c = *impl_->calendar;
    // Both options are set on each call because startOfDay leaves a different skipped-time rule on
    // the same calendar. With a gap from 2:00 to 3:00, 2:30 becomes 3:30.
    c.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    c.setSkippedWallTimeOption(UCAL_WALLTIME_LAST);  // the offset before the gap: moves forward
    setWallClock(c, components);
    UErrorCode status = U_ZERO_ERROR;
    const UDate u = c.getTime(status);
    return U_FAILURE(status) ? Date(std::nan("")) : fromUDate(u);
}

Date Calendar::startOfDay(Date date) const {
    std::lock_guard lock(impl_->mutex);
    auto& c = *impl_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    c.setTime(toUDate(date), status);
    DateComponents k;
    k.year = c.get(UCAL_EXTENDED_YEAR, status);
    k.month = c.get(UCAL_MONTH, status) + 1;
    k.day = c.get(UCAL_DATE, status);
    c.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    // If midnight is skipped by a gap from 0:00 to 1:00, the day starts at 1:00, the first valid
    // instant.
    c.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    setWallClock(c, k);
    const UDate u = c.getTime(status);
    return U_FAILURE(status) ? date : fromUDate(u);
}

// Takes no lock itself: components and date each lock the mutex, which is not recursive.
Date Calendar::dateBySettingTime(Date date, int hour, int minute, int second) const {
    DateComponents k = components(date);
    k.hour = hour;
    k.minute = minute;
    k.second = second;
    k.millisecond = 0;
    return this->date(k);
}

Date Calendar::dateByAddingDays(Date date, int days) const {
    DateComponents k = components(date);
    // May leave the month's range and relies on date to carry: 30 January plus 3 days is day 33,
    // which becomes 2 February.
    k.day += days;
    return this->date(k);
}

bool Calendar::isDateInSameDay(Date a, Date b) const {
    const DateComponents x = components(a), y = components(b);
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

}  // namespace kelvra
