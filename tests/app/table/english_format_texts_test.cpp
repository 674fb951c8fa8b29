// The English texts the table formats carry the placeholders the code fills, and the same texts
// still give clean row titles.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/table/model/klv_forecast_table_row.h"
#include "app/table/model/klv_forecast_table_row_helper.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

class EnglishTexts : public ::testing::Test {
protected:
    void SetUp() override {
        auto english = LocalizedStrings::load(LocalizedStrings::defaultResourcesDirectory() / "strings" / "en.json");
        ASSERT_TRUE(english.ok());
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(std::move(english).value()));
    }
    void TearDown() override { LocalizedStrings::install(nullptr); }
};

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(EnglishTexts, PressureTitlesShowTheStepLength) {
    for (const char* key : {"title_pressure", "title_pressure_graph"}) {
        for (int hours : {3, 1}) {
            const std::string text = stringWithFormat(localizedString(key), {hours});
            EXPECT_TRUE(endsWith(text, std::to_string(hours) + "h")) << key << ": " << text;
            EXPECT_EQ(text.find('%'), std::string::npos) << key << ": " << text;
        }
    }
}

// Row names are made from the unformatted texts: the step placeholder must drop out with the unit.
TEST_F(EnglishTexts, PressureRowNamesLoseTheStepPlaceholder) {
    EXPECT_EQ(KLVForecastTableRowHelper::titleForRow(KLVForecastTableRow(8, 0, true)), "Pressure");
    EXPECT_EQ(KLVForecastTableRowHelper::titleForRow(KLVForecastTableRow(13, 0, true)), "Pressure chart");
}

TEST_F(EnglishTexts, FormattedKeysFillTheirPlaceholders) {
    const struct {
        const char* key;
        std::vector<FormatArg> args;
        const char* expected;
    } cases[] = {
        {"title_legend_tide", {"m"}, "Tide, m"},
        {"legend_swell_and_tide", {"m"}, "Swell, m"},
        {"hint_airTemperature", {"°C"}, "Temperature, °C"},
        {"hint_precipitation", {3}, "Precipitation\n3h"},
        {"report_minutes_ago", {std::int64_t{5}}, "5 min"},
        {"report_hours_ago", {std::int64_t{2}}, "2 h"},
        {"report_days_ago", {std::int64_t{4}}, "4 d"},
        {"report_kite_size_title_d", {12LL}, "12"},
        {"report_wind_title", {"18", std::string()}, "18 "},
        {"forecast_update_time", {"5 min"}, "Updated 5 min"},
        {"spot_details_current_profile__s", {"Kite"}, "Profile: Kite"},
    };
    for (const auto& c : cases) EXPECT_EQ(stringWithFormat(localizedString(c.key), c.args), c.expected) << c.key;
}

}  // namespace
}  // namespace kelvra
