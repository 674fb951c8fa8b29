/*
 * Checks the view models that the spot forecast form builder makes from a state: which rows appear
 * and in what order, and the texts, selections and corner bits on them. The fixture supplies a
 * fixed time, a session on temporary storage, settable A/B flags and a table callback that records
 * which page it was asked for. A typical test takes the base state, edits it, asks a new builder
 * for the whole view state or for one row, and compares the result. Tests of whole lists first
 * reduce the rows to names, so a failure prints a readable list. The static text helpers are
 * tested without the fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/categories/text_format_helper.h"
#include "app/core/klv_chat_room_ref.h"
#include "app/core/yq_session.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/cells/text/klv_formatted_label_cell.h"
#include "app/spot/forecast/klv_spot_forecast_form_builder.h"
#include "app/styles/app_theme.h"
#include "fake_ab_testing.h"
#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra::testing {
namespace {

// The spot in the base state is one hour ahead in November, so its local time is 23:13:20, which
// the date line tests rely on.
constexpr double kNow = 1'700'000'000;  // 2023-11-14 22:13:20 UTC

// Builds a forecast with one item per offset, in seconds from kNow; negative offsets lie in the
// past. Every item carries the same two GFS27 values, so only times, update dates and the history
// mark differ between tests. Passing no forecastDate leaves the forecast without one, which makes
// the date line disappear.
GFSDataStoragePtr forecast(std::optional<Date> forecastDate, std::map<KLVForecastModelType, Date> updated = {},
                           std::vector<double> stepOffsets = {0, 3600}, bool history = false) {
    GFSDataStorageBuilder builder;
    builder.forecastDate = forecastDate;
    builder.isHistory = history;
    for (const double offset : stepOffsets) {
        builder.addGFSDataItem(std::make_shared<GFSDataItem>(
            Date(kNow + offset),
            std::vector<KLVForecastParameter>{{KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindSpeed, 5.0},
                                              {KLVForecastModelTypeGFS27, KLVForecastParameterTypePrecipitation, 0.5}}));
    }
    // Models left out of the map get no update date, and the detailed date line then has nothing
    // to list for them.
    for (const auto& [model, date] : updated) builder.setUpdatedDate(date, model);
    return builder.build();
}

// Each call returns a new object, so two profiles with the same ID are still different pointers.
KLVForecastTableProfile::Profile profile(std::string id, std::int32_t type, std::string name,
                                         std::optional<std::string> icon = std::nullopt) {
    auto p = std::make_shared<KLVForecastTableProfile>();
    p->colorProfileID = std::move(id);
    p->type = type;
    p->name = std::move(name);
    p->iconURL = std::move(icon);
    return p;
}

// The rows by name: the identifier of the screen's own rows, else the kind of row.
std::vector<std::string> names(const std::vector<KLVBaseViewModelPtr>& rows) {
    // Only neighbours are merged. A group of forecast rows split by another row appears twice,
    // which keeps a wrong order visible in the comparison.
    std::vector<std::string> result;
    for (const auto& row : rows) {
        const std::string& id = row->identifier();
        // rfind with position 0 can match only at the start, so this is a prefix test that doesn't
        // scan the rest of the identifier.
        if (id.rfind("forecast-", 0) == 0) {
            if (result.empty() || result.back() != id) result.push_back(id);  // one name per group of rows
        } else if (std::dynamic_pointer_cast<KLVLineViewModel>(row)) {
            result.push_back("line");
        } else if (result.empty() || result.back() != "throbber") {
            result.push_back("throbber");
        }
    }
    return result;
}

// GoogleTest creates a new fixture for each test, so flags, properties and recorded pages start
// empty there. Within one test they carry over from case to case.
class FormBuilderTest : public ::testing::Test {
protected:
    // The callbacks capture this and the services hold the address of ab, so a builder must not
    // outlive the fixture. Tests call this again after changing a flag or the state.
    KLVSpotForecastFormBuilder builder() {
        KLVSpotForecastFormBuilder::Services services;
        services.session = session;
        services.abTesting = &ab;
        services.setUserProperty = [this](const std::string& n, const std::string& v) { properties[n] = v; };
        // Returns a blank table and notes only which page was asked for. The period and the step
        // switch that tests read from the table are therefore filled in by the builder, not here.
        services.forecastTable = [this](const GFSDataStoragePtr& page, const KLVSpotForecastState&) {
            tablePages.push_back(page->isHistory() ? "history" : "today");
            return std::make_shared<KLVForecastTableViewModel>();
        };
        services.now = [] { return Date(kNow); };
        return KLVSpotForecastFormBuilder(services);
    }

    // Holds neither a forecast nor an error, which is the loading case: the form shows a throbber
    // where the table would be. The step of 10800 seconds is three hours.
    KLVSpotForecastState baseState() {
        KLVSpotForecastState state;
        state.spotTimeZone = TimeZone::named("Europe/Madrid");
        state.setSelectedProfile(profile("1", 1, "Kite"));
        state.selectedModel = KLVForecastModelTypeGFS27;
        state.forecastStep = 10800;
        return state;
    }

    // Members are built in this order and destroyed in reverse. The clock must be set before
    // anything reads the time, the directory must exist before defaults takes a path in it, and
    // defaults must exist before the session is made from it.
    ScopedVirtualClock clock{kNow};
    TempDir dir{"kelvra-form-builder"};
    UserDefaults defaults{dir / "defaults.json"};
    std::shared_ptr<YQSession> session = std::make_shared<YQSession>(defaults);
    FakeABTesting ab;
    std::map<std::string, std::string> properties;
    // Grows over all cases of a test, so look at back() for the latest table.
    std::vector<std::string> tablePages;  // the page of each table asked for
    // The lambda runs at once and gives the spot an ID; a default-constructed spot has none, and
    // the empty web page row depends on that difference.
    KLVSpotViewModel spot = [] {
        KLVSpotViewModel s;
        s.ID = "1";
        return s;
    }();
};

// Pins the order of the whole form. The slot after forecast-kelvraBar holds the throbber, the
// error row or the table, depending on the state.
TEST_F(FormBuilderTest, RowListsOfTheMainCases) {
    ab.flags["kelvraCommunityDisabled"] = 0;
    struct Case {
        const char* name;
        std::function<void(KLVSpotForecastState&)> edit;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"loading today", [](auto&) {},
         {"forecast-rose", "forecast-options", "forecast-kelvraBar", "throbber", "forecast-selected-profile",
          "forecast-kelvra-community"}},
        {"failed today",
         [](auto& s) { s.loadingError = Error::make("KLVAPI", 500, "down"); },
         {"forecast-rose", "forecast-options", "forecast-kelvraBar", "forecast-loading-error", "forecast-selected-profile",
          "forecast-kelvra-community"}},
        {"today loaded, with chat",
         [](auto& s) {
             // A loaded forecast with a date swaps the throbber for the table and also adds the
             // update time row below it.
             s.forecast = forecast(Date(kNow));
             // The chat row appears only with a chat room and sits between the selected profile
             // and the community row.
             s.chatRoom = std::make_shared<KLVChatRoomRef>(KLVChatRoomRef{.roomID = "r1"});
         },
         {"forecast-rose", "forecast-options", "forecast-kelvraBar", "forecast-table", "forecast-updateTime",
          "forecast-selected-profile", "forecast-chat", "forecast-kelvra-community"}},
        {"snow profile without a snow widget", [](auto& s) { s.setSelectedProfile(profile("s", 1, "Snow")); },
         {"forecast-options", "forecast-kelvraBar", "throbber", "forecast-selected-profile", "forecast-kelvra-community"}},
        {"history failed while today is cached",
         [](auto& s) {
             // The error belongs to the history page, so it takes the table's place even though
             // today's forecast is there. The update time row stays because it describes today's
             // forecast.
             s.forecast = forecast(Date(kNow));
             s.isHistoryPageSelected = true;
             s.historyLoadingError = Error::make("KLVAPI", -1001, "timed out");
         },
         {"forecast-rose", "forecast-options", "forecast-kelvraBar", "forecast-loading-error", "forecast-updateTime",
          "forecast-selected-profile", "forecast-kelvra-community"}},
    };
    for (const auto& c : cases) {
        // Every case starts from a new state, so an edit such as a chat room doesn't leak into the
        // next one.
        auto state = baseState();
        c.edit(state);
        auto viewState = builder().viewStateForState(state, spot);
        EXPECT_EQ(names(viewState.allViewModels()), c.rows) << c.name;
    }
}

// The wind bar puts history before today. With both loaded, history is page 0 and today page 1;
// with just one loaded, that one is page 0.
TEST_F(FormBuilderTest, TheShownPageGivesTheTableAndTheWindBarPages) {
    struct Case {
        const char* name;
        bool history;
        bool withHistory;
        bool withToday;
        std::size_t pages;
        std::uint64_t selected;
        std::string table;
    };
    const Case cases[] = {
        {"today only", false, false, true, 1, 0, "today"},
        {"both, today shown", false, true, true, 2, 1, "today"},
        {"both, history shown", true, true, true, 2, 0, "history"},
        {"history only", true, true, false, 1, 0, "history"},
    };
    for (const auto& c : cases) {
        auto state = baseState();
        state.isHistoryPageSelected = c.history;
        // The offsets are a day before kNow and one hour later: -86400 + 3600 = -82800.
        if (c.withHistory) state.historyForecast = forecast(std::nullopt, {}, {-86400, -82800}, true);
        if (c.withToday) state.forecast = forecast(Date(kNow));
        auto viewState = builder().viewStateForState(state, spot);
        auto bar = viewState.windBarViewModel();
        // A failed ASSERT leaves the test at once, so the null pointer is never dereferenced
        // below.
        ASSERT_NE(bar, nullptr) << c.name;
        EXPECT_EQ(bar->pages.size(), c.pages) << c.name;
        EXPECT_EQ(bar->selectedPageIndex, c.selected) << c.name;
        auto table = viewState.forecastTableViewModel();
        ASSERT_NE(table, nullptr) << c.name;
        EXPECT_EQ(tablePages.back(), c.table) << c.name;
        EXPECT_EQ(table->period, 10800u) << c.name;
        // The base state doesn't allow changing the step; the next test turns that on and expects
        // true.
        EXPECT_FALSE(table->availableChangePeriod) << c.name;
    }
}

// Builds its own services and leaves forecastTable unset, so the builder has to make the table
// itself. Three offsets must give three columns, one per forecast item.
TEST_F(FormBuilderTest, WithoutATableServiceTheTableBuilderMakesTheTable) {
    auto state = baseState();
    state.forecast = forecast(Date(kNow), {}, {0, 3600, 7200});
    state.isAllowChangeForecastStep = true;
    KLVSpotForecastFormBuilder::Services services;
    services.session = session;
    services.abTesting = &ab;
    services.setUserProperty = [](const std::string&, const std::string&) {};
    auto table = KLVSpotForecastFormBuilder(services).p_forecastTableForState(state);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->identifier(), "forecast-table");
    EXPECT_EQ(table->columns.size(), 3u);
    EXPECT_TRUE(table->availableChangePeriod);
}

// Only the first letter is raised: "GFS Pro" keeps its capitals, and in the accented case the last
// letter stays small. The state must still hold the stored spelling, because the change is for
// display alone.
TEST_F(FormBuilderTest, SelectedProfileRowShowsTheNameCapitalisedAndKeepsTheStoredOne) {
    auto state = baseState();
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"snow", "Snow"}, {"Kite", "Kite"}, {"GFS Pro", "GFS Pro"}, {"\u00e9t\u00e9", "\u00c9t\u00e9"}, {"", ""}};
    for (const auto& c : cases) {
        state.setSelectedProfile(profile("9", 1, c.stored));
        const std::string title = builder().p_selectedProfileRow(state)->title.value_or("");
        const std::string shown = c.shown;
        // Only the tail of the title is compared, as other text may precede the name. Without this
        // check a shorter title would wrap the unsigned subtraction below, and substr would throw.
        ASSERT_GE(title.size(), shown.size()) << title;
        EXPECT_EQ(title.substr(title.size() - shown.size()), shown) << c.stored;
        EXPECT_EQ(state.selectedProfile()->name, std::optional<std::string>(c.stored));
    }
}

// The selector lists the available models and then one profile slot, which holds a dummy until a
// custom profile exists.
TEST_F(FormBuilderTest, ModelSelectorItemsAndSelection) {
    auto state = baseState();
    state.availableModels = {KLVForecastModelTypeGFS27, KLVForecastModelTypeECMWF};
    state.selectedModel = KLVForecastModelTypeECMWF;
    auto selector = builder().p_modelSelectorRow(state);
    std::vector<std::string> ids;
    for (const auto& item : selector->items) ids.push_back(item->identifier());
    EXPECT_EQ(ids, (std::vector<std::string>{"model://1", "model://6", "profile://dummy_id"}));
    EXPECT_EQ(selector->selectedItemIDs, (std::set<std::string>{"model://6"}));

    auto custom = profile("c7", 2, "Mine");
    state.profiles = {profile("1", 1, "Kite"), custom};
    state.setSelectedProfile(custom);
    selector = builder().p_modelSelectorRow(state);
    EXPECT_EQ(selector->items.back()->identifier(), "profile://c7");
    EXPECT_EQ(selector->items.back()->title(), std::optional<std::string>("Mine"));
    EXPECT_EQ(selector->selectedItemIDs, (std::set<std::string>{"profile://c7"}));

    // Compare mode clears the mark even though a profile is still selected.
    state.isCompare = true;
    EXPECT_TRUE(builder().p_modelSelectorRow(state)->selectedItemIDs.empty());

    // With no models known, the row is filled with ten placeholder items instead of being empty.
    state.availableModels.clear();
    selector = builder().p_modelSelectorRow(state);
    ASSERT_EQ(selector->items.size(), 10u);
    EXPECT_TRUE(selector->items[0]->isDummy());
}

TEST_F(FormBuilderTest, DateLineJoinsPlaceAndUpdateParts) {
    auto state = baseState();
    // Two models have dates, and the line must use that of the selected one: GFS27, an hour ago,
    // not ECMWF, two hours ago.
    state.forecast = forecast(Date(kNow), {{KLVForecastModelTypeECMWF, Date(kNow - 7200)}, {KLVForecastModelTypeGFS27, Date(kNow - 3600)}});
    const std::string place = "Spot time: *" + session->timeStringWithAmPmForDate(Date(kNow), 3600) + "* (CET)";
    // Two ordinary spaces, a bullet, then two no-break spaces. They look alike in an editor, but
    // the comparison is exact.
    const std::string sep = "  \u2022\u00A0\u00A0";
    const std::string ago = KLVTextFormatHelper::timeAgoForDate(Date(kNow - 3600));
    EXPECT_EQ(builder().p_forecastDateText(state), place + sep + "Updated  *" + ago + "*");

    // The offline mark goes in front and leaves the other two parts unchanged.
    state.isForecastFromOffline = true;
    EXPECT_EQ(builder().p_forecastDateText(state), "Offline" + sep + place + sep + "Updated  *" + ago + "*");
    state.isForecastFromOffline = false;

    // The history page shown: the line still tells about today's forecast.
    state.isHistoryPageSelected = true;
    EXPECT_EQ(builder().p_forecastDateText(state), place + sep + "Updated  *" + ago + "*");

    // The spot's time stands alone, so the 12-hour clock names its half of the day.
    state.isHistoryPageSelected = false;
    // 22:13 UTC plus one hour is 23:13, or 11:13 PM. Only the start of the line is compared, so
    // the update part doesn't matter here.
    for (const auto& [unit, shown] : {std::pair{0, "*23:13*"}, std::pair{1, "*11:13 PM*"}}) {
        session->setTimeUnit(unit);
        EXPECT_EQ(builder().p_forecastDateText(state)->rfind(std::string("Spot time: ") + shown, 0), 0u) << unit;
    }

    // Without a forecast date there is no line at all, not an empty string.
    state.forecast = forecast(std::nullopt);
    EXPECT_EQ(builder().p_forecastDateText(state), std::nullopt);
}

// The detailed form puts the model list after a line break. The break is there even when no model
// has a date.
TEST_F(FormBuilderTest, DetailedDateLineListsModelsInTheFixedOrder) {
    auto state = baseState();
    state.detailedForecastUpdatedDate = true;
    state.forecast = forecast(Date(kNow));
    const auto text = builder().p_forecastDateText(state);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->substr(text->size() - 1), "\n");  // no update dates: nothing after the break

    std::map<KLVForecastModelType, Date> updated;
    // The map sorts by model number, so this order is lost on insertion. What matters is that the
    // expected order, 1, 6, 5, 7 and so on, is not the numeric one and so can't come from walking
    // the map.
    const std::vector<std::uint64_t> scrambled = {14, 12, 10, 8, 4, 3, 2, 7, 5, 6, 1, 9};
    for (const auto model : scrambled) updated[static_cast<KLVForecastModelType>(model)] = Date(kNow - 600);
    state.forecast = forecast(Date(kNow), updated);
    const auto detailed = *builder().p_forecastDateText(state);
    const std::string ago = KLVTextFormatHelper::timeAgoForDate(Date(kNow - 600));
    std::string expected;
    // Twelve models have dates and eleven are expected.
    for (const std::uint64_t model : {1, 6, 5, 7, 2, 3, 4, 8, 10, 12, 14}) {  // 9 is not listed
        if (!expected.empty()) expected += "  \u2022\u00A0\u00A0";
        expected += KLVForecastTableProfile::titleForForecastModelType(model).value_or("") + " - *" + ago + "*";
    }
    EXPECT_EQ(detailed.substr(detailed.find('\n') + 1), expected);
}

// When the time ends the text it is set in asterisks with an extra space before them, so "Updated
// %s" gives two spaces. With words after it, as in "%s ago", it is inserted plain, and a text
// without a placeholder comes back unchanged.
TEST(FormBuilderTexts, UpdateTimeEmphasisesATrailingTimeAgo) {
    const struct {
        const char* translation;
        const char* expected;
    } cases[] = {
        {"Updated %s", "Updated  *5 min*"},
        {"Updated %@", "Updated  *5 min*"},
        {"%s ago", "5 min ago"},
        {"No time", "No time"},
        {"Updated *%s", "Updated * *5 min*"},
        {"%s, %s", "5 min, "},  // a second placeholder has no argument: it stays empty
    };
    for (const auto& c : cases)
        EXPECT_EQ(KLVSpotForecastFormBuilder::updateTimeText(c.translation, "5 min"), c.expected) << c.translation;
}

// The last path component is lowercased and appended to a fixed prefix; a query and a trailing
// slash are dropped. A component of ".." or one with encoded slashes adds nothing, so the result
// is the bare prefix, the same as for no URL.
TEST(FormBuilderTexts, ProfileImageNameTakesOnlyAPlainLastComponent) {
    const struct {
        std::optional<std::string> url;
        std::string expected;
    } cases[] = {
        {"https://cdn.example/icons/Kite.PNG", "spot_details_select_profile_kite.png"},
        {"https://cdn.example/icons/snow?v=2", "spot_details_select_profile_snow"},
        {"https://cdn.example/icons/surf/", "spot_details_select_profile_surf"},
        {"https://cdn.example/icons/..", "spot_details_select_profile_"},
        {"https://cdn.example/icons/a%2F..%2Fb", "spot_details_select_profile_"},
        {std::nullopt, "spot_details_select_profile_"},
    };
    for (const auto& c : cases) EXPECT_EQ(KLVSpotForecastFormBuilder::profileImageName(c.url), c.expected) << c.url.value_or("none");
}

// The flag's value is reported as a user property even when it is off: "0" must be there after the
// first call. Had nothing been reported, operator[] would yield an empty string and the comparison
// would fail.
TEST_F(FormBuilderTest, OptionsRowFollowsTheProfileButtonFlag) {
    auto state = baseState();
    state.setSelectedProfile(profile("1", 1, "Kite", "https://cdn.example/icons/Kite"));
    auto options = builder().p_forecastOptionsRow(state);
    EXPECT_FALSE(options->showSelectProfileButton);
    EXPECT_EQ(properties["ab_sport_profiles_on_spot"], "0");
    ab.flags["abSportProfilesOnSpot"] = 1;
    options = builder().p_forecastOptionsRow(state);
    EXPECT_TRUE(options->showSelectProfileButton);
    EXPECT_EQ(options->imageName, "spot_details_select_profile_kite");
    EXPECT_EQ(options->compareTip->tipId(), "spot_compare_button");
}

TEST_F(FormBuilderTest, ActionButtons) {
    const double a = KLVAppTheme::defaultTheme()->topPadding();
    struct Case {
        const char* name;
        std::int64_t spotInfoType;
        bool hide;
        bool canEditAlert;
        std::vector<std::string> rows;
    };
    // Type 0 drops the info row together with the line after it, so a list never begins with a
    // separator. Hiding the menu removes history, route and alert, even where the alert may be
    // edited.
    const Case cases[] = {
        {"spot info from the reply", 1, false, true,
         {"forecast-spotInfoButton", "line", "forecast-spotHistoryButton", "line", "forecast-routeTo", "forecast-windAlert"}},
        {"web page of a spot without tags", 3, false, false,
         {"forecast-spotInfoButton-webPage-empty", "line", "forecast-spotHistoryButton", "line", "forecast-routeTo"}},
        {"no spot info: no separator before history", 0, false, false,
         {"forecast-spotHistoryButton", "line", "forecast-routeTo"}},
        {"menu hidden", 2, true, true, {"forecast-spotInfoButton-webPage"}},
        {"menu hidden, no spot info", 0, true, true, {}},
    };
    for (const auto& c : cases) {
        // Set in every round, because ab is shared by all cases and would otherwise keep the
        // previous value.
        ab.flags["hideMenuUnderTable"] = c.hide;
        auto state = baseState();
        state.spotInfoType = c.spotInfoType;
        state.isCanEditWindAlert = c.canEditAlert;
        const auto actions = builder().actionButtonsForState(state, spot);
        EXPECT_EQ(names(actions), c.rows) << c.name;
        // The empty list was already compared by name, and calling front() on it would be
        // undefined.
        if (actions.empty()) continue;
        auto first = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(actions.front());
        ASSERT_NE(first, nullptr) << c.name;
        // Masks the two low bits, which the first row must have; other bits may be set as well
        // when it is also the last.
        EXPECT_EQ(first->contentBGCornerType & 3u, 3u) << c.name;
        // Four thirds of the padding: a padding of 12 would give 16.
        EXPECT_DOUBLE_EQ(first->style->contentInsets.top, a + a / 3) << c.name;
        if (c.hide) {
            EXPECT_EQ(first->contentBGCornerType, 15u) << c.name;  // first and last
            EXPECT_DOUBLE_EQ(first->style->forcedHeight, a + 52) << c.name;
        }
    }
}

// The same type 3 state gives a row for a spot with an ID and null for one without, so callers
// must expect null.
TEST_F(FormBuilderTest, SpotInfoBadgeAndEmptyWebPageWithoutId) {
    auto state = baseState();
    state.spotInfoType = 3;
    state.isSpotInfoNewBadge = true;
    auto info = builder().p_spotInfo(state, spot);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->details, std::optional<std::string>("NEW"));
    KLVSpotViewModel point;
    EXPECT_EQ(builder().p_spotInfo(state, point), nullptr);
}

// No chat room means no button. With a room but no unread messages the details stay unset rather
// than showing "0". The row stands alone, so all four corner bits are set: 1 + 2 + 4 + 8 = 15.
TEST_F(FormBuilderTest, ChatButtonShowsTheUnreadCount) {
    auto state = baseState();
    EXPECT_EQ(builder().p_chatButton(state), nullptr);
    state.chatRoom = std::make_shared<KLVChatRoomRef>(KLVChatRoomRef{.roomID = "r1"});
    auto chat = builder().p_chatButton(state);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->details, std::nullopt);
    EXPECT_EQ(chat->contentBGCornerType, 15u);
    state.chatUnreadCount = 7;
    EXPECT_EQ(builder().p_chatButton(state)->details, std::optional<std::string>("7"));
}

}  // namespace
}  // namespace kelvra::testing
