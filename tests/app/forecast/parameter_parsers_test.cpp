/*
 * Checks how one forecast step, a JSON object of named values, is turned into records of model,
 * quantity and value. `parseStep` takes the usual route: a parser set supplies a key table, `fill`
 * loads the step's values by that table, and `extract` lets the set's parsers append their
 * records. The tests cover the rule for each quantity, rounding, values of the wrong kind, the
 * smaller GFS-only set, uniqueness of records, a parser used on its own, and key lookup.
 */
#include "app/forecast/parameter_parsers.h"

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/categories/safe_values.h"

namespace kelvra {
namespace {

using json = nlohmann::json;

struct Expected {
    KLVForecastModelType model;
    KLVForecastParameterType type;
    double value;
};

// Runs the full set over one step and returns its records.
std::vector<KLVForecastParameter> parseStep(const json& item, bool everyHour = true, bool onlyGFS = false) {
    // Both sets are built once and shared by all calls, while the step values are created anew
    // each time, so nothing from one case reaches the next.
    static const KLVForecastParameterParserSet full(false);
    static const KLVForecastParameterParserSet gfsOnly(true);
    const KLVForecastParameterParserSet& set = onlyGFS ? gfsOnly : full;
    // Sized from the same set's key table that fills it and whose parsers then read it; the three
    // belong together.
    KLVForecastStepValues values(set.keyTable().size());
    values.fill(item, set.keyTable());
    std::vector<KLVForecastParameter> out;
    set.extract(values, out, everyHour);
    return out;
}

// Returns the first match, so a second record for the same pair would go unnoticed here; the test
// on duplicate pairs covers that.
std::optional<double> find(const std::vector<KLVForecastParameter>& records, KLVForecastModelType model,
                           KLVForecastParameterType type) {
    for (const auto& r : records) {
        if (r.modelType() == model && r.parameterType() == type) return r.value();
    }
    return std::nullopt;
}

// The model expected for keys that carry no model suffix, such as `UGRD` or `PRATE`.
constexpr auto kParsersGFS = KLVForecastModelTypeGFS27;

TEST(ForecastParameterParsers, ReadsEachQuantityByItsRule) {
    // Records listed in neither `present` nor `absent` are not checked, so a case states only what
    // matters to it.
    struct Case {
        const char* name;
        json item;
        bool everyHour;
        std::vector<Expected> present;
        std::vector<std::pair<KLVForecastModelType, KLVForecastParameterType>> absent;
    };
    const auto kPrecipitation = KLVForecastParameterTypePrecipitation;
    const auto kSpeed = KLVForecastParameterTypeWindSpeed;
    const auto kDir = KLVForecastParameterTypeWindDirection;
    // Precipitation is a rate times the step's seconds: 0.001 gives 3.6 hourly and 10.8
    // three-hourly. Wind speed is the length of the (UGRD, VGRD) vector, and direction is its
    // heading clockwise from north: (5, 0) gives 90, (0, -5) gives 180 and (-3, 3) gives 315. Calm
    // has no heading and is expected as 180. For the freezing level, -999 means no value and adds
    // no record, while another negative height such as -20 is raised to 0.
    const std::vector<Case> cases = {
        {"prate hourly", {{"PRATE", 0.001}}, true, {{kParsersGFS, kPrecipitation, 0.001 * 3600}}, {}},
        {"prate three-hourly", {{"PRATE", 0.001}}, false, {{kParsersGFS, kPrecipitation, 0.001 * 10800}}, {}},
        {"prate null or text adds nothing", {{"PRATE", nullptr}, {"SNOW_PRATE", "0.1"}}, true, {},
         {{kParsersGFS, kPrecipitation}, {kParsersGFS, KLVForecastParameterTypeSnowfall}}},
        {"humidity null reads 0", {{"RH", nullptr}}, true, {{kParsersGFS, KLVForecastParameterTypeHumidity, 0}}, {}},
        {"numeric text in single mode", {{"GUST", "7.5"}}, true, {{kParsersGFS, KLVForecastParameterTypeWindGust, 7.5}}, {}},
        {"wind calm", {{"UGRD", 0}, {"VGRD", 0}}, true, {{kParsersGFS, kSpeed, 0}, {kParsersGFS, kDir, 180}}, {}},
        {"wind east", {{"UGRD", 5}, {"VGRD", 0}}, true, {{kParsersGFS, kSpeed, 5}, {kParsersGFS, kDir, 90}}, {}},
        {"wind south", {{"UGRD", 0}, {"VGRD", -5}}, true, {{kParsersGFS, kSpeed, 5}, {kParsersGFS, kDir, 180}}, {}},
        {"wind north-west", {{"UGRD", -3}, {"VGRD", 3}}, true, {{kParsersGFS, kDir, 315}}, {}},
        {"wind without V", {{"UGRD", 5}}, true, {}, {{kParsersGFS, kSpeed}, {kParsersGFS, kDir}}},
        {"TMP wins over TEMP", {{"TEMP", 280}, {"TMP", 281}}, true, {{kParsersGFS, KLVForecastParameterTypeTemperature, 281}}, {}},
        {"TEMP alone", {{"TEMP", 280}}, true, {{kParsersGFS, KLVForecastParameterTypeTemperature, 280}}, {}},
        {"PRMSL wins over PRES", {{"PRES", 100000}, {"PRMSL", 101300}}, true,
         {{kParsersGFS, KLVForecastParameterTypePressure, 101300}}, {}},
        {"freezing level sentinel", {{"HZEROC_ICOGLO", -999}}, true, {},
         {{KLVForecastModelTypeIconGlobal, KLVForecastParameterTypeHZeroC}}},
        {"freezing level below ground", {{"HZEROC_ICOGLO", -20}}, true,
         {{KLVForecastModelTypeIconGlobal, KLVForecastParameterTypeHZeroC, 0}}, {}},
        {"freezing level", {{"HZEROC_ICOGLO", 1500}}, true,
         {{KLVForecastModelTypeIconGlobal, KLVForecastParameterTypeHZeroC, 1500}}, {}},
        {"cloud base 0", {{"CLOUD_BASE", 0}}, true, {{kParsersGFS, KLVForecastParameterTypeCloudBase, 0}}, {}},
        {"cloud base negative", {{"CLOUD_BASE", -1}}, true, {}, {{kParsersGFS, KLVForecastParameterTypeCloudBase}}},
        {"UV index key", {{"UVI_UVI", 6.5}, {"UVI", 9}}, true, {{kParsersGFS, KLVForecastParameterTypeUVIndex, 6.5}}, {}},
        {"ICON top snowfall", {{"SNOW_PRATE_TOP_ICOGLO", 0.0001}}, true,
         {{KLVForecastModelTypeIconGlobal, KLVForecastParameterTypeSnowfallTop, 0.0001 * 3600}}, {}},
        {"NAM wind", {{"UGRD_NAM", 5}, {"VGRD_NAM", 0}}, true, {{KLVForecastModelTypeNAM, kSpeed, 5}}, {}},
        {"ensemble 50 from TMP", {{"TMP_ECMWF_ENS_50", 275}}, true,
         {{KLVForecastModelTypeECMWFEns50, KLVForecastParameterTypeTemperature, 275}}, {}},
        {"ensemble 50 from TEMP", {{"TEMP_ECMWF_ENS_50", 274}}, true,
         {{KLVForecastModelTypeECMWFEns50, KLVForecastParameterTypeTemperature, 274}}, {}},
        {"felt temperature of another model stays model 1", {{"FEELS_LIKE_TMP", 270.25}}, true,
         {{kParsersGFS, KLVForecastParameterTypeFeelsLike, 270.25}}, {}},
        {"currents read with the ocean postfix, stored as model 1",
         {{"CURRENTS_UGRD_RTOFS", 0}, {"CURRENTS_VGRD_RTOFS", -0.5}}, true,
         {{kParsersGFS, KLVForecastParameterTypeCurrentSpeed, 0.5}, {kParsersGFS, KLVForecastParameterTypeCurrentDirection, 180}},
         {{KLVForecastModelTypeRTOFS, KLVForecastParameterTypeCurrentSpeed}}},
        {"swell", {{"swellDirection", 270}, {"swellPeriod", 9}, {"swellSize", 1.5}}, true,
         {{kParsersGFS, KLVForecastParameterTypeSwellDirection, 270}, {kParsersGFS, KLVForecastParameterTypeSwellPeriod, 9},
          {kParsersGFS, KLVForecastParameterTypeSwellSize, 1.5}}, {}},
    };
    for (const Case& c : cases) {
        const auto records = parseStep(c.item, c.everyHour);
        for (const Expected& e : c.present) {
            const auto value = find(records, e.model, e.type);
            // A missing record ends the test here, before the empty optional would be
            // dereferenced.
            ASSERT_TRUE(value.has_value()) << c.name << ": model " << e.model << " type " << e.type;
            // The tolerance absorbs the rounding of quantities that pass through single precision.
            EXPECT_NEAR(*value, e.value, 1e-4) << c.name;
        }
        for (const auto& [model, type] : c.absent) {
            EXPECT_FALSE(find(records, model, type).has_value()) << c.name << ": model " << model << " type " << type;
        }
    }
}

// Compared exactly, because 0.1f widened to double is about 0.1000000015 and a tolerance would
// hide the difference between the two modes.
TEST(ForecastParameterParsers, SingleModeStoresTheNearestFloat) {
    const auto records = parseStep({{"GUST", 0.1}, {"CLOUD_BASE", 0.1}});
    EXPECT_EQ(*find(records, kParsersGFS, KLVForecastParameterTypeWindGust), static_cast<double>(0.1f));
    EXPECT_EQ(*find(records, kParsersGFS, KLVForecastParameterTypeCloudBase), 0.1);  // double mode
}

TEST(ForecastParameterParsers, ValuesOfTheWrongKindReadZeroWithAWarning) {
    std::vector<std::string> log;
    // The sink holds a reference to the local `log`, so it must be removed before this test
    // returns, or a later warning would write to a destroyed vector.
    setSafeValueLogSink([&](const std::string& line) { log.push_back(line); });
    const auto records = parseStep({{"GUST", {{"a", 1}}}, {"RH", json::array({1})}, {"PRATE", {{"x", 1}}}});
    setSafeValueLogSink(nullptr);
    // Comparing the optional with 0.0 also requires the record to exist: a wrong kind is stored as
    // zero here, not dropped.
    EXPECT_EQ(find(records, kParsersGFS, KLVForecastParameterTypeWindGust), 0.0);
    EXPECT_EQ(find(records, kParsersGFS, KLVForecastParameterTypeHumidity), 0.0);
    EXPECT_FALSE(find(records, kParsersGFS, KLVForecastParameterTypePrecipitation));  // number only: skipped silently
    EXPECT_EQ(log.size(), 6u);  // three lines for each of the two
}

TEST(ForecastParameterParsers, OnlyGFSSetIgnoresOtherModels) {
    const auto records = parseStep({{"UGRD_NAM", 1}, {"VGRD_NAM", 1}, {"UVI_UVI", 3}, {"TMP_ECMWF", 280}}, true, true);
    // Only the UV index is left: the wind and temperature keys belong to NAM and ECMWF, which this
    // set doesn't read. The size is asserted first because the next line indexes the vector.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].parameterType(), KLVForecastParameterTypeUVIndex);
}

// The two parser counts are fixed on purpose, so adding or removing a parser means updating them
// here.
TEST(ForecastParameterParsers, SetHoldsEightyTwoParsersWithoutDuplicatePairs) {
    const KLVForecastParameterParserSet full(false);
    const KLVForecastParameterParserSet gfs(true);
    EXPECT_EQ(full.parsers().size(), 82u);
    EXPECT_EQ(gfs.parsers().size(), 15u);

    // A step with every key the set reads: each (model, quantity) pair comes once.
    json item = json::object();
    // The value 1 is a plain positive number, so it is neither skipped as a wrong kind nor dropped
    // as a negative or sentinel value.
    for (std::size_t slot = 0; slot < full.keyTable().size(); ++slot) item[full.keyTable().key(static_cast<int>(slot))] = 1;
    const auto records = parseStep(item);
    std::set<std::pair<std::uint64_t, std::int64_t>> pairs;
    // `emplace` reports false when the pair is already in the set, which exposes two parsers
    // producing the same quantity for the same model.
    for (const auto& r : records) EXPECT_TRUE(pairs.emplace(r.modelType(), r.parameterType()).second) << r;
    // More records than parsers are expected, since one parser can add several, as wind does with
    // speed and direction.
    EXPECT_GT(records.size(), 100u);

    // A parsed series appends a step's records in place, in room for the most a step can add.
    EXPECT_LE(records.size(), full.maxRecordsPerStep());
    KLVForecastStepValues values(full.keyTable().size());
    values.fill(item, full.keyTable());
    // Each parser is also run alone into an empty list, to show that it adds no more records than
    // it has keys. A parser that breaks this bound is named by its first key.
    for (const auto& parser : full.parsers()) {
        std::vector<KLVForecastParameter> own;
        parser->extract(values, own, true);
        EXPECT_LE(own.size(), parser->keys().size()) << parser->keys().front();
    }
}

// A suffix is joined to the parameter name with an underscore, and without one the name is used
// unchanged. Such a parser reads the JSON object directly, with no key table or step values to
// prepare.
TEST(ForecastParameterParsers, StandaloneParserBuildsItsKeys) {
    auto wind = KLVForecastBaseParameterParser::parserWithModel<KLVForecastWindSpeedParameterParser>(
        KLVForecastModelTypeNAM, "NAM");
    EXPECT_EQ(wind->ugrd, "UGRD_NAM");
    EXPECT_EQ(wind->keyForParam("VGRD"), "VGRD_NAM");
    auto plain = KLVForecastBaseParameterParser::parserWithModel<KLVForecastUVIParameterParser>(kParsersGFS);
    EXPECT_EQ(plain->keyForParam("UGRD"), "UGRD");

    std::vector<KLVForecastParameter> out{{kParsersGFS, KLVForecastParameterTypeHumidity, 50}};
    EXPECT_TRUE(wind->extractParametersFromBackendObject({{"UGRD_NAM", 3}, {"VGRD_NAM", 4}}, out, true));
    ASSERT_EQ(out.size(), 3u);  // the record already there is kept
    // Index 0 is the humidity record that was there before, so the speed comes at index 1: the
    // square root of 3² + 4² is 5.
    EXPECT_DOUBLE_EQ(out[1].value(), 5);
    EXPECT_FALSE(plain->extractParametersFromBackendObject({{"UVI_UVI", 3}}, out, true));
}

// Going from slot to key and back must end at the same slot, which also proves that no key is
// stored twice: a duplicate would be found at only one of its slots.
TEST(ForecastKeyTable, FindsEveryKeyOfTheSetAndNothingElse) {
    const KLVForecastParameterParserSet set(false);
    const KLVForecastKeyTable& table = set.keyTable();
    for (std::size_t slot = 0; slot < table.size(); ++slot) {
        EXPECT_EQ(table.find(table.key(static_cast<int>(slot))), static_cast<int>(slot));
    }
    // Near misses of real keys: the empty string, a bare prefix, a suffix that is empty or
    // unknown, and an ensemble number one past a known one. Each must give -1 rather than the
    // closest key.
    for (const char* unknown : {"", "U", "UGRD_", "UGRD_XYZ", "TMP_ECMWF_ENS_51", "timestamp2"}) {
        EXPECT_EQ(table.find(unknown), -1) << unknown;
    }
}

}  // namespace
}  // namespace kelvra
