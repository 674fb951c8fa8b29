/*
 * Samples the forecast at the current moment. A build stamps date once, sets the sun times, copies
 * the forecast items and the chosen model into members, and only then computes the values, because
 * the interpolation reads those members. Values lie on a straight line between the time steps
 * around now, and the condition is worked out from the same steps. Each build overwrites the
 * members, so builds on one builder must not overlap.
 */
#include "app/widgets/lite/klv_lite_widget_weather_model_builder.h"

#include "app/forecast/yq_sunset_sunrise.h"

namespace kelvra {

std::shared_ptr<KLVLiteWidgetWeatherModel> KLVLiteWidgetWeatherModelBuilder::liteWidgetWeatherForState(
    const KLVSpotWidgetState& state) {
    auto model = std::make_shared<KLVLiteWidgetWeatherModel>();
    date = Date::now();
    model->date = date;
    p_setSunriseSetInModel(*model, state);
    forecastItems = state.forecast ? state.forecast->gfsDataItems() : std::vector<GFSDataItemPtr>{};
    selectedModel = state.selectedModel;
    // Created on first use and then kept; a calculator set beforehand is used as it is.
    if (!conditionCalculator) conditionCalculator = std::make_shared<KLVForecastConditionCalculator>();
    p_setCurrentValuesInModel(*model);
    return model;
}

void KLVLiteWidgetWeatherModelBuilder::p_setSunriseSetInModel(KLVLiteWidgetWeatherModel& model,
                                                              const KLVSpotWidgetState& state) const {
    const double lat = state.spotLocation.latitude;
    const double lon = state.spotLocation.longitude;
    const TimeZone zone = state.timeZone();
    model.sunriseDate = YQSunsetSunrise::sunriseGMTDateForGMTDate(date, lat, lon, zone);
    model.sunsetDate = YQSunsetSunrise::sunsetGMTDateForGMTDate(date, lat, lon, zone);
    model.isNight = YQSunsetSunrise::isNightForDate(date, lat, lon, zone);
}

void KLVLiteWidgetWeatherModelBuilder::p_setCurrentValuesInModel(KLVLiteWidgetWeatherModel& model) {
    const double now = date.timeIntervalSince1970();
    const GFSDataItem* item1 = nullptr;
    const GFSDataItem* item2 = nullptr;
    const GFSDataItem* previous = nullptr;
    // The items must be in ascending time, since the loop stops at the first one not earlier than
    // now. A step exactly at now becomes item2, and the formula then yields its value in full.
    for (const auto& item : forecastItems) {
        if (!item) continue;
        if (now <= item->utcts()) {
            item2 = item.get();
            break;
        }
        previous = item.get();
    }
    item1 = previous;

    auto value = [&](KLVForecastParameterType type, KLVForecastModelType m) {
        return p_valueForParameterType(type, item1, item2, m);
    };
    auto valueOrGfs = [&](KLVForecastParameterType type) {
        const double v = value(type, selectedModel);
        // Air cannot be at 0 K, so 0 is read as no data and the GFS27 value is taken instead.
        // Not-a-number does not equal 0 and passes through.
        return v == 0 ? value(type, KLVForecastModelTypeGFS27) : v;
    };

    model.windSpeed = value(KLVForecastParameterTypeWindSpeed, selectedModel);
    model.windDirection = value(KLVForecastParameterTypeWindDirection, selectedModel);
    model.airTemp = valueOrGfs(KLVForecastParameterTypeTemperature);
    model.feelsLikeAirTemp = valueOrGfs(KLVForecastParameterTypeFeelsLike);
    model.isSnow = model.airTemp < kSnowTemperatureK;  // false for not-a-number
    // With GFSPlus selected, snowfall is read from GFS27, while rain stays with the selected
    // model.
    const KLVForecastModelType precipitationModel =
        model.isSnow && selectedModel == KLVForecastModelTypeGFSPlus ? KLVForecastModelTypeGFS27 : selectedModel;
    model.precipitation = value(model.isSnow ? KLVForecastParameterTypeSnowfall : KLVForecastParameterTypePrecipitation,
                                precipitationModel);

    // Finds the shared pointers behind the two raw ones. The list has one entry when now lies
    // before the first step or after the last, and none for an empty forecast.
    std::vector<GFSDataItemPtr> around;
    for (const auto& item : forecastItems) {
        if (item && (item.get() == item1 || item.get() == item2)) around.push_back(item);
    }
    std::int64_t condition = conditionCalculator->conditionTypeForItems(around, 0, selectedModel);
    if (condition == 0) condition = conditionCalculator->conditionTypeForItems(around, 0, KLVForecastModelTypeGFS27);
    model.condition = condition;
}

double KLVLiteWidgetWeatherModelBuilder::p_valueForParameterType(KLVForecastParameterType type,
                                                                 const GFSDataItem* item1, const GFSDataItem* item2,
                                                                 KLVForecastModelType model) const {
    // Past the last step the zeros reduce the formula to y1 × now / t1, which is almost y1 because
    // epoch seconds are so large; before the first step it is likewise almost y2. With neither
    // item, a division by zero times 0 gives not-a-number, the missing value.
    const double t1 = item1 ? item1->utcts() : 0;
    const double t2 = item2 ? item2->utcts() : 0;
    const double y1 = item1 ? item1->doubleValueForType(type, model) : 0;
    const double y2 = item2 ? item2->doubleValueForType(type, model) : 0;
    const double now = date.timeIntervalSince1970();
    // For example, 280 K at 12:00 and 286 K at 15:00 give 280 + 1/3 × 6 = 282 K at 13:00.
    return y1 + (now - t1) / (t2 - t1) * (y2 - y1);
}

}  // namespace kelvra
