#pragma once
// The lite card's data path: the values of the spot's forecast at this moment, interpolated
// between the two time steps around now, with the day's sunrise, sunset and whether it is night.
//
// Every number is set by the builder and may be not-a-number (an empty series); readers treat
// that as missing. Main thread; a builder keeps only its condition calculator between builds.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/forecast/forecast_condition.h"
#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/widgets/lite/klv_spot_widget_state.h"
#include "platform/foundation/date.h"

namespace kelvra {

struct KLVLiteWidgetWeatherModel {
    Date date;                         // the moment the values hold for
    std::optional<Date> sunriseDate;   // none in polar day or night
    std::optional<Date> sunsetDate;
    bool isNight = false;
    std::int64_t condition = 0;        // 0: none could be worked out
    bool isSnow = false;               // airTemp below 272.65 K
    double airTemp = 0;                // K
    double feelsLikeAirTemp = 0;       // K
    double windSpeed = 0;              // m/s
    double windDirection = 0;          // degrees
    double precipitation = 0;          // the snow rate when isSnow; the forecast's unit
};

class KLVLiteWidgetWeatherModelBuilder {
public:
    // Air temperature below which precipitation is snow.
    static constexpr double kSnowTemperatureK = 272.65;

    // The state's forecast must be set.
    std::shared_ptr<KLVLiteWidgetWeatherModel> liteWidgetWeatherForState(const KLVSpotWidgetState& state);

    // Working state of the last build.
    Date date;
    std::vector<GFSDataItemPtr> forecastItems;
    KLVForecastModelType selectedModel = KLVForecastModelTypeNone;
    std::shared_ptr<KLVForecastConditionCalculator> conditionCalculator;

private:
    void p_setSunriseSetInModel(KLVLiteWidgetWeatherModel& model, const KLVSpotWidgetState& state) const;
    void p_setCurrentValuesInModel(KLVLiteWidgetWeatherModel& model);
    // y1 + (now − t1) / (t2 − t1) × (y2 − y1); a missing item counts as time 0 and value 0.
    double p_valueForParameterType(KLVForecastParameterType type, const GFSDataItem* item1, const GFSDataItem* item2,
                                   KLVForecastModelType model) const;
};

}  // namespace kelvra
