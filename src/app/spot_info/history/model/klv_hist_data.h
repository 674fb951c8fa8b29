#pragma once
// The measured series of one month at a place (the reply to "windStat_histData"), held as a
// forecast series so that the history screen can hand it to the forecast table, the wind rose
// builder and the wind calendar unchanged; and the week and day records into which the wind
// calendar sorts the month's wind speeds (a week from Sunday 00:00 GMT, a day from 00:00 GMT).
//
// A series does not change after it is built and may be read from any thread. Weeks and days are
// the wind calendar's working records: main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/forecast/gfs_data_storage.h"
#include "platform/foundation/date.h"

namespace kelvra {

class KLVHistData {
public:
    using Forecast = std::shared_ptr<const GFSDataStorage>;

    // Stores the series and takes the stamps of its first and last step (0 without steps).
    explicit KLVHistData(Forecast forecast);
    virtual ~KLVHistData() = default;

    const Forecast& forecast() const { return forecast_; }
    // These only store: a new series does not recompute the stamps.
    void setForecast(Forecast forecast) { forecast_ = std::move(forecast); }
    double startTimestamp() const { return startTimestamp_; }
    void setStartTimestamp(double stamp) { startTimestamp_ = stamp; }
    double endTimestamp() const { return endTimestamp_; }
    void setEndTimestamp(double stamp) { endTimestamp_ = stamp; }

    // The series' time steps.
    const std::vector<GFSDataItemPtr>& dataItems() const;

private:
    void p_prepareStartEndTime();

    Forecast forecast_;
    double startTimestamp_ = 0;
    double endTimestamp_ = 0;
};

// A month series read from the reply's "stat" object: a key is the step's time in seconds since
// 1970 as decimal text (a key that is not a whole number reads as 0), a value the step's row with
// "WIND_SPEED", "WIND_GUST", "WIND_DIRECTION", "TEMPERATURE", "PRESSURE" and "PRATE" (per second,
// stored per hour). A field that is missing, null or no number gives no parameter; a row that is
// no object gives a step without parameters. Steps come out sorted by date; every parameter
// carries model 1.
class KlvHistDataJson : public KLVHistData {
public:
    explicit KlvHistDataJson(const nlohmann::json& stat);
};

// One day of the wind calendar.
class KLVHistDataDay {
public:
    // Sets the day to 00:00 GMT of the date's day and its weekday.
    void setDayStart(Date date);
    const std::optional<Date>& dayStart() const { return dayStart_; }
    // Weekday: 1 Sunday ... 7 Saturday; 0 until a day is set.
    std::uint64_t dayNum = 0;
    // Wind speeds in m/s, in the order added.
    std::vector<double> dayItems;

    void addWindSpeed(double speed) { dayItems.push_back(speed); }
    std::vector<double> windSpeeds() const { return dayItems; }
    // "Day: %ld, items: %@"
    std::string description() const;

private:
    std::optional<Date> dayStart_;
};

using KLVHistDataDayPtr = std::shared_ptr<KLVHistDataDay>;

// One week of the wind calendar, Sunday 00:00 GMT to Saturday 23:59:59 GMT. Two weeks are equal
// when they have the same week number, and hash by it, so a set keeps one week per week of the
// year.
class KLVHistDataWeek {
public:
    // Any date of the week: normalises to its Sunday and fills the week with its seven days.
    void setWeekStartDate(Date date);
    const std::optional<Date>& weekStartDate() const { return weekStartDate_; }
    // Week of the year of the date that was set, in the GMT calendar: weeks run from Sunday and
    // week 1 is the one that holds January 1.
    std::uint64_t weekNum() const { return weekNum_; }
    std::uint64_t startTimestamp() const { return startTimestamp_; }
    std::uint64_t endTimestamp() const { return endTimestamp_; }

    // Keyed by weekday 1 ... 7.
    std::map<std::uint64_t, KLVHistDataDayPtr> days;
    // The day of that weekday; null for any other number.
    KLVHistDataDayPtr dayWithDayNum(std::int64_t dayNum) const;

    // "Week %ld\nDays:%@"
    std::string description() const;

    friend bool operator==(const KLVHistDataWeek& a, const KLVHistDataWeek& b) { return a.weekNum_ == b.weekNum_; }

private:
    std::optional<Date> weekStartDate_;
    std::uint64_t weekNum_ = 0;
    std::uint64_t startTimestamp_ = 0;
    std::uint64_t endTimestamp_ = 0;
};

struct KLVHistDataWeekHash {
    std::size_t operator()(const KLVHistDataWeek& week) const { return static_cast<std::size_t>(week.weekNum()); }
};

// The week of the year of a date in the GMT calendar, counting weeks from Sunday with week 1 the
// week that holds January 1 (so the last days of December may belong to week 1).
std::uint64_t KLVGMTWeekOfYear(Date date);

}  // namespace kelvra
