#pragma once
// A report service made in-process for catalogue pages: a page answers the spot's reports
// (loadReportsForSpotID); everything else does nothing.

#include <memory>
#include <string>
#include <vector>

#include "app/reports/model/klv_weather_report_service.h"

namespace kelvra::catalogue {

class CatalogueReportsService : public KLVWeatherReportServiceInterface {
public:
    void addDelegate(const std::shared_ptr<KLVWeatherReportServiceDelegate>&) override {}
    void removeDelegate(const KLVWeatherReportServiceDelegate*) override {}
    void uploadReport(const KLVWeatherReportPtr&, ReportBlock, ErrorBlock) override {}
    void loadReportsForSpotIDs(const std::vector<std::string>&, const KLVPagination&, ReportsBlock, ErrorBlock) override {}
    void loadReportForReportID(const std::string&, ReportsBlock, ErrorBlock) override {}
    void loadUserReportsForUserID(const std::string&, ReportsBlock, ErrorBlock) override {}
};

}  // namespace kelvra::catalogue
