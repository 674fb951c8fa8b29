/*
 * Loads a spot's wind history, keeps the screen's state and shows it. The presenter asks the
 * interactor for data, and the interactor answers through its weak `output`, naming the month or
 * year where the request had one, so that answers to an abandoned selection can be dropped.
 * Accepted answers and user choices produce a changed state, which p_reloadWithState turns into
 * rows before it binds the handlers again. Rose updates take a shorter path and reload just that
 * row. didTriggerViewReadyEvent has to come first, since it creates the state and the scroll
 * connectors the other steps use.
 */
#include "app/spot_info/history/module/klv_spot_history_module.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "app/core/klv_run_on_main_thread.h"
#include "app/data/klv_spot_data_source.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/spot/forecast/cells/klv_map_rose_cell.h"
#include "app/spot_info/history/klv_history_calendar_cell.h"
#include "app/spot_info/history/klv_history_year_cell.h"
#include "app/spot_info/history/klv_spot_calendar_and_table_scroll_connector.h"
#include "app/spot_info/history/module/klv_spot_wind_bar_and_table_scroll_connector.h"
#include "app/spot_info/klv_spot_info_assemblies.h"
#include "app/table/model/klv_forecast_table_profile.h"
#include "app/table/view/klv_forecast_table_cell.h"
#include "platform/foundation/calendar.h"

namespace kelvra {

namespace {
// Also turns away 0, which stands for "no month" when a request is retried.
bool isMonthNumber(std::int64_t month) { return month >= 1 && month <= 12; }
}  // namespace

// --- Interactor

void KLVSpotHistoryInteractor::configureWithSpotID(const std::string& spotID) {
    // Stored before the lookup, because p_loadSpotIfNeeded reads the ID from here.
    spotID_ = spotID;
    if (auto stored = spotsService_.spotByID(spotID)) {
        spot_ = std::move(stored);
    } else {
        // The answer may come before the view is ready. didLoadSpot then ignores it, and the load
        // started by the view-ready event finds the spot already set.
        p_loadSpotIfNeeded();
    }
}

void KLVSpotHistoryInteractor::configureWithCoordinate(KLVCoordinate2D coordinate) {
    // A bare point is enough for the history requests. Since spot_ is then set, p_loadSpotIfNeeded
    // has nothing to do.
    KLVSpotViewModel point;
    point.lat = coordinate.latitude;
    point.lon = coordinate.longitude;
    spot_ = point;
}

void KLVSpotHistoryInteractor::p_fail(const Error& error, KLVSpotHistoryRequest request) {
    if (auto out = output.lock()) out->didFailWithError(error, request);
}

void KLVSpotHistoryInteractor::p_loadSpotIfNeeded() {
    // The flag makes repeated calls share one load: every history request made without a spot ends
    // up here.
    if (spot_ || isSpotLoading_) return;
    isSpotLoading_ = true;
    std::weak_ptr<KLVSpotHistoryInteractor> weak = weak_from_this();
    spotsService_.loadSpotWithSpotID(
        spotID_,
        [weak](const KLVSpotViewModel& spot) {
            // The spot is captured by value, because the reference may be gone when the main
            // thread runs this. The interactor is locked only there, so a screen closed in the
            // meantime is left alone.
            KLVRunOnMainThread([weak, spot] {
                auto self = weak.lock();
                if (!self) return;
                self->spot_ = spot;
                self->isSpotLoading_ = false;
                // Comes after both fields are updated: the presenter answers by calling
                // loadGlobalHistory, which needs spot_.
                if (auto out = self->output.lock()) out->didLoadSpot();
            });
        },
        [weak](const Error& error) {
            KLVRunOnMainThread([weak, error] {
                auto self = weak.lock();
                if (!self) return;
                // Lowered before the failure is reported, so that a retry can start a new load.
                self->isSpotLoading_ = false;
                self->p_fail(error, {KLVSpotHistoryRequest::Kind::Spot, std::nullopt, std::nullopt});
            });
        });
}

void KLVSpotHistoryInteractor::loadGlobalHistory() {
    // The request is not queued. Once the spot arrives, didLoadSpot makes it again.
    if (!spot_) {
        p_loadSpotIfNeeded();
        return;
    }
    std::weak_ptr<KLVSpotHistoryInteractor> weak = weak_from_this();
    const auto promise = historyService_->loadYearHistoryForLocation(spot_->location());
    promise.then([weak](const KLVStatPtr& stat) {
        if (auto self = weak.lock())
            if (auto out = self->output.lock()) out->didLoadGlobalHistory(stat);
    });
    promise.catchError([weak](const Error& error) {
        if (auto self = weak.lock()) self->p_fail(error, {KLVSpotHistoryRequest::Kind::GlobalHistory, std::nullopt, std::nullopt});
    });
}

// The year is not part of the query: the reply covers this month in all years, and the rose
// builder is given the selected year along with it. The year is carried only so that a failed
// request can be repeated with the same arguments.
void KLVSpotHistoryInteractor::loadHistoryForYear(std::optional<std::int64_t> year, std::int64_t month) {
    if (!spot_) {
        p_loadSpotIfNeeded();
        return;
    }
    if (!isMonthNumber(month)) return;
    std::weak_ptr<KLVSpotHistoryInteractor> weak = weak_from_this();
    const auto promise = historyService_->loadMontHistoryForAllYearsForLocation(spot_->location(), static_cast<int>(month));
    promise.then([weak, month](const KLVStatPtr& stat) {
        if (auto self = weak.lock())
            if (auto out = self->output.lock()) out->didLoadAggregatedMonthHistory(stat, month);
    });
    promise.catchError([weak, year, month](const Error& error) {
        if (auto self = weak.lock()) self->p_fail(error, {KLVSpotHistoryRequest::Kind::MonthStatistics, year, month});
    });
}

// Gives the first and last moment of a month in the given zone. The end is found by stepping back
// from the start of the next month, so month lengths and leap years need no handling: for February
// 2024 it steps back from 1 March.
std::pair<Date, Date> KLVSpotHistoryInteractor::monthRange(std::int64_t year, std::int64_t month, const TimeZone& zone) {
    const Calendar calendar(zone);
    DateComponents first;
    first.year = static_cast<int>(year);
    first.month = static_cast<int>(month);
    first.day = 1;
    DateComponents next = first;
    // December rolls over into the next year: 2023-12 runs from 1 December 2023 to just before 1
    // January 2024.
    if (month == 12) {
        next.year += 1;
        next.month = 1;
    } else {
        next.month += 1;
    }
    return {calendar.date(first), calendar.date(next) - 1};
}

void KLVSpotHistoryInteractor::loadFullStatisticsForYear(std::optional<std::int64_t> year,
                                                         std::optional<std::int64_t> month) {
    // A series exists only for one month of one year, so the all-years selection (no year) asks
    // for nothing.
    if (!year || !month || !isMonthNumber(*month)) return;
    if (!spot_) {
        p_loadSpotIfNeeded();
        return;
    }
    // The month is cut at the spot's local midnight. A spot without a known zone is cut at GMT.
    const auto [from, to] = monthRange(*year, *month, spot_->timeZone().value_or(TimeZone::gmt()));
    std::weak_ptr<KLVSpotHistoryInteractor> weak = weak_from_this();
    const auto promise = historyService_->loadMonthHistoryForLocation(spot_->location(), from, to);
    const std::int64_t y = *year;
    const std::int64_t m = *month;
    // The year and month go back with the series, so the presenter can compare them with what is
    // selected by then.
    promise.then([weak, y, m](const KlvHistDataJsonPtr& history) {
        if (auto self = weak.lock())
            if (auto out = self->output.lock()) out->didLoadMonthHistory(history, y, m);
    });
    promise.catchError([weak, y, m](const Error& error) {
        if (auto self = weak.lock()) self->p_fail(error, {KLVSpotHistoryRequest::Kind::MonthSeries, y, m});
    });
}

// --- Presenter: set-up and loading

void KLVSpotHistoryPresenter::configureWithSpotID(const std::string& spotID) {
    if (interactor) interactor->configureWithSpotID(spotID);
}

void KLVSpotHistoryPresenter::configureWithCoordinate(KLVCoordinate2D coordinate) {
    if (interactor) interactor->configureWithCoordinate(coordinate);
}

void KLVSpotHistoryPresenter::didTriggerViewReadyEvent() {
    // The order matters. The state and the connectors must exist before p_reloadWithState, which
    // reads the one and binds the observers of the other. The reload takes state_ as it is after
    // the request was made, so a reply delivered at once is not overwritten.
    isReadyForEvents_ = true;
    formBuilder_ = KLVSpotHistoryFormBuilder();
    state_ = KLVSpotHistoryState::create();
    p_setupConnector();
    if (interactor) interactor->loadGlobalHistory();
    p_reloadWithState(state_);
    p_updateTitle();
}

// Runs again from didLoadSpot, since on the first call the spot may still be loading.
void KLVSpotHistoryPresenter::p_updateTitle() {
    std::weak_ptr<KLVSpotHistoryPresenter> weak = weak_from_this();
    KLVRunOnMainThread([weak] {
        auto self = weak.lock();
        if (!self || !self->interactor) return;
        const auto& spot = self->interactor->spot();
        // A free coordinate has no name: the screen keeps its own title.
        if (!spot || spot->simplifiedName.empty()) return;
        if (auto v = self->view.lock()) v->setTitle(spot->simplifiedName);
    });
}

void KLVSpotHistoryPresenter::p_setupConnector() {
    std::weak_ptr<KLVSpotHistoryPresenter> weak = weak_from_this();
    const auto reload = [weak](const std::string& identifier) {
        if (auto self = weak.lock())
            if (auto v = self->view.lock()) v->forcedReloadViewModelWithIdentifier(identifier);
    };
    const auto get = [weak](const std::string& identifier) -> KLVBaseViewModelPtr {
        auto self = weak.lock();
        // Looks the row up in the current view state at the time of the call. Each reload replaces
        // the view models, so a row captured at set-up would soon be one that is no longer shown.
        return self && self->viewState_ ? self->viewState_->viewModelForIdentifier(identifier) : nullptr;
    };
    windBarAndTableConnector_ = KLVSpotWindBarAndTableScrollConnector::initWithWindBarIdentifier("kelvraBar", "table", reload, get);
    calendarAndTableConnector_ = KLVSpotCalendarAndTableScrollConnector::initWithCalendarIdentifier("calendar", "table", reload, get);
}

// The one way to a new list. It takes the spot from the interactor each time, so callers pass only
// their own change and never have to copy the spot into the state.
void KLVSpotHistoryPresenter::p_reloadWithState(const KLVSpotHistoryStatePtr& state) {
    state_ = state->mutateWithSpot(interactor ? interactor->spot() : std::nullopt);
    auto viewState = formBuilder_.viewModelsFromState(*state_);
    std::weak_ptr<KLVSpotHistoryPresenter> weak = weak_from_this();
    KLVRunOnMainThread([weak, viewState] {
        auto self = weak.lock();
        if (!self) return;
        // Replaced together with the view's rows, on the main thread, so lookups by identifier
        // match what is shown.
        self->viewState_ = viewState;
        auto v = self->view.lock();
        if (!v) return;
        if (viewState->isThrobberInNavBarVisibled()) {
            v->showThrobberInNavBar();
        } else {
            v->hideThrobberInNavBar();
        }
        v->setViewModels(viewState->viewModels());
        self->p_injectCallbacks();
    });
}

void KLVSpotHistoryPresenter::p_injectCallbacks() {
    auto v = view.lock();
    if (!v) return;
    std::weak_ptr<KLVSpotHistoryPresenter> weak = weak_from_this();
    // Each handler reaches the presenter only while it lives.
    const auto bind = [weak](auto step) {
        // The lock holds the presenter until the step returns, so a step may use its reference
        // throughout.
        return [weak, step](const KLVFormActionOptionsPtr& options) {
            if (auto self = weak.lock()) step(*self, options);
        };
    };
    v->on(KLVHistoryYearActionsEnum::didSelectMonthAndYearActionType(), "yearHistory",
          KLVHistoryYearActionsEnum::actionForSelectMonthAndYear(
              bind([](KLVSpotHistoryPresenter& p, const KLVFormActionOptionsPtr& o) { p.p_didSelectYearAndMonth(o); })));
    v->on(KLVFormActionEnum::segmentChangedValue(), "yearSelector",
          bind([](KLVSpotHistoryPresenter& p, const KLVFormActionOptionsPtr& o) {
              const auto* ids = o ? o->userDataAs<std::set<std::string>>() : nullptr;
              if (!ids || ids->empty()) return;
              // Any one member: the selector picks one year at a time.
              const std::string& id = *ids->begin();
              std::int64_t year = 0;
              // The whole ID has to be a number: "2021" gives 2021, while "20x" stops at the x and
              // is ignored. Empty text gives an error code, not an exception.
              const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), year);
              if (ec != std::errc() || end != id.data() + id.size()) return;
              p.p_didSelectYear(year);
          }));
    v->on(KLVHistoryCalendarActionsEnum::didSelectMonthAndYearActionType(), "calendar",
          KLVHistoryCalendarActionsEnum::actionForSelectMonthAndYear(
              bind([](KLVSpotHistoryPresenter& p, const KLVFormActionOptionsPtr& o) { p.p_didSelectYearAndMonth(o); })));
    v->on(KLVForecastTableActions::scrollActionType(), "table",
          bind([](KLVSpotHistoryPresenter& p, const KLVFormActionOptionsPtr& o) { p.p_didScrollTable(o); }));
    v->on(KLVForecastTableActions::didSelectActionType(), "table",
          bind([](KLVSpotHistoryPresenter& p, const KLVFormActionOptionsPtr& o) {
              if (const auto* index = o ? o->userDataAs<long>() : nullptr) p.p_didSelectColumn(*index);
          }));
    v->on(KLVForecastTableActions::didDeselectActionType(), "table",
          bind([](KLVSpotHistoryPresenter& p, const KLVFormActionOptionsPtr&) { p.p_didDeselectColumn(); }));
    // Both identifiers lead to the same toggle, so the resulting mode depends on the state and not
    // on which one was pressed.
    for (const auto& button : {KLVSpotHistoryFormIdentifiers::openFullStatisticsButton(),
                               KLVSpotHistoryFormIdentifiers::closeFullStatisticsButton()}) {
        v->on(KLVFormActionEnum::select(), button,
              bind([](KLVSpotHistoryPresenter& p, const KLVFormActionOptionsPtr&) { p.p_toggleFullStatMode(); }));
    }
    v->on(KLVFormActionEnum::infoBannerButtonDidPress(), KLVSpotHistoryFormIdentifiers::errorBanner(),
          bind([](KLVSpotHistoryPresenter& p, const KLVFormActionOptionsPtr&) { p.p_retry(); }));
    v->addActions(windBarAndTableConnector_->observers());
    v->addActions(calendarAndTableConnector_->observers());
}

// True means the press was used up. In full statistics mode the first press only leaves the mode,
// and the next one is left to the caller.
bool KLVSpotHistoryPresenter::handleBackAction() {
    if (!state_->isFullStatisticsMode()) return false;
    p_toggleFullStatMode();
    return true;
}

// --- Presenter: replies

void KLVSpotHistoryPresenter::didLoadSpot() {
    // Before the view is ready nothing is lost by returning: the view-ready event starts the load
    // and sets the title itself.
    if (!isReadyForEvents_ || !interactor) return;
    interactor->loadGlobalHistory();
    p_updateTitle();
}

void KLVSpotHistoryPresenter::didLoadGlobalHistory(KLVStatPtr stat) {
    p_reloadWithState(state_->mutateWithHistory(std::move(stat)));
}

void KLVSpotHistoryPresenter::didLoadAggregatedMonthHistory(KLVStatPtr stat, std::int64_t month) {
    // The year is not compared, because the reply holds all years: an answer for July still fits
    // after a change from 2020 to 2021. In full statistics mode the rose belongs to the series, so
    // these statistics are not used.
    if (state_->isFullStatisticsMode() || state_->selectedMonth() != month) return;  // an answer to an earlier pick
    state_ = state_->mutateWithAggregatedMonthStat(std::move(stat));
    // This is the object already in the shown list, so changing it and reloading its row replaces
    // a full rebuild. It is null when no list has been made yet, and then only the state changes.
    auto rose = viewState_ ? viewState_->roseViewModel() : nullptr;
    if (rose) {
        const auto profile = KLVForecastTableProfile::profileForHistory();
        rose->roseData = KLVSpotForecastWindRoseBuilder().roseDataForHistory(state_->aggregatedMonthStat(), profile.get(),
                                                                             state_->selectedYear(), state_->selectedMonth());
    }
    std::weak_ptr<KLVSpotHistoryPresenter> weak = weak_from_this();
    KLVRunOnMainThread([weak, rose] {
        auto self = weak.lock();
        auto v = self ? self->view.lock() : nullptr;
        if (!v) return;
        if (rose) v->forcedReloadViewModel(rose);
        // The indicator is otherwise set by p_reloadWithState. This path skips that method, so it
        // has to be hidden here.
        v->hideThrobberInNavBar();
    });
}

void KLVSpotHistoryPresenter::didLoadMonthHistory(KLVHistDataPtr history, std::int64_t year, std::int64_t month) {
    // An empty selection is unequal to every number, so a series that arrives after the month was
    // deselected is dropped as well.
    if (state_->selectedYear() != year || state_->selectedMonth() != month) return;  // an answer to an earlier pick
    p_reloadWithState(state_->mutateWithSelectedMonthHistory(std::move(history)));
}

// Applies to failures the tests that the reply handlers apply to data, so a change to one needs
// the same change in the other. The spot and the global history do not depend on the selection and
// so are never stale.
bool KLVSpotHistoryPresenter::p_isStale(const KLVSpotHistoryRequest& request) const {
    switch (request.kind) {
        case KLVSpotHistoryRequest::Kind::MonthStatistics:
            return state_->isFullStatisticsMode() || state_->selectedMonth() != request.month;
        case KLVSpotHistoryRequest::Kind::MonthSeries:
            return state_->selectedYear() != request.year || state_->selectedMonth() != request.month;
        default:
            return false;
    }
}

void KLVSpotHistoryPresenter::didFailWithError(const Error& error, const KLVSpotHistoryRequest& request) {
    if (p_isStale(request)) return;
    // Kept for p_retry. A stale failure returns before this and leaves an earlier failed request
    // in place.
    failedRequest_ = request;
    p_reloadWithState(state_->mutateWithFailure(error));
}

void KLVSpotHistoryPresenter::p_retry() {
    // Copied and cleared before the new request goes out: if that one fails at once, its own
    // record must not be wiped afterwards.
    const auto request = failedRequest_;
    failedRequest_.reset();
    p_reloadWithState(state_->mutateWithFailure(std::nullopt));
    if (!request || !interactor) return;
    switch (request->kind) {
        // A failed spot load is also repeated through loadGlobalHistory. With no spot it starts
        // the spot load, whose success asks for the history in turn.
        case KLVSpotHistoryRequest::Kind::Spot:
        case KLVSpotHistoryRequest::Kind::GlobalHistory:
            interactor->loadGlobalHistory();
            break;
        case KLVSpotHistoryRequest::Kind::MonthStatistics:
            // A request without a month becomes month 0, which the interactor turns away.
            interactor->loadHistoryForYear(request->year, request->month.value_or(0));
            break;
        case KLVSpotHistoryRequest::Kind::MonthSeries:
            interactor->loadFullStatisticsForYear(request->year, request->month);
            break;
    }
}

// --- Presenter: selection

void KLVSpotHistoryPresenter::p_didSelectYear(std::int64_t year) {
    // The selector writes all years as 0 and the state as no year. Reading both as 0 makes a
    // second pick of the same item do nothing.
    if (year == state_->selectedYear().value_or(0)) return;
    // The month survives a change of year, so July 2020 becomes July 2021.
    p_selectYear(year == 0 ? std::nullopt : std::optional<std::int64_t>(year), state_->selectedMonth());
}

void KLVSpotHistoryPresenter::p_didSelectYearAndMonth(const KLVFormActionOptionsPtr& options) {
    const auto* components = options ? options->userDataAs<DateComponents>() : nullptr;
    // A tap inside the statistics' legend reports a month of 0 or less: no month to pick.
    if (!components || !isMonthNumber(components->month)) return;
    std::optional<std::int64_t> month = components->month;
    // Picking the selected month again clears it: with 7 selected, 7 leads back to the whole year,
    // while 8 moves to August.
    if (month == state_->selectedMonth()) month.reset();
    p_selectYear(state_->selectedYear(), month);
}

void KLVSpotHistoryPresenter::p_selectYear(std::optional<std::int64_t> year, std::optional<std::int64_t> month) {
    if (year.value_or(0) == state_->selectedYear().value_or(0) && month.value_or(0) == state_->selectedMonth().value_or(0))
        return;
    // The old month's statistics are dropped, so the rose does not show them under the new
    // selection while the next ones load. The old failure goes too, as it belonged to the earlier
    // selection.
    auto next = state_->mutateWithSelectedYear(year, month)->mutateWithAggregatedMonthStat(nullptr)->mutateWithFailure(std::nullopt);
    // Full statistics need a calendar year, so choosing all years leaves the mode. A selected
    // month stays, and its statistics are loaded instead of a series.
    if (!year && next->isFullStatisticsMode()) next = next->mutateWithFullStatisticsMode(false);
    failedRequest_.reset();
    // The reload comes first because it stores the new state: p_loadDetailedData reads the
    // selection from there, and replies are checked against it.
    p_reloadWithState(next);
    p_loadDetailedData();
}

void KLVSpotHistoryPresenter::p_loadDetailedData() {
    if (!interactor) return;
    const auto& s = *state_;
    // July 2021 loads its series in full statistics mode and the July statistics otherwise. July
    // with no year loads the statistics too. Without a month nothing is loaded, since the global
    // history already covers the year view.
    if (s.selectedMonth() && s.selectedYear() && s.isFullStatisticsMode()) {
        interactor->loadFullStatisticsForYear(s.selectedYear(), s.selectedMonth());
    } else if (s.selectedMonth()) {
        interactor->loadHistoryForYear(s.selectedYear(), *s.selectedMonth());
    }
}

void KLVSpotHistoryPresenter::p_toggleFullStatMode() {
    auto next = state_->mutateWithFullStatisticsMode(!state_->isFullStatisticsMode())->mutateWithFailure(std::nullopt);
    // The mode works on one calendar year, so entering it from all years picks the default one and
    // keeps the month.
    if (!next->selectedYear()) next = next->mutateWithSelectedYear(kDefaultFullStatisticsYear, next->selectedMonth());
    failedRequest_.reset();
    p_reloadWithState(next);
    // Needed in both directions: entering the mode calls for the month's series, leaving it for
    // the month's statistics.
    p_loadDetailedData();
}

// --- Presenter: table and rose

void KLVSpotHistoryPresenter::p_didSelectColumn(std::int64_t index) {
    state_ = state_->mutateWithSelectedIndex(index);
    // Repeats the last visible range, so only the selected column changes what the rose shows.
    p_didChangeSelectionFrom(state_->visibleRange().from, state_->visibleRange().to);
}

void KLVSpotHistoryPresenter::p_didDeselectColumn() {
    state_ = state_->mutateWithSelectedIndex(std::nullopt);
    p_didChangeSelectionFrom(state_->visibleRange().from, state_->visibleRange().to);
}

void KLVSpotHistoryPresenter::p_didScrollTable(const KLVFormActionOptionsPtr& options) {
    const auto* value = options ? options->userDataAs<KLVDoubleRangeValue>() : nullptr;
    if (value) p_didChangeSelectionFrom(value->range().from, value->range().to);
}

KLVIndexRange KLVSpotHistoryPresenter::roseRangeForSteps(std::int32_t stepCount, double from, double to) {
    const auto bound = [](float product, bool up) -> std::int64_t {
        // NaN has to be caught first. It fails both comparisons below and would reach the integer
        // cast, where its result is undefined.
        if (std::isnan(product)) return 0;
        const double v = up ? std::ceil(product) : std::floor(product);
        if (v <= 0) return 0;
        // Capped before the cast, so infinity and very large products stay within range.
        if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int64_t>(v);
    };
    const std::int64_t first = bound(static_cast<float>(stepCount * from), false);
    // Narrowing to float removes the tiny excess of double arithmetic before rounding up: 100 *
    // 0.07 is slightly above 7 as a double and would round to 8, while as a float it is 7.
    const std::int64_t last = bound(static_cast<float>(stepCount * to), true);
    // The length is unsigned, so a reversed range gives 0 instead of wrapping round to a huge
    // number.
    return KLVIndexRange{static_cast<std::uint64_t>(first), static_cast<std::uint64_t>(last > first ? last - first : 0)};
}

void KLVSpotHistoryPresenter::p_didChangeSelectionFrom(double from, double to) {
    // Written into the current state in place, with no new list. It happens before the check for a
    // series, so the position is remembered for later column selections even when there is nothing
    // to draw.
    state_->setVisibleRange(KLVDoubleRange{from, to});
    const auto& series = state_->selectedMonthHistory();
    if (!series) return;
    // Limited before the conversion, as a larger size would not fit the 32-bit step count.
    const auto count = static_cast<std::int32_t>(std::min<std::size_t>(series->dataItems().size(),
                                                                       std::numeric_limits<std::int32_t>::max()));
    const auto profile = KLVForecastTableProfile::profileForHistory();
    auto roseData = KLVSpotForecastWindRoseBuilder().roseDataForForecast(
        series->forecast(), profile.get(), KLVForecastModelTypeGFS27, roseRangeForSteps(count, from, to),
        state_->selectedIndex());
    auto rose = viewState_ ? viewState_->roseViewModel() : nullptr;
    if (!rose) return;
    rose->roseData = std::move(roseData);
    std::weak_ptr<KLVSpotHistoryPresenter> weak = weak_from_this();
    // Only the rose's row is reloaded, so scrolling does not rebuild the table that caused it.
    KLVRunOnMainThread([weak, rose] {
        auto self = weak.lock();
        if (auto v = self ? self->view.lock() : nullptr) v->forcedReloadViewModel(rose);
    });
}

// --- Assembly

std::shared_ptr<KLVSpotHistoryPresenter> KLVSpotHistoryModule::wireAroundView(
    const std::shared_ptr<KLVSpotHistoryViewController>& view, KLVSpotDataSource& spotsService,
    std::shared_ptr<KLVForecastHistoryServiceInterface> historyService) {
    auto interactor = std::make_shared<KLVSpotHistoryInteractor>(spotsService, std::move(historyService));
    auto router = std::make_shared<KLVSpotHistoryRouter>();
    auto presenter = std::make_shared<KLVSpotHistoryPresenter>();
    router->transitionHandler = view;
    presenter->view = view;
    // The presenter owns the interactor, which refers back to it only weakly, so the two do not
    // keep each other alive.
    presenter->interactor = interactor;
    presenter->router = router;
    interactor->output = presenter;
    view->output = presenter;
    view->moduleInput = presenter;
    return presenter;
}

void KLVInstallSpotHistoryModuleWiring() {
    KLVSpotHistoryAssembly::setModuleWiring([](const std::shared_ptr<KLVSpotHistoryViewController>& view) {
        // The shared data source and history service are fetched when a view is wired, not when
        // this function installs the wiring.
        KLVSpotHistoryModule::wireAroundView(view, KLVSpotDataSource::sharedDataSource(),
                                             KLVForecastHistoryService::sharedInstance());
    });
}

}  // namespace kelvra
