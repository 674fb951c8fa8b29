#pragma once
// Shared test doubles: a report service that answers nothing (doubles override the loads they
// script), and an analytics worker that writes "product <event>" lines.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/analytics/klv_analytics.h"
#include "app/reports/klv_weather_report_service.h"

namespace kelvra {

class KLVReportServiceStub : public KLVWeatherReportServiceInterface {
public:
    void addDelegate(const std::shared_ptr<KLVWeatherReportServiceDelegate>&) override {}
    void removeDelegate(const KLVWeatherReportServiceDelegate*) override {}
    void uploadReport(const KLVWeatherReportPtr&, ReportBlock, ErrorBlock) override {}
    void loadReportsForSpotID(const std::string&, const KLVPagination&, ReportsBlock, ErrorBlock) override {}
    void loadReportsForSpotIDs(const std::vector<std::string>&, const KLVPagination&, ReportsBlock, ErrorBlock) override {}
    void loadReportForReportID(const std::string&, ReportsBlock, ErrorBlock) override {}
    void loadUserReportsForUserID(const std::string&, ReportsBlock, ErrorBlock) override {}
};

class KLVEventNameLines final : public KLVAnalyticsWorkerInterface {
public:
    explicit KLVEventNameLines(std::shared_ptr<std::vector<std::string>> lines) : lines_(std::move(lines)) {}
    void setUserID(const std::optional<std::string>&) override {}
    void sendEvent(const KLVAnalyticsEventPtr& event) override { lines_->push_back("product " + event->eventName()); }

private:
    std::shared_ptr<std::vector<std::string>> lines_;
};

}  // namespace kelvra
