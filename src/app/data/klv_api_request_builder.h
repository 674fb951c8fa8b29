#pragma once
// Turns the parameters of a feature's call into a ready URL request for the RPC endpoint or the
// map-data server of one backend instance. It sends nothing: the caller hands the request to the
// send family of KLVAPI, which decorates it (user id, position, application headers) and runs it.
//
// Every value put into a URL (ids, user ids, texts, the bounding box) is percent-encoded once
// (KLVEscapedString), so ordinary ids are byte-identical on the wire. Coordinates are written with
// six decimals, dates as whole seconds since 1970 with the fraction cut off (no date: 0).
// Requests with a JSON body fail when the body cannot be written as JSON.
// Thread-safe: a builder holds nothing but its instance configuration.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_api_request_format.h"
#include "app/data/klv_web_request.h"
#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/net/url_request.h"

namespace kelvra {

class KLVAPIRequestBuilder {
public:
    // The source name that the offline map set key is made from.
    static constexpr const char* kOfflineMapSourceName = "world_v3_z0-13.mbtiles";
    // Entry of resources/config/services.json holding the prefix of the wind-statistics checksum.
    static constexpr const char* kWindStatChecksumPrefixKey = "windStatChecksumPrefix";

    explicit KLVAPIRequestBuilder(std::shared_ptr<const KLVAPIInstanceConfig> instanceConfig)
        : instanceConfig_(std::move(instanceConfig)) {}

    // A builder over the default instance, made once.
    static std::shared_ptr<KLVAPIRequestBuilder> sharedInstance();

    const std::shared_ptr<const KLVAPIInstanceConfig>& instanceConfig() const { return instanceConfig_; }

    // --- Weather reports ---------------------------------------------------------------------
    // POST "?method=uploadWeatherReport", the report as compact JSON, no content type.
    Result<net::URLRequest> uploadWeatherReport(const nlohmann::ordered_json& report) const;
    // "?method=getWeatherReports&spot_id=%@&limit=%i&offset=%i"
    net::URLRequest loadReportsForSpotID(const std::string& spotID, const KLVPagination& pagination) const;
    // POST "?method=getWeatherReportsBySpots&limit=%i" with {"spot_ids": [...]}: each text of the
    // list as its integer value ("x" gives 0), other elements skipped.
    Result<net::URLRequest> loadReportsForSpotIDs(const nlohmann::json& spotIDs, const KLVPagination& pagination) const;
    // "?method=getWeatherReport&report_id=%@"
    net::URLRequest loadReportsForReportID(const std::string& reportID) const;
    // "?method=getUserWeatherReports&requstedUserId=%@"
    net::URLRequest getReportsForUserID(const std::string& userID) const;

    // --- Spot synchronisation ----------------------------------------------------------------
    // "?method=getPublicSpots&timestamp=%ld&page=%ld" (page: the pagination's offset).
    net::URLRequest loadPublicSpotsForLastSyncDate(const std::optional<Date>& lastSyncDate,
                                                   const KLVPagination& pagination) const;
    // "?method=getUserSpots&timestamp=%ld&page=%ld", then "&userID=%@" when a user id is given.
    net::URLRequest loadPrivateSpotsForUserID(const std::optional<std::string>& userID,
                                              const std::optional<Date>& lastSyncDate,
                                              const KLVPagination& pagination) const;
    // "?method=getMeteostations&modificationTimestamp=%ld"
    net::URLRequest loadMeteostationsForLastSyncDate(const std::optional<Date>& lastSyncDate) const;
    // "?method=getSpot&spotID=%@"
    net::URLRequest loadSpotWithSpotID(const std::string& spotID) const;

    // --- Spot information and history --------------------------------------------------------
    // "?method=getSpotAttributes&spot_id=%@"
    net::URLRequest loadSpotInfoForSpotID(const std::string& spotID) const;
    // "?method=getSpotAttributes&lat=%lf&lon=%lf"
    net::URLRequest loadSpotInfoForCoordinate(double latitude, double longitude) const;
    // "?method=windStat_fullStatistics&lat=%lf&lon=%lf"
    net::URLRequest loadYearHistoryForCoordinate(double latitude, double longitude) const;
    // "?method=windStat_fullStatistics&lat=%lf&lon=%lf&month=%i"
    net::URLRequest loadYearHistoryForAllYearsForCoordinate(double latitude, double longitude, int month) const;
    // "?method=windStat_histData&lat=%lf&lon=%lf&tsFrom=%ld&tsTo=%ld&checksum=%@"
    net::URLRequest loadMonthHistoryForCoordinate(double latitude, double longitude,
                                                  const std::optional<Date>& fromDate,
                                                  const std::optional<Date>& toDate) const;
    // The checksum of the wind-statistics request: lower-case hexadecimal MD5 of the configured
    // prefix followed by the latitude and longitude (six decimals) and the two timestamps.
    static std::string windStatChecksum(double latitude, double longitude, std::int64_t from, std::int64_t to);

    // --- Users -------------------------------------------------------------------------------
    // "?method=syncUserData&userID=%@", which keeps the session's user id out.
    KLVExtentionURLRequest loadUserDataForUserID(const std::string& userID) const;
    // "?method=getUserFavorites&requestUserID=%@"
    net::URLRequest getFavoriteSpotsForUserID(const std::string& userID) const;
    // POST "?method=analyticsSetArrayUserIdentities&userID=%@", the identities as compact JSON;
    // no body without identities.
    Result<net::URLRequest> setIdentities(const std::optional<nlohmann::ordered_json>& identities,
                                          const std::string& userID) const;

    // --- Colour profiles ----------------------------------------------------------------------
    // GET "?method=setUserDefaultColorProfileFromActivity&activityIDs=%@", the ids in decimal
    // joined by "," (empty for no ids).
    net::URLRequest requestForLoadColorProfilesForSportIDs(const std::vector<std::int64_t>& sportIDs) const;

    // --- Release likes -----------------------------------------------------------------------
    net::URLRequest getVersionLikes() const;  // "?method=getAppVersionLikes"
    net::URLRequest likeVersion() const;      // "?method=likeAppVersion"

    // --- Offline maps and forecasts ----------------------------------------------------------
    // Map-data server "<map base>/api/mbtiles-set/<set key>/<box>/<zoom>".
    net::URLRequest generateOfflineMapForBBoxString(const std::string& bboxString, int maxZoom) const;
    // MD5 (lower-case hex) of "world_v3_z0-13.mbtiles" + box + zoom.
    static std::string offlineMapSetKey(const std::string& bboxString, int maxZoom);
    // POST "<RPC>?method=mapBulkData&userId=<session user id>", body "request=" + compact JSON
    // {"timestamps": [...], "type": resolution, "parameter": "wind"}, "content-type"
    // "application/x-www-form-urlencoded".
    Result<net::URLRequest> worldForecastPackForDates(const std::vector<Date>& dates, const std::string& resolution,
                                                      const std::optional<std::string>& userID) const;
    // The same with the session's user id.
    Result<net::URLRequest> worldForecastPackForDates(const std::vector<Date>& dates,
                                                      const std::string& resolution) const;

    // Whole seconds since 1970, cut toward zero; 0 without a date.
    static std::int64_t secondsSince1970(const std::optional<Date>& date);

private:
    std::string rpc(std::string_view methodAndParameters) const;

    std::shared_ptr<const KLVAPIInstanceConfig> instanceConfig_;
};

}  // namespace kelvra
