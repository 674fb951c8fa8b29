/*
 * Builds date-sorted series and ranked model rates from backend JSON rows, and writes those rows
 * back as bytes. Each JSON class goes from bytes through rowsFromData to its constructor, which
 * filters the rows, keeps them and derives its values from them at once. Later calls only read
 * those derived values, so no lock is needed. Aggregation hands the sorted series to the
 * aggregator and wraps the result in a new series.
 */
#include "app/data/klv_meteostation_data.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "app/data/klv_meteostation_data_aggregator.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {

// An array of objects only; anything else is no rows.
nlohmann::json rowsOrEmpty(const nlohmann::json& rows) {
    if (!rows.is_array()) return nlohmann::json::array();
    for (const auto& row : rows) {
        // One entry that is not an object discards the whole list, not just that entry.
        if (!row.is_object()) return nlohmann::json::array();
    }
    return rows;
}

// The JSON of the bytes when its top level is an array of objects.
std::optional<nlohmann::json> rowsFromData(const net::Data& data) {
    auto parsed = parseJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    // Unlike rowsOrEmpty, this tells bad bytes from an empty list: "[]" passes and gives an object
    // without rows, "{}" gives none.
    if (!parsed.ok() || !parsed->is_array()) return std::nullopt;
    auto& json = *parsed;
    for (const auto& row : json) {
        if (!row.is_object()) return std::nullopt;
    }
    // `json` is a reference into `parsed`, so without the move the whole tree would be copied into
    // the result.
    return std::move(json);
}

// A missing key, a null and a number in quotes all read as absent; there is no conversion from
// text.
std::optional<double> numberAt(const nlohmann::json& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

}  // namespace

// --- Series

KLVMeteostationData::KLVMeteostationData(std::vector<KLVMeteosationMetering> meterings)
    : meterings_(std::move(meterings)) {
    // Most series arrive sorted (rows oldest first, aggregates); the stable sort's buffer is then spared.
    const auto byDate = [](const auto& a, const auto& b) { return a.date().seconds < b.date().seconds; };
    // Stability matters for readings of one date: they keep their row order, so
    // lastMeteringForParameterType picks the later row of the two.
    if (!std::is_sorted(meterings_.begin(), meterings_.end(), byDate)) {
        std::stable_sort(meterings_.begin(), meterings_.end(), byDate);
    }
}

std::set<KLVForecastParameterType> KLVMeteostationData::allParameterTypes() const {
    std::set<KLVForecastParameterType> types;
    for (const auto& m : meterings_) types.insert(m.parameterType());
    return types;
}

std::vector<KLVMeteosationMetering> KLVMeteostationData::meteringsForParameterType(
    KLVForecastParameterType type) const {
    std::vector<KLVMeteosationMetering> out;
    for (const auto& m : meterings_) {
        if (m.parameterType() == type) out.push_back(m);
    }
    return out;
}

std::optional<KLVMeteosationMetering> KLVMeteostationData::lastMeteringForParameterType(
    KLVForecastParameterType type) const {
    // The series is sorted ascending, so the first match from the back is the latest one.
    for (auto it = meterings_.rbegin(); it != meterings_.rend(); ++it) {
        if (it->parameterType() == type) return *it;
    }
    return std::nullopt;
}

std::shared_ptr<const KLVMeteostationData> KLVMeteostationData::aggregateWithInterval(double interval) const {
    // Written as a negation so that NaN lands here too; the aggregator divides by the interval and
    // needs it above 0.
    if (!(interval > 0)) {
        // The lock fails for a series that no shared pointer owns, such as one on the stack; the
        // copy below then stands in.
        if (auto self = weak_from_this().lock()) return self;
        return std::make_shared<const KLVMeteostationData>(meterings_);
    }
    return std::make_shared<const KLVMeteostationData>(
        KLVMeteostationDataAggregator().aggregateMeterings(meterings_, interval));
}

// --- Series from backend rows

std::vector<KLVMeteosationMetering> KlvMeteostationDataJson::meteringsFromRows(const nlohmann::json& rows) {
    std::vector<KLVMeteosationMetering> meterings;
    if (!rows.is_array()) return meterings;
    for (const auto& row : rows) {
        if (!row.is_object()) continue;
        const auto timestamp = numberAt(row, "timestamp");
        // A reading without a date cannot be placed in the series, so the row is dropped whole.
        if (!timestamp) continue;
        const Date date(*timestamp);
        const auto avg = numberAt(row, "wind_avg");
        const auto min = numberAt(row, "wind_min");
        auto max = numberAt(row, "wind_max");
        // A zero gust beside a non-zero average is no gust reading.
        if (avg && *avg > 0 && max && *max == 0) max.reset();
        // Added even when all three values are absent, so each row with a timestamp yields a
        // wind-speed metering and its avg() may be empty.
        meterings.emplace_back(date, KLVForecastParameterTypeWindSpeed, avg, min, max);
        if (auto direction = numberAt(row, "wind_direction")) {
            // 270 becomes 450 and wraps to 90; 90 becomes 270.
            meterings.emplace_back(date, KLVForecastParameterTypeWindDirection, std::fmod(*direction + 180, 360));
        }
        if (auto temperature = numberAt(row, "temperature")) {
            meterings.emplace_back(date, KLVForecastParameterTypeTemperature, *temperature);
        }
        if (auto pressure = numberAt(row, "pressure")) {
            meterings.emplace_back(date, KLVForecastParameterTypePressure, *pressure);
        }
    }
    return meterings;
}

// The base class is initialised before rows_, so the meterings are read from the argument and not
// from the member. Keeping the rows beside them lets encode() write back keys that the meterings
// do not carry.
KlvMeteostationDataJson::KlvMeteostationDataJson(const nlohmann::json& rows)
    : KLVMeteostationData(meteringsFromRows(rowsOrEmpty(rows))),
      rows_(std::make_unique<const nlohmann::json>(rowsOrEmpty(rows))) {}

KlvMeteostationDataJson::~KlvMeteostationDataJson() = default;

std::shared_ptr<const KlvMeteostationDataJson> KlvMeteostationDataJson::initWithData(const net::Data& data) {
    auto rows = rowsFromData(data);
    if (!rows) return nullptr;
    return std::make_shared<const KlvMeteostationDataJson>(*rows);
}

net::Data KlvMeteostationDataJson::encode() const {
    // With the replace handler, invalid UTF-8 in a text becomes the replacement character; the
    // default handler would throw.
    return net::dataFromString(rows_->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// --- Rates

KlvForecastModelRatesJson::KlvForecastModelRatesJson(const nlohmann::json& rows)
    : rows_(std::make_unique<const nlohmann::json>(rowsOrEmpty(rows))) {
    // Reads rows_, so it has to run after the member is set.
    p_buildTables();
}

KlvForecastModelRatesJson::~KlvForecastModelRatesJson() = default;

std::shared_ptr<const KlvForecastModelRatesJson> KlvForecastModelRatesJson::initWithData(const net::Data& data) {
    auto rows = rowsFromData(data);
    if (!rows) return nullptr;
    return std::make_shared<const KlvForecastModelRatesJson>(*rows);
}

net::Data KlvForecastModelRatesJson::encode() const {
    if (rows_->empty()) return {};
    return net::dataFromString(rows_->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Equal rates keep the table's order, which is by model number.
void KlvForecastModelRatesJson::p_buildTables() {
    // The map does two jobs: a later row of a model overwrites the earlier one, and iteration
    // comes out in model order, which the ranking uses to break ties.
    std::map<KLVForecastModelType, std::int64_t> table;
    for (const auto& row : *rows_) {
        auto model = row.find("model");
        auto rate = row.find("rate");
        if (model == row.end() || !model->is_string()) continue;
        if (rate == row.end() || !rate->is_number()) continue;
        const KLVForecastModelType type = KLVForecastModelFromBackendString(model->get<std::string>());
        if (type == KLVForecastModelTypeNone) continue;
        // Truncation happens before ranking, so 87.9 and 87.2 both become 87 and count as equal.
        table[type] = saturatingInt64(rate->get<double>());
    }
    ratesByModel_.assign(table.begin(), table.end());
    for (const auto& [model, rate] : ratesByModel_) topSortedModels_.emplace_back(model, rate);
    std::stable_sort(topSortedModels_.begin(), topSortedModels_.end(),
                     [](const auto& a, const auto& b) { return a.rate() > b.rate(); });
}

std::optional<std::int64_t> KlvForecastModelRatesJson::rateForModel(KLVForecastModelType model) const {
    for (const auto& [m, rate] : ratesByModel_) {
        if (m == model) return rate;
    }
    return std::nullopt;
}

std::vector<KlvForecastTopModels> KlvForecastModelRatesJson::topModelsForCount(std::int64_t count) const {
    // Tested before the cast: -1 as an unsigned size would be huge and return the whole ranking.
    if (count <= 0) return {};
    // Asking for 5 of 3 ranked models gives 3.
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), topSortedModels_.size());
    return {topSortedModels_.begin(), topSortedModels_.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace kelvra
