/*
 * Holds the fixed table of forecast row kinds and the two ways to read it: a bounds-checked lookup
 * by type number and a span over the real kinds. An entry's position is its type number, so a
 * lookup is a plain array access, and a compile-time check ties the two together. Entry 0 is a
 * filler that neither accessor hands out. The table is a constant with static storage and its
 * texts are string literals, so pointers, spans and string views taken from it stay valid for the
 * whole run and need no locking.
 */
#include "app/table/model/klv_forecast_table_row_kind.h"

#include <array>

namespace kelvra {
namespace {

using T = KLVRowLegendTitle;
using U = KLVRowUnit;
using B = KLVRowBuilderKind;

// Indexed by row type (0 holds no kind).
// clang-format off
constexpr std::array<KLVForecastTableRowKind, KLVForecastTableRowTypeCount + 1> kKinds{{
    {KLVForecastTableRowTypeNone, "", "", T::none, "", U::none, "", U::none, B::none, false},
    {KLVForecastTableRowTypeWindSpeed, "row_windSpeed", "title_wind_speed",
     T::key, "hint_windSpeed", U::windSpeed, "", U::windSpeedShort, B::wind, false},
    {KLVForecastTableRowTypeWindGust, "row_windGust", "title_wind_gust",
     T::key, "hint_windGust", U::windSpeed, "", U::windSpeedShort, B::wind, false},
    {KLVForecastTableRowTypeWindDirection, "row_windDirection", "title_wind_direction",
     T::key, "hint_windDirection", U::none, "legend_small_wind_direction", U::none, B::wind, false},
    {KLVForecastTableRowTypeAirTemperature, "row_airTemperature", "title_temperature",
     T::key, "hint_airTemperature", U::temperature, "legend_small_air_temp", U::temperature, B::temperature, false},
    {KLVForecastTableRowTypeCloudsAndPrecipitation, "row_cloudsAndPrecipitation", "title_clouds_and_precipitation",
     T::precipitation, "hint_precipitation", U::none, "", U::prateShort, B::precipitation, false},
    {KLVForecastTableRowTypePrecipitationWaterSnow, "row_precipitation_water_snow", "title_precipitation_water_snow",
     T::key, "hint_precipitation_water_snow", U::none, "", U::prateShortAndSnowCm, B::precipitationWaterSnow, false},
    {KLVForecastTableRowTypeClouds, "row_clouds", "title_clouds",
     T::key, "hint_clouds", U::none, "legend_small_cloud", U::none, B::clouds, false},
    {KLVForecastTableRowTypePressure, "row_pressure", "title_pressure",
     T::key, "hint_pressure_ICOGLO", U::pressure, "", U::pressure, B::pressure, false},
    {KLVForecastTableRowTypeSwellSizeAndDirection, "row_swellSizeAndDirection", "title_swell_size_and_direction",
     T::key, "legend_swell_and_tide", U::heightShort, "", U::heightShort, B::swell, true},
    {KLVForecastTableRowTypeSwellHeight, "row_swellHeight", "title_swell_height",
     T::key, "legend_swell_size", U::heightShort, "", U::heightShort, B::swell, true},
    {KLVForecastTableRowTypeSwellPeriod, "row_swellPeriod", "title_swell_period",
     T::key, "legend_swell_period", U::seconds, "", U::seconds, B::swell, true},
    {KLVForecastTableRowTypeTideChart, "row_tideChart", "title_tide_chart",
     T::key, "title_legend_tide", U::heightShort, "", U::heightShort, B::table, true},
    {KLVForecastTableRowTypePressureGraph, "row_pressureGraph", "title_pressure_graph",
     T::stepFormat, "title_pressure_graph", U::none, "", U::pressure, B::pressureGraph, false},
    {KLVForecastTableRowTypeWaterTemperature, "row_waterTemperature", "title_water_temperature",
     T::key, "hint_waterTemperature", U::temperature, "legend_small_water_temp", U::temperature, B::temperature, false},
    {KLVForecastTableRowTypeWindDirectionDegree, "row_windDirection_degree", "hint_windDirection_degrees",
     T::key, "hint_windDirection_degrees", U::none, "legend_small_wind_direction", U::degree, B::wind, false},
    {KLVForecastTableRowTypeDewPoint, "row_dewPoint", "title_dew_point",
     T::key, "hint_dew_point", U::temperature, "", U::temperature, B::dewPoint, false},
    {KLVForecastTableRowTypeCloudBase, "row_cloudBase", "title_cloud_base",
     T::key, "hint_cloud_base", U::heightShort, "legend_small_cloud", U::heightShort, B::cloudBase, false},
    {KLVForecastTableRowTypeHumidity, "row_humidity", "title_relative_humidity",
     T::key, "hint_relative_humidity", U::percent, "", U::percent, B::humidity, false},
    {KLVForecastTableRowTypeKiteSize, "row_kiteSize", "hint_kite_size",
     T::key, "hint_kite_size", U::metresShort, "", U::metresShort, B::kiteSize, true},
    {KLVForecastTableRowTypeSolunarForecast, "row_solunarForecast", "title_solunar_forecast",
     T::key, "hint_solunar_forecast", U::none, "legend_small_solunar", U::none, B::table, true},
    {KLVForecastTableRowTypeSolunarSun, "row_solunarSun", "title_solunar_sunset",
     T::blank, "", U::none, "legend_small_sunset", U::none, B::none, true},
    {KLVForecastTableRowTypeSolunarMoon, "row_solunarMoon", "title_solunar_moonset",
     T::key, "hint_solunar_moon", U::none, "legend_small_sunset", U::none, B::table, true},
    {KLVForecastTableRowTypeCompare, "row_compare", "title_wind_speed_compare",
     T::key, "hint_wind_speed_compare", U::windSpeedShort, "", U::windSpeedShort, B::windSpeedChart, true},
    {KLVForecastTableRowTypeCompareGust, "row_compareGust", "title_wind_gust_compare",
     T::key, "hint_wind_gust_compare", U::windSpeedShort, "", U::windSpeedShort, B::windSpeedChart, true},
    {KLVForecastTableRowTypeHzeroc, "row_hzeroc", "title_height_of_zero_temperature_ICOGLO",
     T::key, "hint_height_of_zero_temperature_ICOGLO", U::heightShort, "", U::heightShort, B::table, false},
    {KLVForecastTableRowTypeHzerocChart, "row_hzeroc_chart", "title_height_of_zero_temperature_chart_ICOGLO",
     T::key, "hint_height_of_zero_temperature_chart_ICOGLO", U::heightShort, "", U::heightShort, B::table, false},
    {KLVForecastTableRowTypeComparePrecipitation, "row_compare_precipitation", "title_precipitation_compare",
     T::key, "hint_precipitation_clear", U::none, "", U::pratePerStep, B::table, true},
    {KLVForecastTableRowTypeWaveEnergy, "row_waveEnergy", "title_swell_energy",
     T::key, "hint_swell_energy", U::kilojoules, "", U::kilojoules, B::wave, true},
    {KLVForecastTableRowTypeSnowCon, "row_snow_con", "",
     T::none, "", U::none, "", U::none, B::none, false},
    {KLVForecastTableRowTypeSnowDepthChart, "row_snow_depth_chart", "title_snow_depth_chart_ICOGLO",
     T::key, "hint_snow_depth_chart_ICOGLO", U::heightShort, "", U::heightShort, B::none, false},
    {KLVForecastTableRowTypeSnowDensity, "row_snow_density", "title_snow_density_ICOGLO",
     T::none, "", U::none, "", U::none, B::none, false},
    {KLVForecastTableRowTypeSnowDepth, "row_snow_depth", "title_snow_depth",
     T::key, "hint_snow_depth", U::heightShort, "", U::heightShort, B::table, false},
    {KLVForecastTableRowTypeSnowPrecipitation, "row_snow_precipitation", "title_snow_precipitation_GFS",
     T::key, "hint_snow_precipitation_GFS", U::snowHeight, "", U::snowHeight, B::snow, false},
    {KLVForecastTableRowTypeConditionImage, "row_condition_image", "title_condition_image",
     T::key, "hint_condition_image", U::none, "", U::none, B::condition, false},
    {KLVForecastTableRowTypeAirTemperatureTop, "row_airTemperature_top", "title_airTemperature_top",
     T::key, "hint_airTemperature_top", U::temperature, "", U::temperature, B::temperature, false},
    {KLVForecastTableRowTypeAirTemperatureBottom, "row_airTemperature_bottom", "title_airTemperature_bottom",
     T::key, "hint_airTemperature_bottom", U::temperature, "", U::temperature, B::temperature, false},
    {KLVForecastTableRowTypeSailSize, "row_sailSize", "title_sail_size",
     T::key, "hint_windsurf_sail_size", U::none, "", U::metresShort, B::sailSize, true},
    {KLVForecastTableRowTypeCurrentsSpeedRTOFS, "row_currents_speed_RTOFS", "title_currents_speed",
     T::key, "hint_currents_speed", U::windSpeedShort, "", U::windSpeedShort, B::currents, true},
    {KLVForecastTableRowTypeCurrentsDirectionToRTOFS, "row_currents_direction_to_RTOFS", "title_currents_direction_to",
     T::key, "hint_currents_direction_to", U::none, "legend_small_wind_direction", U::none, B::currents, true},
    {KLVForecastTableRowTypeCurrentsDirectionToDegreeRTOFS, "row_currents_direction_to_degree_RTOFS",
     "title_currents_direction_to_degree",
     T::key, "hint_currents_direction_to_degree", U::none, "legend_small_wind_direction", U::degree, B::currents, true},
    {KLVForecastTableRowTypeUviUVI, "row_uvi_UVI", "title_uvi",
     T::key, "hint_uvi_uvi", U::none, "", U::uviShort, B::uv, true},
    {KLVForecastTableRowTypeFeelsLikeTmp, "row_feels_like_tmp", "title_feels_like",
     T::key, "hint_feels_like", U::temperature, "", U::temperature, B::temperature, false},
    {KLVForecastTableRowTypeFeelsLikeTmpWindToFace, "row_FEELS_LIKE_TMP_WIND_TO_FACE", "title_feels_like_wind_to_face",
     T::key, "hint_feels_like_wind_to_face", U::temperature, "legend_small_feels_like_wind_to_face", U::temperature,
     B::temperature, false},
    {KLVForecastTableRowTypeComparePressure, "row_compare_pressure", "title_pressure_compare",
     T::key, "hint_pressure_compare", U::pressure, "", U::pressure, B::pressureChart, false},
    {KLVForecastTableRowTypeCompareAirTemp, "row_compare_air_temp", "title_airTemp_compare",
     T::key, "hint_airTemp_compare", U::temperature, "", U::temperature, B::airTempChart, false},
}};
// clang-format on

constexpr bool eachKindAtItsType() {
    // Walks the whole array, filler included, and compares each entry's own type with its index.
    // An entry left out shifts those after it: without the clouds line, index 7 would hold the
    // pressure kind, whose type is 8, and the check would fail there. Two swapped lines fail at
    // the first of them.
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        // A list that is too short is caught here as well: the array fills its missing tail with
        // zeroed entries, and their type 0 equals no index but the first.
        if (kKinds[i].type != static_cast<std::int64_t>(i)) return false;
    }
    // Only the positions are proved, for the indexes 0 to 45; the texts, units and builders of a
    // line are not compared with anything.
    return true;
}
// Evaluated while compiling, so a misplaced line stops the build instead of giving one row the
// title, unit and builder of another. forType relies on this, since it indexes without looking at
// the type it finds. A new kind goes at the index of its enumeration value, and
// KLVForecastTableRowTypeCount, which sizes the array, has to grow with it.
static_assert(eachKindAtItsType(), "a row kind stands at the index of its type");

}  // namespace

// Takes a plain 64-bit number, so a value that is no enumerator may be passed and gives null;
// callers must test for that before using the result. The pointer leads into the static table: the
// caller does not own it, and the same type gives the same address at each call.
const KLVForecastTableRowKind* KLVForecastTableRowKind::forType(std::int64_t type) {
    // Both bounds must hold before the cast below: a negative number would turn into a huge index,
    // and 46 would read one past the end. Type 0 is refused although the array has an entry there;
    // 1 and 45 are the smallest and largest numbers accepted.
    if (type <= 0 || type > KLVForecastTableRowTypeCount) return nullptr;
    // The fields have to be read one by one, since one does not imply another. Type 31 has a list
    // title but no legend title and no builder; type 30 has a legend title and units, yet no
    // builder.
    return &kKinds[static_cast<std::size_t>(type)];
}

// Leaving out the filler shifts the positions: element 0 is type 1 and element i is type i + 1, so
// look a type up with forType rather than by indexing this span. The parser's default row map uses
// each backendName from here as a key, so those names have to stay distinct: the map would keep
// the first of two equal names and the later type could not be parsed.
std::span<const KLVForecastTableRowKind> KLVForecastTableRowKind::all() { return std::span(kKinds).subspan(1); }

}  // namespace kelvra
