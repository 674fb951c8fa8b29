#pragma once
// The one object through which the application uploads and loads weather reports. It chains the
// photo upload and the report upload, keeps a small memory cache (a spot's latest report for 30
// seconds, reports opened by id for the process's life) and tells registered delegates about each
// uploaded report.
//
// The service never changes threads: answers from the cache come synchronously on the caller's
// thread, answers from the server on the backend client's reply thread (not the main thread).
// Callers must accept either. May be used from several threads at once.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/data/klv_ttl_cache.h"
#include "app/reports/model/klv_weather_report.h"
#include "app/reports/model/klv_weather_report_api_service.h"
#include "app/ui_foundation/delegate_proxies.h"
#include "platform/foundation/error.h"

namespace kelvra {

class KLVWeatherReportService;

class KLVWeatherReportServiceDelegate {
public:
    virtual ~KLVWeatherReportServiceDelegate() = default;
    virtual void weatherReportServiceDidUploadReport(KLVWeatherReportService& service,
                                                     const KLVWeatherReportPtr& report) = 0;
};

class KLVWeatherReportServiceInterface {
public:
    using ReportBlock = KLVWeatherReportAPIServiceInterface::ReportBlock;
    using ReportsBlock = KLVWeatherReportAPIServiceInterface::ReportsBlock;
    using ErrorBlock = KLVWeatherReportAPIServiceInterface::ErrorBlock;

    virtual ~KLVWeatherReportServiceInterface() = default;
    // Held weakly: a released delegate is simply not called.
    virtual void addDelegate(const std::shared_ptr<KLVWeatherReportServiceDelegate>& delegate) = 0;
    virtual void removeDelegate(const KLVWeatherReportServiceDelegate* delegate) = 0;
    virtual void uploadReport(const KLVWeatherReportPtr& report, ReportBlock success, ErrorBlock failure) = 0;
    virtual void loadReportsForSpotID(const std::string& spotID, const KLVPagination& pagination,
                                      ReportsBlock success, ErrorBlock failure) = 0;
    virtual void loadReportsForSpotIDs(const std::vector<std::string>& spotIDs, const KLVPagination& pagination,
                                       ReportsBlock success, ErrorBlock failure) = 0;
    virtual void loadReportForReportID(const std::string& reportID, ReportsBlock success, ErrorBlock failure) = 0;
    virtual void loadUserReportsForUserID(const std::string& userID, ReportsBlock success, ErrorBlock failure) = 0;
};

class KLVWeatherReportService : public KLVWeatherReportServiceInterface,
                                public std::enable_shared_from_this<KLVWeatherReportService> {
public:
    static constexpr double kLatestReportTTL = 30;

    static KLVWeatherReportService& sharedInstance();

    // Null: an API service over the shared request builder and backend client.
    explicit KLVWeatherReportService(std::shared_ptr<KLVWeatherReportAPIServiceInterface> apiService = nullptr);

    const std::shared_ptr<KLVWeatherReportAPIServiceInterface>& apiService() const { return apiService_; }

    void addDelegate(const std::shared_ptr<KLVWeatherReportServiceDelegate>& delegate) override;
    void removeDelegate(const KLVWeatherReportServiceDelegate* delegate) override;
    // Photo first (when the report has one), then the report; on success the report is cached as
    // its spot's latest, handed to `success`, then to the delegates.
    void uploadReport(const KLVWeatherReportPtr& report, ReportBlock success, ErrorBlock failure) override;
    // Limit 1, offset 0: a live cached latest report answers at once. A reply of exactly one
    // report becomes the spot's latest, whatever the pagination.
    void loadReportsForSpotID(const std::string& spotID, const KLVPagination& pagination, ReportsBlock success,
                              ErrorBlock failure) override;
    // No cache.
    void loadReportsForSpotIDs(const std::vector<std::string>& spotIDs, const KLVPagination& pagination,
                               ReportsBlock success, ErrorBlock failure) override;
    // A report once opened by id is answered from the cache afterwards.
    void loadReportForReportID(const std::string& reportID, ReportsBlock success, ErrorBlock failure) override;
    // No cache.
    void loadUserReportsForUserID(const std::string& userID, ReportsBlock success, ErrorBlock failure) override;

private:
    struct State;
    void p_notifyAboutReport(const KLVWeatherReportPtr& report);

    std::shared_ptr<KLVWeatherReportAPIServiceInterface> apiService_;
    // Shared with the reply blocks, which may outlive a service made for one use.
    std::shared_ptr<State> state_;
};

}  // namespace kelvra
