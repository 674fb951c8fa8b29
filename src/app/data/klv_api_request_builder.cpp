/*
 * Assembles request URLs as plain strings and wraps them in URL requests. Apart from the offline
 * map and forecast pack calls, each request method hands one "method&name=value" text to rpc,
 * which puts the RPC address in front. Calls with a JSON body return the serialiser's error in
 * place of a request when writing fails. The small helpers at the top fix how numbers look on the
 * wire, and the wind-statistics checksum relies on them giving the same text as the URL. No method
 * changes the builder, so calls need no particular order.
 */
#include "app/data/klv_api_request_builder.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "app/categories/localized_string.h"
#include "app/categories/safe_values.h"
#include "app/core/yq_session.h"
#include "app/data/klv_services_config.h"
#include "platform/foundation/format.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {


// Gives 55.75 as "55.750000". The URL and the checksum both take their coordinates from here, so a
// change of precision reaches both at once.
std::string coordinate(double value) { return formatNumber("%lf", value); }

// "%i": a 32-bit integer.
std::string int32Text(std::uint64_t value) {
    // Clamping comes before the cast, so a large limit stays positive: 3000000000 becomes
    // 2147483647 instead of wrapping to a negative number.
    const auto clamped = std::min<std::uint64_t>(value, std::numeric_limits<std::int32_t>::max());
    return std::to_string(static_cast<std::int32_t>(clamped));
}

// "%ld" of a page index.
std::string longText(std::uint64_t value) {
    // Same guard for 64 bits: a value above the signed maximum is sent as that maximum, not as a
    // negative page.
    const auto clamped = std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max());
    return std::to_string(static_cast<std::int64_t>(clamped));
}

// A bounding box "w,s,e,n": each piece escaped, the commas kept.
std::string escapedBox(std::string_view box) {
    // Walks from comma to comma. A box without commas is escaped whole, and empty pieces survive,
    // so "1,,3" keeps both commas. After a trailing comma, start equals the length of the box,
    // which substr still accepts and answers with an empty last piece.
    std::string out;
    std::size_t start = 0;
    while (true) {
        const auto comma = box.find(',', start);
        out += KLVEscapedString(box.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return out;
        out += ',';
        start = comma + 1;
    }
}

// Sets no content type. A caller whose endpoint wants one adds it to the result, as the forecast
// pack call does.
net::URLRequest post(std::string url, const std::string& body) {
    net::URLRequest request(std::move(url));
    request.httpMethod = "POST";
    request.setBody(body);
    return request;
}

}  // namespace

// The default configuration is looked up on the first call only, and call_once keeps threads
// racing for that first call from making two builders. Later calls share the same object.
std::shared_ptr<KLVAPIRequestBuilder> KLVAPIRequestBuilder::sharedInstance() {
    static std::once_flag once;
    static std::shared_ptr<KLVAPIRequestBuilder> shared;
    std::call_once(once, [] { shared = std::make_shared<KLVAPIRequestBuilder>(KLVAPIInstanceConfig::defaultConfig()); });
    return shared;
}

// A missing date and a date exactly at the epoch both give 0, so the two look alike in the
// request. Dates before 1970 give negative numbers: -1.5 seconds becomes -1.
std::int64_t KLVAPIRequestBuilder::secondsSince1970(const std::optional<Date>& date) {
    return date ? saturatingInt64(date->timeIntervalSince1970()) : 0;
}

// The argument goes in unescaped after "?method=". It has to start with the bare method name,
// continue with "&name=value" pairs, and have its values escaped already by the caller.
std::string KLVAPIRequestBuilder::rpc(std::string_view methodAndParameters) const {
    return instanceConfig_->kelvraBaseURL() + "?method=" + std::string(methodAndParameters);
}

// --- Weather reports -----------------------------------------------------------------------------

Result<net::URLRequest> KLVAPIRequestBuilder::uploadWeatherReport(const nlohmann::ordered_json& report) const {
    auto body = KLVCompactJSONString(report);
    if (!body) return body.error();
    return post(rpc("uploadWeatherReport"), *body);
}

// Here the pagination's offset is sent as an item offset; the spot synchronisation calls below
// send the same field as a page index.
net::URLRequest KLVAPIRequestBuilder::loadReportsForSpotID(const std::string& spotID,
                                                           const KLVPagination& pagination) const {
    return net::URLRequest(rpc("getWeatherReports&spot_id=" + KLVEscapedString(spotID) + "&limit=" + int32Text(pagination.limit) +
                               "&offset=" + int32Text(pagination.offset)));
}

// Input that is not an array is treated like an empty list, and the request is still built with
// {"spot_ids":[]}. A mixed list such as ["12", 7, "x"] becomes [12,0]: the number 7 is skipped
// because it is not a text. The pagination's offset is not sent.
Result<net::URLRequest> KLVAPIRequestBuilder::loadReportsForSpotIDs(const nlohmann::json& spotIDs,
                                                                    const KLVPagination& pagination) const {
    nlohmann::ordered_json ids = nlohmann::ordered_json::array();
    if (spotIDs.is_array()) {
        for (const auto& id : spotIDs)
            if (id.is_string()) ids.push_back(integerValueSafe(id));
    }
    // The JSON library reads the inner pair, whose first element is a text, as key and value, so
    // this makes an object and not a nested array.
    auto body = KLVCompactJSONString(nlohmann::ordered_json{{"spot_ids", ids}});
    if (!body) return body.error();
    return post(rpc("getWeatherReportsBySpots&limit=" + int32Text(pagination.limit)), *body);
}

net::URLRequest KLVAPIRequestBuilder::loadReportsForReportID(const std::string& reportID) const {
    return net::URLRequest(rpc("getWeatherReport&report_id=" + KLVEscapedString(reportID)));
}

net::URLRequest KLVAPIRequestBuilder::getReportsForUserID(const std::string& userID) const {
    return net::URLRequest(rpc("getUserWeatherReports&requstedUserId=" + KLVEscapedString(userID)));
}

// --- Spot synchronisation ------------------------------------------------------------------------

net::URLRequest KLVAPIRequestBuilder::loadPublicSpotsForLastSyncDate(const std::optional<Date>& lastSyncDate,
                                                                     const KLVPagination& pagination) const {
    // Only the offset of the pagination is used; its limit has no effect on this request.
    return net::URLRequest(rpc("getPublicSpots&timestamp=" + std::to_string(secondsSince1970(lastSyncDate)) +
                               "&page=" + longText(pagination.offset)));
}

// An absent user id leaves the parameter out altogether, whereas an empty one is still sent as
// "&userID=". The limit is ignored, as for public spots.
net::URLRequest KLVAPIRequestBuilder::loadPrivateSpotsForUserID(const std::optional<std::string>& userID,
                                                                const std::optional<Date>& lastSyncDate,
                                                                const KLVPagination& pagination) const {
    std::string url = rpc("getUserSpots&timestamp=" + std::to_string(secondsSince1970(lastSyncDate)) +
                          "&page=" + longText(pagination.offset));
    if (userID) url += "&userID=" + KLVEscapedString(*userID);
    return net::URLRequest(std::move(url));
}

net::URLRequest KLVAPIRequestBuilder::loadMeteostationsForLastSyncDate(const std::optional<Date>& lastSyncDate) const {
    return net::URLRequest(rpc("getMeteostations&modificationTimestamp=" +
                               std::to_string(secondsSince1970(lastSyncDate))));
}

net::URLRequest KLVAPIRequestBuilder::loadSpotWithSpotID(const std::string& spotID) const {
    return net::URLRequest(rpc("getSpot&spotID=" + KLVEscapedString(spotID)));
}

// --- Spot information and history ----------------------------------------------------------------

net::URLRequest KLVAPIRequestBuilder::loadSpotInfoForSpotID(const std::string& spotID) const {
    return net::URLRequest(rpc("getSpotAttributes&spot_id=" + KLVEscapedString(spotID)));
}

net::URLRequest KLVAPIRequestBuilder::loadSpotInfoForCoordinate(double latitude, double longitude) const {
    return net::URLRequest(rpc("getSpotAttributes&lat=" + coordinate(latitude) + "&lon=" + coordinate(longitude)));
}

net::URLRequest KLVAPIRequestBuilder::loadYearHistoryForCoordinate(double latitude, double longitude) const {
    return net::URLRequest(
        rpc("windStat_fullStatistics&lat=" + coordinate(latitude) + "&lon=" + coordinate(longitude)));
}

net::URLRequest KLVAPIRequestBuilder::loadYearHistoryForAllYearsForCoordinate(double latitude, double longitude,
                                                                              int month) const {
    // Same RPC method as the call above; the added month parameter is the only difference. The
    // month is passed on without a range check.
    return net::URLRequest(rpc("windStat_fullStatistics&lat=" + coordinate(latitude) + "&lon=" +
                               coordinate(longitude) + "&month=" + std::to_string(month)));
}

// The pieces are joined without separators, so their order and number format are part of the
// result. For 55.75, 37.5, 0 and 86400 the hashed text is the prefix followed by
// "55.75000037.500000086400".
std::string KLVAPIRequestBuilder::windStatChecksum(double latitude, double longitude, std::int64_t from,
                                                   std::int64_t to) {
    return MD5(KLVServicesConfig::value(kWindStatChecksumPrefixKey) + coordinate(latitude) + coordinate(longitude) +
               std::to_string(from) + std::to_string(to));
}

net::URLRequest KLVAPIRequestBuilder::loadMonthHistoryForCoordinate(double latitude, double longitude,
                                                                    const std::optional<Date>& fromDate,
                                                                    const std::optional<Date>& toDate) const {
    // Both dates are converted once, and the same integers go into the URL and the checksum. The
    // checksum then covers exactly the values sent, including the 0 that stands for a missing
    // date.
    const auto from = secondsSince1970(fromDate);
    const auto to = secondsSince1970(toDate);
    return net::URLRequest(rpc("windStat_histData&lat=" + coordinate(latitude) + "&lon=" + coordinate(longitude) +
                               "&tsFrom=" + std::to_string(from) + "&tsTo=" + std::to_string(to) +
                               "&checksum=" + windStatChecksum(latitude, longitude, from, to)));
}

// --- Users ---------------------------------------------------------------------------------------

KLVExtentionURLRequest KLVAPIRequestBuilder::loadUserDataForUserID(const std::string& userID) const {
    // The false flag stops the send step from adding the session's user id, so the userID in this
    // URL stays the one that was asked for.
    return KLVExtentionURLRequest(net::URLRequest(rpc("syncUserData&userID=" + KLVEscapedString(userID))), false);
}

net::URLRequest KLVAPIRequestBuilder::getFavoriteSpotsForUserID(const std::string& userID) const {
    return net::URLRequest(rpc("getUserFavorites&requestUserID=" + KLVEscapedString(userID)));
}

// The request is a POST in either case. Absent identities and a JSON null are treated alike and
// leave the body unset, so an error can come only from identities that are present but cannot be
// written.
Result<net::URLRequest> KLVAPIRequestBuilder::setIdentities(const std::optional<nlohmann::ordered_json>& identities,
                                                            const std::string& userID) const {
    net::URLRequest request(rpc("analyticsSetArrayUserIdentities&userID=" + KLVEscapedString(userID)));
    request.httpMethod = "POST";
    if (identities && !identities->is_null()) {
        auto body = KLVCompactJSONString(*identities);
        if (!body) return body.error();
        request.setBody(*body);
    }
    return request;
}

// --- Release likes -------------------------------------------------------------------------------

// --- Colour profiles -----------------------------------------------------------------------------

net::URLRequest KLVAPIRequestBuilder::requestForLoadColorProfilesForSportIDs(
    const std::vector<std::int64_t>& sportIDs) const {
    std::string ids;
    for (const std::int64_t id : sportIDs) {
        // The comma goes before each id except the first, so {3, 7} gives "3,7" with nothing
        // trailing. Digits, signs and commas are put into the URL unescaped.
        if (!ids.empty()) ids += ",";
        ids += std::to_string(id);
    }
    net::URLRequest request(rpc("setUserDefaultColorProfileFromActivity&activityIDs=" + ids));
    request.httpMethod = "GET";
    return request;
}

net::URLRequest KLVAPIRequestBuilder::getVersionLikes() const { return net::URLRequest(rpc("getAppVersionLikes")); }

net::URLRequest KLVAPIRequestBuilder::likeVersion() const { return net::URLRequest(rpc("likeAppVersion")); }

// --- Offline maps and forecasts ------------------------------------------------------------------

std::string KLVAPIRequestBuilder::offlineMapSetKey(const std::string& bboxString, int maxZoom) {
    // Hashes the box as given, before any escaping. For "1,2,3,4" and zoom 13 the text is
    // "world_v3_z0-13.mbtiles1,2,3,413". Spacing or number format therefore matters: the same area
    // written differently yields another key.
    return MD5(std::string(kOfflineMapSourceName) + bboxString + std::to_string(maxZoom));
}

net::URLRequest KLVAPIRequestBuilder::generateOfflineMapForBBoxString(const std::string& bboxString,
                                                                      int maxZoom) const {
    // The raw box goes into the key and the escaped box into the path. Escaping piece by piece
    // keeps the commas literal in that path segment.
    return net::URLRequest(instanceConfig_->mapBaseURL() + "/api/mbtiles-set/" + offlineMapSetKey(bboxString, maxZoom) +
                           "/" + escapedBox(bboxString) + "/" + std::to_string(maxZoom));
}

Result<net::URLRequest> KLVAPIRequestBuilder::worldForecastPackForDates(const std::vector<Date>& dates,
                                                                        const std::string& resolution,
                                                                        const std::optional<std::string>& userID) const {
    // Timestamps keep the order of the dates, with duplicates left in, and an empty list gives an
    // empty array. They do not pass through secondsSince1970, so fractions of a second are not cut
    // off here.
    nlohmann::ordered_json timestamps = nlohmann::ordered_json::array();
    for (const auto& date : dates) timestamps.push_back(date.timeIntervalSince1970());
    auto json = KLVCompactJSONString(
        nlohmann::ordered_json{{"timestamps", timestamps}, {"type", resolution}, {"parameter", "wind"}});
    if (!json) return json.error();
    // Without a user id the parameter is still present, with an empty value. The JSON goes behind
    // the "request=" field name, which is why the form content type is set just below.
    auto request = post(instanceConfig_->kelvraBaseURL() + "?method=mapBulkData&userId=" + KLVEscapedString(userID.value_or("")),
                        "request=" + *json);
    request.setValue("application/x-www-form-urlencoded", "content-type");
    return request;
}

Result<net::URLRequest> KLVAPIRequestBuilder::worldForecastPackForDates(const std::vector<Date>& dates,
                                                                        const std::string& resolution) const {
    // The user id is read from the session at the moment of the call; a request built earlier
    // keeps the id it was made with.
    return worldForecastPackForDates(dates, resolution, YQSession::session()->userID());
}

}  // namespace kelvra
