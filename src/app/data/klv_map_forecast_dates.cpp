/*
 * Turns a dates reply into a list of Date values and back into bytes. A tree and raw bytes both
 * end in the constructor, which keeps its own copy of the object; encode() dumps that copy, and
 * dates() derives the list from it once.
 */
#include "app/data/klv_map_forecast_dates.h"

#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/foundation/decimal.h"
#include "platform/foundation/json_value.h"

namespace kelvra {

namespace {

// The whole text as a number of the C locale: plain ASCII, no white space around it.
std::optional<double> plainNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    for (unsigned char c : text) {
        // The unsigned char matters: std::isspace is undefined for the negative values a plain
        // char can hold.
        if (c >= 0x80 || std::isspace(c)) return std::nullopt;
    }
    auto value = parseDouble(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace

KlvMapForecastDatesJson::KlvMapForecastDatesJson(const nlohmann::json& json)
    : json_(std::make_unique<const nlohmann::json>(json.is_object() ? json : nlohmann::json::object())) {}

KlvMapForecastDatesJson::~KlvMapForecastDatesJson() = default;

std::shared_ptr<const KlvMapForecastDatesJson> KlvMapForecastDatesJson::initWithData(const net::Data& data) {
    auto json = parseJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!json.ok() || !json->is_object()) return nullptr;
    return std::make_shared<const KlvMapForecastDatesJson>(*json);
}

net::Data KlvMapForecastDatesJson::encode() const { return net::dataFromString(json_->dump()); }

const std::vector<Date>& KlvMapForecastDatesJson::dates() const {
    std::call_once(datesOnce_, [this] {
        auto it = json_->find("timePeriod");
        // Leaving the lambda early still counts as the one run, so the list then stays empty for
        // good.
        if (it == json_->end() || !it->is_array()) return;
        for (const auto& entry : *it) {
            // Checked before anything is appended: ["100", 5] gives no dates, while ["100", "x"]
            // still gives one.
            if (!entry.is_string()) return;
        }
        dates_.reserve(it->size());
        for (const auto& entry : *it) {
            if (auto seconds = plainNumber(entry.get<std::string>())) dates_.emplace_back(*seconds);
        }
    });
    return dates_;
}

}  // namespace kelvra
