#pragma once
// The spot history screen's module: the interactor loads the place (a stored spot, a spot from the
// backend or a free coordinate) and its history; the presenter keeps the screen's state, rebuilds
// the list from it through the form builder after every change and reacts to the rows' actions;
// the router has nothing to open. `KLVSpotHistoryModule::wireAroundView` puts the parts around a
// history screen; `KLVInstallSpotHistoryModuleWiring` makes every screen of KLVSpotHistoryAssembly
// get them, over the shared services.
//
// Replies carry what they answer: a month's statistics or series that no longer matches the
// chosen year and month is dropped, and so is the failure of such a load. A failed load shows an
// error banner whose button repeats that load. Main thread only; the interactor's replies arrive
// on the main queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/spot_info/history/klv_spot_history_view_controller.h"
#include "app/spot_info/history/model/klv_forecast_history_service.h"
#include "app/spot_info/history/module/klv_spot_history_form_builder.h"
#include "app/spot_info/history/module/klv_spot_history_state.h"
#include "app/spot/forecast/klv_spot_forecast_wind_rose_builder.h"
#include "platform/foundation/error.h"

namespace kelvra {

class KLVSpotDataSource;
class KLVSpotWindBarAndTableScrollConnector;
class KLVSpotCalendarAndTableScrollConnector;

// What a load asked for, handed back with its reply or failure.
struct KLVSpotHistoryRequest {
    enum class Kind { Spot, GlobalHistory, MonthStatistics, MonthSeries };
    Kind kind = Kind::GlobalHistory;
    std::optional<std::int64_t> year;
    std::optional<std::int64_t> month;
};

class KLVSpotHistoryInteractorOutput {
public:
    virtual ~KLVSpotHistoryInteractorOutput() = default;
    virtual void didFailWithError(const Error& error, const KLVSpotHistoryRequest& request) = 0;
    virtual void didLoadSpot() = 0;
    virtual void didLoadGlobalHistory(KLVStatPtr stat) = 0;
    virtual void didLoadMonthHistory(KLVHistDataPtr history, std::int64_t year, std::int64_t month) = 0;
    virtual void didLoadAggregatedMonthHistory(KLVStatPtr stat, std::int64_t month) = 0;
};

class KLVSpotHistoryInteractorInput {
public:
    virtual ~KLVSpotHistoryInteractorInput() = default;
    virtual void configureWithSpotID(const std::string& spotID) = 0;
    virtual void configureWithCoordinate(KLVCoordinate2D coordinate) = 0;
    virtual void loadGlobalHistory() = 0;
    virtual void loadHistoryForYear(std::optional<std::int64_t> year, std::int64_t month) = 0;
    virtual void loadFullStatisticsForYear(std::optional<std::int64_t> year, std::optional<std::int64_t> month) = 0;
    virtual const std::optional<KLVSpotViewModel>& spot() const = 0;
};

class KLVSpotHistoryInteractor : public KLVSpotHistoryInteractorInput,
                                 public std::enable_shared_from_this<KLVSpotHistoryInteractor> {
public:
    KLVSpotHistoryInteractor(KLVSpotDataSource& spotsService, std::shared_ptr<KLVForecastHistoryServiceInterface> historyService)
        : spotsService_(spotsService), historyService_(std::move(historyService)) {}

    std::weak_ptr<KLVSpotHistoryInteractorOutput> output;
    const std::string& spotID() const { return spotID_; }
    bool isSpotLoading() const { return isSpotLoading_; }

    // A stored spot is taken at once; any other id is loaded from the backend on first need.
    void configureWithSpotID(const std::string& spotID) override;
    void configureWithCoordinate(KLVCoordinate2D coordinate) override;
    void loadGlobalHistory() override;
    // The month's statistics over all years; the year is not sent. A month outside 1 ... 12 loads
    // nothing.
    void loadHistoryForYear(std::optional<std::int64_t> year, std::int64_t month) override;
    // The month's series, from 00:00 of its first day to one second before the next month, in the
    // spot's time zone (GMT when it has none). Nothing without both year and month.
    void loadFullStatisticsForYear(std::optional<std::int64_t> year, std::optional<std::int64_t> month) override;
    const std::optional<KLVSpotViewModel>& spot() const override { return spot_; }

    // The two stamps of the month's series request.
    static std::pair<Date, Date> monthRange(std::int64_t year, std::int64_t month, const TimeZone& zone);

private:
    void p_loadSpotIfNeeded();
    void p_fail(const Error& error, KLVSpotHistoryRequest request);

    KLVSpotDataSource& spotsService_;
    std::shared_ptr<KLVForecastHistoryServiceInterface> historyService_;
    std::optional<KLVSpotViewModel> spot_;
    std::string spotID_;
    bool isSpotLoading_ = false;
};

class KLVSpotHistoryRouterInput {
public:
    virtual ~KLVSpotHistoryRouterInput() = default;
};

class KLVSpotHistoryRouter : public KLVSpotHistoryRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;
};

class KLVSpotHistoryPresenter : public KLVSpotHistoryModuleInput,
                                public KLVSpotHistoryViewOutput,
                                public KLVSpotHistoryInteractorOutput,
                                public std::enable_shared_from_this<KLVSpotHistoryPresenter> {
public:
    // The year full statistics mode picks when none is chosen.
    static constexpr std::int64_t kDefaultFullStatisticsYear = 2012;

    std::weak_ptr<KLVSpotHistoryViewInput> view;
    std::shared_ptr<KLVSpotHistoryInteractorInput> interactor;
    std::shared_ptr<KLVSpotHistoryRouterInput> router;

    bool isReadyForEvents() const { return isReadyForEvents_; }
    const KLVSpotHistoryStatePtr& state() const { return state_; }
    const KLVSpotHistoryViewStatePtr& viewState() const { return viewState_; }
    const std::shared_ptr<KLVSpotWindBarAndTableScrollConnector>& windBarAndTableConnector() const {
        return windBarAndTableConnector_;
    }
    const std::shared_ptr<KLVSpotCalendarAndTableScrollConnector>& calendarAndTableConnector() const {
        return calendarAndTableConnector_;
    }

    // --- Module input
    void configureWithSpotID(const std::string& spotID) override;
    void configureWithCoordinate(KLVCoordinate2D coordinate) override;
    // --- View output
    void didTriggerViewReadyEvent() override;
    // In full statistics mode the back action leaves the mode.
    bool handleBackAction() override;
    // --- Interactor output
    void didFailWithError(const Error& error, const KLVSpotHistoryRequest& request) override;
    void didLoadSpot() override;
    void didLoadGlobalHistory(KLVStatPtr stat) override;
    void didLoadMonthHistory(KLVHistDataPtr history, std::int64_t year, std::int64_t month) override;
    void didLoadAggregatedMonthHistory(KLVStatPtr stat, std::int64_t month) override;

    // --- Reactions to the rows
    void p_didSelectYear(std::int64_t year);
    // The month of the action's date components; its year is not read.
    void p_didSelectYearAndMonth(const KLVFormActionOptionsPtr& options);
    void p_selectYear(std::optional<std::int64_t> year, std::optional<std::int64_t> month);
    void p_toggleFullStatMode();
    void p_didSelectColumn(std::int64_t index);
    void p_didDeselectColumn();
    void p_didScrollTable(const KLVFormActionOptionsPtr& options);
    void p_didChangeSelectionFrom(double from, double to);
    // Repeats the load that failed.
    void p_retry();

    // The time steps of a series of n steps that a visible range shows: from ⌊n·from⌋ to
    // ⌈n·to⌉ (products in single precision), clamped to 0 and to an empty range.
    static KLVIndexRange roseRangeForSteps(std::int32_t stepCount, double from, double to);

private:
    void p_setupConnector();
    void p_reloadWithState(const KLVSpotHistoryStatePtr& state);
    void p_injectCallbacks();
    void p_loadDetailedData();
    void p_updateTitle();
    void p_reloadRose();
    bool p_isStale(const KLVSpotHistoryRequest& request) const;

    bool isReadyForEvents_ = false;
    KLVSpotHistoryStatePtr state_ = KLVSpotHistoryState::create();
    KLVSpotHistoryViewStatePtr viewState_;
    KLVSpotHistoryFormBuilder formBuilder_;
    std::shared_ptr<KLVSpotWindBarAndTableScrollConnector> windBarAndTableConnector_;
    std::shared_ptr<KLVSpotCalendarAndTableScrollConnector> calendarAndTableConnector_;
    std::optional<KLVSpotHistoryRequest> failedRequest_;
};

class KLVSpotHistoryModule {
public:
    // Makes interactor, presenter and router around the screen (the screen then holds them).
    static std::shared_ptr<KLVSpotHistoryPresenter> wireAroundView(
        const std::shared_ptr<KLVSpotHistoryViewController>& view, KLVSpotDataSource& spotsService,
        std::shared_ptr<KLVForecastHistoryServiceInterface> historyService);
};

// Every history screen made by KLVSpotHistoryAssembly from now on gets its module over the shared
// spot catalogue and history service.
void KLVInstallSpotHistoryModuleWiring();

}  // namespace kelvra
