/*
 * Checks the parser that turns a forecast reply into a series of steps, tides, sun and moon data.
 * A reply can come in as a decoded JSON object or as raw text read in one pass, and the main rule
 * is that both roads end in the same series, compared down to the bits of each value, and that
 * broken text gives no series at all. Bare forecast arrays have their own pair of entry points
 * with slightly different rules. The last tests cover work that is put off until first use,
 * directions and the parser's own tables, including first use by eight threads at once.
 */
#include "app/forecast/gfs_data_storage_parser.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "devbackend/forecasts.h"
#include "devbackend/weather.h"
#include "forecast_series_facts.h"

namespace kelvra {
namespace {

using json = nlohmann::json;

// Both roads (decoded object and text) must give the same series; every test runs both.
std::vector<GFSDataStoragePtr> parseBoth(const json& reply) {
    // The decoded road comes first in the result and the text road second, an order that the test
    // of the installed attribute parsers relies on.
    GFSDataStorageParser parser;
    return {parser.gfsStorageFromDictionary(reply), parser.gfsStorageFromJsonText(reply.dump())};
}

TEST(GFSDataStorageParser, HourlyFlagDecidesThePrecipitationAmount) {
    struct Case {
        std::vector<double> timestamps;
        double expectedFirst;
    };
    // PRATE is a rate per second and the stored value an amount for the step: 0.001 * 3600 = 3.6
    // for hourly data and 0.001 * 10800 = 10.8 for three-hourly data. The spacing of the steps
    // decides which factor applies to the series.
    const Case cases[] = {
        {{0, 3600}, 3.6},
        {{0, 10800}, 10.8},
        {{0}, 10.8},               // a single step: three-hourly
        {{7200, 3600}, 3.6},       // out of order: the (negative) difference counts as hourly
    };
    for (const Case& c : cases) {
        json steps = json::array();
        for (double t : c.timestamps) steps.push_back({{"timestamp", t}, {"PRATE", 0.001}});
        for (const auto& series : parseBoth({{"forecast", steps}})) {
            ASSERT_TRUE(series);
            ASSERT_EQ(series->gfsDataItems().size(), c.timestamps.size());
            EXPECT_NEAR(series->gfsDataItems()[0]->doubleValueForType(KLVForecastParameterTypePrecipitation,
                                                                       KLVForecastModelTypeGFS27),
                        c.expectedFirst, 1e-9);
        }
    }
}

TEST(GFSDataStorageParser, StepsAreSortedAndDuplicatesKept) {
    const json reply = {{"forecast", {{{"timestamp", 7200}, {"TMP", 1}}, {{"timestamp", 3600}, {"TMP", 2}},
                                      {{"timestamp", 3600}, {"TMP", 3}}, 17, nullptr}}};
    for (const auto& series : parseBoth(reply)) {
        ASSERT_EQ(series->gfsDataItems().size(), 3u);  // elements that are not objects are left out
        std::vector<double> times, temps;
        for (const auto& item : series->gfsDataItems()) {
            times.push_back(item->utcts());
            temps.push_back(item->doubleValueForType(KLVForecastParameterTypeTemperature, KLVForecastModelTypeGFS27));
        }
        // Sorting must be stable: the two steps at 3600 share a time, and the one that came first
        // in the reply, with temperature 2, stays ahead of the one with 3.
        EXPECT_EQ(times, (std::vector<double>{3600, 3600, 7200}));
        EXPECT_EQ(temps, (std::vector<double>{2, 3, 1}));
    }
}

// The text road remembers where each key sat in the previous step: steps whose keys move, come
// and go (an empty key too) read the same values.
TEST(GFSDataStorageParser, StepsWhoseKeysChangePlaceReadTheirOwnValues) {
    GFSDataStorageParser parser;
    // The second step has TMP where the first had its timestamp, and the third begins with an
    // empty key. A remembered place is therefore only a hint: taken without comparing the key, it
    // would read the 2 as a time.
    const auto series = parser.gfsStorageFromJsonText(
        R"({"forecast":[{"timestamp":3600,"TMP":1,"x":5},{"TMP":2,"timestamp":7200},)"
        R"({"":9,"timestamp":10800,"TMP":3},{"timestamp":14400,"":8,"x":1,"TMP":4}]})");
    ASSERT_TRUE(series);
    std::vector<double> times, temps;
    for (const auto& item : series->gfsDataItems()) {
        times.push_back(item->utcts());
        temps.push_back(item->doubleValueForType(KLVForecastParameterTypeTemperature, KLVForecastModelTypeGFS27));
    }
    EXPECT_EQ(times, (std::vector<double>{3600, 7200, 10800, 14400}));
    EXPECT_EQ(temps, (std::vector<double>{1, 2, 3, 4}));
}

// Steps whose keys grow, change or shrink from the step before: each step reads every model whose
// keys it has, and only those.
TEST(GFSDataStorageParser, StepsWithOtherKeysThanTheStepBeforeReadTheirOwnModels) {
    GFSDataStorageParser parser;
    // The second step adds a model, the third loses the first model and gains an unknown key, and
    // the fourth goes back to one model. Nothing may be carried over from the step before.
    const auto series = parser.gfsStorageFromJsonText(
        R"({"forecast":[{"timestamp":3600,"TMP":1},{"timestamp":7200,"TMP":2,"TMP_ECMWF":20},)"
        R"({"timestamp":10800,"TMP_ECMWF":30,"x":0},{"timestamp":14400,"TMP":4}]})");
    ASSERT_TRUE(series);
    auto temps = [&](KLVForecastModelType model) {
        std::vector<std::optional<double>> out;
        for (const auto& item : series->gfsDataItems()) {
            // The pointer tells a missing value from a real one; the plain double could not show
            // that nothing was there.
            const auto* p = item->parameterWithType(KLVForecastParameterTypeTemperature, model);
            out.push_back(p ? std::optional<double>(item->doubleValueForType(KLVForecastParameterTypeTemperature, model))
                            : std::nullopt);
        }
        return out;
    };
    EXPECT_EQ(temps(KLVForecastModelTypeGFS27), (std::vector<std::optional<double>>{1, 2, std::nullopt, 4}));
    EXPECT_EQ(temps(KLVForecastModelTypeECMWF), (std::vector<std::optional<double>>{std::nullopt, 20, 30, std::nullopt}));
}

TEST(GFSDataStorageParser, Tides) {
    struct Case {
        json tides;
        std::vector<KLVTideValue> expected;
    };
    // Height number i belongs to start_ts + i * period. The null is left out but keeps its place,
    // so "0.8" at index 2 lands on 1000 + 2 * 600 = 2200, and a number written as text is read. A
    // start or a period of 0 gives no tides, as does a value of the wrong kind.
    const Case cases[] = {
        {{{"start_ts", 1000}, {"period", 600}, {"heights", {1.2, nullptr, "0.8"}}}, {{1000, 1.2}, {2200, 0.8}}},
        {{{"start_ts", 1000}, {"period", 0}, {"heights", {1.2}}}, {}},
        {{{"start_ts", 0}, {"period", 600}, {"heights", {1.2}}}, {}},
        {{{"start_ts", 1000}, {"period", 600}, {"heights", "1.2"}}, {}},
        {json::array({1, 2}), {}},
    };
    for (const Case& c : cases) {
        for (const auto& series : parseBoth({{"tides", c.tides}})) {
            EXPECT_EQ(series->tidalValues(), c.expected) << c.tides.dump();
        }
    }
}

TEST(GFSDataStorageParser, AvailableModels) {
    struct Case {
        json list;
        std::vector<KLVForecastModelType> expected;
    };
    // The order of the reply is kept and a repeated name stays repeated. Elements that are no text
    // are dropped, and a plain string in place of the list gives no models. In the first row rtofs
    // does not appear in the result, and the list ends with the GFSPlus model.
    const Case cases[] = {
        {{"ecmwf", "gfs27", "rtofs", "ecmwf_ens", "sst"},
         {KLVForecastModelTypeECMWF, KLVForecastModelTypeGFS27, KLVForecastModelTypeECMWFEns, KLVForecastModelTypeGFSPlus}},
        {{"gfs_plus"}, {KLVForecastModelTypeGFSPlus}},
        {{"nam"}, {KLVForecastModelTypeNAM}},
        {{"nam", "nam", 5, nullptr}, {KLVForecastModelTypeNAM, KLVForecastModelTypeNAM}},
        {"gfs27", {}},
    };
    for (const Case& c : cases) {
        for (const auto& series : parseBoth({{"available_models", c.list}})) {
            EXPECT_EQ(series->availableModels(), c.expected) << c.list.dump();
        }
    }
}

TEST(GFSDataStorageParser, TopLevelFields) {
    const json reply = {
        {"forecastTimestamp", 1700000000},
        {"altitude", nullptr},
        {"modelsUpdateTime", {{"iconGlobal", 1700000100}, {"openwrf", 1700000200}, {"nam", 0}, {"gfs27", "1700000300"}}},
        {"solunarData",
         {{"forecast", {{{"timestamp", 100}, {"activity", 0.1}}, 5}},
          {"sunData", {{{"rise", 0}, {"set", 5000}}, {{"rise", 9000}}}},
          {"moonData", {{{"rise", 0}, {"set", -1}, {"transit", 300}, {"phaseName", "3"}, {"phase", 0.1}}}}}},
    };
    for (const auto& series : parseBoth(reply)) {
        EXPECT_EQ(series->forecastDate(), Date(1700000000));
        EXPECT_EQ(series->altitude(), 0.0);  // present but null: 0
        // A time of 0 means no update time, so nam is missing, and openwrf does not appear either.
        // A time written as text counts. The key is spelled iconGlobal here, although the same
        // model is called iconglobal as a backend name.
        EXPECT_EQ(series->updatedDatesByModel(),
                  (std::map<KLVForecastModelType, Date>{{KLVForecastModelTypeGFS27, Date(1700000300)},
                                                        {KLVForecastModelTypeIconGlobal, Date(1700000100)}}));
        ASSERT_EQ(series->solunarItems().size(), 1u);
        // The activity passes through single precision, so the result is 0.1f widened to double,
        // which is not equal to 0.1.
        EXPECT_EQ(series->solunarItems()[0].activity(), static_cast<double>(0.1f));
        // A day without a rise or a set has none, not 1970.
        EXPECT_EQ(series->sunItems(), (std::vector<KLVGFSSunDataItem>{{std::nullopt, Date(5000)},
                                                                      {Date(9000), std::nullopt}}));
        ASSERT_EQ(series->moonItems().size(), 1u);
        const auto& moon = series->moonItems()[0];
        EXPECT_FALSE(moon.rise());
        // A set time of -1 counts as absent just like the 0 of the rise.
        EXPECT_FALSE(moon.set());
        EXPECT_EQ(moon.transit(), Date(300));
        EXPECT_EQ(moon.phaseName(), 3);
    }
    // An empty object still gives a series. Its forecast date is 0 and not absent, while the
    // altitude is absent, unlike the null above that reads as 0.
    for (const auto& series : parseBoth(json::object())) {
        EXPECT_EQ(series->forecastDate(), Date(0));
        EXPECT_FALSE(series->altitude());
        EXPECT_TRUE(series->gfsDataItems().empty());
    }
}

TEST(GFSDataStorageParser, SpotAttributesGoThroughTheInstalledParsers) {
    // Collects the calls in the order they happen. The lambdas below hold a reference to it.
    std::vector<std::string> seen;
    KLVForecastSpotAttributeParsers parsers;
    parsers.spotInfoFromBackedArray = [&](const json& attributes) {
        seen.push_back("info " + attributes.dump());
        return GFSDataStorage::SpotAttributes{};
    };
    parsers.snowReportFromBackendWithDictionary = [&](const json& report) {
        seen.push_back("snow " + report.dump());
        return GFSDataStorage::SpotAttributes{};
    };
    setForecastSpotAttributeParsers(parsers);
    // Each call runs both roads, so the right kinds lead to two rounds of info followed by snow,
    // four entries in all, and the wrong kinds on the next line add none.
    parseBoth({{"attributes", {{{"type", "x"}}}}, {"snow_report", {{"d", 1}}}});
    parseBoth({{"attributes", {{"type", "x"}}}, {"snow_report", json::array()}});  // wrong kinds: not handed on
    // The installed parsers are not tied to this test's scope, so they are taken out before seen
    // is destroyed; otherwise a later parse would write through a dangling reference.
    setForecastSpotAttributeParsers({});
    EXPECT_EQ(seen, (std::vector<std::string>{R"(info [{"type":"x"}])", R"(snow {"d":1})", R"(info [{"type":"x"}])",
                                              R"(snow {"d":1})"}));
}

TEST(GFSDataStorageParser, HostileShapesNeverCrash) {
    GFSDataStorageParser parser;
    // Null and a top-level array are no reply, so there is no series, unlike the empty object,
    // which gives an empty one.
    EXPECT_FALSE(parser.gfsStorageFromDictionary(json()));
    EXPECT_FALSE(GFSDataStorage::gfsStorageWithDict(json()));
    EXPECT_FALSE(parser.gfsStorageFromDictionary(json::array()));
    const char* texts[] = {"", "[]", "nul", "{\"forecast\":", "{\"forecast\":[{\"timestamp\":1e400}]}",
                           "{\"forecast\":[{\"timestamp\":123456789012345678901234567890,\"TMP\":\"abc\"}]}",
                           "{\"forecast\":{\"timestamp\":1},\"tides\":{\"start_ts\":1e308,\"period\":1e308,\"heights\":[1,2]}}"};
    // The results are deliberately not looked at: reaching the end of the loop is what is tested,
    // whatever each text yields.
    for (const char* text : texts) parser.gfsStorageFromJsonText(text);
    // Integers past 64 bits read as doubles, as the JSON reader of the rest of the program reads
    // them; a number past the double range is no JSON we read.
    const auto big = parser.gfsStorageFromJsonText(R"({"forecast":[{"timestamp":1}],"forecastTimestamp":123456789012345678901234567890})");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->forecastDate(), Date(1.2345678901234568e+29));
    EXPECT_FALSE(parser.gfsStorageFromJsonText(R"({"forecast":[{"timestamp":1e400}]})"));
}

// What a series holds, with every value as its bits, so that two roads can be compared exactly.
using testing::seriesFacts;

// The development backend's replies, hourly and three-hourly, with every extra field: the text
// road (read in one pass) gives exactly the series the decoded reply gives.
TEST(GFSDataStorageParser, BackendRepliesReadTheSameOnBothRoads) {
    const devbackend::WeatherModel weather(3);
    struct Case {
        std::vector<std::string> models;
        int step;
        bool onlyGFS;
    };
    const Case cases[] = {
        {{"gfs27", "ecmwf", "iconglobal", "ecmwf_ens"}, 3600, false},
        {{"all_base"}, 10800, false},
        {{"gfs27", "nam", "arome"}, 3600, true},
    };
    for (const Case& c : cases) {
        devbackend::ForecastRequest request;
        request.lat = 43.3;
        request.lon = 5.4;
        request.models = c.models;
        request.forecastFields = {"waves", "tides", "uvi", "solunar", "spot_attributes", "currents", "snow_report"};
        request.step = c.step;
        const json reply = devbackend::forecastReply(weather, request, 1718000000);
        GFSDataStorageParser parser;
        // Set before either road is taken, so that both read with the same choice of models.
        parser.setParseOnlyGFS(c.onlyGFS);
        const auto text = parser.gfsStorageFromJsonText(reply.dump());
        const auto decoded = parser.gfsStorageFromDictionary(reply);
        ASSERT_TRUE(text && decoded);
        // Two empty series would also compare equal, so this makes sure the comparison below has
        // something to compare.
        EXPECT_GT(text->gfsDataItems().size(), 50u);
        EXPECT_EQ(seriesFacts(*text), seriesFacts(*decoded)) << c.step;
    }
}

// Texts of unusual shapes: the text road reads what the decoded reply reads (a step field holding
// an array, escaped keys, a forecast after the other fields or missing), and refuses text that is
// no JSON wherever the fault sits.
TEST(GFSDataStorageParser, UnusualTextsReadAsTheDecodedReplyOrNotAtAll) {
    const char* readable[] = {
        R"({"forecast":[{"timestamp":3600,"TMP":[5],"UGRD":{"a":1},"VGRD":2}]})",
        R"({"forecast":[{"timestamp":3600,"T\u004dP":5,"\"x":1},{"timestamp":7200,"TMP":-0,"UGRD":-0.0,"VGRD":-1}]})",
        R"({"tides":{"start_ts":10,"period":5,"heights":[1,"2",null]},"forecastTimestamp":"77","forecast":[{"timestamp":1}]})",
        R"({"forecastTimestamp":5,"forecast":{"timestamp":1}})",
        R"({"forecastTimestamp":5})",
        R"({"fore\u0063ast":[{"timestamp":1,"TMP":1}],"altitude":true})",
        R"({"forecast":[3,{"timestamp":10800,"PRATE":0.001},{"timestamp":14400,"PRATE":0.001}]})",
        R"({"forecast":[{"timestamp":"3600","PRATE":0.001},{"timestamp":7200,"PRATE":"0.001","TMP":false}]})",
        (R"({"forecast":[{"timestamp":1,"TMP":123456789012345678901234567890,"PRES":18446744073709551615,)"
         R"("RH":-9223372036854775808,"GUST":9007199254740993,"PRMSL":1.7976931348623157e308}]})"),
    };
    GFSDataStorageParser parser;
    for (const char* text : readable) {
        const auto fromText = parser.gfsStorageFromJsonText(text);
        // The JSON library's own reading of the text serves as the reference, so what the text
        // road makes of an odd value is never written down here by hand.
        const auto decoded = parser.gfsStorageFromDictionary(json::parse(text));
        ASSERT_TRUE(fromText && decoded) << text;
        EXPECT_EQ(seriesFacts(*fromText), seriesFacts(*decoded)) << text;
    }
    // Some faults sit under the key zz, which no model reads, or after a complete forecast:
    // skipping a value does not excuse it from being valid, and a good start does not rescue the
    // rest. The last two texts are ordinary literals because they need the real bytes, a bare
    // control character and a byte that is not valid UTF-8, which a raw string would spell out as
    // backslashes.
    const char* refused[] = {
        R"({"forecast":[{"timestamp":1,"zz":tru}]})",
        R"({"forecast":[{"timestamp":1,"zz":[1,]}]})",
        R"({"forecast":[{"timestamp":1}],"tides":{"a":nul}})",
        R"({"forecast":[{"timestamp":1}]} x)",
        R"({"forecast":[{"timestamp":1} {"timestamp":2}]})",
        R"({"forecast":[{"timestamp":01}]})",
        "{\"forecast\":[{\"timestamp\":1,\"s\":\"a\x01\"}]}",
        "{\"forecast\":[{\"timestamp\":1,\"s\":\"a\xff\"}]}",
    };
    for (const char* text : refused) EXPECT_FALSE(parser.gfsStorageFromJsonText(text)) << text;
}

TEST(GFSDataStorageParser, BareArrayTextReadsAsTheDecodedArray) {
    const devbackend::WeatherModel weather(5);
    devbackend::ForecastRequest request;
    request.lat = 36.0;
    request.lon = -5.6;
    request.models = {"gfs27"};
    request.step = 3600;
    const json forecast = devbackend::forecastReply(weather, request, 1718000000)["forecast"];
    GFSDataStorageParser parser;
    parser.setParseOnlyGFS(true);
    // dump(1) writes the same array with line breaks and indentation, so white space between the
    // tokens is covered as well. Here an empty array is a valid text and gives an empty series.
    const std::string texts[] = {forecast.dump(), forecast.dump(1), "[]", R"([3,{"timestamp":7200,"PRATE":0.001},{"timestamp":3600}])",
                                 R"([{"timestamp":1,"TMP":[1]}])"};
    for (const std::string& text : texts) {
        const auto fromText = parser.gfsStorageFromForecastArrayText(text);
        const auto decoded = parser.gfsStorageFromForecastArray(json::parse(text));
        ASSERT_TRUE(fromText && decoded) << text;
        EXPECT_EQ(seriesFacts(*fromText), seriesFacts(*decoded)) << text;
    }
    // Keeps the comparison of the backend array from passing on two empty series.
    EXPECT_GT(parser.gfsStorageFromForecastArrayText(texts[0])->gfsDataItems().size(), 50u);
    // An object is refused here, just as the reply reader wants no array. The others are an empty
    // text, a missing end, characters after the end and a comma with nothing behind it.
    for (const char* refused : {"", "{}", "[{\"timestamp\":1}", "[{\"timestamp\":1}] x", "[{\"timestamp\":1,}]"}) {
        EXPECT_FALSE(parser.gfsStorageFromForecastArrayText(refused)) << refused;
    }
}

TEST(GFSDataStorageParser, BareArrayKeepsArrayOrderAndNothingElse) {
    GFSDataStorageParser parser;
    parser.setParseOnlyGFS(true);
    // The set of parsers is built by the first parse, not by the constructor or the setter, so the
    // list is empty here and holds 15 entries below.
    EXPECT_TRUE(parser.parameterParsers().empty());
    const auto series = parser.gfsStorageFromForecastArray(
        {{{"timestamp", 3600}, {"PRATE", 0.001}, {"UGRD_NAM", 1}, {"VGRD_NAM", 1}}, {{"timestamp", 0}}});
    ASSERT_TRUE(series);
    EXPECT_EQ(parser.parameterParsers().size(), 15u);
    ASSERT_EQ(series->gfsDataItems().size(), 2u);
    EXPECT_EQ(series->gfsDataItems()[0]->utcts(), 3600);  // not sorted
    // From 3600 to 0 the difference is -3600, which counts as hourly: 0.001 * 3600 = 3.6.
    EXPECT_NEAR(series->gfsDataItems()[0]->doubleValueForType(KLVForecastParameterTypePrecipitation,
                                                               KLVForecastModelTypeGFS27),
                3.6, 1e-9);
    // The step does hold both NAM wind keys, but with only GFS asked for they are not read.
    EXPECT_FALSE(series->existsAnyValueForModelType(KLVForecastModelTypeNAM));
    // A bare array has no place for a forecast time, so the date is absent, where a reply object
    // without the field gives 0.
    EXPECT_FALSE(series->forecastDate());
}

// The wind and current directions of a parsed series are worked out when a step is first read,
// on whichever thread reads it: they are the ones the parsers give a lone step straight away,
// whatever is read first, and a step outlives its series.
TEST(GFSDataStorageParser, DirectionsReadLaterAreTheOnesReadAtOnce) {
    // Pairs of u and v: calm, the four quadrants, the axes with a negative zero, very small and
    // very large sizes, numbers as text and a missing component.
    const std::vector<std::pair<json, json>> pairs = {
        {0, 0}, {3, 4}, {-3, 4}, {3, -4}, {-3, -4}, {0, -2.5}, {-0.0, 1}, {1e-30, -1e-30},
        {"2.5", "-7"}, {1e30, 1}, {json(nullptr), 1}, {0.1, 0.7},
    };
    json steps = json::array();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [u, v] = pairs[i];
        // NAM gets the two components swapped, so its direction differs from the GFS one in most
        // steps and a mix-up of models would show.
        steps.push_back({{"timestamp", 3600.0 * static_cast<double>(i)}, {"UGRD", u}, {"VGRD", v}, {"UGRD_NAM", v},
                         {"VGRD_NAM", u}, {"CURRENTS_UGRD_RTOFS", u}, {"CURRENTS_VGRD_RTOFS", v}, {"TMP", 280}});
    }
    const KLVForecastParameterParserSet set(false);
    // The reference: a buffer with one slot for each key of the table is filled from the step and
    // turned into records at once, directions included, with no series involved.
    const auto atOnce = [&](const json& step) {
        KLVForecastStepValues values(set.keyTable().size());
        values.fill(step, set.keyTable());
        std::vector<KLVForecastParameter> records;
        set.extract(values, records, true);
        return records;
    };
    const auto same = [](std::span<const KLVForecastParameter> a, const std::vector<KLVForecastParameter>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Values are compared by their bits, so 0.0 and -0.0 count as different, which an
            // ordinary comparison would miss, and order and number of the records have to agree
            // too.
            if (a[i].modelType() != b[i].modelType() || a[i].parameterType() != b[i].parameterType() ||
                std::bit_cast<std::uint64_t>(a[i].value()) != std::bit_cast<std::uint64_t>(b[i].value())) {
                return false;
            }
        }
        return true;
    };
    const std::string text = json({{"forecast", steps}}).dump();
    GFSDataStorageParser parser;

    // Read first through a direction, through another quantity, or through the whole step.
    for (auto series : {parser.gfsStorageFromJsonText(text), parser.gfsStorageFromDictionary({{"forecast", steps}})}) {
        ASSERT_TRUE(series);
        const auto& items = series->gfsDataItems();
        ASSERT_EQ(items.size(), pairs.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto expected = atOnce(steps[i]);
            // Steps 0, 3, 6 and 9 are first touched through a direction, 1, 4, 7 and 10 through
            // the temperature, and the rest through the whole list below. The current keys end in
            // RTOFS, yet their direction is asked for under the GFS27 model.
            if (i % 3 == 0) {
                const auto* direction = items[i]->parameterWithType(KLVForecastParameterTypeCurrentDirection, KLVForecastModelTypeGFS27);
                ASSERT_TRUE(direction);
            } else if (i % 3 == 1) {
                EXPECT_EQ(items[i]->doubleValueForType(KLVForecastParameterTypeTemperature, KLVForecastModelTypeGFS27), 280);
            }
            EXPECT_TRUE(same(items[i]->parameters(), expected)) << i;
        }
        const GFSDataItemPtr kept = items[1];
        series.reset();
        EXPECT_TRUE(same(kept->parameters(), atOnce(steps[1])));
    }

    // Eight threads read the steps of one series for the first time at once.
    const auto series = parser.gfsStorageFromJsonText(text);
    std::vector<std::thread> threads;
    std::vector<std::vector<double>> seen(8);
    for (std::size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&, t] {
            // All threads walk the steps in the same order, which makes them likely to meet on a
            // step nobody has read. Each appends only to its own list.
            for (const auto& item : series->gfsDataItems()) {
                seen[t].push_back(item->doubleValueForType(KLVForecastParameterTypeWindDirection, KLVForecastModelTypeNAM));
            }
        });
    }
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto expected = atOnce(steps[i]);
        // The lists hold the NAM wind direction by step. The timestamps rise by 3600, so sorting
        // left the steps in the order of pairs and index i means the same step in both.
        const auto it = std::find_if(expected.begin(), expected.end(), [](const KLVForecastParameter& p) {
            return p.modelType() == KLVForecastModelTypeNAM && p.parameterType() == KLVForecastParameterTypeWindDirection;
        });
        ASSERT_NE(it, expected.end());
        for (const auto& values : seen) EXPECT_EQ(std::bit_cast<std::uint64_t>(values[i]), std::bit_cast<std::uint64_t>(it->value())) << i;
    }
}

TEST(GFSDataStorageParser, SharedParserIsSafeUnderConcurrentFirstUse) {
    // One parser for all threads, with no parse beforehand, so its set of parameter parsers is
    // still to be built when they start.
    GFSDataStorageParser parser;
    const std::string text = json({{"forecast", {{{"timestamp", 0}, {"TMP", 280}}, {{"timestamp", 3600}, {"TMP", 281}}}}}).dump();
    std::vector<std::thread> threads;
    std::vector<std::size_t> counts(8);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Each thread parses the whole text into a series of its own and writes only its own
        // count; the parser is the only thing they change together.
        threads.emplace_back([&, i] { counts[i] = parser.gfsStorageFromJsonText(text)->gfsDataItems().size(); });
    }
    for (auto& t : threads) t.join();
    for (const std::size_t count : counts) EXPECT_EQ(count, 2u);
}

}  // namespace
}  // namespace kelvra
