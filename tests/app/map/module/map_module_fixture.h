/*
 * Turns what the map module does to its surroundings into lines of text that a test can compare by
 * order and number. The fixture owns one MapLog; wire() gives it to the view and both routers,
 * while SetUp gives it to the analytics hooks, and each writer marks its lines with a prefix such
 * as "view", "router", "popup", "event" or "identity". The view also keeps the latest values it
 * was handed and carries a test's input back through its output and action bus. The analytics
 * hooks are process-wide, so SetUp and TearDown must run as a pair.
 */
#pragma once
// The map module around a recording view: what the presenter tells the view, in order, with the
// router's and the popup router's calls, and one log of what reaches both event loggers and the
// identities they send.

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_analytics.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/core/yq_session.h"
#include "app/form/cells/segments/klv_grouped_segment_cell.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/klv_form_action.h"
#include "app/map/module/klv_new_map_module.h"
#include "app/map/router/klv_new_map_router.h"
#include "app/map/views/klv_map_legend_cell.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "platform/foundation/format.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/analytics_clients.h"

namespace kelvra::maptest {

// Lines in arrival order; a line equal to the one before it is kept once, since the presenter
// hands the view its whole state on every reload.
struct MapLog {
    // Open to the tests, which clear it to count from a chosen point.
    std::vector<std::string> lines;
    void add(std::string line) {
        // Just neighbours are folded: A, A, B, A is kept as A, B, A. A count of lines is therefore
        // not a count of calls.
        if (!lines.empty() && lines.back() == line) return;
        lines.push_back(std::move(line));
    }
    // The lines that begin with `prefix` followed by a space, without it.
    std::vector<std::string> with(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& line : lines) {
            // rfind with position 0 tests the start of the line alone. For "view frame", the line
            // "view frame layer 0" gives "layer 0". A line that ends right after the prefix, such
            // as "view stopLoading", is not found by its full text; use count() for it.
            if (line.rfind(prefix + " ", 0) == 0) found.push_back(line.substr(prefix.size() + 1));
        }
        return found;
    }
    std::size_t count(const std::string& line) const {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
};

// Whole seconds without a fraction, the form in which the tests compare the ts parameter and name
// the strip's items: 1718000000 gives "1718000000".
inline std::string secondsOf(Date date) { return stringWithFormat("%.0lf", {date.seconds}); }

class RecordingMapView final : public KLVNewMapViewInput {
public:
    explicit RecordingMapView(std::shared_ptr<MapLog> log) : log_(std::move(log)) {}

    // A strong reference: whoever keeps the view keeps the module behind it, so a test that wants
    // the module gone must release the view as well. moduleInput is weak and holds nothing.
    std::shared_ptr<KLVNewMapViewOutput> output;
    std::weak_ptr<KLVNewMapModuleInput> moduleInput;
    // Set by a test, not by the presenter: it is what spotViewModel() answers, as cameraCenter is
    // for the camera's position.
    std::optional<KLVSpotViewModel> spot;
    LocationCoordinate2D cameraCenter{0, 0};
    std::shared_ptr<KLVFormActionBus> bus = std::make_shared<KLVFormActionBus>();

    std::shared_ptr<KLVSegmentViewModel> models, layers;
    std::shared_ptr<KLVMapLegendViewModel> legend;
    std::shared_ptr<KLVGroupedSegmentViewModel> dates;
    GFSMapDataPtr frame;
    std::optional<Date> selectedDate;
    std::optional<KLVMapSpotDetailViewModel> pinDetails;
    bool datesFromOffline = false;
    bool burbs = false;
    bool datesLoading = false;
    // Kept apart from the log, where the values would stand between the lines that tests compare
    // as a sequence.
    std::vector<double> progress;

    void setOutput(std::shared_ptr<KLVNewMapViewOutput> o) override { output = std::move(o); }
    void setModuleInput(std::weak_ptr<KLVNewMapModuleInput> input) override { moduleInput = std::move(input); }
    // Logged when the strip's loading state changes.
    void startLoadingDates() override {
        // The flag is tested before it is set, so a repeated start adds no line even when other
        // lines came in between, which the log's own folding would not catch.
        if (!datesLoading) log_->add("view startLoadingDates");
        datesLoading = true;
    }
    void stopLoadingDates() override {
        // A stop with no start before it leaves no line, since the flag begins as false.
        if (datesLoading) log_->add("view stopLoadingDates");
        datesLoading = false;
    }
    void startLoading() override { log_->add("view startLoading"); }
    void setLoadingProgress(double p) override { progress.push_back(p); }
    void stopLoading() override { log_->add("view stopLoading"); }
    void showAddNewSpotPrompt() override { log_->add("view showAddNewSpotPrompt"); }
    void showNoInternetConnection() override { log_->add("view showNoInternetConnection"); }
    // The space is written even before an empty description, so with("view showLoadFailure") finds
    // the line in either case.
    void showLoadFailure(const std::string& description) override { log_->add("view showLoadFailure " + description); }
    LocationCoordinate2D cameraCurrentCenterCoordinates() override { return cameraCenter; }
    void showSpot(const KLVSpotViewModel& s) override { log_->add("view showSpot " + s.ID); }
    std::shared_ptr<KLVFormActionBus> actionBus() override { return bus; }
    void setForecastModelsViewModel(std::shared_ptr<KLVSegmentViewModel> vm) override { models = std::move(vm); }
    void setParameterModelsViewModel(std::shared_ptr<KLVSegmentViewModel> vm) override { layers = std::move(vm); }
    void setTopLegendViewModel(std::shared_ptr<KLVMapLegendViewModel> vm) override { legend = std::move(vm); }
    void setDatesViewModel(std::shared_ptr<KLVGroupedSegmentViewModel> vm) override { dates = std::move(vm); }
    void setMapData(GFSMapDataPtr data) override {
        // Compared with the previous frame before that is overwritten. The comparison is by
        // pointer: the same object handed over again is silent, while a new one is logged even
        // with equal content. A null clears the frame without a line.
        if (data && data != frame) log_->add("view frame layer " + std::to_string(static_cast<int>(data->layer())));
        frame = std::move(data);
    }
    void setDatesFromOffline(bool v) override { datesFromOffline = v; }
    void setShowBurbsButton(bool v) override { burbs = v; }
    void setSelectedDate(std::optional<Date> date) override {
        // An unchanged date is silent. An empty one clears the choice without a line, after which
        // the same date counts as new.
        if (date && date != selectedDate) log_->add("view date " + secondsOf(*date));
        selectedDate = date;
    }
    void setPinDetails(std::optional<KLVMapSpotDetailViewModel> details) override { pinDetails = std::move(details); }
    std::optional<KLVSpotViewModel> spotViewModel() const override { return spot; }
    // No map core stands behind this view, so the module has to work with null here.
    map::MapCore* mapView() override { return nullptr; }

    // The identifiers of a selector's items, in order.
    static std::vector<std::string> itemIDs(const std::shared_ptr<KLVSegmentViewModel>& selector) {
        std::vector<std::string> ids;
        // A selector that was never set gives an empty list, so a test can compare it without a
        // check of its own.
        if (selector) {
            for (const auto& item : selector->items) ids.push_back(item->identifier());
        }
        return ids;
    }
    // A choice on the date strip, as the strip sends it.
    void pickDateItem(const std::string& identifier) {
        // Goes through the action bus and not through output. The identifier travels as a
        // std::string inside std::any, and a receiver can take it out only as exactly that type.
        bus->sendActionType(KLVGroupedSegmentActionsEnum::didSelectItemWithIdentifierActionType(),
                            KLVMapViewModelsEnum::datesSelectIdentifier(),
                            std::make_shared<KLVFormActionOptions>(nullptr, nullptr, std::any(identifier)));
    }

private:
    std::shared_ptr<MapLog> log_;
};

// Navigation ends here as a line in the log; no screen is opened.
class RecordingMapRouter final : public KLVNewMapRouterInput {
public:
    explicit RecordingMapRouter(std::shared_ptr<MapLog> log) : log_(std::move(log)) {}
    void showForecastForSpot(const KLVSpotViewModel& s) override { log_->add("router showForecastForSpot " + s.ID); }
    void showMeteostaion(const KLVSpotViewModel& s) override { log_->add("router showMeteostaion " + s.ID); }
    void showColorProfileEdit() override { log_->add("router showColorProfileEdit"); }
    void showOfflineSettingsFromSpot(const std::optional<KLVSpotViewModel>& s) override {
        // One decimal is kept: latitude 10.26 and longitude 20 are logged as "10.3,20.0". Without
        // a spot the line ends with "none".
        log_->add("router showOfflineSettingsFromSpot " +
                  (s ? stringWithFormat("%.1f,%.1f", {s->lat, s->lon}) : std::string("none")));
    }
    void presentSearchWithModuleOutput(std::shared_ptr<KLVSearchModuleOutput> output) override {
        // Records just whether an output was passed, not which one.
        log_->add(std::string("router presentSearch ") + (output ? "output" : "none"));
    }
    void showMapSettings() override { log_->add("router showMapSettings"); }
    void showMapLayersSettings() override { log_->add("router showMapLayersSettings"); }

private:
    std::shared_ptr<MapLog> log_;
};

class RecordingPopupRouter final : public KLVPopupRouterInput {
public:
    explicit RecordingPopupRouter(std::shared_ptr<MapLog> log) : log_(std::move(log)) {}
    void showGlobalThrobber() override {}
    void hideGlobalThrobber() override {}
    // The other two error alerts end here as well, so all three give the same line and their
    // titles are lost. Missing details are logged as an empty text after "popup alert ".
    void showErrorAlertWithDetails(const std::optional<std::string>& details) override {
        log_->add("popup alert " + details.value_or(""));
    }
    void showErrorAlertWithTitle(const std::optional<std::string>&, const std::optional<std::string>& details) override {
        showErrorAlertWithDetails(details);
    }
    // The block is not called, so whatever the module ties to closing the alert does not happen in
    // a test.
    void showErrorAlertWithTitle(const std::optional<std::string>&, const std::optional<std::string>& details,
                                 KLVPopupRouterBlock) override {
        showErrorAlertWithDetails(details);
    }
    // Plain alerts and action sheets leave no line and call no block; a test cannot observe them
    // through the log.
    void showAlertWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                            const std::optional<std::string>&, KLVPopupRouterBlock, KLVPopupRouterBlock) override {}
    void showActionSheetWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                                  const std::vector<std::string>&, KLVPopupRouterIndexBlock,
                                  KLVPopupRouterBlock) override {}

private:
    std::shared_ptr<MapLog> log_;
};

class MapLogWorker final : public KLVAnalyticsWorkerInterface {
public:
    explicit MapLogWorker(std::shared_ptr<MapLog> log) : log_(std::move(log)) {}
    void setUserID(const std::optional<std::string>&) override {}
    // Just the name is kept; the event's parameters are dropped.
    void sendEvent(const KLVAnalyticsEventPtr& event) override { log_->add("event " + event->eventName()); }

private:
    std::shared_ptr<MapLog> log_;
};

class MapLogProductAnalytics final : public ProductAnalyticsClient {
public:
    explicit MapLogProductAnalytics(std::shared_ptr<MapLog> log) : log_(std::move(log)) {}
    void setUserId(const std::optional<std::string>&) override {}
    // Ignored here: event lines come from the worker and from the new logger's sink, and this
    // client contributes the "identity old" lines.
    void logEvent(const std::string&, const nlohmann::json&) override {}
    void identifySet(const std::string& name, const std::string& value) override {
        log_->add("identity old " + name + "=" + value);
    }
    void identifyAdd(const std::string& name, long long amount) override {
        log_->add("identity old add " + name + "=" + std::to_string(amount));
    }

private:
    std::shared_ptr<MapLog> log_;
};

// The stored map settings cleared, the A/B flags off, both loggers and the identities logged.
class MapModuleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Removed so that a choice stored by an earlier test or run does not decide what this one
        // starts with.
        for (const char* key : {"kForecastModelTypeKey", "kMapTypeKey", "kMapResolutionKey"}) {
            (void)UserDefaults::standard().remove(key);
        }
        YQSession::session()->setMapResolution(1);
        // Answers 0 for any flag name, so the result does not depend on an outside configuration.
        KLVABTestingService::setConfigValueReader([](std::string_view) -> std::int64_t { return 0; });
        worker = std::make_shared<MapLogWorker>(log);
        // The logger is shared by the process; the worker is kept in a member so that TearDown can
        // remove this same object.
        KLVEventLogger::logger()->analyticsManager()->addWorker(worker);
        (void)KLVEventLoggerNew::logger();
        // The callbacks hold the log itself and not the fixture, so a late event is still written
        // to a living object.
        auto sink = log;
        KLVEventLoggerNew::setEventSink([sink](const std::string& name, Date, const nlohmann::json&) {
            sink->add("event new " + name);
        });
        KLVEventLoggerNew::setIdentitySender(
            [sink](const std::string& operation, const std::string& name, const std::string& value) {
                // An add operation gets an extra word, as in "identity new add
                // number_of_map_view=1"; other operations are logged as name=value alone.
                const bool add = operation == KLVEventLoggerNew::kSetUserIdentityAddOperation;
                sink->add(std::string("identity new ") + (add ? "add " : "") + name + "=" + value);
            });
        // Has to be read before install() replaces it, because TearDown puts it back.
        previousProductAnalytics = ProductAnalyticsClient::shared();
        ProductAnalyticsClient::install(std::make_shared<MapLogProductAnalytics>(log));
    }
    // A fixture that overrides this must still call it, or the hooks stay installed for the tests
    // that follow.
    void TearDown() override {
        KLVEventLogger::logger()->analyticsManager()->removeWorker(worker);
        KLVEventLoggerNew::setEventSink(nullptr);
        KLVEventLoggerNew::setIdentitySender(nullptr);
        KLVABTestingService::setConfigValueReader(nullptr);
        ProductAnalyticsClient::install(previousProductAnalytics);
    }
    // Wires the module around a new recording view with recording routers.
    std::shared_ptr<KLVNewMapPresenter> wire(const KLVNewMapServices& services) {
        // A second call replaces the fixture's view; a presenter from the first call lives on for
        // as long as its holder keeps it.
        view = std::make_shared<RecordingMapView>(log);
        return KLVNewMapModuleWiring::wireAroundView(view, services, std::make_shared<RecordingMapRouter>(log),
                                                     std::make_shared<RecordingPopupRouter>(log));
    }

    // Created with the fixture and not in SetUp, so that wire() can already be used by the member
    // initialisers of a derived fixture.
    std::shared_ptr<MapLog> log = std::make_shared<MapLog>();
    std::shared_ptr<MapLogWorker> worker;
    std::shared_ptr<ProductAnalyticsClient> previousProductAnalytics;
    // Null until wire() has run.
    std::shared_ptr<RecordingMapView> view;
};

}  // namespace kelvra::maptest
