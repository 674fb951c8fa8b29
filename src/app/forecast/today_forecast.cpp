/*
 * Derives weather figures for one moment, and for the day around it, from a list of forecast
 * steps. Minimum, maximum, average and sum figures go through figure, over periods bounded by the
 * moment and by day marks in the spot's own calendar. Current values go through neighbours, which
 * finds the two steps around the moment, and interpolated, which blends them. The two paths report
 * missing data differently: figure gives 0, interpolated gives no value.
 */
#include "app/forecast/today_forecast.h"

#include "app/forecast/date_utils.h"

#include <cmath>

namespace kelvra {
namespace {

// Shared by figure and interpolated, so aggregates and current values are read from the same
// model.
constexpr auto kModel = KLVForecastModelTypeGFS27;

// Brings an angle into [0, 360). fmod keeps the sign of its argument, so -30 stays -30 and needs
// the added turn to become 330.
double wrapDegrees(double degrees) {
    double d = std::fmod(degrees, 360);
    if (d < 0) d += 360;
    if (d >= 360) d -= 360;  // -1e-18 + 360 rounds to 360
    return d;
}

}  // namespace

// Turns along the shorter arc. From 350 to 10 the raw difference is -340, which becomes +20, so a
// fraction of 0.5 gives 360, wrapped to 0.
double klv_interpolatedDirection(double from, double to, double fraction) {
    double delta = std::fmod(to - from, 360);  // (-360, 360)
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    // Opposite directions have no shorter arc, so the starting direction is kept whatever the
    // fraction, even at 1.
    if (std::fabs(delta) == 180) return wrapDegrees(from);
    return wrapDegrees(from + fraction * delta);
}

// Members are initialised in the order the class declares them, so timeZone_ has to come before
// spotCalendar_, which is built from it. The parameter itself has been moved from by then.
KLVTodayForecastParameterCalculator::KLVTodayForecastParameterCalculator(TimeZone timeZone, Date measurementDate,
                                                                         std::vector<GFSDataItemPtr> forecastItems)
    : timeZone_(std::move(timeZone)),
      date_(measurementDate),
      forecastItems_(std::move(forecastItems)),
      spotCalendar_(klv_calendarForTimeZone(timeZone_)) {
    // neighbours reads each step's time without a null check, so null entries have to go before
    // any query.
    std::erase(forecastItems_, nullptr);
    nextDayStartDate_ = klv_nextDayStartInCalendar(date_, *spotCalendar_);
}

// A bound of nullopt leaves that side of the period open.
double KLVTodayForecastParameterCalculator::figure(std::optional<Date> from, std::optional<Date> to,
                                                   KLVForecastParameterType type,
                                                   const KLVForecastAggregateStrategy& strategy) const {
    const auto items = klv_allForecastItemsInPeriod(forecastItems_, KLVForecastPeriod::period(from, to));
    // Callers cannot tell this 0 from a real one for snow, rain or wind. For a temperature in
    // kelvin, 0 can only mean that there was no data.
    if (!items) return 0;
    const auto result = aggregator.aggregateFromForecastItems(*items, type, kModel, strategy);
    return result ? result->value() : 0;
}

// Looks at the early part of the day, from its start to the meteorological morning, whereas
// maxAirTempK and avgDayAirTempK cover morning to evening.
double KLVTodayForecastParameterCalculator::minAirTempK() const {
    return figure(klv_dayStartInCalendar(date_, *spotCalendar_), klv_meteoDayMorningInCalendar(date_, *spotCalendar_),
                  KLVForecastParameterTypeTemperature, KLVForecastAggregateStrategy::minStrategy());
}

double KLVTodayForecastParameterCalculator::maxAirTempK() const {
    return figure(klv_meteoDayMorningInCalendar(date_, *spotCalendar_),
                  klv_meteoDayEveningInCalendar(date_, *spotCalendar_), KLVForecastParameterTypeTemperature,
                  KLVForecastAggregateStrategy::maxStrategy());
}

double KLVTodayForecastParameterCalculator::avgDayAirTempK() const {
    return figure(klv_meteoDayMorningInCalendar(date_, *spotCalendar_),
                  klv_meteoDayEveningInCalendar(date_, *spotCalendar_), KLVForecastParameterTypeTemperature,
                  KLVForecastAggregateStrategy::avgStrategy());
}

// Together with snowPrecipitationMM this splits the day at date_: here the part already past,
// there the part up to the start of the next day.
double KLVTodayForecastParameterCalculator::prevPeriodSnowPrecipitationMM() const {
    return figure(klv_dayStartInCalendar(date_, *spotCalendar_), date_, KLVForecastParameterTypeSnowfall,
                  KLVForecastAggregateStrategy::sumStrategy());
}

double KLVTodayForecastParameterCalculator::snowPrecipitationMM() const {
    return figure(date_, nextDayStartDate_, KLVForecastParameterTypeSnowfall, KLVForecastAggregateStrategy::sumStrategy());
}

double KLVTodayForecastParameterCalculator::precipitationMM() const {
    return figure(date_, nextDayStartDate_, KLVForecastParameterTypePrecipitation,
                  KLVForecastAggregateStrategy::sumStrategy());
}

double KLVTodayForecastParameterCalculator::maxWindSpeed() const {
    return figure(date_, nextDayStartDate_, KLVForecastParameterTypeWindSpeed, KLVForecastAggregateStrategy::maxStrategy());
}

double KLVTodayForecastParameterCalculator::maxWindGust() const {
    return figure(date_, nextDayStartDate_, KLVForecastParameterTypeWindGust, KLVForecastAggregateStrategy::maxStrategy());
}

double KLVTodayForecastParameterCalculator::fLevel() const {
    return figure(date_, nextDayStartDate_, KLVForecastParameterTypeHZeroC, KLVForecastAggregateStrategy::maxStrategy());
}

// Has no lower bound, so it reaches back to the earliest step in the list, while fLevel looks from
// date_ to the end of the day.
double KLVTodayForecastParameterCalculator::prevDaysMaxFLevel() const {
    return figure(std::nullopt, date_, KLVForecastParameterTypeHZeroC, KLVForecastAggregateStrategy::maxStrategy());
}

double KLVTodayForecastParameterCalculator::pressure() const {
    return figure(date_, nextDayStartDate_, KLVForecastParameterTypePressure, KLVForecastAggregateStrategy::avgStrategy());
}

// Takes the first step at or after the moment and the one before it, so the list must be in
// ascending time. With steps at 0, 10800 and 21600 and the moment at 12000, the pair is the last
// two. A moment exactly on a step makes that step the later of the pair.
std::optional<std::pair<GFSDataItemPtr, GFSDataItemPtr>> KLVTodayForecastParameterCalculator::neighbours() const {
    const double now = date_.timeIntervalSince1970();
    for (std::size_t i = 0; i < forecastItems_.size(); ++i) {
        if (forecastItems_[i]->utcts() >= now) {
            // This holds even when the first step falls exactly on the moment, so current values
            // need a step before it.
            if (i == 0) return std::nullopt;  // nothing before: no earlier neighbour
            const GFSDataItemPtr& prev = forecastItems_[i - 1];
            const GFSDataItemPtr& next = forecastItems_[i];
            if (!(prev->utcts() <= now && now <= next->utcts())) return std::nullopt;
            return std::make_pair(prev, next);
        }
    }
    // Reached when the list is empty or the moment lies after the last step; nothing is
    // extrapolated.
    return std::nullopt;
}

std::optional<double> KLVTodayForecastParameterCalculator::interpolated(KLVForecastParameterType type,
                                                                        bool isDirection) const {
    const auto around = neighbours();
    if (!around) return std::nullopt;
    const auto& [prev, next] = *around;
    const KLVForecastParameter* a = prev->parameterWithType(type, kModel);
    const KLVForecastParameter* b = next->parameterWithType(type, kModel);
    if (!a || !b) return std::nullopt;
    const double span = next->utcts() - prev->utcts();
    // Share of the gap already elapsed: steps at 0 and 10800 with the moment at 2700 give 0.25.
    const double fraction = span > 0 ? (date_.timeIntervalSince1970() - prev->utcts()) / span : 1;
    // Angles need their own blend, since a plain one halfway between 350 and 10 would give 180
    // instead of 0.
    if (isDirection) return klv_interpolatedDirection(a->value(), b->value(), fraction);
    return std::lerp(a->value(), b->value(), fraction);  // exactly b at the next step
}

std::optional<double> KLVTodayForecastParameterCalculator::currentAirTempK() const {
    return interpolated(KLVForecastParameterTypeTemperature, false);
}

std::optional<double> KLVTodayForecastParameterCalculator::currentWindSpeed() const {
    return interpolated(KLVForecastParameterTypeWindSpeed, false);
}

std::optional<double> KLVTodayForecastParameterCalculator::currentWindDirectionTo() const {
    return interpolated(KLVForecastParameterTypeWindDirection, true);
}

KLVForecastConditionType KLVTodayForecastParameterCalculator::currentConditionType() const {
    const auto around = neighbours();
    if (!around) return KLVForecastConditionTypeNone;
    // The condition is judged from the two surrounding steps together, as a category cannot be
    // interpolated.
    return conditionCalculator.conditionTypeForItems({around->first, around->second}, 0);
}

// Covers the whole calendar day, including the hours before date_, unlike the figures that start
// at the moment.
KLVForecastConditionType KLVTodayForecastParameterCalculator::dayConditionType() const {
    const auto items = klv_allForecastItemsInPeriod(
        forecastItems_, KLVForecastPeriod::period(klv_dayStartInCalendar(date_, *spotCalendar_),
                                                  klv_dayEndInCalendar(date_, *spotCalendar_)));
    // A day without steps is passed on as an empty list, so the calculator decides the result,
    // whereas currentConditionType returns None itself.
    return conditionCalculator.conditionTypeForItems(items.value_or(std::vector<GFSDataItemPtr>{}), 0);
}

}  // namespace kelvra
