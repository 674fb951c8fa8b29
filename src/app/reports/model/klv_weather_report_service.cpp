/*
 * Puts a cache and delegate notices in front of the API service for weather reports. Cached
 * reports live under two separate kinds of key, one by spot and one by report id, and filling one
 * never fills the other. Uploads refresh the spot entry, while loads for one spot or one report id
 * may be answered from the cache and store what the server returns. Loads for several spots or for
 * a user go straight to the API service.
 */
#include "app/reports/model/klv_weather_report_service.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/data/klv_web_request.h"

namespace kelvra {

// Kept apart from the service so that reply blocks can hold it by shared pointer and still fill
// the cache after the service is gone. The key prefixes keep a spot and a report with the same id,
// say "12", from sharing an entry.
struct KLVWeatherReportService::State {
    KLVTTLCache cache;
    KLVMultidelegateProxy<KLVWeatherReportServiceDelegate> delegates;

    void p_saveReportToCache(const KLVWeatherReportPtr& report, const std::optional<std::string>& spotID) {
        // Without a spot there is no key to store under, so the report is just not cached.
        if (!report || !spotID) return;
        cache.setObject("spot-" + *spotID, report, 0, kLatestReportTTL);
    }
    void p_saveReportToCache(const KLVWeatherReportPtr& report) {
        if (!report || !report->reportID) return;
        cache.setObject("report-" + *report->reportID, std::any(report), 0);
    }
    KLVWeatherReportPtr reportFromCache(const std::string& key) const {
        auto object = cache.objectForKey(key);
        if (!object) return nullptr;
        // The pointer form of any_cast gives null on a type mismatch instead of throwing. It needs
        // the exact type, so an entry stored as anything but KLVWeatherReportPtr reads as a miss.
        const auto* report = std::any_cast<KLVWeatherReportPtr>(&*object);
        return report ? *report : nullptr;
    }
};

KLVWeatherReportService& KLVWeatherReportService::sharedInstance() {
    // Held by a shared pointer, not as a plain static object, because shared_from_this() is called
    // on the shared service and needs an owning shared pointer.
    static const auto service = std::make_shared<KLVWeatherReportService>();
    return *service;
}

KLVWeatherReportService::KLVWeatherReportService(std::shared_ptr<KLVWeatherReportAPIServiceInterface> apiService)
    : apiService_(apiService ? std::move(apiService) : std::make_shared<KLVWeatherReportAPIService>()),
      state_(std::make_shared<State>()) {}

void KLVWeatherReportService::addDelegate(const std::shared_ptr<KLVWeatherReportServiceDelegate>& delegate) {
    state_->delegates.addTarget(delegate);
}

void KLVWeatherReportService::removeDelegate(const KLVWeatherReportServiceDelegate* delegate) {
    state_->delegates.removeTarget(delegate);
}

void KLVWeatherReportService::p_notifyAboutReport(const KLVWeatherReportPtr& report) {
    state_->delegates.forEach(
        [&](KLVWeatherReportServiceDelegate& delegate) { delegate.weatherReportServiceDidUploadReport(*this, report); });
}

// The report must not be null: its image is read without a check. Either block may be empty.
void KLVWeatherReportService::uploadReport(const KLVWeatherReportPtr& report, ReportBlock success,
                                           ErrorBlock failure) {
    // The service must outlive the replies to its uploads (the shared one lives until the end).
    auto sendReport = [this, api = apiService_, state = state_, success, failure](const KLVWeatherReportPtr& toSend) {
        // Used by both paths, with and without a photo. It never looks at the report's image, so
        // sending the report after its photo can't start a second photo upload.
        api->uploadReport(
            toSend,
            [this, state, success](const KLVWeatherReportPtr& uploaded) {
                KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "[REPORTS] Did upload report with id: %@",
                              uploaded->reportID.value_or(""));
                // Cached before the callbacks run, so a success block or delegate that asks for
                // the spot's latest report can already find this one.
                state->p_saveReportToCache(uploaded, uploaded->spotID);
                if (success) success(uploaded);
                p_notifyAboutReport(uploaded);
            },
            [failure](const Error& error) {
                KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[REPORTS] Can't upload report with error %@", error.description);
                if (failure) failure(error);
            });
    };
    if (!report->image) {
        sendReport(report);
        return;
    }
    apiService_->uploadImage(
        *report->image,
        [report, sendReport](const std::optional<std::string>& imageURL, const std::optional<std::string>&) {
            // The caller's report may be in use elsewhere, so the URL goes into a mutable copy and
            // the original stays unchanged.
            auto withPhoto = report->mutableCopy();
            withPhoto->imageURL = imageURL;
            sendReport(withPhoto->copy());
        },
        [failure](const Error& error) {
            // A failed photo ends the whole upload: the report itself isn't sent, and failure is
            // called once.
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[REPORTS] Can't upload image with error %@", error.description);
            if (failure) failure(error);
        });
}

void KLVWeatherReportService::loadReportsForSpotID(const std::string& spotID, const KLVPagination& pagination,
                                                   ReportsBlock success, ErrorBlock failure) {
    if (pagination.limit == 1 && pagination.offset == 0) {
        // On a hit, success runs before this method returns, so callers must have their own state
        // ready before calling.
        if (auto cached = state_->reportFromCache("spot-" + spotID)) {
            if (success) success({cached});
            return;
        }
    }
    apiService_->loadReportsForSpotID(
        spotID, pagination,
        [state = state_, spotID, success = std::move(success)](const std::vector<KLVWeatherReportPtr>& reports) {
            // Stored under the spot that was asked for, not the report's own spotID. An empty
            // reply stores nothing, so the next call asks the server again.
            if (reports.size() == 1) state->p_saveReportToCache(reports.front(), spotID);
            if (success) success(reports);
        },
        std::move(failure));
}

void KLVWeatherReportService::loadReportsForSpotIDs(const std::vector<std::string>& spotIDs,
                                                    const KLVPagination& pagination, ReportsBlock success,
                                                    ErrorBlock failure) {
    // The ids become a JSON array of strings; an empty vector becomes [].
    apiService_->loadReportsForSpotIDs(nlohmann::json(spotIDs), pagination, std::move(success), std::move(failure));
}

void KLVWeatherReportService::loadReportForReportID(const std::string& reportID, ReportsBlock success,
                                                    ErrorBlock failure) {
    if (auto cached = state_->reportFromCache("report-" + reportID)) {
        if (success) success({cached});
        return;
    }
    apiService_->loadReportsForReportID(
        reportID,
        [state = state_, success = std::move(success)](const std::vector<KLVWeatherReportPtr>& reports) {
            // Stored under the report's own id, not the one asked for; a report without an id
            // isn't cached.
            if (!reports.empty()) state->p_saveReportToCache(reports.front());
            if (success) success(reports);
        },
        std::move(failure));
}

void KLVWeatherReportService::loadUserReportsForUserID(const std::string& userID, ReportsBlock success,
                                                       ErrorBlock failure) {
    apiService_->loadReportsForUserID(userID, std::move(success), std::move(failure));
}

}  // namespace kelvra
