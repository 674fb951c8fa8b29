/*
 * Lets tests watch and script the reports code without a backend or real popups. The event capture
 * and its analytics worker write to one shared list of lines, so product and backend events end up
 * in the order they were sent. Registration lasts as long as the capture object, which therefore
 * has to be alive before the action under test. The popup recorder keeps a separate list of its
 * own.
 */
#pragma once
// Shared test doubles: a report service that answers nothing (doubles override the loads they
// script), an analytics worker that writes "product <event>" lines, a capture that hears both event
// loggers while it lives ("product <event>", "backend <event>"), and a popup router that writes the
// throbber and the error alerts as lines.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/analytics/klv_analytics.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/ui_foundation/popups/popup_router.h"

namespace kelvra {

// Each load drops its blocks without calling them, so a caller stays in its waiting state until a
// subclass overrides that load.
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

// Holds shared ownership of the list, so a late event still has somewhere to go even if the object
// that made the worker is gone.
class KLVEventNameLines final : public KLVAnalyticsWorkerInterface {
public:
    explicit KLVEventNameLines(std::shared_ptr<std::vector<std::string>> lines) : lines_(std::move(lines)) {}
    void setUserID(const std::optional<std::string>&) override {}
    void sendEvent(const KLVAnalyticsEventPtr& event) override { lines_->push_back("product " + event->eventName()); }

private:
    std::shared_ptr<std::vector<std::string>> lines_;
};

class KLVEventLinesCapture {
public:
    // Both members are initialised before this body runs, so the worker already has its list when
    // it is registered.
    KLVEventLinesCapture() {
        KLVEventLogger::logger()->analyticsManager()->addWorker(worker_);
        (void)KLVEventLoggerNew::logger();
        // The lambda copies the shared pointer to the list and does not refer to this object.
        KLVEventLoggerNew::setEventSink([sink = lines](const std::string& name, Date, const nlohmann::json&) {
            sink->push_back("backend " + name);
        });
    }
    // Undoes both registrations, as the loggers are reached through static calls and would
    // otherwise carry the worker and the sink into the next test. Clearing the sink is
    // unconditional, so two captures should not overlap.
    ~KLVEventLinesCapture() {
        KLVEventLogger::logger()->analyticsManager()->removeWorker(worker_);
        KLVEventLoggerNew::setEventSink(nullptr);
    }
    // A copy would hold the same worker, and its destructor would unregister it while the original
    // is still listening.
    KLVEventLinesCapture(const KLVEventLinesCapture&) = delete;
    KLVEventLinesCapture& operator=(const KLVEventLinesCapture&) = delete;

    // Compares whole lines, so the "product " or "backend " prefix has to be part of the argument.
    long count(const std::string& line) const { return std::count(lines->begin(), lines->end(), line); }

    // Must stay declared above `worker_`, whose initialiser passes this list on.
    std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();

private:
    std::shared_ptr<KLVEventNameLines> worker_ = std::make_shared<KLVEventNameLines>(lines);
};

// Records the throbber and the alert with details only; the titled alerts and the action sheet
// leave no line and never call their blocks.
class RecordingPopups final : public KLVPopupRouterInput {
public:
    std::vector<std::string> lines;
    void showGlobalThrobber() override { lines.push_back("throbber"); }
    void hideGlobalThrobber() override { lines.push_back("hide"); }
    void showErrorAlertWithDetails(const std::optional<std::string>& details) override {
        // Without details the line is still written, as "alert " with its trailing space.
        lines.push_back("alert " + details.value_or(""));
    }
    void showErrorAlertWithTitle(const std::optional<std::string>&, const std::optional<std::string>&) override {}
    void showErrorAlertWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                                 KLVPopupRouterBlock) override {}
    void showAlertWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                            const std::optional<std::string>&, KLVPopupRouterBlock, KLVPopupRouterBlock) override {}
    void showActionSheetWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                                  const std::vector<std::string>&, KLVPopupRouterIndexBlock,
                                  KLVPopupRouterBlock) override {}
};

}  // namespace kelvra
