// Station rows and rate rows read into meterings and rate tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/data/klv_meteostation_data.h"
#include "series_lines.h"

namespace kelvra {
namespace {

using nlohmann::json;
using stationtest::lines;

// Checks how JSON rows become typed values and how the original rows survive encoding. Station
// rows turn into meterings, compared as text lines in which 8 is pressure, 9 wind speed, 11
// direction and 12 temperature; rate rows turn into a table of whole-number rates per model with a
// ranking. Both classes keep the received rows beside the parsed values, so encoding returns even
// the rows that parsing dropped. Fields of the wrong JSON type count as absent, not as errors.
TEST(KlvMeteostationDataJson, RowsToMeterings) {
    struct Case {
        const char* name;
        json row;
        std::vector<std::string> meterings;
    };
    // Directions are turned by 180 degrees and kept below 360: 350 gives 530 - 360 = 170, and 180
    // gives 360, stored as 0. A row with a usable timestamp yields a wind metering even when it
    // has no wind value, hence the "100 9 - - -" lines.
    const Case cases[] = {
        {"zero gust beside wind is no gust", {{"timestamp", 100}, {"wind_avg", 5.2}, {"wind_min", 3}, {"wind_max", 0}},
         {"100 9 5.2 3 -"}},
        {"zero gust beside calm is kept", {{"timestamp", 100}, {"wind_avg", 0}, {"wind_max", 0}}, {"100 9 0 - 0"}},
        {"direction 350", {{"timestamp", 100}, {"wind_direction", 350}}, {"100 9 - - -", "100 11 170 - -"}},
        {"direction 10", {{"timestamp", 100}, {"wind_direction", 10}}, {"100 9 - - -", "100 11 190 - -"}},
        {"direction 180", {{"timestamp", 100}, {"wind_direction", 180}}, {"100 9 - - -", "100 11 0 - -"}},
        {"direction 0", {{"timestamp", 100}, {"wind_direction", 0}}, {"100 9 - - -", "100 11 180 - -"}},
        {"temperature and pressure",
         {{"timestamp", 100}, {"temperature", 21}, {"pressure", 1013}},
         {"100 9 - - -", "100 12 21 - -", "100 8 1013 - -"}},
        {"values that are not numbers are absent",
         {{"timestamp", 100}, {"wind_avg", "4"}, {"wind_max", nullptr}, {"temperature", true}},
         {"100 9 - - -"}},
        {"timestamp as text drops the row", {{"timestamp", "100"}, {"wind_avg", 4}}, {}},
        {"no timestamp drops the row", {{"wind_avg", 4}, {"pressure", 1000}}, {}},
    };
    for (const Case& c : cases) {
        const KlvMeteostationDataJson data(json::array({c.row}));
        EXPECT_EQ(lines(data.meterings()), c.meterings) << c.name;
    }
}

TEST(KlvMeteostationDataJson, EncodeReadsBackToTheSameMeterings) {
    const json rows = {
        {{"timestamp", 1200}, {"wind_avg", 6.5}, {"wind_min", 4.1}, {"wind_max", 9.3}, {"wind_direction", 270},
         {"temperature", 288.15}, {"pressure", 101325}, {"station_note", "kept"}},
        {{"timestamp", 600}, {"wind_avg", 5.2}, {"wind_max", 0}},
        {{"timestamp", "900"}, {"wind_avg", 1}},
    };
    const KlvMeteostationDataJson original(rows);
    auto encoded = original.encode();
    auto read = KlvMeteostationDataJson::initWithData(encoded);
    ASSERT_TRUE(read);
    EXPECT_EQ(lines(read->meterings()), lines(original.meterings()));
    // Rows as received, unknown keys and dropped rows included, in their own order.
    EXPECT_EQ(read->backendObject(), rows);
    // The meterings are in time order although the row for 1200 comes first. The row for 600 also
    // loses its zero gust, since its average is above zero.
    EXPECT_EQ(lines(original.meterings()).front(), "600 9 5.2 - -");
}

TEST(KlvForecastModelRatesJson, TableAndRanking) {
    const json rows = {
        {{"model", "gfs27"}, {"rate", 87.9}},
        {{"model", "no_such_model"}, {"rate", 99}},
        {{"model", "gfs27"}, {"rate", 60}},
    };
    const KlvForecastModelRatesJson rates(rows);
    // Of two rows for one model the later wins: 60 replaces 87.9.
    EXPECT_EQ(rates.rateForModel(KLVForecastModelTypeGFS27), 60);
    ASSERT_EQ(rates.topModelsForCount(5).size(), 1u) << "the unknown name is no entry";

    struct Case {
        const char* name;
        json rows;
        std::int64_t count;
        std::vector<std::pair<KLVForecastModelType, std::int64_t>> top;
    };
    // Rates are cut to whole numbers, so 80 and 80.5 tie and the model number decides. The 1e30
    // rates need clamping because converting a double outside the range of std::int64_t is
    // undefined behaviour in C++.
    const Case cases[] = {
        {"count 0", {{{"model", "gfs27"}, {"rate", 50}}}, 0, {}},
        {"negative count", {{{"model", "gfs27"}, {"rate", 50}}}, -1, {}},
        {"count above the table: all, best first, rates truncated",
         {{{"model", "ecmwf"}, {"rate", 70.99}}, {{"model", "gfs27"}, {"rate", 50}}, {{"model", "ecmwf_ens"}, {"rate", 90}}},
         10,
         {{KLVForecastModelTypeECMWFEns, 90}, {KLVForecastModelTypeECMWF, 70}, {KLVForecastModelTypeGFS27, 50}}},
        {"count cuts the ranking",
         {{{"model", "ecmwf"}, {"rate", 70}}, {{"model", "gfs27"}, {"rate", 50}}, {{"model", "ecmwf_ens"}, {"rate", 90}}},
         2,
         {{KLVForecastModelTypeECMWFEns, 90}, {KLVForecastModelTypeECMWF, 70}}},
        {"equal rates by model number",
         {{{"model", "ecmwf"}, {"rate", 80}}, {{"model", "gfs27"}, {"rate", 80.5}}},
         3,
         {{KLVForecastModelTypeGFS27, 80}, {KLVForecastModelTypeECMWF, 80}}},
        {"rates beyond 64 bits saturate; a rate that is not a number is no entry",
         {{{"model", "gfs27"}, {"rate", 1e30}}, {{"model", "ecmwf"}, {"rate", -1e30}}, {{"model", "ecmwf_ens"}, {"rate", "90"}}},
         3,
         {{KLVForecastModelTypeGFS27, std::numeric_limits<std::int64_t>::max()},
          {KLVForecastModelTypeECMWF, std::numeric_limits<std::int64_t>::min()}}},
    };
    for (const Case& c : cases) {
        const KlvForecastModelRatesJson table(c.rows);
        // Pairs let one expectation cover order, models and rates together.
        std::vector<std::pair<KLVForecastModelType, std::int64_t>> top;
        for (const auto& entry : table.topModelsForCount(c.count)) top.emplace_back(entry.model(), entry.rate());
        EXPECT_EQ(top, c.top) << c.name;
    }
}

TEST(KlvForecastModelRatesJson, EncodeAndDecode) {
    // The second row has a number for its model name; decoding accepts it, as it is an object, and
    // it must come back unchanged.
    const json rows = {{{"model", "gfs27"}, {"rate", 61.5}}, {{"model", 7}, {"rate", 10}}};
    auto read = KlvForecastModelRatesJson::initWithData(KlvForecastModelRatesJson(rows).encode());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->backendObject(), rows);
    EXPECT_EQ(read->rateForModel(KLVForecastModelTypeGFS27), 61);
    // An empty table encodes to no bytes rather than to an empty JSON array.
    EXPECT_TRUE(KlvForecastModelRatesJson(json::array()).encode().empty());
    // The top level must be an array of objects: in "[{}, 2]" one element of another kind is
    // enough to refuse the whole input.
    for (const char* bytes : {"", "{}", "[1]", "[{}, 2]", "not json"}) {
        EXPECT_FALSE(KlvForecastModelRatesJson::initWithData(net::dataFromString(bytes))) << bytes;
    }
}

}  // namespace
}  // namespace kelvra
