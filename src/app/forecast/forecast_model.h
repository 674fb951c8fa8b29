#pragma once
// Weather models and measured quantities: every forecast value is tagged with both numbers.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

// The model that produced a value. Numbers 14 to 19 are one ensemble model: 14 is its base run,
// 15 to 19 its derived series 10, 25, 50, 75 and 90.
enum KLVForecastModelType : std::uint64_t {
    KLVForecastModelTypeNone = 0,
    KLVForecastModelTypeGFS27 = 1,
    KLVForecastModelTypeNAM = 2,
    KLVForecastModelTypeOpenSkiron = 3,
    KLVForecastModelTypeOpenWRF = 4,
    KLVForecastModelTypeIconGlobal = 5,
    KLVForecastModelTypeECMWF = 6,
    KLVForecastModelTypeIconEuro = 7,
    KLVForecastModelTypeGFSPlus = 8,
    KLVForecastModelTypeECMWF4 = 9,
    KLVForecastModelTypeWWRF8 = 10,
    KLVForecastModelTypeRTOFS = 11,
    KLVForecastModelTypeArome = 12,
    KLVForecastModelTypeSST = 13,
    KLVForecastModelTypeECMWFEns = 14,
    KLVForecastModelTypeECMWFEns10 = 15,
    KLVForecastModelTypeECMWFEns25 = 16,
    KLVForecastModelTypeECMWFEns50 = 17,
    KLVForecastModelTypeECMWFEns75 = 18,
    KLVForecastModelTypeECMWFEns90 = 19,
};

// Not a model: forecast queries put it in their model lists to ask for all base models at once.
// It has no backend string.
inline constexpr auto KLVForecastModelTypeAllBaseModels = static_cast<KLVForecastModelType>(100500);

// The measured quantity. Values are stored in fixed units: kelvin, metres per second, pascal,
// metres, millimetres per time step, degrees from north.
enum KLVForecastParameterType : std::int64_t {
    KLVForecastParameterTypePrecipitation = 1,       // mm per step
    KLVForecastParameterTypeHZeroC = 2,              // height of the 0 °C level, m
    KLVForecastParameterTypeSnowDepth = 3,
    KLVForecastParameterTypeSnowfall = 4,            // mm per step
    KLVForecastParameterTypeSnowfallBottom = 5,
    KLVForecastParameterTypeSnowfallMiddle = 6,
    KLVForecastParameterTypeSnowfallTop = 7,
    KLVForecastParameterTypePressure = 8,            // Pa
    KLVForecastParameterTypeWindSpeed = 9,           // m/s
    KLVForecastParameterTypeWindGust = 10,           // m/s
    KLVForecastParameterTypeWindDirection = 11,      // degrees, 0 <= d < 360
    KLVForecastParameterTypeTemperature = 12,        // K
    KLVForecastParameterTypeTemperatureBottom = 13,  // K
    KLVForecastParameterTypeTemperatureTop = 14,     // K
    KLVForecastParameterTypeSwellSize = 15,
    KLVForecastParameterTypeSwellPeriod = 16,
    KLVForecastParameterTypeSwellDirection = 17,
    KLVForecastParameterTypeWaterTemperature = 18,   // K
    KLVForecastParameterTypeCurrentSpeed = 19,       // m/s
    KLVForecastParameterTypeCurrentDirection = 20,   // degrees, 0 <= d < 360
    KLVForecastParameterTypeHumidity = 21,
    KLVForecastParameterTypeUVIndex = 22,
    KLVForecastParameterTypeFeelsLike = 23,          // K
    KLVForecastParameterTypeFeelsLikeWindToFace = 24,  // K
    KLVForecastParameterTypeCloudBase = 25,
    KLVForecastParameterTypeCloudLow = 26,
    KLVForecastParameterTypeCloudMiddle = 27,
    KLVForecastParameterTypeCloudHigh = 28,
    KLVForecastParameterTypeCloudTotal = 29,
    KLVForecastParameterTypeDewPoint = 30,           // K
};

// Length of one forecast time step in seconds.
enum KLVForecastStep : std::uint64_t {
    KLVForecastStepHourly = 3600,
    KLVForecastStepThreeHourly = 10800,
};

// One value of one quantity from one model. Immutable once read (a parsed series works out its
// directions in place before any is read, see settleDirections).
class KLVForecastParameter {
public:
    KLVForecastParameter(KLVForecastModelType model, KLVForecastParameterType parameterType,
                         double value)
        : modelType_(model), parameterType_(parameterType), value_(value) {}

    KLVForecastModelType modelType() const { return modelType_; }
    KLVForecastParameterType parameterType() const { return parameterType_; }
    double value() const { return value_; }

private:
    // Writes the value alone, so that readers of the model and quantity never meet the write.
    friend void settleDirections(std::span<KLVForecastParameter> records);

    KLVForecastModelType modelType_;
    KLVForecastParameterType parameterType_;
    double value_;
};

std::ostream& operator<<(std::ostream& os, const KLVForecastParameter& parameter);

// Model number to backend string, for the models 0 to 19. Built once, then read-only.
const std::map<KLVForecastModelType, std::string>& KLVForecastModelBackendStrings();

// The backend string of a model; none for a number outside the table (such as 100500).
std::optional<std::string> KLVForecastModelBackendString(KLVForecastModelType model);

// The model of a backend string: "ecmwf_ens" is the ensemble's base run (14); a string that is
// not in the table gives 0. The comparison is exact.
KLVForecastModelType KLVForecastModelFromBackendString(std::string_view string);

// The selectable models in the order they are offered (no 0, no 11).
const std::vector<KLVForecastModelType>& KLVAllForecastModels();

}  // namespace kelvra
