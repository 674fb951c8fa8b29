// The units settings screen over a session of its own: the selection each control shows, what a
// choice stores, posts and logs, an unknown control, and the weight row in kilograms and pounds.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_event_logger_new.h"
#include "app/analytics/klv_log.h"
#include "app/core/yq_session.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/cells/segments/klv_slider_cell.h"
#include "app/settings/units/klv_units_settings_assembly.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"
#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// Drives the units screen from the form action down to storage. The fixture owns a session over
// defaults in a temporary directory; open() builds the screen on that session, and choose() sends
// a segment change through the screen's ddm. Results are read back from four places: the defaults,
// the event sink, the notification centre and the in-memory log. Since row(), choose() and
// selected() read the screen, open() has to come before them.
class UnitsSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures this copy of the shared pointer, not the fixture, so the vector stays
        // alive for as long as the sink does.
        auto events = events_;
        (void)KLVEventLoggerNew::logger();  // made first: making it may replace the sink
        KLVEventLoggerNew::setEventSink(
            [events](const std::string& name, Date, const nlohmann::json&) { events->push_back(name); });
        KlvLog::setDefault(std::make_shared<KlvLog>(log));
    }
    // The sink and the default log are process-wide, so they are reset here to keep later tests
    // from writing into this fixture's recorders.
    void TearDown() override {
        KLVEventLoggerNew::setEventSink(nullptr);
        KlvLog::setDefault(nullptr);
    }

    // The screen, loaded, over the test's session.
    std::shared_ptr<KLVUnitsSettingsViewController> open() {
        screen = KLVUnitsSettingsAssembly::viewSettings(session);
        screen->loadViewIfNeeded();
        return screen;
    }
    // Gives null both when no row has the identifier and when the row is of another type than T.
    // Only the first row with the identifier is considered.
    template <class T>
    std::shared_ptr<T> row(const std::string& id) const {
        for (const auto& vm : *screen->viewModels()) {
            if (vm->identifier() == id) return std::dynamic_pointer_cast<T>(vm);
        }
        return nullptr;
    }
    // What the segment cell sends when an item is tapped.
    void choose(const std::string& control, const std::string& item) {
        // A failed ASSERT leaves choose() only. The calling test carries on, and its own checks
        // then report the missing change.
        auto vm = row<KLVSegmentViewModel>(control);
        ASSERT_TRUE(vm) << control;
        // The payload is the whole new selection as a set of item identifiers, here with a single
        // member.
        screen->ddm()->sendAction(KLVFormActionEnum::segmentChangedValue(), nullptr, vm, std::set<std::string>{item});
    }
    // "?" stands for a missing control as well as for a selection that is empty or has several
    // items, so a comparison with a real identifier fails in those cases.
    std::string selected(const std::string& control) const {
        auto vm = row<KLVSegmentViewModel>(control);
        return vm && vm->selectedItemIDs.size() == 1 ? *vm->selectedItemIDs.begin() : "?";
    }

    // Declaration order matters: the defaults take a path inside dir and the session takes the
    // defaults. Destruction runs in reverse, so the session goes before the defaults and the
    // directory goes last.
    testing::TempDir dir;
    UserDefaults defaults{dir / "defaults.json"};
    std::shared_ptr<YQSession> session = std::make_shared<YQSession>(defaults);
    std::shared_ptr<KLVUnitsSettingsViewController> screen;
    std::shared_ptr<std::vector<std::string>> events_ = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<KlgMemoryLog> log = std::make_shared<KlgMemoryLog>();
};

// The session is filled before open(), because the rows take their selection when the screen is
// built. The two bar types differ (2 and 3), so a mix-up of the two bars would show.
TEST_F(UnitsSettingsTest, ListsTheGroupsInOrderWithTheStoredSelection) {
    session->setShowWeatherWidgetOnMain(false);
    session->setWidgetBarType(2);
    session->setFavoritesWidgetBarType(3);
    session->setWindSpeedUnit(4);
    session->setAirPressureUnit(1);
    session->setIsEveryHourForecastEnabled(true);
    open();
    std::vector<std::string> ids;
    for (const auto& vm : *screen->viewModels()) ids.push_back(vm->identifier());
    // Compares order and completeness at once. Identifiers are matched by exact text, so
    // "pressuse-selector" has to be spelled this way wherever the row is looked up. The weight row
    // has no header of its own.
    EXPECT_EQ(ids, (std::vector<std::string>{
                       "widget-header", "widget-selector", "fav-widget-header", "fav-widget-selector", "speed-header",
                       "speed-selector", "temp-header", "temp-selector", "pressure-header", "pressuse-selector",
                       "distance-header", "distance-selector", "height-header", "height-selector", "prate-header",
                       "prate-selector", "time-header", "time-selector", "forecast-header", "forecast-selector",
                       "weight-selector"}));
    EXPECT_EQ(screen->title(), text::uppercase(localizedString("app_settings_units")));
    EXPECT_EQ(row<KLVDetailedLabelViewModel>("speed-header")->title, localizedString("title_speed"));
    // The pressure key carries the forecast table's step placeholder; the header names the quantity.
    EXPECT_EQ(row<KLVDetailedLabelViewModel>("pressure-header")->title, "Pressure");

    // A hidden weather widget shows "off" whatever bar is stored.
    EXPECT_EQ(selected("widget-selector"), "0");
    EXPECT_EQ(selected("fav-widget-selector"), "3");
    EXPECT_EQ(selected("speed-selector"), "4");
    EXPECT_EQ(selected("pressuse-selector"), "1");
    EXPECT_EQ(selected("forecast-selector"), "1");

    struct Count {
        const char* control;
        std::size_t items;
    };
    for (const Count& c : {Count{"widget-selector", 4}, Count{"speed-selector", 5}, Count{"temp-selector", 3},
                           Count{"pressuse-selector", 3}, Count{"height-selector", 2}, Count{"prate-selector", 2}}) {
        EXPECT_EQ(row<KLVSegmentViewModel>(c.control)->items.size(), c.items) << c.control;
    }
    const auto speed = row<KLVSegmentViewModel>("speed-selector");
    // In the speed control the position equals the unit's value: item 3 carries the text of unit
    // 3. The forecast control below does not follow that pattern.
    EXPECT_EQ(speed->items[3]->title(), YQSession::windSpeedUnitStringForUnit(3));
    // Bars: "off" as text, then three icons without titles.
    const auto bars = row<KLVSegmentViewModel>("widget-selector");
    EXPECT_EQ(bars->items[0]->title(), localizedString("main_today_widget_cfg_off"));
    EXPECT_FALSE(bars->items[1]->title());
    // The 1-hour step comes first although its identifier is 1.
    const auto forecast = row<KLVSegmentViewModel>("forecast-selector");
    // ASSERT, since the lines below index both items.
    ASSERT_EQ(forecast->items.size(), 2u);
    EXPECT_EQ(forecast->items[0]->identifier(), "1");
    EXPECT_EQ(forecast->items[0]->title(), localizedString("title_forecastPeriod1H"));
    EXPECT_EQ(forecast->items[1]->identifier(), "0");
}

TEST_F(UnitsSettingsTest, EachChoiceGoesToItsSettingAndOnlyTheBarsAreLogged) {
    session->setShowWeatherWidgetOnMain(false);
    std::vector<std::string> posted;
    // Only the address of this variable is used, as the observer's identity for adding and
    // removing.
    const int token = 0;
    // All three notifications are observed in each case, so one posted by the wrong setting shows
    // up as an extra entry.
    for (const char* name : {kEventDidUnitChanged, KLVSessionDidChangeWeatherWidgetNotifications,
                             KLVSessionDidChangeFavoritesWidgetNotification}) {
        NotificationCenter::defaultCenter().addObserver(&token, name,
                                                        [&posted](const Notification& n) { posted.push_back(n.name); });
    }
    open();
    // One choice and its expected traces: the integer under the defaults key, then the exact lists
    // of logged events and posted notifications. An empty events list means that nothing may be
    // logged.
    struct Case {
        const char* control;
        const char* item;
        const char* key;
        std::int64_t stored;
        std::vector<std::string> events;
        std::vector<std::string> posted;
    };
    // The first case starts from a hidden weather widget, so the choice stores the bar type and
    // also turns the widget on; two notifications are expected. The favourites bar posts one.
    const Case cases[] = {
        {"widget-selector", "1", "kYQSessionWeatherWidgetBarTypeKey", 1, {"weather_widget_bar_wind"},
         {KLVSessionDidChangeWeatherWidgetNotifications, KLVSessionDidChangeWeatherWidgetNotifications}},
        {"fav-widget-selector", "0", "kYQSessionFavoritesWidgetBarTypeKey", 0, {"favorites_widget_bar_undefined"},
         {KLVSessionDidChangeFavoritesWidgetNotification}},
        {"speed-selector", "3", "kWindSpeedUnitKey", 3, {}, {kEventDidUnitChanged}},
        {"temp-selector", "2", "kTemperatureUnitKey", 2, {}, {kEventDidUnitChanged}},
        {"pressuse-selector", "2", "kAirPressureUnitKey", 2, {}, {kEventDidUnitChanged}},
        {"distance-selector", "2", "kDistanceUnitKey", 2, {}, {kEventDidUnitChanged}},
        {"height-selector", "1", "kHeightUnitKey", 1, {}, {kEventDidUnitChanged}},
        {"prate-selector", "1", "kPrateUnitKey", 1, {}, {kEventDidUnitChanged}},
        {"time-selector", "1", "kTimeUnitKey", 1, {}, {kEventDidUnitChanged}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Both recorders accumulate, so they are emptied before each choice; otherwise the exact
        // list comparisons would include the previous case.
        events_->clear();
        posted.clear();
        choose(c.control, c.item);
        // Read through the defaults rather than the session, which pins the storage key as well as
        // the value.
        EXPECT_EQ(defaults.integer(c.key), c.stored);
        EXPECT_EQ(*events_, c.events);
        EXPECT_EQ(posted, c.posted);
    }
    // The observer holds a reference to the local posted, so it has to be removed before this
    // function returns.
    NotificationCenter::defaultCenter().removeObserver(&token);
    EXPECT_TRUE(session->showWeatherWidgetOnMain());

    // Hourly steps are switched on first, so that the following "0" is seen to switch them off.
    choose("forecast-selector", "1");
    EXPECT_TRUE(session->isEveryHourForecastEnabled());
    choose("forecast-selector", "0");
    EXPECT_FALSE(session->isEveryHourForecastEnabled());
    // The loop left the weather widget shown; "0" hides it again and has its own event name.
    choose("widget-selector", "0");
    EXPECT_FALSE(session->showWeatherWidgetOnMain());
    EXPECT_EQ(events_->back(), "weather_widget_bar_off");
}

// Calls the interactor directly, without a screen. "pressure-selector" is one letter away from the
// listed "pressuse-selector" and is not accepted as the same control.
TEST_F(UnitsSettingsTest, AnUnknownControlIsLoggedAndNothingStored) {
    KLVUnitsSettingsInteractor interactor(session);
    // A snapshot of the whole dictionary catches a write under any key, not just the pressure one.
    const auto before = defaults.dictionaryRepresentation();
    interactor.setSelectedItemIdentfier(1, "pressure-selector");
    EXPECT_EQ(defaults.dictionaryRepresentation(), before);
    const auto records = log->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, KlgLogLevel::error);
    EXPECT_EQ(records[0].message, "Cant save changes for vm: pressure-selector");
}

// First the static text function, then a live row. 70 kg is 154.3 pounds and reads 154; 70.9 kg
// reads 70, so the fraction is dropped rather than rounded; 20 kg is 44.09 pounds and reads 44.
TEST_F(UnitsSettingsTest, TheWeightReadsInTheUnitOfTheOpeningAndStoresKilograms) {
    const std::string kg = localizedString("units_kg_short"), lbs = localizedString("units_lbs_short");
    const std::string weight = localizedString("your_weight");
    struct Case {
        float kilograms;
        bool pounds;
        std::string text;
    };
    for (const Case& c : {Case{70, false, weight + " 70 " + kg}, Case{70, true, weight + " 154 " + lbs},
                          Case{70.9f, false, weight + " 70 " + kg}, Case{20, true, weight + " 44 " + lbs}}) {
        EXPECT_EQ(KLVUnitsSettingsViewModelBuilder::weightText(c.kilograms, c.pounds), c.text) << c.kilograms;
    }

    // Fahrenheit is what makes the weight row read in pounds, and it has to be set before the
    // screen is built.
    session->setTemperatureUnit(YQTemperatureUnitFahrenheit);
    open();
    auto slider = row<KLVSliderViewModel>("weight-selector");
    EXPECT_FLOAT_EQ(slider->value, 70);  // nothing stored yet
    EXPECT_EQ(slider->minValue, 20);
    EXPECT_EQ(slider->maxValue, 120);
    // The slider's value stays in kilograms while its step is one pound, about 0.4536 kg, so one
    // step moves the displayed figure by about one pound.
    EXPECT_NEAR(slider->step, 1 / 2.20462262185, 1e-6);
    EXPECT_EQ(slider->valueToString(70), weight + " 154 " + lbs);
    // Changing the temperature unit later does not change the open row.
    choose("temp-selector", "0");
    EXPECT_EQ(slider->valueToString(70), weight + " 154 " + lbs);

    // The action carries kilograms even though the row reads in pounds, and 81.5 is stored without
    // conversion.
    screen->ddm()->sendAction(KLVFormActionEnum::sliderChangedValue(), nullptr, slider, 81.5f);
    EXPECT_FLOAT_EQ(session->riderWeight(), 81.5f);
    EXPECT_TRUE(events_->empty());
}

}  // namespace
}  // namespace kelvra
