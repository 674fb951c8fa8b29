/*
 * Checks how a KLVForecastTableProfile is read from JSON and written back, how its table rows are
 * completed with the supported ones, and how its wind colour steps are edited and turned into
 * colours. Rows enter through initWithDict() and leave through dictionaryRepresentation(); colour
 * steps also change through setColorItems(), addColorItem() and finalizeColorItems(). A row string
 * that cannot be used is dropped with a log line while the profile is still made, so the
 * ProfileJson fixture keeps the log in memory for comparison. The colour and identity tests work
 * without that log. The last test runs the bundled profile list through the same reading and
 * writing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/table/model/klv_forecast_table_profile.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

using Json = nlohmann::json;
using Rows = KLVForecastTableProfile::Rows;

// Records the application log while a test runs.
class ProfileJson : public ::testing::Test {
protected:
    // The strings matter for the log as well, since an error line names a row by its title. "Wind
    // speed, %s" turns into "Wind speed (GFS)" there, and "Swell height (m)" loses its unit.
    void SetUp() override {
        KlvLog::setDefault(std::make_shared<KlvLog>(log_));
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable",
              {{"title_wind_speed", "Wind speed, %s"}, {"title_swell_height", "Swell height (m)"},
               {"model_title_gfs27", "GFS"}, {"model_title_ecmwf", "ECMWF"}}}})));
    }
    // Log and strings are process-wide; without this, later tests would go on writing into this
    // test's log.
    void TearDown() override {
        KlvLog::setDefault(nullptr);
        LocalizedStrings::install(nullptr);
    }

    // Returns the texts in the order the log holds them, so comparing the whole list also finds
    // extra or missing lines.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& record : log_->records()) out.push_back(record.message);
        return out;
    }

    // Created with the fixture object, before SetUp() hands it to KlvLog. Googletest makes a new
    // fixture object for each test, so a test starts with an empty log.
    std::shared_ptr<KlgMemoryLog> log_ = std::make_shared<KlgMemoryLog>();
};

Rows enabledRows(const KLVForecastTableProfile& profile) { return profile.activeTableRows(); }

// Rows equal in type, model and flag.
::testing::AssertionResult sameRows(const Rows& a, const Rows& b) {
    // Unequal sizes end the comparison here, so the loop can index both lists.
    if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " rows vs " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The flag is compared on its own, so the result does not depend on whether == looks at
        // it.
        if (!(a[i] == b[i]) || a[i].isEnabled() != b[i].isEnabled()) {
            return ::testing::AssertionFailure() << "row " << i << ": " << a[i] << " vs " << b[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// The text of a speed rounded to whole units, as a coarse wind-speed unit shows it.
std::string wholeUnits(float speedMS) { return std::to_string(static_cast<int>(speedMS + 0.5f)); }

TEST_F(ProfileJson, EmptyObjectGivesAUserMadeProfileWithEverySupportedRowDisabled) {
    const auto profile = KLVForecastTableProfile::initWithDict(Json::object());
    EXPECT_EQ(profile->type, 2);
    EXPECT_FALSE(profile->colorProfileID);
    EXPECT_FALSE(profile->name);
    EXPECT_EQ(profile->iconURL, KLVForecastTableProfile::defaultIconURL());
    EXPECT_TRUE(profile->colorItems().empty());
    // With no rows given, the profile still lists all 113 supported rows, disabled, so that each
    // can be switched on later.
    ASSERT_EQ(profile->tableRows.size(), 113u);
    EXPECT_TRUE(sameRows(profile->tableRows, KLVForecastTableProfile::supportedRows()));

    // A missing id is written as "-1" and the missing name not at all. The rows array is empty
    // because disabled rows are not written.
    const Json expected = {{"colorProfileID", "-1"},
                           {"defaultProfile", 0},
                           {"iconURL", KLVForecastTableProfile::defaultIconURL()},
                           {"tableRows", Json::array()},
                           {"speedColors", Json::array()},
                           {"type", "userGenerated"}};
    EXPECT_EQ(profile->dictionaryRepresentation(), expected);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ProfileJson, ReadsTheScalarKeys) {
    // The id is a number here and the flags are a text and a number, so reading has to accept more
    // than one JSON type for a key.
    const auto profile = KLVForecastTableProfile::initWithDict(
        {{"colorProfileID", 42}, {"profileName", "Kite"}, {"type", "predefined"}, {"defaultProfile", "yes"},
         {"isMainProfile", 1}, {"iconURL", "https://example.org/a.png"}});
    EXPECT_EQ(profile->colorProfileID, "42");
    EXPECT_EQ(profile->name, "Kite");
    EXPECT_EQ(profile->type, 1);
    EXPECT_TRUE(profile->isDefaultProfile);
    EXPECT_TRUE(profile->isMainProfile);
    EXPECT_EQ(profile->iconURL, "https://example.org/a.png");
    // Writing settles on one form: the id becomes text and "yes" becomes 1. isMainProfile is read
    // but not written, so it does not survive a round trip.
    const Json written = profile->dictionaryRepresentation();
    EXPECT_EQ(written["colorProfileID"], "42");
    EXPECT_EQ(written["defaultProfile"], 1);
    EXPECT_EQ(written["profileName"], "Kite");
    EXPECT_EQ(written["type"], "predefined");
    EXPECT_FALSE(written.contains("isMainProfile"));
    // Text that is no address gives no icon.
    EXPECT_FALSE(KLVForecastTableProfile::initWithDict({{"iconURL", "not an address"}})->iconURL);
}

TEST_F(ProfileJson, ColourEntries) {
    struct Case {
        Json entry;
        double speed;
        Color color;  // alpha included
    };
    // When alpha is missing or null, the opacity depends on the speed: 1.5 m/s gives 0.25, 3 gives
    // 0.5 and 12 gives 0.9. Speed and alpha may be numbers or text. In "#FF8000" the green part 80
    // is 128 of 255.
    const Case cases[] = {
        {{{"speedColor", 12}, {"color", "#FF8000"}}, 12, Color(1, 128 / 255.0, 0, 0.9f)},
        {{{"speedColor", "1.5"}, {"color", "#0000FF"}, {"alpha", nullptr}}, 1.5, Color(0, 0, 1, 0.25)},
        {{{"speedColor", 3}, {"color", "#000000"}}, 3, Color(0, 0, 0, 0.5f)},
        {{{"speedColor", "5.000000"}, {"color", "#FFFFFF"}, {"alpha", "0.40"}}, 5, Color(1, 1, 1, 0.4)},
        {{{"color", "#FFFFFF"}, {"alpha", 1}}, 0, Color(1, 1, 1, 1)},  // no speed reads 0
    };
    for (const Case& c : cases) {
        const auto profile = KLVForecastTableProfile::initWithDict({{"speedColors", Json::array({c.entry})}});
        ASSERT_EQ(profile->colorItems().size(), 1u) << c.entry;
        const auto& item = profile->colorItems()[0];
        EXPECT_EQ(item->speedMS(), c.speed) << c.entry;
        // Stops before the next line would dereference a missing colour.
        ASSERT_TRUE(item->color());
        EXPECT_TRUE(item->color()->nearlyEquals(c.color, 1e-9)) << c.entry;
    }
    // An entry without colour text has no step to give.
    for (const Json& entry : {Json{{"speedColor", 5}}, Json{{"speedColor", 5}, {"color", nullptr}},
                              Json{{"speedColor", 5}, {"color", 7}}, Json("#FFFFFF")}) {
        // Tried in turn: no colour key, a null colour, a number instead of text, and an entry that
        // is no object. The profile itself is still made, just without a step.
        EXPECT_TRUE(KLVForecastTableProfile::initWithDict({{"speedColors", Json::array({entry})}})->colorItems().empty())
            << entry;
    }
}

TEST_F(ProfileJson, WritesColourStepsAsText) {
    auto profile = KLVForecastTableProfile::initWithDict(Json::object());
    // The values show how numbers are shortened: 0.5 * 255 is 127.5 and is cut to 127, hex 7F,
    // while 0.8333 becomes "0.83". A step without colour is written as black with alpha "0.00", so
    // the text no longer tells that it had none.
    profile->setColorItems({KLVWindTablePreferencesColorItem::initWithSpeedMS(5, Color(1, 0.5, 0, 0.8333)),
                            KLVWindTablePreferencesColorItem::initWithSpeedMS(40, std::nullopt)});
    const Json expected = Json::array({{{"speedColor", "5.000000"}, {"color", "#FF7F00"}, {"alpha", "0.83"}},
                                       {{"speedColor", "40.000000"}, {"color", "#000000"}, {"alpha", "0.00"}}});
    EXPECT_EQ(profile->dictionaryRepresentation()["speedColors"], expected);
}

// One list of row strings with what reading it must give, what must be logged and what is written
// again.
struct RowsCase {
    const char* name;
    // When false the type is left out and the profile is user-made, which gives bare row names
    // another meaning: there "row_windSpeed" stands for the GFS row.
    bool predefined;
    std::vector<std::string> strings;
    Rows enabled;                          // the enabled rows read, in order
    std::size_t total;                     // all rows, the disabled rest included
    std::vector<std::string> logged;       // the error lines
    std::vector<std::string> writtenBack;  // "tableRows" written again
};

TEST_F(ProfileJson, ReadsTableRows) {
    // A row that matches a supported one takes over its entry, so the total stays 113. A bare wind
    // speed row in a predefined profile matches none and is added on top, giving 114. In
    // "user-made both" the two strings mean the same GFS row: the first takes the supported entry,
    // the second finds none left and is logged. That row is then written without suffix, whereas a
    // predefined profile keeps "_GFS".
    const RowsCase cases[] = {
        {"predefined GFS suffix", true, {"row_windSpeed_GFS"}, {{1, 1, true}}, 113, {}, {"row_windSpeed_GFS"}},
        // Without suffix, no model: accepted unchecked, and wind speed with GFS stays in the rest.
        {"predefined bare", true, {"row_windSpeed"}, {{1, 0, true}}, 114, {}, {"row_windSpeed"}},
        // A kind without model: the bare row is its supported entry, not listed twice.
        {"predefined bare, no-model kind", true, {"row_tideChart"}, {{12, 0, true}}, 113, {}, {"row_tideChart"}},
        {"user-made both", false, {"row_windSpeed_GFS", "row_windSpeed"}, {{1, 1, true}}, 113,
         {"Can't find row KLVForecastTableRow: type: Wind speed (GFS), model: gfs27, enabled: 1 in supported rows"}, {"row_windSpeed"}},
        {"predefined compare", true, {"row_compare"}, {{23, 1, true}}, 113, {}, {"row_compare"}},
        {"user-made compare", false, {"row_compare"}, {{23, 1, true}}, 113, {}, {"row_compare"}},
        {"swell only with GFS", true, {"row_swellHeight_ECMWF"}, {}, 113,
         {"Can't find row KLVForecastTableRow: type: Swell height, model: ecmwf, enabled: 1 in supported rows"}, {}},
        {"unknown", true, {"row_bogus", "row_windGust_ECMWF"}, {{2, 6, true}}, 113, {"Can't parse row row_bogus"},
         {"row_windGust_ECMWF"}},
        {"ensemble", true, {"row_compare_ECMWF_ENS", "row_pressure_ECMWF_ENS"}, {{23, 14, true}, {8, 14, true}}, 113,
         {}, {"row_compare_ECMWF_ENS", "row_pressure_ECMWF_ENS"}},
    };
    for (const RowsCase& c : cases) {
        // All cases share the fixture's log, so lines from the case before have to go first.
        log_->clear();
        Json dict = {{"tableRows", c.strings}};
        if (c.predefined) dict["type"] = "predefined";
        const auto profile = KLVForecastTableProfile::initWithDict(dict);
        EXPECT_TRUE(sameRows(enabledRows(*profile), c.enabled)) << c.name;
        EXPECT_EQ(profile->tableRows.size(), c.total) << c.name;
        EXPECT_EQ(messages(), c.logged) << c.name;
        // Rejected strings are not written again. In the swell case nothing was accepted, and the
        // empty vector becomes an empty JSON array.
        EXPECT_EQ(profile->dictionaryRepresentation()["tableRows"], Json(c.writtenBack)) << c.name;
    }
}

TEST_F(ProfileJson, BareRowOfAPredefinedProfileLeavesItsGfsRowInTheRest) {
    const auto profile = KLVForecastTableProfile::initWithDict({{"type", "predefined"}, {"tableRows", {"row_windSpeed"}}});
    // Wind speed with GFS is the first supported row, so it follows the named row directly.
    ASSERT_GE(profile->tableRows.size(), 2u);
    // Index 0 holds the named row without model. That model 1 follows as a row of its own shows
    // that the two were not merged.
    EXPECT_EQ(profile->tableRows[1], KLVForecastTableRow(1, 1, false));
    EXPECT_FALSE(profile->tableRows[1].isEnabled());
}

TEST_F(ProfileJson, WrittenProfilesReadBackTheSame) {
    // Names with and without suffix, in an order other than that of the supported rows, so both
    // the order and the missing models have to survive.
    const std::vector<std::string> strings{"row_airTemperature_ECMWF", "row_windSpeed", "row_compare", "row_kiteSize",
                                           "row_windGust_GFS"};
    const auto predefined = KLVForecastTableProfile::initWithDict({{"type", "predefined"}, {"tableRows", strings}});
    const auto again = KLVForecastTableProfile::initWithDict(predefined->dictionaryRepresentation());
    // Compares the full lists, so the disabled rest must come back in the same order too.
    EXPECT_TRUE(sameRows(again->tableRows, predefined->tableRows));

    // A user-made profile's row without model comes back with GFS.
    auto custom = KLVForecastTableProfile::initWithDict(Json::object());
    // Inserted directly, because reading a user-made profile would already have given the row a
    // model.
    custom->tableRows.insert(custom->tableRows.begin(), KLVForecastTableRow(4, 0, true));
    const auto customAgain = KLVForecastTableProfile::initWithDict(custom->dictionaryRepresentation());
    EXPECT_TRUE(sameRows(enabledRows(*customAgain), {{4, 1, true}}));
}

TEST_F(ProfileJson, ContainsEveryModelOfTheSupportedRows) {
    for (const Json& dict : {Json::object(), Json{{"type", "predefined"}, {"tableRows", {"row_windSpeed_AROME"}}}}) {
        const auto profile = KLVForecastTableProfile::initWithDict(dict);
        // Disabled rows count here: the first profile has nothing enabled and still contains all
        // of these models. containsRow() below looks at enabled rows only, so it is false for type
        // 1 in the same kind of profile.
        for (std::uint64_t model : {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14}) EXPECT_TRUE(profile->containsRowWithModel(model));
        EXPECT_FALSE(profile->containsRowWithModel(9));
    }
    EXPECT_FALSE(KLVForecastTableProfile::initWithDict(Json::object())->containsRow(1));  // nothing enabled
    const auto profile =
        KLVForecastTableProfile::initWithDict({{"type", "predefined"}, {"tableRows", {"row_pressure_ICON_EU", "row_pressure"}}});
    // Two pressure rows are enabled, one with model 7 and one without a model; the one listed
    // first is returned.
    EXPECT_EQ(profile->firstEnabledRowForType(8), KLVForecastTableRow(8, 7, true));
    EXPECT_TRUE(profile->containsRow(8));
}

struct FinalizeCase {
    const char* name;
    // Speed in m/s and colour of each step, in the order given to the profile; a colour may be
    // absent.
    std::vector<std::pair<double, std::optional<Color>>> steps;
    std::vector<std::pair<double, std::optional<Color>>> expected;
};

TEST(KLVForecastTableProfileColours, FinalizeColorItems) {
    const Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    // In "ends added" the steps are sorted to 5 and 30, then the slowest colour is repeated at 0
    // and the fastest at 40. An empty list gets both ends without a colour. A step at 45 already
    // reaches past the upper end, so no step at 40 is added.
    const FinalizeCase cases[] = {
        {"ends added", {{30, green}, {5, red}}, {{0, red}, {5, red}, {30, green}, {40, green}}},
        {"empty", {}, {{0, std::nullopt}, {40, std::nullopt}}},
        {"ends present", {{0, blue}, {40, red}}, {{0, blue}, {40, red}}},
        // 5.2 m/s shows as 5 like 5 m/s does: the slower one stays.
        {"same text", {{0, blue}, {5.2, green}, {5, red}, {40, red}}, {{0, blue}, {5, red}, {40, red}}},
        // A list already reaching past 40 m/s keeps its order.
        {"beyond 40", {{0, blue}, {45, red}}, {{0, blue}, {45, red}}},
    };
    for (const FinalizeCase& c : cases) {
        KLVForecastTableProfile profile;
        KLVForecastTableProfile::ColorItems items;
        for (const auto& [speed, color] : c.steps) items.push_back(KLVWindTablePreferencesColorItem::initWithSpeedMS(speed, color));
        profile.setColorItems(items);
        // Works on the list set just before. The function passed in decides which steps look
        // alike: 5 and 5.2 both give "5" here, while a text with one decimal would keep them
        // apart.
        profile.finalizeColorItems(wholeUnits);
        std::vector<std::pair<double, std::optional<Color>>> got;
        for (const auto& item : profile.colorItems()) got.emplace_back(item->speedMS(), item->color());
        // Absent colours are part of the comparison: an empty optional equals only another empty
        // one.
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(KLVForecastTableProfileColours, EditingStepsRenewsTheColours) {
    KLVForecastTableProfile profile;
    // Both ends are blue, so any speed between them is blue as well until another step is added.
    profile.setColorItems({KLVWindTablePreferencesColorItem::initWithSpeedMS(0, Color(0, 0, 1, 1)),
                           KLVWindTablePreferencesColorItem::initWithSpeedMS(40, Color(0, 0, 1, 1))});
    EXPECT_EQ(profile.colorStructForWindSpeedMS(10), (KLVColorStruct{0, 0, 1, 1}));
    // Kept to show that setting equal steps leaves the calculator as it is instead of making a new
    // one.
    const auto before = profile.colorCalculator();
    profile.setColorItems(profile.colorItems());  // the same steps: nothing changes
    EXPECT_EQ(profile.colorCalculator(), before);

    // A new step at 10 m/s.
    profile.addColorItem(KLVWindTablePreferencesColorItem::initWithSpeedMS(10, Color(1, 0, 0, 1)), nullptr, wholeUnits);
    EXPECT_EQ(profile.colorItems().size(), 3u);
    EXPECT_EQ(profile.colorStructForWindSpeedMS(10), (KLVColorStruct{1, 0, 0, 1}));
    // The step at 10 m/s edited in place: to 20 m/s and green; the cached colour of 10 m/s goes.
    const auto original = profile.colorItems()[1]->copy();
    // original is a copy and not the listed object, so the step to replace has to be found by its
    // content.
    profile.addColorItem(KLVWindTablePreferencesColorItem::initWithSpeedMS(20, Color(0, 1, 0, 1)), original, wholeUnits);
    ASSERT_EQ(profile.colorItems().size(), 3u);
    EXPECT_EQ(profile.colorItems()[1]->speedMS(), 20);
    EXPECT_EQ(profile.colorStructForWindSpeedMS(20), (KLVColorStruct{0, 1, 0, 1}));
    // 10 m/s now lies halfway between blue at 0 and green at 20, which gives half of each. A
    // colour left in the cache would still be the red of the old step.
    EXPECT_EQ(profile.colorStructForWindSpeedMS(10), (KLVColorStruct{0, 0.5f, 0.5f, 1}));
    // An original that is not among the steps changes nothing.
    profile.addColorItem(KLVWindTablePreferencesColorItem::initWithSpeedMS(30, Color(1, 1, 1, 1)),
                         KLVWindTablePreferencesColorItem::initWithSpeedMS(7, std::nullopt), wholeUnits);
    EXPECT_EQ(profile.colorItems().size(), 3u);
    // Without original, a step at the same speed takes the new colour.
    profile.addColorItem(KLVWindTablePreferencesColorItem::initWithSpeedMS(40, Color(1, 1, 1, 1)), nullptr, wholeUnits);
    // The steps are still 0, 20 and 40 m/s; the last one was recoloured instead of doubled.
    EXPECT_EQ(profile.colorItems().size(), 3u);
    EXPECT_EQ(profile.colorStructForWindSpeedMS(40), (KLVColorStruct{1, 1, 1, 1}));
}

TEST(KLVForecastTableProfileColours, ColoursWhileTheStepsAreReplaced) {
    // The map asks for colours on its own threads while the owner replaces the steps.
    KLVForecastTableProfile profile;
    // Written by this thread and read by the other one; with a plain bool that would be a data
    // race.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            const KLVColorStruct c = profile.colorStructForWindSpeedMS(20);
            // Two results are allowed: the default struct while no steps are set yet, or a blend
            // with alpha 1, since both steps are fully opaque in each list.
            EXPECT_TRUE(c == KLVColorStruct{} || c.a == 1);
        }
    });
    for (int i = 0; i < 200; ++i) {
        // i % 2 switches the blue part between 0 and 1, so each pass brings steps that differ from
        // the last ones. Equal steps would change nothing and leave the reader without a
        // replacement to meet.
        profile.setColorItems({KLVWindTablePreferencesColorItem::initWithSpeedMS(0, Color(0, 0, i % 2, 1)),
                               KLVWindTablePreferencesColorItem::initWithSpeedMS(40, Color(1, 0, 0, 1))});
    }
    done = true;
    // The reader uses profile and done by reference, so it has to finish before they go out of
    // scope. Destroying a std::thread that was not joined would also end the process.
    reader.join();
}

TEST(KLVForecastTableProfileIdentity, EqualityAndCopies) {
    const auto a = KLVForecastTableProfile::initWithDict({{"colorProfileID", "7"}, {"type", "predefined"}});
    const auto b = KLVForecastTableProfile::initWithDict(
        {{"colorProfileID", "7"}, {"type", "predefined"}, {"tableRows", {"row_windGust"}}});
    const auto custom = KLVForecastTableProfile::initWithDict({{"colorProfileID", "7"}});
    const auto noId = KLVForecastTableProfile::initWithDict(Json::object());
    // Id and type decide equality. Rows do not count: b has an enabled row and a has none.
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    // The id is the same, but this profile is user-made and a is predefined.
    EXPECT_FALSE(a->isEqual(*custom));
    // Without an id a profile equals nothing, not even itself, so isEqual() cannot be used to find
    // such a profile in a list.
    EXPECT_FALSE(noId->isEqual(*noId));

    b->setColorItems(KLVForecastTableProfile::defaultColorItems());
    b->name = "Mine";
    const auto copy = b->copy();
    // A plain copy drops id and name but keeps type, rows and colour steps.
    EXPECT_FALSE(copy->colorProfileID);
    EXPECT_FALSE(copy->name);
    EXPECT_EQ(copy->type, 1);
    EXPECT_TRUE(sameRows(copy->tableRows, b->tableRows));
    ASSERT_EQ(copy->colorItems().size(), 5u);
    // Compares the pointers, not the colours: shared step objects would let an edit of the copy
    // reach the original.
    EXPECT_NE(copy->colorItems()[0], b->colorItems()[0]);  // steps copied one by one

    const auto mine = b->copyForCustomProfileWithName("Custom #3");
    EXPECT_EQ(mine->type, 2);
    EXPECT_EQ(mine->name, "Custom #3");
    ASSERT_TRUE(mine->colorProfileID);
    // 36 characters is the length of a UUID written as text.
    EXPECT_EQ(mine->colorProfileID->size(), 36u);
    EXPECT_TRUE(mine->isColorIDisLocal);
    EXPECT_EQ(mine->tableRows[0], KLVForecastTableRow(2, 1, true));  // "row_windGust" had no model
    // An id made locally is not written; the output has the same "-1" as a profile without an id.
    EXPECT_EQ(mine->dictionaryRepresentation()["colorProfileID"], "-1");
    // The row has model 1 by now, but a user-made profile writes its GFS rows without a suffix.
    EXPECT_EQ(mine->dictionaryRepresentation()["tableRows"], Json({"row_windGust"}));
}

TEST(KLVForecastTableProfileIdentity, NamesAndTheHistoryProfile) {
    EXPECT_EQ(KLVForecastTableProfile::userGeneratedProfileNameWithIDX(3), "Custom #3");
    EXPECT_FALSE(KLVForecastTableProfile::profileNameWithType(1));
    const auto history = KLVForecastTableProfile::profileForHistory();
    EXPECT_EQ(history->colorProfileID, "history");
    EXPECT_EQ(history->type, 0);
    // The comparison covers tableRows as a whole, so the history profile has just these six rows,
    // all with GFS, and no disabled rest as the profiles read from JSON have.
    EXPECT_TRUE(sameRows(history->tableRows, {{3, 1, true}, {1, 1, true}, {2, 1, true}, {4, 1, true}, {8, 1, true}, {5, 1, true}}));
}

// The built-in list, as the profile manager adopts it on a first run.
TEST_F(ProfileJson, BuiltInProfiles) {
    // The path is checked before the file is opened, so a resource that was not found fails here
    // and not later in the JSON parser.
    const auto path = Bundle::main().pathForResource("default_profiles.json");
    ASSERT_FALSE(path.empty());
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const Json list = Json::parse(text.str());
    ASSERT_TRUE(list.is_array());
    std::map<std::string, std::shared_ptr<KLVForecastTableProfile>> byId;
    for (const Json& dict : list) {
        auto profile = KLVForecastTableProfile::initWithDict(dict);
        // The id is dereferenced in the messages and as the map key below, so the test stops if it
        // is missing.
        ASSERT_TRUE(profile->colorProfileID);
        EXPECT_EQ(profile->type, 1) << *profile->colorProfileID;
        EXPECT_FALSE(profile->activeTableRows().empty()) << *profile->colorProfileID;
        // Steps ascending from 0 to 40 m/s; written back as they were read.
        const auto& items = profile->colorItems();
        ASSERT_GE(items.size(), 2u);
        EXPECT_EQ(items.front()->speedMS(), 0);
        EXPECT_EQ(items.back()->speedMS(), 40);
        for (std::size_t i = 1; i < items.size(); ++i) EXPECT_LT(items[i - 1]->speedMS(), items[i]->speedMS());
        // Since the texts must match, the resource has to use the forms the writer produces:
        // speeds with six decimals, such as "5.000000", and opacities with two.
        EXPECT_EQ(profile->dictionaryRepresentation()["speedColors"], dict["speedColors"]);
        EXPECT_EQ(profile->dictionaryRepresentation()["tableRows"], dict["tableRows"]);
        byId[*profile->colorProfileID] = profile;
    }
    EXPECT_TRUE(messages().empty());  // every row string is known and supported

    // Checked before the lookup, because operator[] on a map would add a null profile for an
    // unknown id and the next line would dereference it.
    ASSERT_TRUE(byId.contains("2"));
    EXPECT_TRUE(byId["2"]->isMainProfile);
    ASSERT_TRUE(byId.contains("139021"));
    EXPECT_TRUE(byId["139021"]->containsRow(KLVForecastTableRowTypeCompare));
    ASSERT_TRUE(byId.contains("396557"));
    const auto ensemble = byId["396557"]->activeTableRows();
    // all_of() is also true for an empty list; the loop above has already made sure that each
    // profile has active rows.
    EXPECT_TRUE(std::all_of(ensemble.begin(), ensemble.end(), [](const auto& row) { return row.model() == 14; }));
    // Model 14 sets this row apart from a plain "row_compare", which is read with model 1.
    EXPECT_EQ(byId["396557"]->firstEnabledRowForType(KLVForecastTableRowTypeCompare), KLVForecastTableRow(23, 14, true));
    ASSERT_TRUE(byId.contains("155017"));
    EXPECT_EQ(byId["155017"]->name, "snow");
}

}  // namespace
}  // namespace kelvra
