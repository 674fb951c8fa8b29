/*
 * Serves the profile manager from several sources behind one interface. Account data, activities
 * and uploads go to the API client, user and favourite lookups to the public profile service,
 * reports to the report service and icons to the web image manager. The upstream services report
 * results in different shapes, so the favourites and reports methods adapt them to the completion
 * the manager expects.
 */
#include "app/accounts/service/klv_api_profile_backend.h"

#include <mutex>

#include "app/accounts/service/klv_public_user_profile_service.h"
#include "app/data/klv_api_features.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/ui_foundation/web_image.h"

namespace kelvra {

namespace {

// The target the icon prefetches load for: each URL its own, so that none replaces another.
const void* prefetchTarget(const std::string& url) { return &url; }

}  // namespace

KLVAPIProfileBackend::KLVAPIProfileBackend(std::shared_ptr<KLVAPIFeatures> features) : features_(std::move(features)) {}

KLVAPIFeatures& KLVAPIProfileBackend::p_features() const { return features_ ? *features_ : KLVAPIFeatures::shared(); }

void KLVAPIProfileBackend::syncUserData(const std::optional<nlohmann::json>& userData, ResponseBlock success,
                                        ErrorBlock failure) {
    p_features().syncUserData(userData, std::move(success), std::move(failure));
}

void KLVAPIProfileBackend::loadActivities(ResponseBlock success, ErrorBlock failure) {
    p_features().loadActivities(std::move(success), std::move(failure));
}

void KLVAPIProfileBackend::uploadImageData(std::vector<std::uint8_t> jpeg, ResponseBlock success, ErrorBlock failure) {
    // The optional is set even for an empty vector, so the client then gets data of zero length
    // rather than no data.
    p_features().uploadImageData(std::optional<net::Data>(std::move(jpeg)), {}, std::move(success), std::move(failure));
}

void KLVAPIProfileBackend::prefetchImageURLs(const std::vector<std::string>& urls) {
    auto images = KLVWebImageManager::shared();
    // The URLs are kept until every load ended, so that their addresses stay distinct targets.
    auto kept = std::make_shared<const std::vector<std::string>>(urls);
    // Each load is keyed by the address of its string inside the shared list, so a URL listed
    // twice still gets two targets. The handler ignores the result; it exists to hold `kept`. An
    // empty list starts nothing.
    for (const auto& url : *kept) images->loadImage(prefetchTarget(url), url, [kept](Result<Image>) {});
}

void KLVAPIProfileBackend::loadUserForUserID(const std::string& userID, UserCompletion completion) {
    KLVPublicUserProfileService::sharedInstance()->loadUserForUserID(userID, std::move(completion));
}

void KLVAPIProfileBackend::loadUserFavoriteSpotsForUserID(const std::string& userID, SpotsCompletion completion) {
    KLVPublicUserProfileService::sharedInstance()->loadUserFavoriteSpotsForUserID(
        userID, [completion = std::move(completion)](const std::optional<std::vector<KLVSpotViewModel>>& spots,
                                                     const std::optional<Error>& error) {
            // The pointer leads into the caller's optional, so it holds only during the call, and
            // a receiver that needs the spots later must copy them. An error gives nullptr even if
            // spots came with it.
            if (completion) completion(!error && spots ? &*spots : nullptr, error);
        });
}

void KLVAPIProfileBackend::loadUserReportsForUserID(const std::string& userID, ReportsCompletion completion) {
    // Two blocks fold into one completion with exactly one argument set: an empty report list
    // still counts as success, with no error.
    KLVWeatherReportService::sharedInstance().loadUserReportsForUserID(
        userID,
        [completion](const std::vector<KLVWeatherReportPtr>& reports) { completion(reports, std::nullopt); },
        [completion](const Error& error) { completion(std::nullopt, error); });
}

void KLVInstallProfileBackend() {
    static std::once_flag once;
    std::call_once(once, [] { KLVProfileBackend::install(std::make_shared<KLVAPIProfileBackend>()); });
}

}  // namespace kelvra
