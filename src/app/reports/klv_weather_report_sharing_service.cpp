/*
 * Makes short links for weather reports and reads the parameters back from an opened link. The
 * content builder writes the "action", "spot" and "reportId" keys that the extraction looks for,
 * so a renamed key must change in both. Making a link blocks the calling thread until the link
 * client answers or the timeout passes.
 */
#include "app/reports/klv_weather_report_sharing_service.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/categories/safe_values.h"
#include "app/data/klv_services_config.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/format.h"

namespace kelvra {
namespace {

// Text of a link parameter: a string or a number's text; absent (or another kind) stays absent.
std::optional<std::string> reportLinkParam(const nlohmann::json& params, const char* key) {
    if (!params.is_object()) return std::nullopt;
    auto it = params.find(key);
    if (it == params.end()) return std::nullopt;
    // A JSON null counts as present and goes through stringValueSafe like a string; arrays and
    // objects count as absent.
    if (it->is_string() || it->is_number() || it->is_boolean() || it->is_null()) return stringValueSafe(*it);
    return std::nullopt;
}

}  // namespace

KLVWeatherReportSharingService& KLVWeatherReportSharingService::sharedInstance() {
    static KLVWeatherReportSharingService service;
    return service;
}

DeepLinkContent KLVWeatherReportSharingService::contentForReport(const KLVWeatherReport& report,
                                                                 const KLVSpotViewModel* spot) {
    // Without a spot, latitude 52.1 and longitude 4.25 give the place "52.1000,4.2500".
    const std::string place =
        spot ? spot->name : stringWithFormat("%.4f,%.4f", {FormatArg(report.lat), FormatArg(report.lon)});
    const std::string reportID = report.reportID.value_or("");
    DeepLinkContent content;
    content.canonicalIdentifier = "report/" + reportID;
    content.title = stringWithFormat("%@ / %.0f m/s", {FormatArg(place), FormatArg(report.windSpeed)});
    content.contentDescription = report.reportDesc.value_or("");
    content.addMetadata("action", "openReport");
    content.addMetadata("reportId", reportID);
    // Without a spot the key is still added, with an empty text, because the extraction returns
    // nothing for a link that lacks it.
    content.addMetadata("spot", spot ? spot->ID : std::string());
    content.addMetadata("$desktop_url",
                        "http://" + KLVServicesConfig::value("makerSiteHost") + "/reports/" + reportID);
    return content;
}

std::optional<std::string> KLVWeatherReportSharingService::generateShareURLForReport(const KLVWeatherReport& report,
                                                                                     const KLVSpotViewModel* spot) {
    auto sdk = sdk_ ? sdk_ : DeepLinkAttributionSDK::shared();
    struct Answer {
        std::mutex mutex;
        std::condition_variable done;
        bool answered = false;
        std::optional<std::string> url;
    };
    // Shared with the callback, which may come after the timeout when this stack frame no longer
    // exists.
    auto answer = std::make_shared<Answer>();
    sdk->getShortURL(contentForReport(report, spot), linkProperties(),
                     [answer](const std::optional<std::string>& url, const std::optional<Error>&) {
                         std::lock_guard lock(answer->mutex);
                         answer->url = url;
                         answer->answered = true;
                         answer->done.notify_all();
                     });
    // Locked only after the request is handed over: a client that answers inside getShortURL takes
    // the same mutex, and holding it there would deadlock.
    std::unique_lock lock(answer->mutex);
    // The predicate covers an answer given before the wait began as well as spurious wake-ups. An
    // error also ends the wait, with whatever address came along.
    answer->done.wait_for(lock, std::chrono::duration<double>(kShortURLTimeout), [&] { return answer->answered; });
    return answer->url;
}

std::optional<KLVWeatherReportSharingParameters>
KLVWeatherReportSharingService::extractSharingParametersFromLinkParameters(const nlohmann::json& params) const {
    // An absent action compares unequal to the text, so it is refused too.
    if (reportLinkParam(params, "action") != "openReport") return std::nullopt;
    auto spot = reportLinkParam(params, "spot");
    auto report = reportLinkParam(params, "reportId");
    if (!spot || !report) return std::nullopt;
    // Filled by position: spot first, then report. Both are strings, so a swap would compile.
    return KLVWeatherReportSharingParameters{*spot, *report};
}

}  // namespace kelvra
