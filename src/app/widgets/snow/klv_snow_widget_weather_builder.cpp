/*
 * Computes the snow panel's raw figures from one forecast in a single pass.
 * `snowWidgetWeatherForState` fixes the current time and the list of steps in the members, and the
 * const helpers read both, so all figures of a build refer to the same moment. A spot with both
 * lift altitudes takes the three-height path; otherwise one set of values for the spot goes into
 * the `top` fields. Current values are interpolated between the two steps around now, while fresh
 * snow is summed over the steps of the past day. The snow report is merged last because it depends
 * on what the forecast has already decided.
 */
#include "app/widgets/snow/klv_snow_widget_weather_builder.h"

#include "app/forecast/forecast_period.h"
#include "app/spot_info/model/klv_spot_attributes_storage.h"
#include "app/spot_info/model/klv_spot_info_parser.h"

namespace kelvra {
namespace {

constexpr KLVForecastModelType kSnowModel = KLVForecastModelTypeIconGlobal;
constexpr KLVForecastModelType kSnowCloudModel = KLVForecastModelTypeGFS27;
constexpr double kSnowDaySeconds = 86400;
// This is -0.5 °C. The spot path counts precipitation as snow only below it; the lift path reads
// snowfall parameters and needs no such test.
constexpr double kSnowFreezingK = 272.65;
// Millimetres per step above which a step counts as snowy.
constexpr double kSnowyStepMM = 3;
// Millimetres of snow per millimetre of water.
constexpr double kSnowPerWater = 10;

// A temperature of 0 K is a missing value.
std::optional<double> snowTemperature(double kelvin) {
    return kelvin > 0 ? std::optional<double>(kelvin) : std::nullopt;
}

// A missing sum and a sum of zero both become none, so the model never holds a snow height of 0.
std::optional<double> snowPositive(const std::optional<KLVForecastParameter>& sum) {
    return sum && sum->value() > 0 ? std::optional<double>(sum->value()) : std::nullopt;
}

}  // namespace

std::shared_ptr<KLVSnowWidgetWeatherModel> KLVSnowWidgetWeatherBuilder::snowWidgetWeatherForState(
    const KLVSpotWidgetState& state) {
    auto model = std::make_shared<KLVSnowWidgetWeatherModel>();
    // Must be set before any helper runs: the bracket, the interpolation and the 24-hour window
    // all measure from this value and not from the clock.
    date = Date::now();
    forecastItems = state.forecast ? state.forecast->gfsDataItems() : std::vector<GFSDataItemPtr>{};
    conditionCalculator = std::make_shared<KLVForecastConditionCalculator>();

    const auto& spotInfo = state.forecast ? state.forecast->spotInfo() : nullptr;
    if (spotInfo) {
        model->topAltitude = spotInfo->liftTop();
        model->bottomAltitude = spotInfo->liftBottom();
    }
    // Both altitudes are needed, as the middle one is their mean: 3000 m and 1500 m give 2250 m.
    if (model->topAltitude && model->bottomAltitude) {
        model->midAltitude = static_cast<float>((*model->topAltitude + *model->bottomAltitude) * 0.5);
        p_setCurrentValuesInModel(*model);
        p_setFreshSnowHeightInModel(*model);
    } else {
        // The spot's own altitude replaces whatever the lift data put here, and the middle
        // altitude stays empty.
        model->topAltitude = state.forecast ? state.forecast->altitude() : std::nullopt;
        p_setCurrentValuesForNonSnowInModel(*model);
        p_setFreshSnowHeightForNonSnowInModel(*model);
    }

    // Runs after the fresh-snow step, which sets `isSnowing` and the forecast's own
    // `lastSnowfallDate`. While it is snowing the report's date is ignored; otherwise the later of
    // the two dates wins.
    const auto& report = state.forecast ? state.forecast->snowReport() : nullptr;
    if (report) {
        if (const auto depth = report->snowDepthOnBottom()) model->currentSnowDepth = depth;
        if (!model->isSnowing) {
            if (const auto last = report->lastSnowfall()) {
                const Date reportDate = Date::fromTimeIntervalSince1970(*last);
                if (!model->lastSnowfallDate || reportDate >= *model->lastSnowfallDate) model->lastSnowfallDate = reportDate;
            }
        }
    }
    return model;
}

// Relies on the steps being in ascending time order: the first one at or after now ends the
// search, and the one before it is `earlier`. A step exactly at now becomes `later`.
KLVSnowWidgetWeatherBuilder::Bracket KLVSnowWidgetWeatherBuilder::p_bracket() const {
    const double now = date.timeIntervalSince1970();
    GFSDataItemPtr previous;
    for (const auto& item : forecastItems) {
        if (!item) continue;
        if (item->utcts() >= now) return Bracket{previous, item};
        previous = item;
    }
    return {};
}

// Linear interpolation in time. With steps at 9:00 and 12:00 holding 270 and 273, the value at
// 10:00 is 270 + 1/3 * 3 = 271. `bracket.later` must be set; the callers return early without it.
double KLVSnowWidgetWeatherBuilder::p_valueForParameterType(KLVForecastParameterType type,
                                                            const Bracket& bracket) const {
    const double later = bracket.later->doubleValueForType(type, kSnowModel);
    if (!bracket.earlier) return later;  // the forecast starts after now: its first values
    const double t1 = bracket.earlier->utcts();
    const double t2 = bracket.later->utcts();
    const double earlier = bracket.earlier->doubleValueForType(type, kSnowModel);
    // Two steps with the same time would divide by zero below.
    if (t2 == t1) return later;
    return earlier + (date.timeIntervalSince1970() - t1) / (t2 - t1) * (later - earlier);
}

std::int64_t KLVSnowWidgetWeatherBuilder::p_currentConditionTypeForHeightType(KLVForecastHeightType heightType,
                                                                             const Bracket& bracket) const {
    std::vector<GFSDataItemPtr> items;
    if (bracket.earlier) items.push_back(bracket.earlier);
    if (bracket.later) items.push_back(bracket.later);
    const std::int64_t condition = conditionCalculator->conditionTypeForItems(items, heightType, 0, kSnowModel);
    // Only a clear result is graded further by cloud; anything else from the calculator is
    // returned as it is. The empty check also protects the division by the number of items.
    if (condition != KLVForecastConditionTypeClear || items.empty()) return condition;
    double cloud = 0;
    for (const auto& item : items) {
        // Low and middle cloud are added for each step and the sums averaged over the steps. Sums
        // of 30 and 60 give 45, hence grade 3. The limits are strict: exactly 40 still gives 2.
        cloud += item->doubleValueForType(KLVForecastParameterTypeCloudLow, kSnowCloudModel) +
                 item->doubleValueForType(KLVForecastParameterTypeCloudMiddle, kSnowCloudModel);
    }
    cloud /= static_cast<double>(items.size());
    if (cloud > 70) return 4;
    if (cloud > 40) return 3;
    if (cloud > 10) return 2;
    return 1;
}

void KLVSnowWidgetWeatherBuilder::p_setCurrentValuesInModel(KLVSnowWidgetWeatherModel& model) const {
    const Bracket bracket = p_bracket();
    // With no step at or after now, temperatures and wind stay empty and the conditions stay 0.
    if (!bracket.later) return;
    model.topTemp = snowTemperature(p_valueForParameterType(KLVForecastParameterTypeTemperatureTop, bracket));
    model.bottomTemp = snowTemperature(p_valueForParameterType(KLVForecastParameterTypeTemperatureBottom, bracket));
    // The middle temperature is the mean of the two stations, so it is missing when either is. The
    // middle condition and snow have their own forecast values instead.
    if (model.topTemp && model.bottomTemp) model.midTemp = static_cast<float>((*model.topTemp + *model.bottomTemp) * 0.5);
    model.currentWindSpeed = p_valueForParameterType(KLVForecastParameterTypeWindSpeed, bracket);
    model.currentWindDirection = p_valueForParameterType(KLVForecastParameterTypeWindDirection, bracket);
    model.topCondition = p_currentConditionTypeForHeightType(KLVForecastHeightTypeTop, bracket);
    model.midCondition = p_currentConditionTypeForHeightType(KLVForecastHeightTypeMiddle, bracket);
    model.bottomCondition = p_currentConditionTypeForHeightType(KLVForecastHeightTypeBottom, bracket);
}

void KLVSnowWidgetWeatherBuilder::p_setCurrentValuesForNonSnowInModel(KLVSnowWidgetWeatherModel& model) const {
    const Bracket bracket = p_bracket();
    if (!bracket.later) return;
    // Only the `top` fields are filled here; the middle and bottom ones keep their defaults.
    model.topTemp = snowTemperature(p_valueForParameterType(KLVForecastParameterTypeTemperature, bracket));
    model.currentWindSpeed = p_valueForParameterType(KLVForecastParameterTypeWindSpeed, bracket);
    model.currentWindDirection = p_valueForParameterType(KLVForecastParameterTypeWindDirection, bracket);
    model.topCondition = p_currentConditionTypeForHeightType(KLVForecastHeightTypeSpot, bracket);
}

void KLVSnowWidgetWeatherBuilder::p_setFreshSnowHeightInModel(KLVSnowWidgetWeatherModel& model) const {
    const auto period = klv_filterForecastItems(forecastItems, *KLVForecastPeriod::period(date - kSnowDaySeconds, date));
    GFSDataItemPtr lastSnowy;
    for (const auto& item : period) {
        // Whether a step is snowy is judged by the general snowfall parameter, not by the
        // per-height ones summed below. The last match in the period is kept.
        const auto* snow = item->parameterWithType(KLVForecastParameterTypeSnowfall, kSnowModel);
        if (snow && snow->value() > kSnowyStepMM) lastSnowy = item;
    }
    if (lastSnowy) model.lastSnowfallDate = lastSnowy->date();
    // It is snowing when the last snowy step is younger than one step length, taken from the first
    // two steps of the period. With 3-hour steps and snow at 9:00, 11:00 still counts and 12:00 no
    // longer does. Fewer than two steps give no length, so the answer is false.
    model.isSnowing = period.size() >= 2 && lastSnowy &&
                      date.timeIntervalSince(lastSnowy->date()) < period[1]->date().timeIntervalSince(period[0]->date());

    const KLVForecastAggregator aggregator;
    const auto sum = KLVForecastAggregateStrategy::sumStrategy();
    model.topSnow = snowPositive(aggregator.aggregateFromForecastItems(period, KLVForecastParameterTypeSnowfallTop, kSnowModel, sum));
    model.midSnow = snowPositive(aggregator.aggregateFromForecastItems(period, KLVForecastParameterTypeSnowfallMiddle, kSnowModel, sum));
    model.bottomSnow = snowPositive(aggregator.aggregateFromForecastItems(period, KLVForecastParameterTypeSnowfallBottom, kSnowModel, sum));
}

void KLVSnowWidgetWeatherBuilder::p_setFreshSnowHeightForNonSnowInModel(KLVSnowWidgetWeatherModel& model) const {
    const double now = date.timeIntervalSince1970();
    double sum = 0;
    double last = 0;
    double previous = 0;
    for (const auto& item : forecastItems) {
        if (!item) continue;
        // Precipitation is water, so it is converted before the comparison with the snowy limit:
        // 0.4 mm of water is 4 mm of snow and counts, 0.2 mm is 2 mm and does not.
        const double snow = item->doubleValueForType(KLVForecastParameterTypePrecipitation, kSnowModel) * kSnowPerWater;
        const double temperature = item->doubleValueForType(KLVForecastParameterTypeTemperature, kSnowModel);
        const double t = item->utcts();
        // Only cold steps within the past 24 hours add to the sum; `last` keeps the time of the
        // latest snowy one.
        if (t <= now && temperature < kSnowFreezingK && t >= now - kSnowDaySeconds) {
            sum += snow;
            if (snow > kSnowyStepMM) last = t;
        }
        // True at the first step after now if the step just before it was snowy. It is then
        // snowing only if this coming step is cold and snowy too. `previous > 0` stops the initial
        // zeros from matching each other.
        if (previous == last && previous > 0 && now < t) {
            model.isSnowing = temperature < kSnowFreezingK && snow > kSnowyStepMM;
            break;
        }
        previous = t;
    }
    if (sum > 0) model.topSnow = sum;
    if (last > 0) model.lastSnowfallDate = Date::fromTimeIntervalSince1970(last);
}

// Forwards to a temporary spot-info parser, so a change in how reports are read belongs there.
std::shared_ptr<const KLVSpotAttributesStorage> KlvSnowReportParser::snowReportFromBackendWithDictionary(
    const nlohmann::json& report) const {
    return KLVSpotInfoParser().snowReportFromBackendWithDictionary(report);
}

}  // namespace kelvra
