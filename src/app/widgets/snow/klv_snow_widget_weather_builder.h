#pragma once
// The snow panel's figures before formatting: the weather now at up to three altitudes (top
// station, middle, bottom station of the lifts, or the spot itself without a lift pair), the fresh
// snow of the last 24 hours, the wind now, the snow depth and the last snowfall. Values come from
// model 5 ("iconglobal"); only the cloud cover that re-grades a clear sky comes from model 1.
//
// Also the parser of a forecast reply's snow report. Main thread; builds share nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/forecast/forecast_condition.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/widgets/lite/klv_spot_widget_state.h"
#include "platform/foundation/date.h"

namespace kelvra {

class KLVSpotAttributesStorage;

struct KLVSnowWidgetWeatherModel {
    std::optional<double> topAltitude;     // m; the spot's altitude without a lift pair
    std::optional<double> midAltitude;     // m
    std::optional<double> bottomAltitude;  // m
    std::optional<double> topTemp, midTemp, bottomTemp;  // K, now
    std::optional<double> topSnow, midSnow, bottomSnow;  // mm over the last 24 hours
    std::int64_t topCondition = 0, midCondition = 0, bottomCondition = 0;
    std::optional<double> currentWindSpeed;      // m/s
    std::optional<double> currentWindDirection;  // degrees, as the forecast holds it
    std::optional<double> currentSnowDepth;      // mm, from the snow report
    std::optional<Date> lastSnowfallDate;
    bool isSnowing = false;
};

class KLVSnowWidgetWeatherBuilder {
public:
    // The state's forecast must be set.
    std::shared_ptr<KLVSnowWidgetWeatherModel> snowWidgetWeatherForState(const KLVSpotWidgetState& state);

    // Working state of the last build.
    Date date;
    std::vector<GFSDataItemPtr> forecastItems;
    std::shared_ptr<KLVForecastConditionCalculator> conditionCalculator;

private:
    struct Bracket {
        GFSDataItemPtr earlier;
        GFSDataItemPtr later;
    };
    // The steps around now; no later step leaves both empty.
    Bracket p_bracket() const;
    void p_setCurrentValuesInModel(KLVSnowWidgetWeatherModel& model) const;
    void p_setCurrentValuesForNonSnowInModel(KLVSnowWidgetWeatherModel& model) const;
    void p_setFreshSnowHeightInModel(KLVSnowWidgetWeatherModel& model) const;
    void p_setFreshSnowHeightForNonSnowInModel(KLVSnowWidgetWeatherModel& model) const;
    double p_valueForParameterType(KLVForecastParameterType type, const Bracket& bracket) const;
    std::int64_t p_currentConditionTypeForHeightType(KLVForecastHeightType heightType, const Bracket& bracket) const;
};

class KlvSnowReportParser {
public:
    // Numbers, texts and arrays become attributes under their raw keys; other values are skipped.
    // None without any attribute. The spot-info parser reads the report the same way.
    std::shared_ptr<const KLVSpotAttributesStorage> snowReportFromBackendWithDictionary(
        const nlohmann::json& report) const;
};

}  // namespace kelvra
