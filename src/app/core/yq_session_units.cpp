// Unit conversions and display formats of the session.

#include <array>
#include <cmath>
#include <map>
#include <mutex>

#include "app/categories/text_format_helper.h"
#include "app/core/yq_session.h"
#include "app/core/yq_session_clock_texts.h"
#include "app/forecast/units.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {
namespace {

// The size N is taken from the table, so the bounds check follows when a key is added. The unit
// comes in as 64 bits, which holds the 32-bit units and the precipitation unit alike without
// narrowing. A value outside the table gives an empty text.
template <std::size_t N>
std::string labelFor(const std::array<const char*, N>& keys, std::int64_t unit) {
    if (unit < 0 || unit >= static_cast<std::int64_t>(N)) return {};
    return localizedString(keys[static_cast<std::size_t>(unit)]);
}

// In this and the following label tables the position of a key is the stored unit number, so an
// inserted or reordered entry would relabel preferences already saved. For example, a stored
// temperature unit of 1 picks the second key, "unit_fahrenheit".
constexpr std::array<const char*, 5> kWindLong{"unit_ms", "unit_mph", "unit_kmh", "unit_knots", "unit_bft"};
constexpr std::array<const char*, 5> kWindShort{"unit_ms_short", "unit_mph_short", "unit_kmh_short",
                                                "unit_knots_short", "unit_bft_short"};
constexpr std::array<const char*, 3> kTemperature{"unit_celsium", "unit_fahrenheit", "unit_kelvin"};
constexpr std::array<const char*, 3> kAirPressure{"unit_hPa", "unit_inHg", "unit_mmHg"};
constexpr std::array<const char*, 3> kDistanceLong{"unit_km", "unit_miles", "unit_nauticalMiles"};
constexpr std::array<const char*, 3> kDistanceShort{"unit_km_short", "unit_miles_short", "unit_nauticalMiles_short"};
constexpr std::array<const char*, 2> kHeightLong{"unit_meter", "unit_feet"};
constexpr std::array<const char*, 2> kHeightShort{"unit_meter_short", "unit_feet_short"};
constexpr std::array<const char*, 2> kPrateLong{"unit_mm", "unit_inches"};
// Millimetres share their key with the long table; the inches alone have a separate short label.
constexpr std::array<const char*, 2> kPrateShort{"unit_mm", "unit_inches_short"};

// Entry i names the direction i * 22.5 degrees clockwise from north, which windDirectionString
// relies on when it turns an angle into an index.
constexpr std::array<const char*, 16> kDirections{"N",  "NNE", "NE", "ENE", "E",  "ESE", "SE", "SSE",
                                                  "S",  "SSW", "SW", "WSW", "W",  "WNW", "NW", "NNW"};

// One formatter per pattern and locale, in GMT. A formatter is fixed once made, so the
// formatters are shared between threads safely; only the table is locked.
const DateFormatter& gmtFormatter(const std::string& pattern) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::unique_ptr<DateFormatter>> formatters;
    // The locale is looked up on each call and is part of the key, so after a change of locale a
    // new formatter is made instead of an old one being reused.
    const Locale locale = Locale::current();
    std::lock_guard lock(mutex);
    // A missing key creates an empty slot that the next line fills. Entries are not removed, and
    // each formatter sits behind its own pointer, so the returned reference stays valid after the
    // lock is released and while the table grows.
    auto& slot = formatters[{pattern, locale.identifier()}];
    if (!slot) slot = std::make_unique<DateFormatter>(pattern, locale, TimeZone::gmt());
    return *slot;
}

}  // namespace

// --- Wind ------------------------------------------------------------------------------------------

float YQSession::windSpeedFromWindSpeedMS(float ms) {
    // Metres per second and unit numbers outside the enumeration both reach the default and return
    // the speed unconverted.
    switch (windSpeedUnit()) {
        case KLVWindSpeedUnitMPH: return static_cast<float>(ZTMUnit::mphFromMS(ms));
        case KLVWindSpeedUnitKMH: return static_cast<float>(ZTMUnit::kmhFromMS(ms));
        case KLVWindSpeedUnitKnots: return static_cast<float>(ZTMUnit::knotsFromMS(ms));
        case KLVWindSpeedUnitBeaufort: return static_cast<float>(ZTMUnit::bftFromMS(ms));
        default: return ms;
    }
}

// The reverse of windSpeedFromWindSpeedMS: the value is taken to be in the user's current unit and
// comes back in metres per second. An unknown unit gives 0 here, whereas the forward conversion
// passes the speed through.
float YQSession::windSpeedMSFromWindSpeedHZ(float value) {
    double ms;
    switch (windSpeedUnit()) {
        case KLVWindSpeedUnitMS: ms = value; break;
        case KLVWindSpeedUnitMPH: ms = ZTMUnit::msFromMph(value); break;
        case KLVWindSpeedUnitKMH: ms = ZTMUnit::msFromKmh(value); break;
        case KLVWindSpeedUnitKnots: ms = ZTMUnit::msFromKnots(value); break;
        case KLVWindSpeedUnitBeaufort: ms = ZTMUnit::msFromBft(value); break;
        default: return 0;
    }
    // Below 0, and no number at all (a negative Beaufort number), give 0.
    return ms > 0 ? static_cast<float>(ms) : 0.0f;
}

// Rounds to the steps shown to the user. In metres per second these are halves: 7.3 doubles to
// 14.6, rounds to 15 and gives 7.5. A Beaufort number is cut down, not rounded, so 5.8 is still
// force 5.
double YQSession::windSpeedValueForWindSpeedMS(float ms) {
    switch (windSpeedUnit()) {
        case KLVWindSpeedUnitMS: return std::round(static_cast<double>(ms) * 2) / 2;
        case KLVWindSpeedUnitMPH: return std::round(ZTMUnit::mphFromMS(ms));
        case KLVWindSpeedUnitKMH: return std::round(ZTMUnit::kmhFromMS(ms));
        case KLVWindSpeedUnitKnots: return std::round(ZTMUnit::knotsFromMS(ms));
        case KLVWindSpeedUnitBeaufort: return std::floor(ZTMUnit::bftFromMS(ms));
        default: return ms;
    }
}

// Lists the speeds from 0 up to 40 m/s in the user's unit, both ends included. In metres per
// second the step is 0.5, which gives 81 values. The steps match the rounding of
// windSpeedValueForWindSpeedMS, so the two should be changed together.
std::vector<double> YQSession::speedValueForColorpicker() {
    const double step = windSpeedUnit() == KLVWindSpeedUnitMS ? 0.5 : 1.0;
    const double top = windSpeedValueForWindSpeedMS(40);
    std::vector<double> values;
    // Each value is computed from the index instead of by repeated addition, so no rounding error
    // builds up along the list.
    for (int i = 0; i * step <= top; ++i) values.push_back(i * step);
    return values;
}

std::string YQSession::windSpeedString(float ms) { return windSpeedString(ms, windSpeedUnit()); }

std::string YQSession::windSpeedStringForColorProfile(float ms) { return windSpeedString(ms); }

// The unit is a parameter, so a speed can be formatted in a unit other than the stored preference;
// the one-argument overload passes the preference in.
std::string YQSession::windSpeedString(float ms, std::int32_t unit) {
    return KLVWindSpeedTextFormatter(unit, false).stringForValue(ms);
}

std::string YQSession::windSpeedUnitString() { return windSpeedUnitStringForUnit(windSpeedUnit()); }
std::string YQSession::windSpeedUnitStringShort() { return windSpeedUnitStringShortForUnit(windSpeedUnit()); }
std::string YQSession::windSpeedUnitStringForUnit(std::int32_t unit) { return labelFor(kWindLong, unit); }
std::string YQSession::windSpeedUnitStringShortForUnit(std::int32_t unit) { return labelFor(kWindShort, unit); }

std::string YQSession::windDirectionString(float degrees) {
    // A direction that is no number has no name (and would never leave the loops below).
    if (!std::isfinite(degrees)) return {};
    // Half a turn is added to name the opposite direction: 90 becomes 270, and (270 + 11.25) /
    // 22.5 = 12.5 gives index 12, "W".
    float d = degrees + 180.0f;
    // Large angles are reduced in one step. The loops below would need many rounds for them, and
    // for a huge float subtracting 360 would not change the value at all. The remainder keeps its
    // sign, so a negative one is still lifted by the first loop.
    if (std::fabs(d) > 3600.0f) d = std::fmod(d, 360.0f);
    while (d < 0) d += 360.0f;
    while (d > 360.0f) d -= 360.0f;
    // Adding half a sector centres each name on its direction, so "N" covers 348.75 up to 11.25
    // degrees. Here d can be as much as 360, which gives 16.5 and index 16; the next line folds
    // that back to "N", and one subtraction is enough.
    int i = static_cast<int>(std::floor((d + 11.25f) / 22.5f));
    if (i >= 16) i -= 16;
    return kDirections[static_cast<std::size_t>(i)];
}

// --- Temperature -----------------------------------------------------------------------------------

double YQSession::tempFromTempKelvin(double kelvin) {
    // A unit outside the enumeration leaves the value in kelvin, while tempUnitString gives an
    // empty label for it.
    switch (temperatureUnit()) {
        case YQTemperatureUnitCelsius: return ZTMUnit::celsiumFromKlevin(kelvin);
        case YQTemperatureUnitFahrenheit: return ZTMUnit::fahrenheitFromKlevin(kelvin);
        case YQTemperatureUnitKelvin: return ZTMUnit::kelvinFromKlevin(kelvin);
        default: return kelvin;
    }
}

std::string YQSession::tempStringWithDegreeOnly(float kelvin) {
    return KLVTextFormatHelper::tempShortFormatter()(tempFromTempKelvin(kelvin));
}

std::string YQSession::tempStringWithSignDegreeOnly(float kelvin) {
    return KLVTextFormatHelper::tempShortWithSignFormatter()(tempFromTempKelvin(kelvin));
}

std::string YQSession::tempStringWithSignDegreeOnlyAndUnits(float kelvin) {
    // Number and label are joined without a space, unlike the pressure and distance texts. The
    // formatter used here differs from the one in tempStringWithSignDegreeOnly because the unit
    // label is appended separately.
    return stringWithFormat("%@%@", {KLVTextFormatHelper::tempShortOnlyValueWithSignFormatter()(tempFromTempKelvin(kelvin)),
                                     tempUnitString()});
}

std::string YQSession::tempUnitString() { return tempUnitStringForUnit(temperatureUnit()); }
std::string YQSession::tempUnitStringForUnit(std::int32_t unit) { return labelFor(kTemperature, unit); }

// --- Air pressure ----------------------------------------------------------------------------------

double YQSession::airPressureFromPa(double pa) {
    // An unknown unit gives 0, not the pascals passed in; airPressureString returns an empty text
    // in that case, so this 0 is not shown as a reading.
    switch (airPressureUnit()) {
        case YQAirPressureUnitHPa: return ZTMUnit::hectoPascalsFromPascals(pa);
        case YQAirPressureUnitInHg: return ZTMUnit::inchesOfMercuryFromPascals(pa);
        case YQAirPressureUnitMmHg: return ZTMUnit::milimetersOfMercuryFromPascals(pa);
        default: return 0;
    }
}

// Inches of mercury need two decimals because one hectopascal is only about 0.03 of them: 101325
// Pa reads "1013" in hPa and "29.92" in inHg.
std::string YQSession::airPressureString(float pa) {
    const auto unit = airPressureUnit();
    const double value = airPressureFromPa(pa);
    switch (unit) {
        case YQAirPressureUnitHPa:
        case YQAirPressureUnitMmHg: return formatNumber("%.0f", value);
        case YQAirPressureUnitInHg: return formatNumber("%.2f", value);
        default: return {};
    }
}

std::string YQSession::airPressureWithUnitsString(float pa) {
    return stringWithFormat("%@ %@", {airPressureString(pa), airPressureUnitString()});
}

std::string YQSession::airPressureUnitString() { return airPressureUnitStringForUnit(airPressureUnit()); }
std::string YQSession::airPressureUnitStringForUnit(std::int32_t unit) { return labelFor(kAirPressure, unit); }

// --- Distance ----------------------------------------------------------------------------------------

float YQSession::distanceInUnitsFromMeters(double metres) {
    // For an unknown unit the metres are returned as they are.
    switch (distanceUnit()) {
        case YQDistanceUnitKm: return static_cast<float>(ZTMUnit::kilometersFromMeters(metres));
        case YQDistanceUnitMiles: return static_cast<float>(ZTMUnit::milesFromMeters(metres));
        case YQDistanceUnitNauticalMiles: return static_cast<float>(ZTMUnit::nauticalMilesFromMeters(metres));
        default: return static_cast<float>(metres);
    }
}

std::string YQSession::distanceWithUnitString(float metres) {
    // Zero and negative distances count as unknown and show a question mark before the unit.
    if (metres <= 0) return stringWithFormat("? %@", {distanceUnitStringShort()});
    const double value = distanceInUnitsFromMeters(metres);
    // The bound is compared in metres before conversion, so the number style changes at the same
    // real distance in each unit: 5 km, about 3.1 miles or about 2.7 nautical miles.
    const std::string number = metres < 5000 ? KLVTextFormatHelper::shortStringFromValueNumberOfSymbols(value, 1)
                                             : KLVTextFormatHelper::ceilShortStringFromValue(value);
    return stringWithFormat("%@ %@", {number, distanceUnitStringShort()});
}

// Uses the short labels for the current preference, while distanceUnitStringForUnit below returns
// the long ones; the height functions are split the same way.
std::string YQSession::distanceUnitStringShort() { return labelFor(kDistanceShort, distanceUnit()); }
std::string YQSession::distanceUnitStringForUnit(std::int32_t unit) { return labelFor(kDistanceLong, unit); }

// --- Height ------------------------------------------------------------------------------------------

float YQSession::heightFromMeter(float metres) {
    // Feet are the one case that converts; every other stored value is treated as metres.
    return heightUnit() == YQHeightUnitFeet ? static_cast<float>(ZTMUnit::feetFromMeters(metres)) : metres;
}

// The reverse of heightFromMeter: a height in the user's unit comes back in metres.
float YQSession::heightFromHZ(float value) {
    return heightUnit() == YQHeightUnitFeet ? static_cast<float>(ZTMUnit::metersFromFeet(value)) : value;
}

std::string YQSession::heightString(double metres) {
    // In single precision, so that 9.95 itself stays below the bound.
    const float value = heightFromMeter(static_cast<float>(metres));
    // The bound is 9.95 and not 10 because one decimal would turn 9.96 into "10.0"; this way it
    // reads "10". It applies after conversion: 3 m in feet is "9.8", 3.5 m is "11". Negative
    // heights keep one decimal.
    return formatNumber(value < 9.95 ? "%.1f" : "%.0f", static_cast<double>(value));
}

std::string YQSession::heightWithUnitString(double metres) {
    return stringWithFormat("%@%@", {heightString(metres), heightUnitStringShort()});
}

std::string YQSession::heightWithUnitStringSeparated(double metres) {
    return stringWithFormat("%@ %@", {heightString(metres), heightUnitStringShort()});
}

std::string YQSession::heightShortWithUnitString(double metres) {
    // Bypasses heightString and its 9.95 bound and leaves the number style to the shared helper.
    return stringWithFormat("%@ %@", {KLVTextFormatHelper::ceilShortStringFromValue(heightFromMeter(static_cast<float>(metres))),
                                      heightUnitStringShort()});
}

std::string YQSession::heightUnitStringShort() { return labelFor(kHeightShort, heightUnit()); }
std::string YQSession::heightUnitStringForUnit(std::int32_t unit) { return labelFor(kHeightLong, unit); }

// --- Precipitation -----------------------------------------------------------------------------------

double YQSession::prateFromMM(double mm) { return prateUnit() == YQPrateUnitInches ? ZTMUnit::inchesFromMM(mm) : mm; }

// The reverse of prateFromMM: an amount in the user's unit comes back in millimetres.
double YQSession::prateFromHZ(double value) {
    return prateUnit() == YQPrateUnitInches ? ZTMUnit::mmFromInch(value) : value;
}

std::string YQSession::prateString(float mm) {
    const double value = prateFromMM(mm);
    switch (prateUnit()) {
        // An inch is 25.4 mm, so small amounts fall well below 1 and ask for 2 symbols: 5 mm is
        // about 0.2 inches and passes 2, while 30 mm is about 1.18 and passes 1.
        case YQPrateUnitInches: return KLVTextFormatHelper::shortStringFromValueNumberOfSymbols(value, value >= 1 ? 1 : 2);
        case YQPrateUnitMM: return KLVTextFormatHelper::shortStringFromValueNumberOfSymbols(value, 1);
        default: return {};
    }
}

std::string YQSession::prateWithUnitString(float mm) {
    return stringWithFormat("%@ %@", {prateString(mm), prateUnitsString()});
}

std::string YQSession::prateWithUnitStringShort(float mm) {
    // The short label may be none, so it is replaced by an empty text before formatting.
    return stringWithFormat("%@ %@", {prateString(mm), prateUnitsStringShort().value_or(std::string())});
}

std::string YQSession::prateUnitsString() { return labelFor(kPrateLong, prateUnit()); }
std::optional<std::string> YQSession::prateUnitsStringShort() { return prateUnitStringForUnit(prateUnit()); }
std::optional<std::string> YQSession::prateUnitStringForUnit(std::int64_t unit) {
    // The range is checked here although labelFor checks it too, because callers are to get none
    // for an unknown unit, not an empty text.
    if (unit < 0 || unit >= static_cast<std::int64_t>(kPrateShort.size())) return std::nullopt;
    return labelFor(kPrateShort, unit);
}

// --- Other values --------------------------------------------------------------------------------------

std::string YQSession::swellPeriod(float seconds) {
    // Same bound as in heightString: 9.4 seconds reads "9.4", 12.6 reads "13".
    return formatNumber(seconds < 9.95 ? "%.1f" : "%.0f", static_cast<double>(seconds));
}

// The letter carries the sign, so the number is printed without it. Six significant digits leave
// fewer decimals for larger degrees: 54.123456 gives 54.1235 and 154.123456 gives 154.123. Exactly
// 0 falls on the "S" and "W" side.
std::string YQSession::coordinateString(LocationCoordinate2D c) {
    return stringWithFormat("%@ %.6g, %@ %.6g", {c.latitude > 0 ? "N" : "S", std::fabs(c.latitude),
                                                  c.longitude > 0 ? "E" : "W", std::fabs(c.longitude)});
}

// The tests run from the largest suffix down, since a large number would pass the later ones as
// well. 2600000 gives "3M" and 1234 gives "1K". Negative numbers fail all three and are printed in
// full.
std::string YQSession::formatedInteger(std::int64_t n) {
    const double v = static_cast<double>(n);
    if (n > 1'000'000'000) return formatNumber("%.0f", v / 1e9) + "G";
    if (n > 1'000'000) return formatNumber("%.0f", v / 1e6) + "M";
    if (n >= 1'000) return formatNumber("%.0f", v / 1e3) + "K";
    return formatNumber("%ld", n);
}

// --- Times and days ------------------------------------------------------------------------------------

std::string YQSession::formatInGMT(Date date, const std::string& pattern) const {
    // Callers add the place's offset to the date first, so that formatting in GMT shows the
    // place's wall clock. A zone field in the pattern would therefore print GMT, not the place's
    // zone.
    return gmtFormatter(pattern).string(date);
}

// The offset is in seconds: 14:00 GMT with 7200 gives "16", or "04" on the 12-hour clock, where
// morning and afternoon look the same.
std::string YQSession::hoursForDate(Date date, double offset) {
    return formatInGMT(date + offset, timeUnit() == YQTimeUnit12 ? "hh" : "HH");
}

std::string YQSession::hoursForDateWithoutLeadingZero(Date date) {
    // There is no offset parameter, so the date must already be shifted to the wall clock to be
    // shown.
    return formatInGMT(date, timeUnit() == YQTimeUnit12 ? "h a" : "H");
}

std::string YQSession::timeStringForDate(Date date, double offset) {
    // The 12-hour form leaves out the day half; timeStringWithAmPmForDate adds it for texts that
    // stand alone.
    return formatInGMT(date + offset, timeUnit() == YQTimeUnit12 ? "hh:mm" : "HH:mm");
}

std::string YQSession::timeStringWithAmPmForDate(Date date, double offset) {
    return formatInGMT(date + offset, timeUnit() == YQTimeUnit12 ? "hh:mm a" : "HH:mm");
}

// The place's day is compared with the place's own wall clock, so that just after the place's
// midnight its new day is "today" whatever the device's zone. Today, tomorrow and yesterday are
// calendar days of that clock, not spans of 24 hours: at 00:30, 01:00 of the next day is
// tomorrow.
std::string YQSession::dayTitleForDate(Date date, double offset) {
    const Date day = date + offset;
    // Numbers the days since 1970. Rounding down, not toward zero, keeps dates before 1970 on the
    // right day. The results are whole numbers, so the equality tests below are exact.
    const auto calendarDay = [](Date wallClock) { return std::floor(wallClock.timeIntervalSince1970() / 86400.0); };
    // Both sides get the same offset. With 36000 seconds, a now of 15:00 GMT is 01:00 of the next
    // day there, and a date two hours earlier is 23:00 of the day before: the difference is -1,
    // "yesterday", although both share one GMT day.
    const double difference = calendarDay(day) - calendarDay(Date::now() + offset);
    if (difference == 0) return localizedString("today");
    if (difference == 1) return localizedString("tomorrow");
    if (difference == -1) return localizedString("yesterday");
    // Takes the shifted day, since formatInGMT adds no offset itself.
    return formatInGMT(day, "EEE, dd MMM");
}

// A date already in the device's wall-clock time, compared with the device's own.
std::string YQSession::dayTitleForDate(Date date) {
    // now() is the current instant plus the zone offset, so the difference is that offset. It is
    // subtracted from the date and added back by the other overload: the date keeps its wall clock
    // while the current time is moved onto the device's.
    const double deviceOffset = now().timeIntervalSince(Date::now());
    return dayTitleForDate(date - deviceOffset, deviceOffset);
}

// The date must already be in the device's wall-clock time: the day title uses the overload that
// expects this, and the time is formatted with offset 0. None gives an empty text.
std::string YQSession::dayAndTimeForDate(std::optional<Date> date) {
    if (!date) return {};
    return stringWithFormat("%@ %@", {dayTitleForDate(*date), timeStringWithAmPmForDate(*date, 0)});
}

// The result is no real instant and reads correctly only when formatted in GMT; passing it on with
// a further offset would shift it twice. The offset is looked up for the current instant, so
// daylight saving time is included.
Date YQSession::now() {
    const Date current = Date::now();
    return current + TimeZone::system().secondsFromGMT(current);
}

std::string klvLocalTimeText(Date date) {
    // The offset is the one in force at the date itself, not today's, so a summer event viewed in
    // winter keeps the clock time it had.
    return YQSession::session()->timeStringWithAmPmForDate(date, TimeZone::system().secondsFromGMT(date));
}

std::string klvLocalDateAndTimeText(Date date) {
    // Both parts take the unshifted date, because klvLocalTimeText adds the offset itself. The
    // template names the fields, while their order and punctuation come from the locale; the comma
    // before the time is fixed.
    return DateFormatter::fromTemplate("yMMMd").string(date) + ", " + klvLocalTimeText(date);
}

}  // namespace kelvra
