/*
 * Turns a wind alert into its JSON object and back, and provides the value set that holds its days
 * and directions. The set keeps members as normalised JSON text; insertion, removal and lookup
 * pass through the same text function, so equal values meet as equal strings. Reading fills an
 * alert field by field through the tolerant value helpers. Writing puts floats into short decimal
 * form and leaves absent texts out.
 */
#include "app/alerts/klv_wind_alert.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/categories/safe_values.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/format.h"

namespace kelvra {

namespace {

// The member's text: compact JSON, a whole float written as the integer it equals so that 3 and
// 3.0 are one member (as the JSON library compares them).
std::string alertSetMemberText(const nlohmann::json& value) {
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The bound lies below the largest int64, about 9.22e18, so the cast stays defined. 3.0
        // becomes "3", while 7.5 and 1e19 fall through to the dump.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18) {
            return std::to_string(static_cast<std::int64_t>(d));
        }
    }
    // The replace handler substitutes invalid UTF-8 bytes; the library's default handler would
    // throw on them.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A float as the JSON number of its shortest round-trip text: 7.5f is written 7.5, 7.6f 7.6 and
// not the double it widens to.
double alertFloatNumber(float value) {
    // JSON has no NaN or infinity, and the library would write either as null.
    if (!std::isfinite(value)) return 0;
    const std::string text = shortestFloatText(value);
    double number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

// Absent when the key is missing, the empty text for null, a number's decimal text.
std::optional<std::string> alertText(const nlohmann::json& dict, std::string_view key) {
    if (!dict.is_object() || !dict.contains(std::string(key))) return std::nullopt;
    return stringValueSafe(klvValueForKey(dict, key));
}

void readAlertSet(const nlohmann::json& dict, const char* key, KLVJSONValueSet& set) {
    // A missing key or a value that is no array leaves the set as it was. Null elements are
    // skipped, and repeated ones collapse into one member.
    const auto* array = klvValueForKey(dict, key);
    if (!array || !array->is_array()) return;
    for (const auto& element : *array) {
        if (!element.is_null()) set.insert(element);
    }
}

// Rounds down, not towards zero: 12.9 gives 12 and -0.5 gives -1. The limits are tested before the
// cast because converting an out-of-range double to an integer is undefined; such times stick at
// the nearest int32 limit.
std::int32_t wholeSeconds(double seconds) {
    if (std::isnan(seconds)) return 0;
    const double whole = std::floor(seconds);
    if (whole <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (whole >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(whole);
}

}  // namespace

// --- KLVJSONValueSet

KLVJSONValueSet::KLVJSONValueSet(std::initializer_list<std::int64_t> numbers) {
    for (auto n : numbers) insert(n);
}

KLVJSONValueSet::KLVJSONValueSet(std::initializer_list<const char*> texts) {
    for (const char* t : texts) insertText(t);
}

void KLVJSONValueSet::insert(const nlohmann::json& value) { members_.insert(alertSetMemberText(value)); }
void KLVJSONValueSet::erase(const nlohmann::json& value) { members_.erase(alertSetMemberText(value)); }
bool KLVJSONValueSet::contains(const nlohmann::json& value) const {
    return members_.count(alertSetMemberText(value)) > 0;
}
// Wrapping the number in a JSON value selects the overload above; passing it bare would make this
// function call itself.
void KLVJSONValueSet::insert(std::int64_t number) { insert(nlohmann::json(number)); }
void KLVJSONValueSet::erase(std::int64_t number) { erase(nlohmann::json(number)); }
bool KLVJSONValueSet::contains(std::int64_t number) const { return contains(nlohmann::json(number)); }
// A text's JSON form includes its quotes, which is what keeps the text "3" apart from the number
// 3.
void KLVJSONValueSet::insertText(const std::string& text) { insert(nlohmann::json(text)); }
void KLVJSONValueSet::eraseText(const std::string& text) { erase(nlohmann::json(text)); }
bool KLVJSONValueSet::containsText(const std::string& text) const { return contains(nlohmann::json(text)); }

nlohmann::json KLVJSONValueSet::toJSON() const {
    auto array = nlohmann::json::array();
    // Members come out in the order of their texts, so days 1, 3 and 10 are listed as 1, 10, 3.
    // The last argument makes the parser return a discarded value instead of throwing.
    for (const auto& text : members_) array.push_back(nlohmann::json::parse(text, nullptr, false));
    return array;
}

std::set<std::string> KLVJSONValueSet::texts() const {
    std::set<std::string> found;
    for (const auto& member : toJSON()) {
        // Numbers and other non-text members are passed over, not converted.
        if (member.is_string()) found.insert(member.get<std::string>());
    }
    return found;
}

// --- KLVWindAlert

KLVWindAlert KLVWindAlert::withDict(const nlohmann::json& dict) {
    KLVWindAlert alert;
    alert.notificationID = intValueSafe(klvValueForKey(dict, "notificationID"));
    // Overwrites the field's default of an empty text, so a missing key stays distinguishable from
    // an empty one.
    alert.userID = alertText(dict, "userID");
    alert.lat = floatValueSafe(klvValueForKey(dict, "lat"));
    alert.lon = floatValueSafe(klvValueForKey(dict, "lon"));
    alert.spotID = alertText(dict, "spotID");
    alert.windSpeedFromMS = floatValueSafe(klvValueForKey(dict, "windSpeedFromMS"));
    alert.windSpeedToMS = floatValueSafe(klvValueForKey(dict, "windSpeedToMS"));
    alert.enabled = boolValueSafe(klvValueForKey(dict, "enabled"));
    alert.modificationTimestamp = intValueSafe(klvValueForKey(dict, "modificationTimestamp"));
    // The keys say "Hour" where the fields say "Hours"; the writer below must use the same
    // spelling or the two values are lost on reading back.
    alert.windBlowsHoursFrom = intValueSafe(klvValueForKey(dict, "windBlowsHourFrom"));
    alert.windBlowsHoursTo = intValueSafe(klvValueForKey(dict, "windBlowsHourTo"));
    alert.windBlowsDurationHours = intValueSafe(klvValueForKey(dict, "windBlowsDurationHours"));
    readAlertSet(dict, "daysBefore", alert.daysBefore);
    readAlertSet(dict, "windDirections", alert.windDirections);
    return alert;
}

nlohmann::json KLVWindAlert::dictionaryRepresentation() const {
    nlohmann::json dict = nlohmann::json::object();
    dict["notificationID"] = notificationID;
    // An absent text gets no key at all, so reading the object back gives an absent text again.
    if (userID) dict["userID"] = *userID;
    dict["lat"] = alertFloatNumber(lat);
    dict["lon"] = alertFloatNumber(lon);
    if (spotID) dict["spotID"] = *spotID;
    dict["windSpeedFromMS"] = alertFloatNumber(windSpeedFromMS);
    dict["windSpeedToMS"] = alertFloatNumber(windSpeedToMS);
    dict["enabled"] = enabled;
    dict["modificationTimestamp"] = modificationTimestamp;
    dict["windBlowsHourFrom"] = windBlowsHoursFrom;
    dict["windBlowsHourTo"] = windBlowsHoursTo;
    dict["windBlowsDurationHours"] = windBlowsDurationHours;
    dict["daysBefore"] = daysBefore.toJSON();
    dict["windDirections"] = windDirections.toJSON();
    return dict;
}

void KLVWindAlert::updateModificationTimestamp() { modificationTimestamp = wholeSeconds(Clock::current().now()); }

KLVWindAlert KLVWindAlert::copy() const {
    KLVWindAlert other = *this;
    // Everything else, the notification number included, is carried over. Plain C++ copying of the
    // struct keeps the switch as it is.
    other.enabled = false;
    return other;
}

std::string KLVWindAlert::description() const {
    // The arguments are matched to the placeholders by position, so both lists must change
    // together.
    return stringWithFormat(
        "SpotID: %@\n, notificationID: %d\n, Speed from: %f to %f\nDays before: %@\nAt least %d\nTime frame from %d "
        "to %d\nWind directions: %@, enabled: %d",
        {spotID.value_or("(null)"), notificationID, windSpeedFromMS, windSpeedToMS, daysBefore.toJSON().dump(),
         windBlowsDurationHours, windBlowsHoursFrom, windBlowsHoursTo, windDirections.toJSON().dump(), enabled});
}

}  // namespace kelvra
