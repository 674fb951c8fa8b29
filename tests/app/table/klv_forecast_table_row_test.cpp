#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <unordered_set>

#include "app/table/model/klv_forecast_table_profile.h"
#include "app/table/model/klv_forecast_table_row.h"
#include "app/table/model/klv_forecast_table_row_parser.h"

namespace kelvra {
namespace {

TEST(KLVForecastTableRow, EqualityIgnoresTheEnabledFlag) {
    const auto gfs = KLVForecastTableRow::rowWithType(1, 1, true);
    EXPECT_NE(gfs, KLVForecastTableRow::rowWithType(1, 6, true));
    EXPECT_EQ(gfs, gfs.copyWithIsEnabled(false));
    // Rows that compare equal must hash alike, or the lookup below could miss: the set stores the
    // enabled row and is asked for the disabled one.
    EXPECT_EQ(gfs.hash(), gfs.copyWithIsEnabled(false).hash());
    const std::unordered_set<KLVForecastTableRow> set{gfs};
    EXPECT_TRUE(set.contains(KLVForecastTableRow(1, 1, false)));
    // Starts from a disabled row, so a copy that fell back to enabled would show; only the model
    // changes, from 1 to 6.
    const auto moved = KLVForecastTableRow(2, 1, false).copyWithModel(6);
    EXPECT_FALSE(moved.isEnabled());
    EXPECT_EQ(moved.model(), 6u);
}

TEST(KLVForecastTableRow, NoModelAndCompareKinds) {
    // The sets overlap without either holding the other: 23, 24 and 27 are in both, while 44 and
    // 45 are compare kinds outside the no-model set. One answer can't be derived from the other.
    const std::set<std::int64_t> noModel{9, 10, 11, 12, 19, 20, 21, 22, 23, 24, 27, 28, 37, 38, 39, 40, 41};
    const std::set<std::int64_t> compare{23, 24, 27, 44, 45};
    // The range runs past both ends of the listed types, so -1, 0, 46 and 47 must answer false to
    // both questions.
    for (std::int64_t type = -1; type <= 47; ++type) {
        EXPECT_EQ(KLVForecastTableRow::isNoModelRowType(type), noModel.contains(type)) << type;
        EXPECT_EQ(KLVForecastTableRowParser::isCompare(type), compare.contains(type)) << type;
    }
}

struct ParseCase {
    const char* string;
    bool custom;
    // An empty value means the parser must refuse the string, which differs from model 0, a valid
    // row that names no model.
    std::optional<std::pair<std::int64_t, std::uint64_t>> row;  // type, model
};

// The suffix gives the model and the rest must be a known row name, so "row_unknown_GFS" fails
// although its suffix is valid. Without a suffix the flag decides: "row_windSpeed" reads as model
// 0 when predefined and as model 1 when custom.
TEST(KLVForecastTableRowParser, ReadsRowStrings) {
    const ParseCase cases[] = {
        {"row_windSpeed_ECMWF", false, {{1, 6}}},
        {"row_windSpeed_ECMWF_ENS", false, {{1, 14}}},  // ends with ECMWF_ENS, not with ECMWF
        {"row_windSpeed_ECMWF_ENS", true, {{1, 14}}},
        {"row_windSpeed", false, {{1, 0}}},
        {"row_windSpeed", true, {{1, 1}}},
        {"row_windSpeed_GFS", false, {{1, 1}}},
        {"row_windGust_GFSPLUS", false, {{2, 8}}},
        {"row_compare", false, {{23, 1}}},  // compare rows take GFS without a suffix
        {"row_compare_pressure_ECMWF_ENS", false, {{44, 14}}},
        {"row_currents_speed_RTOFS", false, {{38, 0}}},  // "_RTOFS" is part of the row name
        {"row_currents_speed_RTOFS", true, {{38, 1}}},
        {"row_uvi_UVI", false, {{41, 0}}},
        {"row_airTemperature_top_ICOGLO", false, {{35, 5}}},
        {"row_FEELS_LIKE_TMP_WIND_TO_FACE", true, {{43, 1}}},
        {"row_windSpeed_GFS_GFS", false, {{1, 1}}},  // every "_GFS" goes
        {"row_unknown", false, std::nullopt},
        {"row_unknown_GFS", true, std::nullopt},
        {"", false, std::nullopt},
        {"GFS", false, std::nullopt},
        {"model://123", false, std::nullopt},
    };
    const KLVForecastTableRowParser parser;
    for (const ParseCase& c : cases) {
        const auto row = parser.parseRowFromBackendString(c.string, c.custom);
        // Presence is asserted before the row is dereferenced; a mismatch here ends the whole
        // test, not just this case.
        ASSERT_EQ(row.has_value(), c.row.has_value()) << c.string;
        if (!row) continue;
        EXPECT_EQ(row->type(), c.row->first) << c.string;
        EXPECT_EQ(row->model(), c.row->second) << c.string;
        // The strings carry no enabled state, so a parsed row comes out enabled.
        EXPECT_TRUE(row->isEnabled());
    }
}

struct WriteCase {
    std::int64_t type;
    std::uint64_t model;
    bool custom;
    std::optional<std::string> string;
};

// Model 1 loses its suffix in custom strings and keeps it in predefined ones, apart from the
// compare row 23, which drops it in both. Custom rows {2, 0} and {2, 1} therefore both become
// "row_windGust", and the string no longer tells them apart.
TEST(KLVForecastTableRowParser, WritesRowStrings) {
    const WriteCase cases[] = {
        {2, 8, false, "row_windGust_GFSPLUS"}, {2, 8, true, "row_windGust_GFSPLUS"},
        {2, 1, false, "row_windGust_GFS"},     {2, 1, true, "row_windGust"},
        {2, 0, false, "row_windGust"},         {2, 0, true, "row_windGust"},
        {23, 1, false, "row_compare"},         {23, 1, true, "row_compare"},
        {23, 14, false, "row_compare_ECMWF_ENS"},
        {38, 0, false, "row_currents_speed_RTOFS"},
        // Models without a model name, and types without a row name, have no string.
        {1, 11, false, std::nullopt},          {1, 17, true, std::nullopt},
        {0, 1, false, std::nullopt},           {46, 0, false, std::nullopt},
    };
    const KLVForecastTableRowParser parser;
    for (const WriteCase& c : cases) {
        EXPECT_EQ(parser.backendStringForRow(KLVForecastTableRow(c.type, c.model, true), c.custom), c.string)
            << c.type << "/" << c.model << (c.custom ? " custom" : " predefined");
    }
}

TEST(KLVForecastTableRowParser, EverySupportedRowSurvivesWriteThenRead) {
    const KLVForecastTableRowParser parser;
    // Both flags are tried because each has its own reading of a string without suffix.
    for (const bool custom : {false, true}) {
        for (const KLVForecastTableRow& supported : KLVForecastTableProfile::supportedRows()) {
            const auto string = parser.backendStringForRow(supported, custom);
            ASSERT_TRUE(string) << supported;
            const auto back = parser.parseRowFromBackendString(*string, custom);
            ASSERT_TRUE(back) << *string;
            // Equality ignores the enabled flag, so this holds even for a supported row that is
            // disabled, while the parser returns it enabled.
            EXPECT_EQ(*back, supported) << *string << (custom ? " custom" : " predefined");
        }
    }
    // Where the written string is shorter than the row: a user-made GFS row goes without suffix,
    // a predefined compare row with GFS too, and a user-made row without model comes back as GFS.
    const auto rewrite = [&](const char* string, bool custom) {
        // The parse result is dereferenced unchecked, so pass only strings that are known to
        // parse. The same flag goes into both directions.
        return parser.backendStringForRow(*parser.parseRowFromBackendString(string, custom), custom);
    };
    EXPECT_EQ(rewrite("row_windGust_GFS", true), "row_windGust");
    EXPECT_EQ(rewrite("row_windGust_GFS", false), "row_windGust_GFS");
    EXPECT_EQ(rewrite("row_compare_GFS", false), "row_compare");
    EXPECT_EQ(parser.parseRowFromBackendString(*parser.backendStringForRow(KLVForecastTableRow(4, 0, true), true), true),
              KLVForecastTableRow(4, 1, true));
    // A predefined row without model keeps having none.
    EXPECT_EQ(parser.parseRowFromBackendString(*parser.backendStringForRow(KLVForecastTableRow(4, 0, true), false), false),
              KLVForecastTableRow(4, 0, true));
}

TEST(KLVForecastTableProfileIdRef, ReadsAndWritesProfileIdentities) {
    const auto ref = KLVForecastTableProfileIdRef::initWithString("profile://123");
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->id(), "123");
    EXPECT_FALSE(ref->isDummy());
    // Another scheme is refused, not taken as a bare id.
    EXPECT_FALSE(KLVForecastTableProfileIdRef::initWithString("model://123"));
    // The constructor takes the id without its scheme and string() puts the scheme in front, the
    // reverse of what initWithString strips.
    EXPECT_EQ(KLVForecastTableProfileIdRef("2").string(), "profile://2");
    EXPECT_EQ(KLVForecastTableProfileIdRef::initDummy().string(), "profile://dummy_id");
    EXPECT_TRUE(KLVForecastTableProfileIdRef::initDummy().isDummy());
}

}  // namespace
}  // namespace kelvra
