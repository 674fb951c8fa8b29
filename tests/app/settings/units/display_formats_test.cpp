// Every kind of figure the screens show, written in the session's units and clock: the metric set
// with the 24-hour clock and the imperial set with the 12-hour clock.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/yq_session.h"
#include "app/core/yq_session_clock_texts.h"
#include "app/form/cells/segments/klv_slider_cell.h"
#include "app/forecast/units.h"
#include "app/settings/units/klv_units_settings_view_model_builder.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {
namespace {

// Runs one table of figures through the shared session twice, once with the metric set and once
// with the imperial one, and compares the text. SetUp installs fixed unit words, an en_US locale
// and a UTC system zone, so the expected strings do not depend on the machine. useUnits then
// switches the session, and the table's callables read it afresh. TearDown takes the installed
// globals away and leaves the session on the metric set.
class DisplayFormatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable",
              {{"unit_kmh_short", "km/h"}, {"unit_knots_short", "kts"}, {"unit_celsium", "°C"}, {"unit_fahrenheit", "°F"},
               {"unit_hPa", "hPa"}, {"unit_inHg", "inHg"}, {"unit_km_short", "km"}, {"unit_miles_short", "mi"},
               {"unit_meter_short", "m"}, {"unit_feet_short", "ft"}, {"unit_mm", "mm"}, {"unit_inches", "inches"},
               {"unit_inches_short", "in"}, {"your_weight", "Weight"}, {"units_kg_short", "kg"},
               {"units_lbs_short", "lbs"}}}},
            "en")));
        Locale::installCurrent(Locale("en_US"));
        TimeZone::installSystem(*TimeZone::named("UTC"));
    }
    void TearDown() override {
        TimeZone::installSystem(std::nullopt);
        Locale::installCurrent(std::nullopt);
        LocalizedStrings::install(nullptr);
        useUnits(false);
    }

    // The session has no separate weight switch here: the weight row picks pounds when the
    // temperature unit is Fahrenheit, so this call changes the weight text too.
    static void useUnits(bool imperial) {
        const auto s = YQSession::session();
        s->setWindSpeedUnit(imperial ? KLVWindSpeedUnitKnots : KLVWindSpeedUnitKMH);
        s->setTemperatureUnit(imperial ? YQTemperatureUnitFahrenheit : YQTemperatureUnitCelsius);
        s->setAirPressureUnit(imperial ? YQAirPressureUnitInHg : YQAirPressureUnitHPa);
        s->setDistanceUnit(imperial ? YQDistanceUnitMiles : YQDistanceUnitKm);
        s->setHeightUnit(imperial ? YQHeightUnitFeet : YQHeightUnitMeters);
        s->setPrateUnit(imperial ? YQPrateUnitInches : YQPrateUnitMM);
        s->setTimeUnit(imperial ? YQTimeUnit12 : YQTimeUnit24);
    }

    // The weight as the units screen's slider writes it.
    static std::string weightText(float kilograms) {
        // A new builder for each call, because a slider row keeps the weight unit it was built
        // with.
        const KLVViewModelArray rows = KLVUnitsSettingsViewModelBuilder(YQSession::session()).viewModels();
        for (const auto& vm : *rows) {
            if (vm->identifier() != KLVUnitsWeightSelectorID) continue;
            if (auto slider = std::dynamic_pointer_cast<KLVSliderViewModel>(vm)) return slider->valueToString(kilograms);
        }
        // Reached when the row is absent or is not a slider. It equals neither expected text, so
        // the comparison fails instead of dereferencing null.
        return "?";
    }
};

TEST_F(DisplayFormatsTest, EveryKindOfFigureFollowsTheSessionsUnitsAndClock) {
    const Date evening(1797368700.0);  // 15 Dec 2026 21:05 UTC
    const auto s = YQSession::session();
    // Inputs are in base units. 10 m/s is 36 km/h or 19.4 knots, written 19; 293.15 K is 20 °C or
    // 68 °F; 12345 m is 7.67 miles, written 8; 2.5 mm is 0.098 inches, written 0.10.
    const struct {
        const char* kind;
        // A callable rather than a string: the text has to be produced after useUnits has run, not
        // while the table is being built.
        std::function<std::string()> text;
        const char* metric;
        const char* imperial;
    } cases[] = {
        {"speed", [&] { return s->windSpeedString(10) + " " + s->windSpeedUnitStringShort(); }, "36 km/h", "19 kts"},
        {"temperature", [&] { return s->tempStringWithSignDegreeOnlyAndUnits(293.15f); }, "+20°C", "+68°F"},
        {"pressure", [&] { return s->airPressureWithUnitsString(101325); }, "1013 hPa", "29.92 inHg"},
        {"distance", [&] { return s->distanceWithUnitString(12345); }, "12 km", "8 mi"},
        {"height", [&] { return s->heightWithUnitString(3); }, "3.0m", "9.8ft"},
        {"precipitation", [&] { return s->prateWithUnitString(2.5f); }, "2.5 mm", "0.10 inches"},
        {"weight", [] { return weightText(70); }, "Weight 70 kg", "Weight 154 lbs"},
        {"time alone", [&] { return klvLocalTimeText(evening); }, "21:05", "09:05 PM"},
        {"time at a place", [&] { return s->timeStringWithAmPmForDate(evening, 3600); }, "22:05", "10:05 PM"},
        {"date and time", [&] { return klvLocalDateAndTimeText(evening); }, "Dec 15, 2026, 21:05",
         "Dec 15, 2026, 09:05 PM"},
    };
    for (const bool imperial : {false, true}) {
        useUnits(imperial);
        for (const auto& c : cases) EXPECT_EQ(c.text(), imperial ? c.imperial : c.metric) << c.kind;
    }
}

}  // namespace
}  // namespace kelvra
