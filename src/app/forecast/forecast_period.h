#pragma once
// Stretches of time over a forecast and the reduction of one quantity over the time steps in them:
// periods (both ends inclusive, either end may be open), filtering steps by period, aggregation
// strategies (sum, average, minimum, maximum), and the split of a period at 06:00, 12:00 and
// 24:00 local time.

#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_data_storage.h"
#include "platform/foundation/date.h"
#include "platform/foundation/time_zone.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <vector>

namespace kelvra {

class KLVForecastPeriod {
public:
    // None when both dates are absent; two dates given late-first are swapped.
    static std::optional<KLVForecastPeriod> period(std::optional<Date> first, std::optional<Date> second);

    std::optional<Date> startDate() const { return startDate_; }
    std::optional<Date> endDate() const { return endDate_; }
    // Unix seconds; 0 for an open end.
    double startTime() const { return startTime_; }
    double endTime() const { return endTime_; }

    // Both ends inclusive; a start time of 0 is an open start, an end time of 0 an open end.
    bool containsTime(double t) const;
    bool containsDate(Date date) const { return containsTime(date.timeIntervalSince1970()); }

    friend bool operator==(const KLVForecastPeriod&, const KLVForecastPeriod&) = default;

private:
    KLVForecastPeriod(std::optional<Date> start, std::optional<Date> end);

    std::optional<Date> startDate_;
    std::optional<Date> endDate_;
    double startTime_ = 0;
    double endTime_ = 0;
};

std::ostream& operator<<(std::ostream& os, const KLVForecastPeriod& period);

// The steps whose date the period contains, in their order (null steps are left out).
std::vector<GFSDataItemPtr> klv_filterForecastItems(const std::vector<GFSDataItemPtr>& items,
                                                    const KLVForecastPeriod& period);
// The same; none for an absent period.
std::optional<std::vector<GFSDataItemPtr>> klv_allForecastItemsInPeriod(const std::vector<GFSDataItemPtr>& items,
                                                                        const std::optional<KLVForecastPeriod>& period);

class KLVForecastAggregateStrategy {
public:
    using Block = std::function<double(const std::vector<double>& values)>;

    explicit KLVForecastAggregateStrategy(Block block) : block_(std::move(block)) {}
    static KLVForecastAggregateStrategy strategyWithBlock(Block block) { return KLVForecastAggregateStrategy(std::move(block)); }

    double aggregateValues(const std::vector<double>& values) const { return block_ ? block_(values) : 0; }
    const Block& block() const { return block_; }

    // Over no values: sum 0, average NaN, minimum and maximum 0. Minimum and maximum keep the
    // first of equal values; a NaN (missing) value never hides a real one.
    static KLVForecastAggregateStrategy sumStrategy();
    static KLVForecastAggregateStrategy avgStrategy();
    static KLVForecastAggregateStrategy minStrategy();
    static KLVForecastAggregateStrategy maxStrategy();

private:
    Block block_;
};

class KLVForecastAggregator {
public:
    // The aggregate of the quantity of the model over the steps that carry it, as a new record;
    // none when no step does.
    std::optional<KLVForecastParameter> aggregateFromForecastItems(const std::vector<GFSDataItemPtr>& items,
                                                                   KLVForecastParameterType parameterType,
                                                                   KLVForecastModelType modelType,
                                                                   const KLVForecastAggregateStrategy& strategy) const;
};

// Splits a period into night (to 06:00), morning (to 12:00) and day (to 24:00) parts by the local
// hour of each part's start.
class KLVForecastPeriodsNightDayEveningAlgo {
public:
    explicit KLVForecastPeriodsNightDayEveningAlgo(TimeZone timeZone) : timeZone_(std::move(timeZone)) {}

    const TimeZone& timeZone() const { return timeZone_; }

    // Consecutive sub-periods; empty when the period's start is not before its end.
    std::vector<KLVForecastPeriod> periodsForPeriod(const KLVForecastPeriod& period) const;

private:
    TimeZone timeZone_;
};

}  // namespace kelvra
