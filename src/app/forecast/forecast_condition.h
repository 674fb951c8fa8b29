#pragma once
// Weather conditions: the symbol code of a moment or a stretch of time (clear, cloudy, rain, snow,
// both, in up to three strengths) derived from forecast steps, and the names of its title, icons
// and backgrounds. Images are looked up by these names in the UI layer.

#include "app/forecast/forecast_model.h"
#include "app/forecast/forecast_period.h"
#include "app/forecast/gfs_data_storage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvra {

enum KLVForecastConditionType : std::int64_t {
    KLVForecastConditionTypeNone = 0,
    KLVForecastConditionTypeClear = 1,
    KLVForecastConditionTypePartlyCloudy = 2,
    KLVForecastConditionTypePartlyCloudyMore = 3,
    KLVForecastConditionTypeCloudy = 4,
    KLVForecastConditionTypeRainLight = 5,
    KLVForecastConditionTypeRainModerate = 6,
    KLVForecastConditionTypeRainHeavy = 7,
    KLVForecastConditionTypeSnowLight = 8,
    KLVForecastConditionTypeSnowModerate = 9,
    KLVForecastConditionTypeSnowHeavy = 10,
    KLVForecastConditionTypeRainSnowLight = 11,
    KLVForecastConditionTypeRainSnowModerate = 12,
    KLVForecastConditionTypeRainSnowHeavy = 13,
};

// The temperatures of a mountain spot.
enum KLVForecastHeightType : std::uint64_t {
    KLVForecastHeightTypeSpot = 0,
    KLVForecastHeightTypeTop = 1,
    KLVForecastHeightTypeMiddle = 2,
    KLVForecastHeightTypeBottom = 3,
};

// Steps are in time order; `period` is the length of one step in seconds, or 0 to derive it from
// the first two steps. n steps of step s cover n × s seconds.
class KLVForecastConditionCalculator {
public:
    KLVForecastAggregator aggregator;

    KLVForecastConditionType conditionTypeForItems(const std::vector<GFSDataItemPtr>& items, double period) const;
    KLVForecastConditionType conditionTypeForItems(const std::vector<GFSDataItemPtr>& items, double period,
                                                   KLVForecastModelType model) const;
    // Rain or snow by the precipitation-type quantities (snow: 7 with usePrateForTop, else 4).
    KLVForecastConditionType conditionTypeForItems(const std::vector<GFSDataItemPtr>& items, double period,
                                                   KLVForecastModelType model, bool usePrateForTop) const;
    // Rain or snow by the temperature at a height.
    KLVForecastConditionType conditionTypeForItems(const std::vector<GFSDataItemPtr>& items,
                                                   KLVForecastHeightType heightType, double period,
                                                   KLVForecastModelType model) const;

private:
    // Millimetres per hour; none without any precipitation value or without a time span.
    std::optional<double> intensity(const std::vector<GFSDataItemPtr>& items, double period,
                                    KLVForecastModelType model) const;
    KLVForecastConditionType dryCondition(const std::vector<GFSDataItemPtr>& items, KLVForecastModelType model) const;
};

// Names for a condition code; none for a code without an entry.
class KLVForecastConditionHelper {
public:
    KLVForecastConditionHelper() = delete;

    // The localisation key of the title.
    static std::optional<std::string> titleKeyForCondition(std::int64_t condition);
    // The localised title; "" for a code without a key.
    static std::string titleForCondition(std::int64_t condition);
    // The icon for the dark theme (p_imageForCondition) or, with lightTheme (colour theme type 1),
    // for the light one (p_lightImageForCondition).
    static std::optional<std::string> imageNameForCondition(std::int64_t condition, bool isNight, bool lightTheme);
    static std::optional<std::string> p_imageNameForCondition(std::int64_t condition, bool isNight);
    static std::optional<std::string> p_lightImageNameForCondition(std::int64_t condition, bool isNight);
    // The background of the compact current-weather widget.
    static std::optional<std::string> liteWidgetBgImageNameForCondition(std::int64_t condition, bool isNight);
};

class KLVGFSDataPrecipitationHelper {
public:
    KLVGFSDataPrecipitationHelper() = delete;

    // The small precipitation icon of a code (tinted with the theme's main tint by the UI).
    static std::optional<std::string> precipitationImageNameForCondition(std::int64_t condition);
    // Rain or snow icon of an amount: up to 0.1 mm none, then 1, 3 and above; NaN none.
    static std::optional<std::string> wetPrecipitationImageNameForPrecipitationInMM(double millimetres);
    static std::optional<std::string> icePrecipitationImageNameForPrecipitationInMM(double millimetres);
};

}  // namespace kelvra
