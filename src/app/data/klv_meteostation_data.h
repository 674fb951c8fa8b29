#pragma once
// A weather station's measurements as the application keeps them, and the per-model forecast
// match rates at a station.
//
// `KLVMeteosationMetering` is one reading of one parameter; `KLVMeteostationData` the series of a
// station, sorted by date. `KlvMeteostationDataJson` is a series read from the backend's rows,
// keeping those rows so that it can be written back; `KlvForecastModelRatesJson` keeps the rate
// rows it was read from. Both are encodable and decodable, so that a station query can keep them
// in the persistent cache and read them back in a later process.
//
// Station rows carry "timestamp" (seconds since 1970, required), "wind_avg", "wind_min",
// "wind_max", "wind_direction", "temperature" and "pressure"; a value counts only when it is a
// JSON number. Values are kept as sent (wind in m/s); a direction is turned by 180 degrees into
// the direction the wind blows towards. Rate rows carry "model" (the model's backend name) and
// "rate" (up to 100).
//
// Everything here is immutable after creation (the rate table and the ranking are built by the
// initialiser), so all may be read from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/data/kqs_query.h"
#include "app/forecast/forecast_model.h"
#include "platform/foundation/date.h"

namespace kelvra {

class KLVMeteosationMetering {
public:
    KLVMeteosationMetering(Date date, KLVForecastParameterType parameterType, std::optional<double> avg,
                           std::optional<double> min = std::nullopt, std::optional<double> max = std::nullopt)
        : date_(date), parameterType_(parameterType), avg_(avg), min_(min), max_(max) {}

    Date date() const { return date_; }
    KLVForecastParameterType parameterType() const { return parameterType_; }
    const std::optional<double>& avg() const { return avg_; }
    const std::optional<double>& min() const { return min_; }
    const std::optional<double>& max() const { return max_; }

private:
    Date date_;
    KLVForecastParameterType parameterType_;
    std::optional<double> avg_, min_, max_;
};

class KLVMeteostationData : public KqsObject, public std::enable_shared_from_this<KLVMeteostationData> {
public:
    // Keeps the meterings sorted by date, ascending (readings of one date keep their order).
    explicit KLVMeteostationData(std::vector<KLVMeteosationMetering> meterings);

    const std::vector<KLVMeteosationMetering>& meterings() const { return meterings_; }
    std::set<KLVForecastParameterType> allParameterTypes() const;
    // The meterings of one type, in date order.
    std::vector<KLVMeteosationMetering> meteringsForParameterType(KLVForecastParameterType type) const;
    // The latest metering of one type.
    std::optional<KLVMeteosationMetering> lastMeteringForParameterType(KLVForecastParameterType type) const;

    // The series combined into buckets of `interval` seconds (KLVMeteostationDataAggregator), as a
    // new plain series. An interval of 0 or less (or not a number) gives this series itself (a
    // copy when it is not held by a shared pointer).
    std::shared_ptr<const KLVMeteostationData> aggregateWithInterval(double interval) const;

private:
    std::vector<KLVMeteosationMetering> meterings_;
};

class KlvMeteostationDataJson final : public KLVMeteostationData, public KqsDataEncodable {
public:
    // Reads the rows (a JSON array of objects; anything else reads as no rows) and keeps them.
    explicit KlvMeteostationDataJson(const nlohmann::json& rows);
    ~KlvMeteostationDataJson() override;

    // JSON bytes whose top level is an array of objects; nothing otherwise.
    static std::shared_ptr<const KlvMeteostationDataJson> initWithData(const net::Data& data);
    // The rows as compact JSON.
    net::Data encode() const override;

    const nlohmann::json& backendObject() const { return *rows_; }

    // The meterings of station rows: per row with a numeric "timestamp", a wind-speed metering
    // (always; a zero maximum beside an average above 0 is dropped), then direction, temperature
    // and pressure meterings where those values are numbers.
    static std::vector<KLVMeteosationMetering> meteringsFromRows(const nlohmann::json& rows);

private:
    std::unique_ptr<const nlohmann::json> rows_;
};

// The ranked entry of a station's rates.
class KlvForecastTopModels {
public:
    KlvForecastTopModels(KLVForecastModelType model, std::int64_t rate) : model_(model), rate_(rate) {}
    KLVForecastModelType model() const { return model_; }
    std::int64_t rate() const { return rate_; }

private:
    KLVForecastModelType model_;
    std::int64_t rate_;
};

class KlvForecastModelRates {
public:
    virtual ~KlvForecastModelRates() = default;
    // The model's rate at the station, or none.
    virtual std::optional<std::int64_t> rateForModel(KLVForecastModelType model) const = 0;
    // The best-matching models, best first, at most `count` (a negative count gives none).
    virtual std::vector<KlvForecastTopModels> topModelsForCount(std::int64_t count) const = 0;
};

class KlvForecastModelRatesJson final : public KqsObject, public KlvForecastModelRates, public KqsDataEncodable {
public:
    // Keeps the rate rows (a JSON array of objects; anything else reads as no rows).
    explicit KlvForecastModelRatesJson(const nlohmann::json& rows);
    ~KlvForecastModelRatesJson() override;

    // JSON bytes whose top level is an array of objects; nothing otherwise.
    static std::shared_ptr<const KlvForecastModelRatesJson> initWithData(const net::Data& data);
    // The rows as compact JSON; empty bytes when there are none.
    net::Data encode() const override;

    const nlohmann::json& backendObject() const { return *rows_; }

    // Rows whose "model" is a known backend name and whose "rate" is a number, the rate truncated
    // toward zero (saturating); a later row of a model replaces an earlier one.
    std::optional<std::int64_t> rateForModel(KLVForecastModelType model) const override;
    // Sorted by rate, highest first; equal rates in model order.
    std::vector<KlvForecastTopModels> topModelsForCount(std::int64_t count) const override;

private:
    void p_buildTables();

    std::unique_ptr<const nlohmann::json> rows_;
    std::vector<std::pair<KLVForecastModelType, std::int64_t>> ratesByModel_;  // model order
    std::vector<KlvForecastTopModels> topSortedModels_;
};

static_assert(KqsDataDecodable<KlvMeteostationDataJson>);
static_assert(KqsDataDecodable<KlvForecastModelRatesJson>);

}  // namespace kelvra
