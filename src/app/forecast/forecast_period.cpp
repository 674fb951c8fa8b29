/*
 * Cuts a forecast into stretches of time and reduces one quantity over the steps inside them. A
 * period is made by its factory, which puts the ends in order; the filter keeps the steps it
 * contains, and the aggregator collects one model's values from such steps and passes them to a
 * strategy. Strategies are plain functions over a list of numbers and know nothing of steps or
 * models. The splitter turns one period into consecutive parts by local hour, which can be fed to
 * the filter in turn.
 */
#include "app/forecast/forecast_period.h"

#include "platform/foundation/calendar.h"

#include <cmath>
#include <ostream>

namespace kelvra {

KLVForecastPeriod::KLVForecastPeriod(std::optional<Date> start, std::optional<Date> end)
    : startDate_(start), endDate_(end) {
    // The times are cached as plain seconds so that containment tests need no optional; 0 marks an
    // open end.
    startTime_ = startDate_ ? startDate_->timeIntervalSince1970() : 0;
    endTime_ = endDate_ ? endDate_->timeIntervalSince1970() : 0;
}

// Since the ends are swapped when needed, a period with both dates has its start at or before its
// end. Equal dates are allowed and give a period of a single moment.
std::optional<KLVForecastPeriod> KLVForecastPeriod::period(std::optional<Date> first, std::optional<Date> second) {
    if (!first && !second) return std::nullopt;
    if (first && second && *second < *first) std::swap(first, second);
    return KLVForecastPeriod(first, second);
}

// Each open end removes one of the two comparisons. A period from 1000 with no end has an end time
// of 0, so 5000 passes on the start alone; without the second test it would fail against 0.
bool KLVForecastPeriod::containsTime(double t) const {
    if (startTime_ == 0) return t <= endTime_;
    if (endTime_ == 0) return t >= startTime_;
    return startTime_ <= t && t <= endTime_;
}

std::ostream& operator<<(std::ostream& os, const KLVForecastPeriod& period) {
    os << "KLVForecastPeriod(";
    if (period.startDate()) os << *period.startDate(); else os << "open";
    os << " - ";
    if (period.endDate()) os << *period.endDate(); else os << "open";
    return os << ")";
}

std::vector<GFSDataItemPtr> klv_filterForecastItems(const std::vector<GFSDataItemPtr>& items,
                                                    const KLVForecastPeriod& period) {
    std::vector<GFSDataItemPtr> inside;
    for (const GFSDataItemPtr& item : items) {
        if (item && period.containsDate(item->date())) inside.push_back(item);
    }
    return inside;
}

// An absent period gives no list at all, whereas a period that matches nothing gives an empty
// list, so callers can tell the two apart.
std::optional<std::vector<GFSDataItemPtr>> klv_allForecastItemsInPeriod(const std::vector<GFSDataItemPtr>& items,
                                                                        const std::optional<KLVForecastPeriod>& period) {
    if (!period) return std::nullopt;
    return klv_filterForecastItems(items, *period);
}

// ---- Strategies

KLVForecastAggregateStrategy KLVForecastAggregateStrategy::sumStrategy() {
    // A NaN among the values makes the whole sum NaN; the average behaves the same way.
    return KLVForecastAggregateStrategy([](const std::vector<double>& values) {
        double sum = 0;
        for (const double v : values) sum += v;
        return sum;
    });
}

KLVForecastAggregateStrategy KLVForecastAggregateStrategy::avgStrategy() {
    return KLVForecastAggregateStrategy([](const std::vector<double>& values) {
        double sum = 0;
        for (const double v : values) sum += v;
        return sum / static_cast<double>(values.size());  // no values: 0/0, NaN
    });
}

namespace {

template <class Better>
KLVForecastAggregateStrategy extremeStrategy(Better better) {
    return KLVForecastAggregateStrategy([better](const std::vector<double>& values) {
        if (values.empty()) return 0.0;
        double accumulator = values.front();
        for (std::size_t i = 1; i < values.size(); ++i) {
            // A NaN in front is replaced by whatever follows, and a later NaN loses because
            // comparisons with it are false. For the maximum, NaN, 3, 5, NaN goes to 3, then 5,
            // and stays there.
            if (std::isnan(accumulator) || better(values[i], accumulator)) accumulator = values[i];
        }
        return accumulator;
    });
}

}  // namespace

KLVForecastAggregateStrategy KLVForecastAggregateStrategy::minStrategy() {
    return extremeStrategy([](double value, double accumulator) { return value < accumulator; });
}

KLVForecastAggregateStrategy KLVForecastAggregateStrategy::maxStrategy() {
    return extremeStrategy([](double value, double accumulator) { return value > accumulator; });
}

std::optional<KLVForecastParameter> KLVForecastAggregator::aggregateFromForecastItems(
    const std::vector<GFSDataItemPtr>& items, KLVForecastParameterType parameterType, KLVForecastModelType modelType,
    const KLVForecastAggregateStrategy& strategy) const {
    std::vector<double> values;
    values.reserve(items.size());
    for (const GFSDataItemPtr& item : items) {
        if (!item) continue;
        if (const KLVForecastParameter* parameter = item->parameterWithType(parameterType, modelType)) {
            values.push_back(parameter->value());
        }
    }
    // Strategies are not run on an empty list here, so their results for no values, such as 0 or
    // NaN, are not mistaken for a measurement.
    if (values.empty()) return std::nullopt;
    return KLVForecastParameter(modelType, parameterType, strategy.aggregateValues(values));
}

// ---- Splitting

std::vector<KLVForecastPeriod> KLVForecastPeriodsNightDayEveningAlgo::periodsForPeriod(
    const KLVForecastPeriod& period) const {
    std::vector<KLVForecastPeriod> periods;
    const Calendar calendar(timeZone_);
    const double end = period.endTime();
    double s = period.startTime();
    while (s < end) {
        const int hour = calendar.components(Date(s)).hour;
        const int boundary = hour < 6 ? 6 : hour < 12 ? 12 : 24;
        // Each part stops one second before the boundary because both ends of a period are
        // inclusive, and a step at exactly 06:00 would otherwise fall into two parts. From 05:00
        // to 13:00 local time this gives 05:00 to 05:59:59, 06:00 to 11:59:59 and 12:00 to 13:00,
        // the last one cut off at the period's end.
        double e = s + (boundary - hour) * 3600.0 - 1;
        if (e > end) e = end;
        periods.push_back(*KLVForecastPeriod::period(Date(s), Date(e)));
        s = e + 1;
    }
    return periods;
}

}  // namespace kelvra
