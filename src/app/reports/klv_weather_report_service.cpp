/*
 * Fetches the latest weather reports of several spots and turns the backend's JSON into immutable
 * records. The service builds a request and sends it through the backend client; the mapper reads
 * the reply on the client's callback, and the finished list or the error is then queued for the
 * caller on the main queue. Unknown gust and cloud words become 0 instead of rejecting a report,
 * so a list loses just the elements that are not JSON objects.
 */
#include "app/reports/klv_weather_report_service.h"

#include <nlohmann/json.hpp>

#include "app/categories/safe_values.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_request_builder.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {
namespace {

// The match is exact and case-sensitive: "very_gusty" gives 3, while "Gusty", an empty text or a
// word added by the server later gives None.
std::uint64_t gustFromText(const std::string& text) {
    if (text == "steady") return KLVWeatherReportWindGustSteady;
    if (text == "gusty") return KLVWeatherReportWindGustGusty;
    if (text == "very_gusty") return KLVWeatherReportWindGustVeryGusty;
    return KLVWeatherReportWindGustNone;
}

// The numbers equal KLVWeatherReportCloudRainy, Cloudy and Sunny in model/klv_weather_report.h;
// the record header used here declares no cloud enum, so keep both in step.
std::uint64_t cloudFromText(const std::string& text) {
    if (text == "rainy") return 1;
    if (text == "cloudy") return 2;
    if (text == "sunny") return 3;
    return 0;
}

// Absent: none; null: the empty text; a number: its decimal text.
std::optional<std::string> reportText(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = klvValueForKey(object, key);
    // A null pointer stands for a missing key and for a JSON null alike, so contains() tells them
    // apart: {"id": null} gives "" and {} gives nothing.
    if (!value) return object.contains(std::string(key)) ? std::optional<std::string>("") : std::nullopt;
    return stringValueSafe(value);
}

// Clamps before the cast, since -1 cast directly would wrap to 18446744073709551615.
std::uint64_t nonNegative(std::int64_t value) { return value < 0 ? 0 : static_cast<std::uint64_t>(value); }

}  // namespace

KLVWeatherReportPtr KLVWeatherReportMapper::reportFromBackendObject(const nlohmann::json& object) const {
    if (!object.is_object()) return nullptr;
    auto report = std::make_shared<KLVWeatherReport>();
    // The user stays null unless "reporter" is an object, so readers must check it; an empty
    // object gives a user whose four fields are absent.
    if (const auto* reporter = klvValueForKey(object, "reporter"); reporter && reporter->is_object()) {
        auto user = std::make_shared<KLVWeatherReportUserLink>();
        user->userID = reportText(*reporter, "user_id");
        user->firstName = reportText(*reporter, "first_name");
        user->lastName = reportText(*reporter, "last_name");
        if (auto avatar = reportText(*reporter, "avatar_url"); avatar && !avatar->empty()) user->avatarURL = avatar;
        report->user = std::move(user);
    }
    const auto image = reportText(object, "image_url");
    report->reportID = reportText(object, "id");
    report->lat = doubleValueSafe(klvValueForKey(object, "lat"));
    report->lon = doubleValueSafe(klvValueForKey(object, "lon"));
    report->spotID = reportText(object, "spot_id");
    report->createdDate = Date(doubleValueSafe(klvValueForKey(object, "report_created_at")));
    // A null address arrives here as "", so the empty test leaves both cases absent. The
    // description below keeps its "".
    if (image && !image->empty()) report->imageURL = image;
    report->reportDesc = reportText(object, "description");
    report->windSpeed = floatValueSafe(klvValueForKey(object, "wind_speed"));
    report->windDirectionTo = floatValueSafe(klvValueForKey(object, "wind_direction_to"));
    report->kiteSize = nonNegative(longLongValueSafe(klvValueForKey(object, "kite_size")));
    report->windGust = gustFromText(stringValueSafe(klvValueForKey(object, "wind_gust")));
    report->cloud = cloudFromText(stringValueSafe(klvValueForKey(object, "cloud")));
    return report;
}

std::vector<KLVWeatherReportPtr> KLVWeatherReportMapper::reportsFromResponse(
    const std::optional<nlohmann::json>& response) const {
    std::vector<KLVWeatherReportPtr> reports;
    if (!response) return reports;
    // Points into the response and copies nothing, so it is valid only as long as the caller's
    // reply.
    const nlohmann::json* list = response->is_array() ? &*response : nullptr;
    if (!list && response->is_object()) list = klvValueForKey(*response, "reports");
    if (!list || !list->is_array()) return reports;
    for (const auto& element : *list) {
        // Non-objects are skipped and the server's order is kept: an object, the number 5 and
        // another object give two reports, so positions need not match the reply.
        if (auto report = reportFromBackendObject(element)) reports.push_back(std::move(report));
    }
    return reports;
}

KLVWeatherReportService& KLVWeatherReportService::sharedInstance() {
    static KLVWeatherReportService service;
    return service;
}

// The client and the queue are held as plain pointers and not owned; both must outlive the service
// and its pending requests.
KLVWeatherReportService::KLVWeatherReportService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder, KLVAPI* api,
                                                 DispatchQueue* mainQueue)
    : requestBuilder_(requestBuilder ? std::move(requestBuilder) : KLVAPIRequestBuilder::sharedInstance()),
      api_(api ? api : &KLVAPI::sharedApi()),
      mainQueue_(mainQueue ? mainQueue : &MainQueue::shared()) {}

void KLVWeatherReportService::loadReportsForSpotIDs(const std::vector<std::string>& spotIDs,
                                                    const KLVPagination& pagination, ReportsBlock success,
                                                    ErrorBlock failure) {
    // The queue, and further down the mapper, are copied into locals so that the blocks capture no
    // `this` and a reply does not depend on the service still existing.
    DispatchQueue* main = mainQueue_;
    auto request = requestBuilder_->loadReportsForSpotIDs(nlohmann::json(spotIDs), pagination);
    if (!request) {
        // Copied out because the queued block can run after the local request result is gone.
        const Error error = request.error();
        main->async([failure = std::move(failure), error] {
            if (failure) failure(error);
        });
        return;
    }
    const KLVWeatherReportMapper mapper = mapper_;
    api_->sendRequestWithParsingError(
        KLVAPIRequest(*request),
        [main, mapper, success = std::move(success)](const std::optional<nlohmann::json>& response) {
            // The mapping is done on the client's callback, leaving only the delivery of the list
            // to the main queue.
            auto reports = mapper.reportsFromResponse(response);
            main->async([success, reports = std::move(reports)] {
                if (success) success(reports);
            });
        },
        [main, failure = std::move(failure)](const Error& error) {
            main->async([failure, error] {
                if (failure) failure(error);
            });
        });
}

}  // namespace kelvra
