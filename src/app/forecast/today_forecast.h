#pragma once
// The figures of the current local day of a spot, from its forecast steps (model 1 only): the night
// minimum and day maximum and mean of the air temperature, what is still to come today, the
// strongest wind and gust, the freezing level, the mean pressure, the values interpolated to the
// moment of measurement, and the weather condition now and for the day.
//
// Used on the thread that made it.

#include "app/forecast/forecast_condition.h"
#include "app/forecast/forecast_period.h"
#include "app/forecast/gfs_data_storage.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date.h"
#include "platform/foundation/time_zone.h"

#include <memory>
#include <optional>
#include <vector>

namespace kelvra {

class KLVTodayForecastParameterCalculator {
public:
    // Steps in time order.
    KLVTodayForecastParameterCalculator(TimeZone timeZone, Date measurementDate, std::vector<GFSDataItemPtr> forecastItems);

    const TimeZone& timeZone() const { return timeZone_; }
    Date date() const { return date_; }
    const std::vector<GFSDataItemPtr>& forecastItems() const { return forecastItems_; }
    // The start of the local day after `date`.
    Date nextDayStartDate() const { return nextDayStartDate_; }
    const Calendar& spotCalendar() const { return *spotCalendar_; }

    KLVForecastAggregator aggregator;
    KLVForecastConditionCalculator conditionCalculator;

    // 0 when the period holds no value.
    double minAirTempK() const;                    // 00:00 to 08:00, minimum
    double maxAirTempK() const;                    // 08:00 to 20:00, maximum
    double avgDayAirTempK() const;                 // 08:00 to 20:00, average
    double prevPeriodSnowPrecipitationMM() const;  // day start to now, sum
    double snowPrecipitationMM() const;            // now to next day start, sum
    double precipitationMM() const;                // now to next day start, sum
    double maxWindSpeed() const;
    double maxWindGust() const;
    double fLevel() const;                         // freezing level, now to next day start, maximum
    double prevDaysMaxFLevel() const;              // every step up to now, maximum
    double pressure() const;                       // now to next day start, average

    // Interpolated between the steps around `date`; none after the last step, before the first,
    // or when either neighbour lacks the value. The direction goes the short way round.
    std::optional<double> currentAirTempK() const;
    std::optional<double> currentWindSpeed() const;
    std::optional<double> currentWindDirectionTo() const;

    KLVForecastConditionType currentConditionType() const;
    KLVForecastConditionType dayConditionType() const;

private:
    double figure(std::optional<Date> from, std::optional<Date> to, KLVForecastParameterType type,
                  const KLVForecastAggregateStrategy& strategy) const;
    // The steps around `date`: prev.utcts <= date <= next.utcts; none at the ends.
    std::optional<std::pair<GFSDataItemPtr, GFSDataItemPtr>> neighbours() const;
    std::optional<double> interpolated(KLVForecastParameterType type, bool isDirection) const;

    TimeZone timeZone_;
    Date date_;
    std::vector<GFSDataItemPtr> forecastItems_;
    std::shared_ptr<const Calendar> spotCalendar_;
    Date nextDayStartDate_;
};

// The direction a fraction of the way from `from` to `to`, the short way round, in [0, 360);
// two directions exactly opposite give `from`.
double klv_interpolatedDirection(double from, double to, double fraction);

}  // namespace kelvra
