/*
 * Derives a weather condition code from a run of forecast items and maps such codes to titles,
 * pictures and icons. Precipitation is first turned into an hourly intensity; below the dry limit
 * the code comes from cloud cover, otherwise from the intensity together with the kind of
 * precipitation. That kind is read from snowfall amounts in one path and from the temperature
 * range at a chosen height in the other. The name functions share no state with the calculation
 * and look the numeric code up in fixed tables, giving none for a code without an entry.
 */
#include "app/forecast/forecast_condition.h"

#include "app/forecast/units.h"
#include "platform/foundation/localized_strings.h"

#include <cmath>
#include <map>

namespace kelvra {
namespace {

constexpr double kDryIntensity = 0.05;  // mm/h
// Precipitation counts as snow below this temperature and as rain above it; a range reaching to
// both sides gives the mixed codes.
constexpr double kCelsiusLimit = -0.5;

// Upper bounds are inclusive: 0.16 mm/h is still light and 1.16 still moderate. Callers have
// already ruled out dry and NaN intensities, which these comparisons would not catch.
KLVForecastConditionType rainCode(double intensity) {
    if (intensity <= 0.16) return KLVForecastConditionTypeRainLight;
    if (intensity <= 1.16) return KLVForecastConditionTypeRainModerate;
    return KLVForecastConditionTypeRainHeavy;
}

// Snow has its own, higher bounds: 1.3 mm/h is moderate here but heavy as rain.
KLVForecastConditionType snowCode(double intensity) {
    if (intensity <= 0.5) return KLVForecastConditionTypeSnowLight;
    if (intensity <= 1.583) return KLVForecastConditionTypeSnowModerate;
    return KLVForecastConditionTypeSnowHeavy;
}

// 5, 6, 7 to 11, 12, 13.
KLVForecastConditionType withSnow(KLVForecastConditionType rain) {
    // Relies on the mixed codes following the rain codes at a distance of six in the same order of
    // strength, so pass nothing but a result of rainCode, and keep that distance if the
    // enumeration is renumbered.
    return static_cast<KLVForecastConditionType>(rain + 6);
}

bool isWet(double intensity) { return intensity >= kDryIntensity; }  // NaN is dry

}  // namespace

// Average precipitation in mm/h over the time the items cover. The period is the length of one
// step in seconds, with 0 meaning that it is to be taken from the items themselves.
std::optional<double> KLVForecastConditionCalculator::intensity(const std::vector<GFSDataItemPtr>& items,
                                                                double period, KLVForecastModelType model) const {
    double span = period;
    // With no period given, the gap between the first two items stands in for the step length.
    if (span == 0 && items.size() >= 2 && items[0] && items[1]) span = items[1]->utcts() - items[0]->utcts();
    // The distance from first to last item leaves out one step, which the span already holds.
    // Three items 3 hours apart cover 10800 + 21600 = 32400 seconds. For a single item front and
    // back are the same, and the period alone counts.
    if (!items.empty() && items.front() != items.back() && items.front() && items.back()) {
        span += items.back()->utcts() - items.front()->utcts();
    }
    const auto sum = aggregator.aggregateFromForecastItems(items, KLVForecastParameterTypePrecipitation, model,
                                                           KLVForecastAggregateStrategy::sumStrategy());
    if (!sum) return std::nullopt;
    // A single step without a period covers no time: no intensity can be told.
    if (span == 0) return std::nullopt;
    // Timestamps are in seconds, hence the factor: 9 mm over 32400 seconds is 1 mm/h.
    return sum->value() / span * 3600;
}

// Picks the code from the mean, over the items present, of low plus middle cloud; high cloud plays
// no part. Two items with sums of 50 and 10 average 30 and give PartlyCloudy.
KLVForecastConditionType KLVForecastConditionCalculator::dryCondition(const std::vector<GFSDataItemPtr>& items,
                                                                      KLVForecastModelType model) const {
    double sum = 0;
    std::size_t count = 0;
    for (const GFSDataItemPtr& item : items) {
        // Absent items are left out of the count as well, so they don't pull the mean down.
        if (!item) continue;
        sum += item->doubleValueForType(KLVForecastParameterTypeCloudLow, model) +
               item->doubleValueForType(KLVForecastParameterTypeCloudMiddle, model);
        ++count;
    }
    // Without a single item the mean is taken as 0, which avoids a division by zero and ends in
    // Clear.
    const double clouds = count ? sum / static_cast<double>(count) : 0;
    // The limits are exclusive: a mean of exactly 70 is PartlyCloudyMore, and exactly 10 is Clear.
    if (clouds > 70) return KLVForecastConditionTypeCloudy;
    if (clouds > 40) return KLVForecastConditionTypePartlyCloudyMore;
    if (clouds > 10) return KLVForecastConditionTypePartlyCloudy;
    return KLVForecastConditionTypeClear;
}

KLVForecastConditionType KLVForecastConditionCalculator::conditionTypeForItems(const std::vector<GFSDataItemPtr>& items,
                                                                               double period) const {
    return conditionTypeForItems(items, period, KLVForecastModelTypeGFS27);
}

KLVForecastConditionType KLVForecastConditionCalculator::conditionTypeForItems(const std::vector<GFSDataItemPtr>& items,
                                                                               double period,
                                                                               KLVForecastModelType model) const {
    return conditionTypeForItems(items, period, model, false);
}

// Tells rain from snow by the snowfall amounts of the items. At 0.8 mm/h, items that all have
// snowfall give SnowModerate; if one of them has precipitation without snowfall, the result is
// RainModerate moved to its mixed counterpart.
KLVForecastConditionType KLVForecastConditionCalculator::conditionTypeForItems(const std::vector<GFSDataItemPtr>& items,
                                                                               double period,
                                                                               KLVForecastModelType model,
                                                                               bool usePrateForTop) const {
    const std::optional<double> i = intensity(items, period, model);
    // No intensity means an unknown amount, which must not be mistaken for dry weather, so the
    // clouds are not consulted.
    if (!i) return KLVForecastConditionTypeNone;
    if (!isWet(*i)) return dryCondition(items, model);

    // The flag changes just the snowfall parameter; the intensity above and the rain test below
    // use the general precipitation either way.
    const auto snowType = usePrateForTop ? KLVForecastParameterTypeSnowfallTop : KLVForecastParameterTypeSnowfall;
    bool snow = false, rain = false;
    for (const GFSDataItemPtr& item : items) {
        if (!item) continue;
        // Snowfall is tested first, and an item that has it never counts as rain, even though its
        // precipitation may be positive too. A mixed code therefore needs at least two items.
        if (item->doubleValueForType(snowType, model) > 0) {
            snow = true;
        } else if (item->doubleValueForType(KLVForecastParameterTypePrecipitation, model) > 0) {
            rain = true;
        }
    }
    // Snow alone is graded by the snow bounds; as soon as rain occurs, the rain bounds decide the
    // strength, also for the mixed codes. With neither found there is no kind to name.
    if (!rain) return snow ? snowCode(*i) : KLVForecastConditionTypeNone;
    const KLVForecastConditionType code = rainCode(*i);
    return snow ? withSnow(code) : code;
}

// Tells rain from snow by the lowest and highest temperature at the given height instead of by
// snowfall; intensity and the dry case work as in the overload above.
KLVForecastConditionType KLVForecastConditionCalculator::conditionTypeForItems(const std::vector<GFSDataItemPtr>& items,
                                                                               KLVForecastHeightType heightType,
                                                                               double period,
                                                                               KLVForecastModelType model) const {
    const std::optional<double> i = intensity(items, period, model);
    if (!i) return KLVForecastConditionTypeNone;
    if (!isWet(*i)) return dryCondition(items, model);

    // Reduces the aggregator's result to a plain number, keeping "no value" distinct from any
    // temperature.
    const auto extreme = [&](KLVForecastParameterType type, const KLVForecastAggregateStrategy& strategy) {
        const auto result = aggregator.aggregateFromForecastItems(items, type, model, strategy);
        return result ? std::optional<double>(result->value()) : std::nullopt;
    };
    const auto minStrategy = KLVForecastAggregateStrategy::minStrategy();
    const auto maxStrategy = KLVForecastAggregateStrategy::maxStrategy();
    std::optional<double> tMinK, tMaxK;
    // A height type not listed leaves both temperatures unset and so ends in None below.
    switch (heightType) {
        case KLVForecastHeightTypeSpot:
        case KLVForecastHeightTypeTop:
        case KLVForecastHeightTypeBottom: {
            const auto type = heightType == KLVForecastHeightTypeSpot  ? KLVForecastParameterTypeTemperature
                              : heightType == KLVForecastHeightTypeTop ? KLVForecastParameterTypeTemperatureTop
                                                                       : KLVForecastParameterTypeTemperatureBottom;
            tMinK = extreme(type, minStrategy);
            tMaxK = extreme(type, maxStrategy);
            break;
        }
        // The middle height has no parameter of its own here, so it takes the mean of top and
        // bottom, separately for the minima and the maxima: minima of 268 K and 274 K give 271 K.
        // If either end is missing, that extreme stays unset.
        case KLVForecastHeightTypeMiddle: {
            const auto topMin = extreme(KLVForecastParameterTypeTemperatureTop, minStrategy);
            const auto bottomMin = extreme(KLVForecastParameterTypeTemperatureBottom, minStrategy);
            const auto topMax = extreme(KLVForecastParameterTypeTemperatureTop, maxStrategy);
            const auto bottomMax = extreme(KLVForecastParameterTypeTemperatureBottom, maxStrategy);
            if (topMin && bottomMin) tMinK = (*topMin + *bottomMin) / 2;
            if (topMax && bottomMax) tMaxK = (*topMax + *bottomMax) / 2;
            break;
        }
    }
    // Without a temperature the type cannot be told (a missing one is not 0 K).
    if (!tMinK || !tMaxK) return KLVForecastConditionTypeNone;
    const double tMin = ZTMUnit::celsiumFromKlevin(*tMinK);
    const double tMax = ZTMUnit::celsiumFromKlevin(*tMaxK);
    // The maximum is tested first. A range of −2 to 0 °C passes here and its minimum lies under
    // the limit, so it is mixed; 1 to 4 °C is rain, and −5 to −2 °C falls through to snow.
    if (tMax > kCelsiusLimit) {
        const KLVForecastConditionType code = rainCode(*i);
        return tMin < kCelsiusLimit ? withSnow(code) : code;
    }
    if (tMin < kCelsiusLimit) return snowCode(*i);
    // NaN temperatures fail both comparisons and arrive here.
    return KLVForecastConditionTypeNone;
}

// ---- Names

namespace {

using NameTable = std::map<std::int64_t, const char*>;

// Searches without inserting, so an unknown code leaves the shared table untouched and gives none.
std::optional<std::string> lookUp(const NameTable& table, std::int64_t condition) {
    const auto it = table.find(condition);
    if (it == table.end()) return std::nullopt;
    return std::string(it->second);
}

}  // namespace

// Neighbouring strengths may share a title: 2 and 3, 9 and 10, and 12 and 13 each have one key, so
// a title cannot be turned back into its code.
std::optional<std::string> KLVForecastConditionHelper::titleKeyForCondition(std::int64_t condition) {
    static const NameTable kTitles = {
        {1, "weather_cond_title_clear"},        {2, "weather_cond_title_cloudy_2"},
        {3, "weather_cond_title_cloudy_2"},     {4, "weather_cond_title_cloudy_3"},
        {5, "weather_cond_title_rain1"},        {6, "weather_cond_title_rain2"},
        {7, "weather_cond_title_rain3"},        {8, "weather_cond_title_snow_1"},
        {9, "weather_cond_title_snow_2"},       {10, "weather_cond_title_snow_2"},
        {11, "weather_cond_title_rain_snow_1"}, {12, "weather_cond_title_rain_snow_2"},
        {13, "weather_cond_title_rain_snow_2"},
    };
    return lookUp(kTitles, condition);
}

std::string KLVForecastConditionHelper::titleForCondition(std::int64_t condition) {
    const auto key = titleKeyForCondition(condition);
    // An unknown code gives an empty title, not the key or a placeholder.
    return key ? localizedString(*key) : std::string();
}

std::optional<std::string> KLVForecastConditionHelper::imageNameForCondition(std::int64_t condition, bool isNight,
                                                                             bool lightTheme) {
    return lightTheme ? p_lightImageNameForCondition(condition, isNight) : p_imageNameForCondition(condition, isNight);
}

std::optional<std::string> KLVForecastConditionHelper::p_imageNameForCondition(std::int64_t condition, bool isNight) {
    static const NameTable kDay = {
        {1, "weather_cond_sun"},          {2, "weather_cond_sun_cloud1"},   {3, "weather_cond_sun_cloud2"},
        {4, "weather_cond_sun_cloud2"},   {5, "weather_cond_rain1"},        {6, "weather_cond_rain2"},
        {7, "weather_cond_rain3"},        {8, "weather_cond_snow1"},        {9, "weather_cond_snow2"},
        {10, "weather_cond_snow3"},       {11, "weather_cond_rain_snow1"},  {12, "weather_cond_rain_snow1"},
        {13, "weather_cond_rain_snow1"},
    };
    // Starts as a copy of the day table and replaces codes 1 to 4, where the sun would show; rain
    // and snow look the same day and night. The day table has to be declared first, as this
    // initializer reads it.
    static const NameTable kNight = [] {
        NameTable night = kDay;
        night[1] = "weather_cond_moon";
        night[2] = "weather_cond_moon_cloud1";
        night[3] = "weather_cond_moon_cloud2";
        night[4] = "weather_cond_moon_cloud2";
        return night;
    }();
    return lookUp(isNight ? kNight : kDay, condition);
}

std::optional<std::string> KLVForecastConditionHelper::p_lightImageNameForCondition(std::int64_t condition,
                                                                                    bool isNight) {
    static const NameTable kDay = {
        {1, "weather_cond_sun_light"},         {2, "weather_cond_sun_cloud1_light"},
        {3, "weather_cond_sun_cloud2_light"},  {4, "weather_cond_sun_cloud2_light"},
        {5, "weather_cond_rain1_light"},       {6, "weather_cond_rain2_light"},
        {7, "weather_cond_rain3_light"},       {8, "weather_cond_snow1_light"},
        {9, "weather_cond_snow2_light"},       {10, "weather_cond_snow3_light"},
        {11, "weather_cond_rain_snow1_light"}, {12, "weather_cond_rain_snow1_light"},
        {13, "weather_cond_rain_snow1_light"},
    };
    static const NameTable kNight = [] {
        NameTable night = kDay;
        // The light names can't be formed by adding "_light" to the others: night codes 1 and 2
        // end in "_light_1", 3 and 4 do not.
        night[1] = "weather_cond_moon_light_1";
        night[2] = "weather_cond_moon_cloud1_light_1";
        night[3] = "weather_cond_moon_cloud2_light";
        night[4] = "weather_cond_moon_cloud2_light";
        return night;
    }();
    return lookUp(isNight ? kNight : kDay, condition);
}

std::optional<std::string> KLVForecastConditionHelper::liteWidgetBgImageNameForCondition(std::int64_t condition,
                                                                                        bool isNight) {
    static const NameTable kDay = [] {
        NameTable day = {
            {1, "bg_cond_clear_day"},
            {2, "bg_cond_partly_cloudy_day_1"},
            {3, "bg_cond_partly_cloudy_day_2"},
            {4, "bg_cond_partly_cloudy_day_3"},
        };
        // Backgrounds ignore strength: the rain codes share one picture, and the mixed codes 11 to
        // 13 share the one for snow.
        for (std::int64_t c = 5; c <= 7; ++c) day[c] = "bg_cond_rain_day_new_1";
        for (std::int64_t c = 8; c <= 13; ++c) day[c] = "bg_cond_snow_day_3";
        return day;
    }();
    static const NameTable kNight = [] {
        NameTable night = {
            {1, "bg_cond_clear_night"},
            {2, "bg_cond_partly_cloudy_night_1"},
            {3, "bg_cond_partly_cloudy_night_1"},
            {4, "bg_partly_cloudy_night_3"},
        };
        for (std::int64_t c = 5; c <= 7; ++c) night[c] = "bg_cond_rain_night_1";
        for (std::int64_t c = 8; c <= 13; ++c) night[c] = "bg_cond_snow_night_2";
        return night;
    }();
    return lookUp(isNight ? kNight : kDay, condition);
}

// Icons exist for wet codes alone; 1 to 4 give none. Unlike the backgrounds, the mixed codes take
// the rain icons, so 12 shows "wet2" just as 6 does.
std::optional<std::string> KLVGFSDataPrecipitationHelper::precipitationImageNameForCondition(std::int64_t condition) {
    static const NameTable kIcons = {
        {5, "wet1"},  {6, "wet2"},  {7, "wet3"},  {8, "ice1"},  {9, "ice2"},
        {10, "ice3"}, {11, "wet1"}, {12, "wet2"}, {13, "wet3"},
    };
    return lookUp(kIcons, condition);
}

namespace {

// Grades an amount in millimetres, not an hourly intensity: over 0.1 up to 1 is level 1, up to 3
// level 2, beyond that level 3. With the prefix "wet", 2.5 mm becomes "wet2", and exactly 0.1 mm
// has no icon.
std::optional<std::string> amountIcon(double millimetres, const char* prefix) {
    if (!(millimetres > 0.1)) return std::nullopt;  // also NaN: no amount, no icon
    const char* level = millimetres <= 1 ? "1" : millimetres <= 3 ? "2" : "3";
    return std::string(prefix) + level;
}

}  // namespace

std::optional<std::string> KLVGFSDataPrecipitationHelper::wetPrecipitationImageNameForPrecipitationInMM(
    double millimetres) {
    return amountIcon(millimetres, "wet");
}

std::optional<std::string> KLVGFSDataPrecipitationHelper::icePrecipitationImageNameForPrecipitationInMM(
    double millimetres) {
    // Same limits as for rain; the caller decides which kind the amount is.
    return amountIcon(millimetres, "ice");
}

}  // namespace kelvra
