/*
 * Translates weather reports between the application's records and the server's JSON, in both
 * directions. Small tables pair each gust, cloud and model number with its text, and two templates
 * search them: number to text when writing, text to number when reading. Writing fills each key of
 * the upload form, with an empty string where a text is missing. Reading fills a mutable report
 * field by field and hands out a copy; a list reply runs each element through that same reader
 * until the cap is reached.
 */
#include "app/reports/model/klv_weather_report_mapper.h"

#include <array>
#include <charconv>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "platform/foundation/format.h"

namespace kelvra {
namespace {

// Number is a parameter because models are signed while gusts and clouds are unsigned. The size is
// fixed at 3: a table given fewer entries would be padded with a null text, which neither search
// below could handle, so change the size along with the entries.
template <typename Number>
using ReportTable = std::array<std::pair<Number, const char*>, 3>;

// These texts are both sent and matched against replies, so editing one changes both directions at
// once.
constexpr ReportTable<std::uint64_t> kReportGustTable{
    {{KLVWeatherReportWindGustSteady, "steady"}, {KLVWeatherReportWindGustGusty, "gusty"},
     {KLVWeatherReportWindGustVeryGusty, "very_gusty"}}};
constexpr ReportTable<std::uint64_t> kReportCloudTable{
    {{KLVWeatherReportCloudRainy, "rainy"}, {KLVWeatherReportCloudCloudy, "cloudy"},
     {KLVWeatherReportCloudSunny, "sunny"}}};
// Searched only from number to text, since the reader takes no forecasts.
constexpr ReportTable<std::int64_t> kReportModelTable{
    {{KLVWeatherReportModelGFS, "gfs"}, {KLVWeatherReportModelICON, "icon"}, {KLVWeatherReportModelECMWF, "ecmwf"}}};

template <typename Number>
std::optional<std::string> reportTableText(const ReportTable<Number>& table, Number number) {
    // First match wins. A miss gives none rather than an empty text, which leaves the fallback to
    // the caller; the upload form picks "".
    for (const auto& [key, text] : table)
        if (key == number) return std::string(text);
    return std::nullopt;
}

template <typename Number>
Number reportTableNumber(const ReportTable<Number>& table, const std::string& text) {
    // The comparison is exact, case included: "gusty" finds its number, "Gusty" falls through to
    // 0.
    for (const auto& [key, entry] : table)
        if (text == entry) return key;
    return 0;
}

// A float as the JSON number of its shortest round-trip text, so that 7.6f is written 7.6 and
// not as the double it widens to.
double reportFloatNumber(float value) {
    // Widening 7.6f directly would give about 7.5999999046; going through the text "7.6" gives the
    // double nearest to 7.6 instead.
    const std::string text = shortestFloatText(value);
    double number = 0;
    // Unlike strtod, from_chars ignores the locale, so a decimal comma setting can't cut the
    // number short. If nothing can be parsed, number keeps its 0.
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

// Absent: none; null: the empty text; a number: its decimal text.
std::optional<std::string> reportText(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = klvValueForKey(object, key);
    // The lookup gives a null pointer for a missing key and for a JSON null alike, so contains()
    // is needed to tell the two apart.
    if (!value) return object.contains(std::string(key)) ? std::optional<std::string>("") : std::nullopt;
    return stringValueSafe(value);
}

// Without the clamp, -1 would turn into 18446744073709551615 in the cast.
std::uint64_t reportNonNegative(std::int64_t value) { return value < 0 ? 0 : static_cast<std::uint64_t>(value); }

// Braces holding only pairs that start with a string become a JSON object, and ordered_json keeps
// the keys in the order written. A model outside the table is sent as "".
nlohmann::ordered_json reportForecastObject(const KLVWeatherReportForecastItem& item) {
    return nlohmann::ordered_json{
        {"model", KLVWeatherReportMapper::p_stringForModelType(item.model).value_or("")},
        {"generated_at", item.generatedDate.timeIntervalSince1970()},
        {"forecast_at", item.forecastData.timeIntervalSince1970()},
        {"wind_speed", reportFloatNumber(item.windSpeed)},
        {"wind_gust", reportFloatNumber(item.windGust)},
        {"wind_direction_to", reportFloatNumber(item.windDirectionTo)},
    };
}

}  // namespace

std::optional<std::string> KLVWeatherReportMapper::p_stringForWindGust(std::uint64_t gust) {
    return reportTableText(kReportGustTable, gust);
}
std::optional<std::string> KLVWeatherReportMapper::p_stringForCloud(std::uint64_t cloud) {
    return reportTableText(kReportCloudTable, cloud);
}
std::optional<std::string> KLVWeatherReportMapper::p_stringForModelType(std::int64_t model) {
    return reportTableText(kReportModelTable, model);
}
std::uint64_t KLVWeatherReportMapper::p_windGustFromString(const std::string& text) {
    return reportTableNumber(kReportGustTable, text);
}
std::uint64_t KLVWeatherReportMapper::p_cloudFromString(const std::string& text) {
    return reportTableNumber(kReportCloudTable, text);
}

nlohmann::ordered_json KLVWeatherReportMapper::backendObjectFromReport(const KLVWeatherReport& report) const {
    // Made an array explicitly so that a report with no forecast items sends [] and not null.
    nlohmann::ordered_json forecasts = nlohmann::ordered_json::array();
    for (const auto& item : report.forecastItems) forecasts.push_back(reportForecastObject(item));
    // Optional texts fall back to "", so the set of keys is the same for every report. Only the
    // float fields take the shortest-text route; lat, lon and kite_size go in as they are.
    return nlohmann::ordered_json{
        {"user_id", report.user ? report.user->userID.value_or("") : std::string()},
        {"spot_id", report.spotID.value_or("")},
        {"lat", report.lat},
        {"lon", report.lon},
        {"image_url", report.imageURL.value_or("")},
        {"report_created_at", report.createdDate.timeIntervalSince1970()},
        {"wind_speed", reportFloatNumber(report.windSpeed)},
        {"wind_direction_to", reportFloatNumber(report.windDirectionTo)},
        {"wind_gust", p_stringForWindGust(report.windGust).value_or("")},
        {"cloud", p_stringForCloud(report.cloud).value_or("")},
        {"kite_size", report.kiteSize},
        {"description", report.reportDesc.value_or("")},
        {"forecasts", std::move(forecasts)},
    };
}

KLVWeatherReportPtr KLVWeatherReportMapper::reportFromBackendObject(const nlohmann::json& object) const {
    if (!object.is_object()) return nullptr;
    auto report = std::make_shared<KLVMutableWeatherReport>();
    // A reporter that is missing or not an object leaves user unset; the rest of the report is
    // still read.
    if (const auto* reporter = klvValueForKey(object, "reporter"); reporter && reporter->is_object()) {
        auto user = std::make_shared<KLVWeatherReportUserLink>();
        user->userID = reportText(*reporter, "user_id");
        user->firstName = reportText(*reporter, "first_name");
        user->lastName = reportText(*reporter, "last_name");
        // A null avatar reads as "", so the emptiness test makes null, "" and a missing key all
        // leave avatarURL unset. The image URL below follows the same rule.
        if (auto avatar = reportText(*reporter, "avatar_url"); avatar && !avatar->empty()) user->avatarURL = avatar;
        report->user = std::move(user);
    }
    const auto image = reportText(object, "image_url");
    report->reportID = reportText(object, "id");
    report->lat = doubleValueSafe(klvValueForKey(object, "lat"));
    report->lon = doubleValueSafe(klvValueForKey(object, "lon"));
    report->spotID = reportText(object, "spot_id");
    report->createdDate = Date(doubleValueSafe(klvValueForKey(object, "report_created_at")));
    if (image && !image->empty()) report->imageURL = image;
    report->reportDesc = reportText(object, "description");
    report->windSpeed = floatValueSafe(klvValueForKey(object, "wind_speed"));
    report->windDirectionTo = floatValueSafe(klvValueForKey(object, "wind_direction_to"));
    report->kiteSize = reportNonNegative(longLongValueSafe(klvValueForKey(object, "kite_size")));
    // A text outside the table, like an empty one, is stored as 0 and doesn't reject the report.
    report->windGust = p_windGustFromString(stringValueSafe(klvValueForKey(object, "wind_gust")));
    report->cloud = p_cloudFromString(stringValueSafe(klvValueForKey(object, "cloud")));
    return report->copy();
}

std::vector<KLVWeatherReportPtr> KLVWeatherReportMapper::reportsFromResponse(
    const std::optional<nlohmann::json>& response) const {
    std::vector<KLVWeatherReportPtr> reports;
    if (!response) return reports;
    // Points into the caller's response instead of copying the list; the pointer is used only
    // within this call.
    const nlohmann::json* list = response->is_array() ? &*response : nullptr;
    if (!list && response->is_object()) list = klvValueForKey(*response, "reports");
    if (!list || !list->is_array()) return reports;
    std::size_t read = 0;
    for (const auto& element : *list) {
        // Counts elements read, not reports built, so unusable elements use up the cap too. With
        // 5003 elements, those at index 0 to 4999 are read; at index 5000 the log reports 3
        // skipped and the loop ends.
        if (read++ == kMaxReportsPerReply) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Skipping %lu reports past the first %lu of a reply",
                          static_cast<unsigned long>(list->size() - kMaxReportsPerReply),
                          static_cast<unsigned long>(kMaxReportsPerReply));
            break;
        }
        // A null result means the element wasn't an object; it is dropped and the order of the
        // others is kept.
        if (auto report = reportFromBackendObject(element)) reports.push_back(std::move(report));
    }
    return reports;
}

}  // namespace kelvra
