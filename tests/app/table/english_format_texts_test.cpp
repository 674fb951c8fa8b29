// The English texts the table formats carry the placeholders the code fills, and the same texts
// still give clean row titles.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/table/model/klv_forecast_table_profile.h"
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

// The colour profile screen lists every row a profile knows, enabled and disabled: no row twice
// (kind and model; a kind that takes no model counts once, but for the ensemble's comparison), and no two rows under one title, so
// the user can tell each line apart.
TEST_F(EnglishTexts, EveryProfileListsEachRowOnceUnderItsOwnTitle) {
    const auto profiles = KLVForecastTableProfile::builtInProfiles();
    ASSERT_FALSE(profiles.empty());
    for (const auto& profile : profiles) {
        const std::string name = profile->name.value_or("?");
        std::set<std::pair<std::int64_t, std::uint64_t>> kinds;
        std::map<std::string, std::string> titles;
        for (const KLVForecastTableRow& row : profile->tableRows) {
            // The ensemble's wind comparison (kind 23, model 14) is a row of its own.
            const bool ensembleCompare = row.type() == 23 && row.model() == 14;
            const std::uint64_t model =
                KLVForecastTableRow::isNoModelRowType(row.type()) && !ensembleCompare ? 0 : row.model();
            EXPECT_TRUE(kinds.emplace(row.type(), model).second) << name << ": " << row.description();
            const std::string title = row.visibleName();
            const auto [at, added] = titles.emplace(title, row.description());
            EXPECT_TRUE(added) << name << ": \"" << title << "\" names both " << at->second << " and " << row.description();
        }
    }
}

}  // namespace
}  // namespace kelvra
