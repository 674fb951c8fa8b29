/*
 * Turns the reply's object of timestamped rows into a sorted forecast series, and computes the
 * week and day records of the wind calendar. Rows become steps through a key table and the steps
 * are sorted by date; the base constructor then takes the first and last step as the bounds, so
 * the sort has to come before it. Setting a week's start date derives its Sunday, number and
 * bounds and makes new day records, to which wind speeds can be added afterwards. Weekdays, day
 * starts and week numbers all come from the session's GMT calendar, so they agree with each other.
 */
#include "app/spot_info/history/model/klv_hist_data.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "app/core/yq_session.h"
#include "platform/foundation/decimal.h"
#include "platform/foundation/format.h"
#include "platform/foundation/numeric.h"

namespace kelvra {
namespace {

constexpr double kHistDaySeconds = 86400;

struct HistRowKey {
    const char* key;
    KLVForecastParameterType type;
    double factor;
};

// The factor multiplies the reply's value before it is stored: a PRATE of 0.001 becomes 3.6.
// Parameters are added in the order of this table, not in that of the row.
constexpr HistRowKey kHistRowKeys[] = {
    {"WIND_SPEED", KLVForecastParameterTypeWindSpeed, 1},
    {"WIND_GUST", KLVForecastParameterTypeWindGust, 1},
    {"WIND_DIRECTION", KLVForecastParameterTypeWindDirection, 1},
    {"TEMPERATURE", KLVForecastParameterTypeTemperature, 1},
    {"PRESSURE", KLVForecastParameterTypePressure, 1},
    {"PRATE", KLVForecastParameterTypePrecipitation, 3600},  // per second -> per hour
};

std::vector<KLVForecastParameter> histParametersFromRow(const nlohmann::json& row) {
    std::vector<KLVForecastParameter> parameters;
    if (!row.is_object()) return parameters;
    for (const auto& field : kHistRowKeys) {
        const auto it = row.find(field.key);
        // The type test has to come before `get<double>()`, which throws on a string or null.
        if (it == row.end() || !it->is_number()) continue;
        parameters.emplace_back(KLVForecastModelTypeGFS27, field.type, it->get<double>() * field.factor);
    }
    return parameters;
}

// A `stat` that is no object gives a storage without steps, not a null pointer.
std::shared_ptr<const GFSDataStorage> histForecastFromStat(const nlohmann::json& stat) {
    std::vector<GFSDataItemPtr> items;
    if (stat.is_object()) {
        items.reserve(stat.size());
        for (const auto& [key, row] : stat.items()) {
            // A key that cannot be parsed does not drop its row: the step is kept with the date
            // 1970.
            const double seconds = parseDouble(key).value_or(0);
            items.push_back(std::make_shared<const GFSDataItem>(Date(seconds), histParametersFromRow(row)));
        }
    }
    // The JSON object yields its keys in text order, where "1000" comes before "999", so the steps
    // must be sorted by time. Steps with equal dates keep the order in which they were read.
    std::stable_sort(items.begin(), items.end(),
                     [](const GFSDataItemPtr& a, const GFSDataItemPtr& b) { return a->date() < b->date(); });
    return std::make_shared<const GFSDataStorage>(Date::now(), std::move(items));
}

const Calendar& histGMTCalendar() { return YQSession::session()->gmtCalendar(); }

// 00:00 GMT of the date's day.
Date histStartOfGMTDay(Date date) {
    DateComponents c = histGMTCalendar().components(date);
    c.hour = c.minute = c.second = c.millisecond = 0;
    return histGMTCalendar().date(c);
}

}  // namespace

// --- Series --------------------------------------------------------------------------------------

KLVHistData::KLVHistData(Forecast forecast) : forecast_(std::move(forecast)) { p_prepareStartEndTime(); }

const std::vector<GFSDataItemPtr>& KLVHistData::dataItems() const {
    // The method returns a reference, so the empty list for a null forecast must outlive the call.
    static const std::vector<GFSDataItemPtr> none;
    return forecast_ ? forecast_->gfsDataItems() : none;
}

// Relies on the steps being in date order, since it reads just the first and the last and does not
// search for the extremes.
void KLVHistData::p_prepareStartEndTime() {
    const auto& items = dataItems();
    startTimestamp_ = items.empty() ? 0 : items.front()->date().timeIntervalSince1970();
    endTimestamp_ = items.empty() ? 0 : items.back()->date().timeIntervalSince1970();
}

KlvHistDataJson::KlvHistDataJson(const nlohmann::json& stat) : KLVHistData(histForecastFromStat(stat)) {}

// --- Calendar records ----------------------------------------------------------------------------

std::uint64_t KLVGMTWeekOfYear(Date date) {
    const Calendar& calendar = histGMTCalendar();
    const Date day = histStartOfGMTDay(date);
    const DateComponents c = calendar.components(day);
    DateComponents jan1;
    jan1.year = c.year;
    const Date firstDay = calendar.date(jan1);
    const int firstWeekday = calendar.components(firstDay).weekday;  // 1 Sunday ... 7 Saturday
    // Both dates are midnights in GMT, so the difference is a whole number of days: 0 for January
    // 1, 31 for February 1.
    const auto dayOfYear = static_cast<std::int64_t>(std::floor((day.seconds - firstDay.seconds) / kHistDaySeconds));
    // The Saturday of the week: in the next year, the week holds that year's January 1.
    const Date saturday = day + (7 - c.weekday) * kHistDaySeconds;
    // Example: for Monday December 30 the weekday is 2, so the Saturday is 5 days on, January 4,
    // and the week is 1. If December 31 is itself a Saturday, the year does not change and the
    // count below applies.
    if (calendar.components(saturday).year > c.year) return 1;
    // Adding `firstWeekday - 1` counts the days from the Sunday on or before January 1. With
    // January 1 a Wednesday (4), Saturday January 4 gives (3 + 3) / 7 + 1 = 1 and Sunday January 5
    // gives (4 + 3) / 7 + 1 = 2.
    return static_cast<std::uint64_t>((dayOfYear + firstWeekday - 1) / 7 + 1);
}

// Wind speeds already in `dayItems` stay; only the start and the weekday change.
void KLVHistDataDay::setDayStart(Date date) {
    dayStart_ = histStartOfGMTDay(date);
    dayNum = static_cast<std::uint64_t>(histGMTCalendar().components(date).weekday);
}

std::string KLVHistDataDay::description() const {
    std::string items = "(";
    for (std::size_t i = 0; i < dayItems.size(); ++i) items += (i ? ", " : "") + stringWithFormat("%@", {dayItems[i]});
    items += ")";
    return stringWithFormat("Day: %ld, items: %@", {dayNum, items});
}

void KLVHistDataWeek::setWeekStartDate(Date date) {
    const int weekday = histGMTCalendar().components(date).weekday;
    Date start = histStartOfGMTDay(date);
    // Steps back to Sunday: a Wednesday (4) goes back 3 days, a Sunday stays.
    if (weekday != 1) start = start - (weekday - 1) * kHistDaySeconds;
    weekStartDate_ = start;
    weekNum_ = KLVGMTWeekOfYear(date);
    startTimestamp_ = saturatingCast<std::uint64_t>(start.timeIntervalSince1970());
    // Seven days of 86400 seconds less one, so the end stamp is the last second inside the week
    // and not the start of the next.
    constexpr std::uint64_t kWeekLastSecond = 604799;
    constexpr std::uint64_t kDay = 86400;
    // Saturates rather than wraps for dates at the end of the range.
    endTimestamp_ = startTimestamp_ > UINT64_MAX - kWeekLastSecond ? UINT64_MAX : startTimestamp_ + kWeekLastSecond;
    // Setting the date again discards the old day records with the wind speeds in them, so speeds
    // must be added after this call.
    days.clear();
    // The subtraction is tested before the sum is formed, so the addition cannot overflow. In the
    // ordinary case the last start, 6 * 86400 = 518400 seconds in, lies before the week's end and
    // all seven days are made.
    for (std::uint64_t k = 0;
         k < 7 && startTimestamp_ <= UINT64_MAX - k * kDay && startTimestamp_ + k * kDay <= endTimestamp_; ++k) {
        auto day = std::make_shared<KLVHistDataDay>();
        day->setDayStart(Date(static_cast<double>(startTimestamp_ + k * kDay)));
        days[day->dayNum] = day;
    }
}

// The range is checked on the signed number, before the cast could turn a negative one into a huge
// key. The result is also null while no week has been set, as `days` is then empty.
KLVHistDataDayPtr KLVHistDataWeek::dayWithDayNum(std::int64_t dayNum) const {
    if (dayNum < 1 || dayNum > 7) return nullptr;
    const auto it = days.find(static_cast<std::uint64_t>(dayNum));
    return it == days.end() ? nullptr : it->second;
}

// The map is ordered by weekday, so the days are listed from Sunday to Saturday.
std::string KLVHistDataWeek::description() const {
    std::string list = "{";
    for (const auto& [num, day] : days) list += stringWithFormat("\n    %lu = %@;", {num, day->description()});
    list += "\n}";
    return stringWithFormat("Week %ld\nDays:%@", {weekNum_, list});
}

}  // namespace kelvra
