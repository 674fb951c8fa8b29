#pragma once
// One row choice of a colour profile: which kind of row the forecast table shows, for which
// forecast model, and whether it is shown.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace kelvra {

// The kinds of table rows. Each is named after its backend string without the "row_" prefix
// (row type 1 is "row_windSpeed"). 0 is no row type. What the program knows about each kind (names,
// titles, legend, builder) stands in one table: KLVForecastTableRowKind.
enum KLVForecastTableRowType : std::int64_t {
    KLVForecastTableRowTypeNone = 0,
    KLVForecastTableRowTypeWindSpeed = 1,
    KLVForecastTableRowTypeWindGust = 2,
    KLVForecastTableRowTypeWindDirection = 3,
    KLVForecastTableRowTypeAirTemperature = 4,
    KLVForecastTableRowTypeCloudsAndPrecipitation = 5,
    KLVForecastTableRowTypePrecipitationWaterSnow = 6,
    KLVForecastTableRowTypeClouds = 7,
    KLVForecastTableRowTypePressure = 8,
    KLVForecastTableRowTypeSwellSizeAndDirection = 9,
    KLVForecastTableRowTypeSwellHeight = 10,
    KLVForecastTableRowTypeSwellPeriod = 11,
    KLVForecastTableRowTypeTideChart = 12,
    KLVForecastTableRowTypePressureGraph = 13,
    KLVForecastTableRowTypeWaterTemperature = 14,
    KLVForecastTableRowTypeWindDirectionDegree = 15,
    KLVForecastTableRowTypeDewPoint = 16,
    KLVForecastTableRowTypeCloudBase = 17,
    KLVForecastTableRowTypeHumidity = 18,
    KLVForecastTableRowTypeKiteSize = 19,
    KLVForecastTableRowTypeSolunarForecast = 20,
    KLVForecastTableRowTypeSolunarSun = 21,
    KLVForecastTableRowTypeSolunarMoon = 22,
    KLVForecastTableRowTypeCompare = 23,
    KLVForecastTableRowTypeCompareGust = 24,
    KLVForecastTableRowTypeHzeroc = 25,
    KLVForecastTableRowTypeHzerocChart = 26,
    KLVForecastTableRowTypeComparePrecipitation = 27,
    KLVForecastTableRowTypeWaveEnergy = 28,
    KLVForecastTableRowTypeSnowCon = 29,
    KLVForecastTableRowTypeSnowDepthChart = 30,
    KLVForecastTableRowTypeSnowDensity = 31,
    KLVForecastTableRowTypeSnowDepth = 32,
    KLVForecastTableRowTypeSnowPrecipitation = 33,
    KLVForecastTableRowTypeConditionImage = 34,
    KLVForecastTableRowTypeAirTemperatureTop = 35,
    KLVForecastTableRowTypeAirTemperatureBottom = 36,
    KLVForecastTableRowTypeSailSize = 37,
    KLVForecastTableRowTypeCurrentsSpeedRTOFS = 38,
    KLVForecastTableRowTypeCurrentsDirectionToRTOFS = 39,
    KLVForecastTableRowTypeCurrentsDirectionToDegreeRTOFS = 40,
    KLVForecastTableRowTypeUviUVI = 41,
    KLVForecastTableRowTypeFeelsLikeTmp = 42,
    KLVForecastTableRowTypeFeelsLikeTmpWindToFace = 43,
    KLVForecastTableRowTypeComparePressure = 44,
    KLVForecastTableRowTypeCompareAirTemp = 45,
};

inline constexpr std::int64_t KLVForecastTableRowTypeCount = 45;

// Immutable value. Two rows are equal when type and model are; the enabled flag takes no part, so
// a list of rows finds a row by type and model alone.
class KLVForecastTableRow {
public:
    KLVForecastTableRow(std::int64_t type, std::uint64_t model, bool isEnabled)
        : isEnabled_(isEnabled), type_(type), model_(model) {}
    static KLVForecastTableRow rowWithType(std::int64_t type, std::uint64_t model, bool enabled) {
        return KLVForecastTableRow(type, model, enabled);
    }

    bool isEnabled() const { return isEnabled_; }
    std::int64_t type() const { return type_; }
    std::uint64_t model() const { return model_; }  // 0: no model

    KLVForecastTableRow copyWithIsEnabled(bool isEnabled) const { return KLVForecastTableRow(type_, model_, isEnabled); }
    KLVForecastTableRow copyWithModel(std::uint64_t model) const { return KLVForecastTableRow(type_, model, isEnabled_); }

    friend bool operator==(const KLVForecastTableRow& a, const KLVForecastTableRow& b) {
        return a.type_ == b.type_ && a.model_ == b.model_;
    }
    std::size_t hash() const { return static_cast<std::size_t>(type_); }

    // The display title (KLVForecastTableRowHelper::titleForRow).
    std::string visibleName() const;
    bool isNoModelRow() const { return isNoModelRowType(type_); }
    // The kinds the table shows without a model choice (9-12, 19-24, 27, 28, 37-41).
    static bool isNoModelRowType(std::int64_t type);

    // "KLVForecastTableRow: type: <title>, model: <backend string or undef>, enabled: <0|1>".
    std::string description() const;

private:
    bool isEnabled_;
    std::int64_t type_;
    std::uint64_t model_;
};

std::ostream& operator<<(std::ostream& os, const KLVForecastTableRow& row);

}  // namespace kelvra

template <>
struct std::hash<kelvra::KLVForecastTableRow> {
    std::size_t operator()(const kelvra::KLVForecastTableRow& row) const noexcept { return row.hash(); }
};
