/*
 * Drives the spot forecast screen: it builds the form's widgets once the view is ready, asks the
 * interactor for data and turns what comes back into view models. A state passes through
 * p_reloadWithState, which copies it on the main thread, publishes the copy as state_ and fills
 * the forecast and actions widgets. User actions arrive in the p_did methods, which log them and
 * then call the interactor, the router or a rebuild. state_ is guarded by lock_ and is replaced,
 * not edited in place, while the selection window, the selected column and the page animation are
 * kept in the presenter across rebuilds.
 */
#include "app/spot/forecast/klv_spot_forecast_presenter.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_log.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/core/yq_session.h"
#include "app/forecast/entity_id.h"
#include "app/forecast/forecast_model.h"
#include "app/form/cells/components/klv_form_components.h"
#include "app/root/klv_app_link.h"
#include "app/search/klv_search_history_service.h"
#include "app/spot/forecast/klv_spot_forecast_identifiers.h"
#include "app/table/model/klv_forecast_table_row_parser.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "app/widgets/brand_info/klv_brand_info_widget.h"
#include "app/widgets/poll/klv_poll_widget.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

// Moves the window so that it starts at the item covering `now`, keeping its width. Positions are
// fractions of the item count: with 80 items, `now` in item 8 and a window of 0 to 0.3, the start
// is 8 / 80 = 0.1 and the result is 0.1 to 0.4.
std::optional<KLVDoubleRange> KLVSpotForecastWindowAtNow(const GFSDataStorage& forecast, KLVDoubleRange window,
                                                         Date now) {
    const auto& items = forecast.gfsDataItems();
    const double period = forecast.period();
    const double t = now.timeIntervalSince1970();
    for (std::size_t i = 0; i < items.size(); ++i) {
        // An empty slot is passed over but still counts in `i` and in the size, so the fraction
        // stays aligned with the columns.
        if (!items[i]) continue;
        const double d = items[i]->date().timeIntervalSince1970();
        // The interval is half open: a time exactly on a boundary belongs to the later item, so
        // two adjacent items never both match.
        if (d <= t && t < d + period) {
            const double start = static_cast<double>(i) / static_cast<double>(items.size());
            return KLVDoubleRange{start, window.to - window.from + start};
        }
    }
    // `now` lies before the first item, after the last one or in a gap; the caller then keeps its
    // window and may try again later.
    return std::nullopt;
}

// Converts a fractional window to a start index and a length. The start is rounded to the nearest
// item and the end is rounded up, so a partly shown last item counts. For 0.25 to 0.5 of 10 items,
// 2.5 rounds to 3 and the end is 5, which gives start 3, length 2.
KLVIndexRange KLVSpotForecastVisibleItems(KLVDoubleRange window, std::size_t count) {
    const float n = static_cast<float>(count);
    const auto a = static_cast<std::int64_t>(std::round(static_cast<float>(window.from) * n));
    const auto b = static_cast<std::int64_t>(std::ceil(static_cast<float>(window.to) * n));
    // The result is unsigned, so a negative start is raised to 0 and a negative length to 0 before
    // the casts; otherwise they would wrap to huge values.
    const std::int64_t start = std::max<std::int64_t>(a, 0);
    return {static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(std::max<std::int64_t>(b - start, 0))};
}

namespace {

constexpr const char* kFirstOpenSpotSentKey = "events_once_sent_first_open_spot";
// Inclusive limit: the event may still be sent on launch 4, but not on launch 5.
constexpr std::int64_t kFirstOpenSpotLastLaunch = 4;

}  // namespace

// --- Widgets -----------------------------------------------------------------------------------

std::shared_ptr<KLVBrandInfoWidgetModuleInput> KLVSpotForecastWidgetFactory::brandInfoWidget(ViewController* parent) {
    return KLVBrandInfoWidgetAssembly().brandInfoWidgetWidgetWithParentViewController(parent);
}

std::shared_ptr<KLVFormWidgetInput> KLVSpotForecastWidgetFactory::photoGalleryWidget(
    ViewController* parent, const std::optional<std::string>& spotID) {
    return KlvSpotPhotoGalleryAssembly::spotPhotoGalleryWidgetWithParentController(parent, spotID);
}

std::shared_ptr<KLVPollWidgetModuleInput> KLVSpotForecastWidgetFactory::pollWidget(ViewController* parent) {
    return KLVPollWidgetAssembly().pollWidgetWithParentViewController(parent);
}

std::shared_ptr<KLVNearbyMeteostationsModuleInput> KLVSpotForecastWidgetFactory::nearbyMeteostationsWidget() {
    return KLVNearbyMeteostationsAssembly().viewNearbyMeteostations();
}

std::shared_ptr<KLVReportCompactModuleInput> KLVSpotForecastWidgetFactory::latestReportWidget(
    const std::shared_ptr<ViewController>& parent) {
    return KLVReportCompactAssembly().reportCompactWidgetWithParentViewController(parent);
}

// A factory assigned before the first use is kept; otherwise a default one is created here and
// reused afterwards.
KLVSpotForecastWidgetFactory& KLVSpotForecastPresenter::p_widgetFactory() {
    if (!widgetFactory) widgetFactory = std::make_shared<KLVSpotForecastWidgetFactory>();
    return *widgetFactory;
}

// Falls back to the shared history service on first use and keeps it, so a service must be
// assigned before the module is configured to take effect.
KLVSearchHistoryService& KLVSpotForecastPresenter::p_searchHistory() {
    if (!searchHistory) searchHistory = KLVSearchHistoryService::sharedInstance();
    return *searchHistory;
}

UserDefaults& KLVSpotForecastPresenter::p_userDefaults() {
    return userDefaults ? *userDefaults : UserDefaults::standard();
}

// --- View output -------------------------------------------------------------------------------

void KLVSpotForecastPresenter::didTriggerViewReadyEvent() {
    // Set first because the block posted by didLoadSpot checks it; a spot found before this point
    // starts no load of its own, and the load at the end of this method covers it.
    isReadyForEvents_ = true;
    // These two widgets have no data source of their own: p_reloadWithState and the failure path
    // write their view models directly.
    forecastWidget_ = std::make_shared<KLVFormManualWidget>();
    actionsWidget_ = std::make_shared<KLVFormManualWidget>();

    const auto v = view.lock();
    // The parent is null when the view is gone or is not a view controller, and it is passed to
    // the factory as it is.
    auto* parent = dynamic_cast<ViewController*>(v.get());
    const std::optional<KLVSpotViewModel> spot = interactor ? interactor->spot() : std::nullopt;
    std::optional<std::string> spotID;
    // A spot given by coordinate may have no ID; the gallery then gets none instead of an empty
    // string.
    if (spot && !spot->ID.empty()) spotID = spot->ID;

    auto& factory = p_widgetFactory();
    spotPhotoGalleryWidget_ = factory.photoGalleryWidget(parent, spotID);
    meteostationsWidget_ = factory.nearbyMeteostationsWidget();
    // Without a spot there is no centre yet: didLoadSpot gives it.
    if (meteostationsWidget_ && spot) meteostationsWidget_->configureWithCenter(spot->coordinate());
    brandInfoWidget_ = factory.brandInfoWidget(parent);
    if (brandInfoWidget_) brandInfoWidget_->configureWithSpot(spot);
    pollWidget_ = factory.pollWidget(parent);
    if (pollWidget_) pollWidget_->configureWithSpot(spot);
    // A reports widget assigned beforehand is kept.
    if (!reportsWidget) reportsWidget = factory.latestReportWidget(std::dynamic_pointer_cast<ViewController>(v));

    std::shared_ptr<KLVFormWidgetManagerDelegate> delegate = weak_from_this().lock();
    widgetManager_ = KLVFormWidgetManager::initWithDDM(v ? v->ddm() : nullptr, delegate);
    widgetManager_->addWidget(brandInfoWidget_);
    widgetManager_->addWidget(forecastWidget_);
    // Added without a start, like the poll and the stations below: these three are started from
    // didLoadState, once a forecast has arrived.
    widgetManager_->addWidgetWithoutStart(reportsWidget);
    widgetManager_->addWidget(spotPhotoGalleryWidget_);
    widgetManager_->addWidget(actionsWidget_);
    widgetManager_->addWidgetWithoutStart(pollWidget_);
    widgetManager_->addWidgetWithoutStart(meteostationsWidget_);

    // Loading begins only after the widgets exist, since an answer is written into forecastWidget_
    // and actionsWidget_, and both are skipped while null.
    p_loadForecast();
    p_logFirstOpenSpot();
    p_logOpen();
}

void KLVSpotForecastPresenter::didRequestUpdateData() {
    // Passes force, unlike p_loadForecast, and shows no throbber; the rebuild that follows an
    // answer calls p_endLoading.
    if (interactor) interactor->loadForecast(true);
}

void KLVSpotForecastPresenter::didChangeViewModels() {
    // The handlers are registered again after each change of the form's view models, and they hold
    // the presenter weakly so that the view does not keep it alive.
    if (auto v = view.lock()) KLVSpotForecastRegisterActionHandlers(*v, weak_from_this());
}

void KLVSpotForecastPresenter::formWidgetManagerDidChangeViewModels(KLVFormWidgetManager&) { didChangeViewModels(); }

void KLVSpotForecastPresenter::formWidgetManagerDidReloadViewModels(KLVFormWidgetManager&) {
    // Only the view is needed here, so the block captures it weakly and does not depend on the
    // presenter.
    std::weak_ptr<KLVBaseFormViewInput> weakView = view;
    KLVRunOnMainThread([weakView] {
        if (auto v = weakView.lock()) v->updateBottomGradient();
    });
}

// --- Module input ------------------------------------------------------------------------------

void KLVSpotForecastPresenter::configureWithSpotID(const std::string& spotID) {
    // Kept separately from the interactor's spot so that p_logOpen can report the ID even while
    // the spot is still being looked up.
    spotID_ = spotID;
    if (interactor) interactor->configureWithSpotID(spotID);
    p_searchHistory().addShowingSpotID(spotID);
}

void KLVSpotForecastPresenter::configureWithCoordinate(KLVCoordinate2D coordinate) {
    if (interactor) interactor->configureWithCoordinate(coordinate);
    p_searchHistory().addShowingCoordinate(coordinate);
}

void KLVSpotForecastPresenter::configureWithCoordinate(KLVCoordinate2D coordinate, const std::string& name) {
    if (interactor) interactor->configureWithCoordinate(coordinate, name);
    p_searchHistory().addShowingCoordinate(coordinate, name);
}

KLVForecastTableProfile::Profile KLVSpotForecastPresenter::currentProfile() const {
    const auto state = this->state();
    return state ? state->selectedProfile() : nullptr;
}

// The lock covers only the copying of the pointer. Callers may read the returned state without it,
// because a later change publishes a new object and leaves this one alone.
KLVSpotForecastStatePtr KLVSpotForecastPresenter::state() const {
    std::lock_guard guard(lock_);
    return state_;
}

// Copy, change, publish: the current state is copied, `change` edits the copy, and the copy
// becomes state_. Before the first state there is nothing to change and null is returned, which
// p_reloadWithState ignores. `change` runs with lock_ held, so keep it to field writes and do not
// call state() from it.
KLVSpotForecastStatePtr KLVSpotForecastPresenter::p_changeState(
    const std::function<void(KLVSpotForecastState&)>& change) {
    std::lock_guard guard(lock_);
    if (!state_) return nullptr;
    auto next = std::make_shared<KLVSpotForecastState>(*state_);
    change(*next);
    state_ = next;
    return state_;
}

// None means that there is no spot; a spot without an ID yields an empty string instead.
std::optional<std::string> KLVSpotForecastPresenter::spotID() const {
    if (!interactor || !interactor->spot()) return std::nullopt;
    return interactor->spot()->ID;
}

// --- Interactor output -------------------------------------------------------------------------

void KLVSpotForecastPresenter::didLoadSpot() {
    const std::optional<KLVSpotViewModel> spot = interactor ? interactor->spot() : std::nullopt;
    // The widgets may have been configured without a spot when the view became ready, so both get
    // it now.
    if (brandInfoWidget_) brandInfoWidget_->configureWithSpot(spot);
    if (meteostationsWidget_ && spot) meteostationsWidget_->configureWithCenter(spot->coordinate());
    std::weak_ptr<KLVSpotForecastPresenter> weakSelf = weak_from_this();
    KLVRunOnMainThread([weakSelf] {
        auto self = weakSelf.lock();
        // Before the view is ready there is nothing to show a load in, and
        // didTriggerViewReadyEvent will start one itself.
        if (self && self->isReadyForEvents_) self->p_loadForecast();
    });
}

void KLVSpotForecastPresenter::didFailWithError(const Error& error) {
    // Remembered so that a later rebuild does not cover the message with an empty forecast;
    // p_loadForecast clears it.
    spotFailure_ = error;
    p_showSpotFailure(error);
    std::weak_ptr<KLVSpotForecastPresenter> weakSelf = weak_from_this();
    KLVRunOnMainThread([weakSelf] {
        if (auto self = weakSelf.lock()) self->p_endLoading();
    });
}

// Replaces the forecast widget's content with an error and a retry button. Retrying goes through
// p_loadForecast, which also drops the remembered failure.
void KLVSpotForecastPresenter::p_showSpotFailure(const Error& error) {
    KLVFormErrorComponentBuilder errorBuilder;
    errorBuilder.setDefaultWithRetryFromError(error);
    // The handler ends up in view models held by this presenter's own widget, so a strong
    // reference would form a cycle.
    std::weak_ptr<KLVSpotForecastPresenter> weakSelf = weak_from_this();
    errorBuilder.setActionHandler([weakSelf](const KLVFormActionOptionsPtr&) {
        if (auto self = weakSelf.lock()) self->p_loadForecast();
    });
    if (forecastWidget_) forecastWidget_->setViewModels(errorBuilder.build());
    // Without a spot nothing under the message can work (history, route, alerts): none is offered.
    if (actionsWidget_ && !p_hasSpot()) actionsWidget_->setViewModels(KLVMakeViewModelArray({}));
}

bool KLVSpotForecastPresenter::p_hasSpot() const { return interactor && interactor->spot(); }

void KLVSpotForecastPresenter::p_endLoading() {
    auto v = view.lock();
    // The end-of-loading call belongs to a separate screen interface, so a view that does not
    // implement it is skipped.
    if (auto* screen = dynamic_cast<KLVSpotForecastViewInput*>(v.get())) screen->didEndLoading();
}

void KLVSpotForecastPresenter::didLoadState(const std::shared_ptr<KLVSpotForecastState>& state) {
    // The state is shown whether or not it has a forecast, so errors and loading states reach the
    // screen too; only the dependent widgets wait for a forecast.
    p_reloadWithState(state);
    if (state && state->forecast) p_startForecastWidgets();
    if (state && state->forecast && reportsWidget) {
        const KLVSpotViewModel spot = p_spot();
        if (!spot.ID.empty()) {
            // States arrive many times during a screen's life, so the reports widget is configured
            // only if it has not been, and started only if it is not active. A spot without an ID
            // gets no reports at all.
            if (!reportsWidget->isConfigured()) reportsWidget->configureWithSpot(spot, state->forecast);
            if (!reportsWidget->isActive()) reportsWidget->start();
        }
    }
}

void KLVSpotForecastPresenter::p_startForecastWidgets() {
    if (meteostationsWidget_) meteostationsWidget_->start();
    if (pollWidget_ && !pollWidget_->isActive()) pollWidget_->start();
}

void KLVSpotForecastPresenter::didLoadChatRoom(const std::shared_ptr<const KLVChatRoomRef>& chatRoom) {
    p_reloadWithState(p_changeState([&](KLVSpotForecastState& state) { state.chatRoom = chatRoom; }));
}

void KLVSpotForecastPresenter::didLoadUnreadCount(std::optional<std::int64_t> count) {
    // A cleared count is stored as 0.
    p_reloadWithState(
        p_changeState([&](KLVSpotForecastState& state) { state.chatUnreadCount = count.value_or(0); }));
}

void KLVSpotForecastPresenter::didLoadOffersCount(std::int64_t count) {
    // The count affects only the action buttons here, so just that widget is rebuilt and the
    // forecast above it is left alone.
    const auto state = p_changeState([&](KLVSpotForecastState& next) { next.offersCount = count; });
    if (!state || !actionsWidget_) return;
    actionsWidget_->setViewModels(builder.actionButtonsForState(*state, p_spot()));
}

// --- Rebuild and selection ---------------------------------------------------------------------

void KLVSpotForecastPresenter::p_recordFlag(const std::string& name, bool on) {
    if (setIdentity) setIdentity(name, on ? "1" : "0");
}

// Adds the compare profile's first active row to the end of a predefined profile when the flag is
// on, and takes it off when the flag is off. With rows A, B and compare row C, on gives A, B, C; a
// second rebuild finds C last and adds nothing; off gives A, B again. The compare view, user-made
// profiles and the ECMWF ensemble model are left unchanged.
void KLVSpotForecastPresenter::p_updateCompareRow(KLVSpotForecastState& state, bool flag) const {
    const auto& shared = state.selectedProfile();
    if (state.isCompare || !shared || shared->type != 1 || state.selectedModel == KLVForecastModelTypeECMWFEns)
        return;
    // Held by value, so it stays valid when the selected profile is replaced below.
    std::optional<KLVForecastTableRow> compareRow;
    if (state.compareProfile) {
        const auto rows = state.compareProfile->activeTableRows();
        if (!rows.empty()) compareRow = rows.front();
    }
    const auto& shown = shared->tableRows;
    // Only the last position is examined: it tells whether the row was already appended by an
    // earlier rebuild, and it is the only position pop_back can remove.
    const bool lastIsCompareRow = compareRow && !shown.empty() && shown.back() == *compareRow;
    const bool append = flag && compareRow && !lastIsCompareRow;
    const bool remove = !flag && lastIsCompareRow;
    if (!append && !remove) return;
    // The rows change on a profile of this state's own: the state it was copied from keeps its rows.
    state.setSelectedProfile(shared);
    auto& rows = state.selectedProfile()->tableRows;
    if (append) {
        rows.push_back(*compareRow);
    } else {
        rows.pop_back();
    }
}

// Central rebuild, run as one block on the main thread: copy the given state, adjust the compare
// row and errors, publish it, build the view state and fill the widgets. Null does nothing, so the
// result of p_changeState can be passed straight in.
void KLVSpotForecastPresenter::p_reloadWithState(const KLVSpotForecastStatePtr& given) {
    if (!given) return;
    std::weak_ptr<KLVSpotForecastPresenter> weakSelf = weak_from_this();
    // The captured raw pointer is used only after the posted block has locked the weak reference,
    // which keeps the presenter alive for the whole rebuild.
    auto rebuild = [this, given] {
        const bool compareUnderTable = abCompareUnderTable && abCompareUnderTable();
        p_recordFlag("ab_compare_under_table", compareUnderTable);
        const double started = Clock::current().monotonic();
        // The rebuild's own copy: the given state stays as it was given.
        auto next = std::make_shared<KLVSpotForecastState>(*given);
        p_updateCompareRow(*next, compareUnderTable);
        const bool failedWithoutSpot = spotFailure_ && !p_hasSpot();
        if (!failedWithoutSpot) {
            // When a spot exists, a lookup failure becomes the state's loading error, but only if
            // the state has neither a forecast nor an error of its own to show.
            if (spotFailure_ && !next->forecast && !next->loadingError) next->loadingError = spotFailure_;
            next->detailedForecastUpdatedDate = detailedForecastUpdatedDate_;
        }
        KLVSpotForecastStatePtr state;
        {
            std::lock_guard guard(lock_);
            // The page flag comes from the state held now, not from the given one: a page press
            // sets it at once, and a state assembled before that press would otherwise switch the
            // page back.
            if (state_) next->isHistoryPageSelected = state_->isHistoryPageSelected;
            // The local pointer keeps this exact state for the rest of the rebuild, even if
            // another change replaces state_ after the lock is released.
            state_ = state = std::move(next);
        }
        if (failedWithoutSpot) {
            // No spot to show a forecast of: the message alone, not an empty forecast around it.
            p_showSpotFailure(*spotFailure_);
            p_endLoading();
            if (popupRouter) popupRouter->hideGlobalThrobber();
            return;
        }
        viewState_.emplace(builder.viewStateForState(*state, p_spot()));
        // The view models are new, so the remembered window is put into both the bar and the
        // table; without this the selection would not survive a rebuild.
        if (auto bar = viewState_->windBarViewModel()) {
            bar->animationType = animationType_;
            bar->selectionRange = {from_, to_};
        }
        if (auto table = viewState_->forecastTableViewModel()) table->selectionRange = {from_, to_};
        const double elapsedMs = (Clock::current().monotonic() - started) * 1000.0;
        KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "[MEASURE] %@ %lf", std::string("Generation vms"), elapsedMs);
        // The page animation is meant for one rebuild: it is set to 1 or 2 by a page press and
        // cleared here, so later reloads do not repeat it.
        animationType_ = 0;
        KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "[SPOT_DETAILS] Reloading");
        if (forecastWidget_) forecastWidget_->setViewModels(viewState_->allViewModels());
        if (actionsWidget_) actionsWidget_->setViewModels(viewState_->actionsModels());
        p_recordFlag("ab_spot_hide_menu", hideMenuUnderTable && hideMenuUnderTable());
        p_endLoading();
        if (popupRouter) popupRouter->hideGlobalThrobber();
    };
    KLVRunOnMainThread([weakSelf, rebuild = std::move(rebuild)] {
        if (auto self = weakSelf.lock()) rebuild();
    });
}

// On the history page the current forecast stands in until the history has loaded, so index
// lookups must use this method to match what is shown.
GFSDataStoragePtr KLVSpotForecastPresenter::p_shownForecast() const {
    const auto state = this->state();
    if (!state) return nullptr;
    if (state->isHistoryPageSelected && state->historyForecast) return state->historyForecast;
    return state->forecast;
}

// Without a spot a default one is returned; callers that need a real spot test its ID or ask the
// interactor instead.
KLVSpotViewModel KLVSpotForecastPresenter::p_spot() const {
    if (interactor && interactor->spot()) return *interactor->spot();
    return {};
}

// Stores a new window and passes it to the bar, the table and the wind rose, which is recomputed
// for the items now visible. The visible models are then reloaded on the main thread.
void KLVSpotForecastPresenter::p_didChangeSelection(double from, double to, bool reloadTable) {
    const auto state = this->state();
    // The jump to the current time happens once, on the today page with a forecast present. The
    // flag is set only when an item covering that time is found, so a failed attempt leaves the
    // next selection free to try.
    if (!didScrollToCurrentTime_ && state && !state->isHistoryPageSelected && state->forecast) {
        const Date at = now ? now() : Date(Clock::current().now());
        if (auto moved = KLVSpotForecastWindowAtNow(*state->forecast, {from, to}, at)) {
            didScrollToCurrentTime_ = true;
            from = moved->from;
            to = moved->to;
        }
    }
    // Stored before the check for a view state, so that a window chosen before the first rebuild
    // is applied by that rebuild.
    from_ = from;
    to_ = to;
    if (!viewState_) return;
    auto bar = viewState_->windBarViewModel();
    auto table = viewState_->forecastTableViewModel();
    if (bar) {
        bar->animationType = animationType_;
        bar->selectionRange = {from, to};
    }
    if (table) table->selectionRange = {from, to};
    auto rose = viewState_->roseViewModel();
    if (rose && state) {
        const auto shown = p_shownForecast();
        // No forecast gives a count of 0, and the visible range is then empty.
        const std::size_t n = shown ? shown->gfsDataItems().size() : 0;
        rose->roseData = builder.roseDataForState(*state, KLVSpotForecastVisibleItems({from, to}, n), selectedIndex_);
    }
    std::weak_ptr<KLVBaseFormViewInput> weakView = view;
    KLVRunOnMainThread([weakView, rose, bar, table, reloadTable] {
        auto v = weakView.lock();
        if (!v) return;
        if (rose) v->forcedReloadViewModel(rose);
        if (bar) v->forcedReloadViewModel(bar);
        // Column taps pass false, so they refresh the rose and the bar without reloading the table
        // under the finger.
        if (table && reloadTable) v->forcedReloadViewModel(table);
    });
}

void KLVSpotForecastPresenter::p_didSelectColumn(std::int64_t index) {
    if (!didTappedToTable_) {
        didTappedToTable_ = true;
        p_log("first_tap_on_forecast_table");
    }
    // The window itself does not change; the selection is run again so that the rose is recomputed
    // for the chosen column.
    selectedIndex_ = index;
    p_didChangeSelection(from_, to_, false);
}

void KLVSpotForecastPresenter::p_didDeselectColumn() {
    selectedIndex_.reset();
    p_didChangeSelection(from_, to_, false);
}

// --- Pages, time step, update time -------------------------------------------------------------

void KLVSpotForecastPresenter::p_didPressOn10DayHistory() {
    // Order matters: the animation, the page flag and the window must be set before the interactor
    // is called, because the rebuild of its answer reads all three.
    animationType_ = 1;
    p_changeState([](KLVSpotForecastState& state) { state.isHistoryPageSelected = true; });
    // The history opens at its right end, as a zero-width window at 1.0; the today page opens at 0
    // in the same way.
    from_ = to_ = 1.0;
    p_log("spot_details_10days_history_opened");
    if (interactor) interactor->moveTo10dHistory();
}

void KLVSpotForecastPresenter::p_didPressOnTodayPage() {
    animationType_ = 2;
    p_changeState([](KLVSpotForecastState& state) { state.isHistoryPageSelected = false; });
    from_ = to_ = 0;
    p_log("spot_details_current_days_opened");
    if (interactor) interactor->moveToTodayAndFuture();
}

void KLVSpotForecastPresenter::p_didChangeHourSettings() {
    if (interactor) interactor->changeHourSettings();
    p_loadForecast();
    // Read after the interactor has handled the change, so the event names the step then in force.
    // With no callback the 3-hour event is logged.
    const bool hourly = isEveryHourForecastEnabled && isEveryHourForecastEnabled();
    p_log(hourly ? "spot_details_select_1h_forecast" : "spot_details_select_3h_forecast");
}

void KLVSpotForecastPresenter::p_didChangeDetailedUpdatedTime() {
    // The flag lives in the presenter and each rebuild copies it into the state, so reloading the
    // current state is enough and no request is made.
    detailedForecastUpdatedDate_ = !detailedForecastUpdatedDate_;
    p_reloadWithState(state());
    p_log(detailedForecastUpdatedDate_ ? "spot_details_detailed_updated_time" : "spot_details_simple_updated_time");
}

void KLVSpotForecastPresenter::p_loadForecast() {
    // Cleared before the request, so an old failure is not shown for the new load.
    spotFailure_.reset();
    if (interactor) interactor->loadForecast(false);
    std::weak_ptr<KLVSpotForecastPresenter> weakSelf = weak_from_this();
    KLVRunOnMainThread([weakSelf] {
        auto self = weakSelf.lock();
        if (!self || !self->popupRouter) return;
        const auto state = self->state();
        // The throbber appears only over a forecast that is already loaded; the rebuild hides it
        // again.
        if (state && state->forecast) self->popupRouter->showGlobalThrobber();
    });
}

// --- Opening events ----------------------------------------------------------------------------

void KLVSpotForecastPresenter::p_logFirstOpenSpot() {
    auto& defaults = p_userDefaults();
    // Sent at most once per installation's defaults: the stored flag ends the method early, and
    // launches past the limit neither log nor set it.
    if (defaults.boolValue(kFirstOpenSpotSentKey).value_or(false)) return;
    const std::int64_t launches = numberOfLaunches ? numberOfLaunches() : YQSession::session()->numberOfLaunches();
    if (launches > kFirstOpenSpotLastLaunch) return;
    defaults.setBool(kFirstOpenSpotSentKey, true);  // written through at once
    p_log("first_open_spot");
}

void KLVSpotForecastPresenter::p_logOpen() {
    std::optional<std::string> spotID;
    if (!spotID_.empty()) spotID = spotID_;
    // With no ID the event carries none, as for a screen opened by coordinate.
    const auto event = KLVAnalyticEventsSpotDetails::screenSpot(
        spotID, interactor ? interactor->model() : KLVForecastModelTypeNone);
    p_log(event->eventName(), event->parameters());
}

// --- Models and profiles -----------------------------------------------------------------------

void KLVSpotForecastPresenter::p_didSelectModel(const std::set<std::string>& itemIDs) {
    // One set of IDs can name the compare entry, a model or a profile, tried in that order. Only
    // the first element is used, which in this ordered set is the lowest string; an ID of no known
    // kind does nothing.
    if (itemIDs.empty()) return;
    const std::string& item = *itemIDs.begin();
    if (item == "compare") {
        p_didPressOnCompare();
    } else if (auto model = KLVForecastModelIdRef::initWithString(item)) {
        if (interactor) interactor->changeModel(model->model());
        p_log("spot_select_model_" + KLVForecastModelBackendString(model->model()).value_or(""));
    } else if (auto profile = KLVForecastTableProfileIdRef::initWithString(item)) {
        // The placeholder for a custom profile selects nothing: it opens the settings, and the
        // screen is rebuilt from its unchanged state.
        if (profile->isDummy()) {
            p_didPressOnDummyCustomProfile();
            p_reloadWithState(state());
        } else {
            p_didSelectProfile(profile->id());
        }
    }
}

void KLVSpotForecastPresenter::p_didSelectProfile(const std::string& profileID) {
    const auto state = this->state();
    if (!state) return;
    for (const auto& profile : state->profiles) {
        if (profile && profile->colorProfileID == profileID) {
            p_selectProfile(profile);
            return;
        }
    }
    // No profile has this ID, so the screen is rebuilt from the unchanged state and the interactor
    // is not called.
    p_reloadWithState(state);
}

void KLVSpotForecastPresenter::p_selectProfile(const KLVForecastTableProfile::Profile& profile) {
    if (!profile) return;
    if (profile->type == 2) {
        // User-made profiles share one fixed event name, so the name typed by the user stays out
        // of it.
        p_log("choose_profile_click_custom");
    } else {
        std::string name = profile->name.value_or("");
        // Turns a profile name into an event suffix: "Wave Pro" becomes "wave_pro". The cast to
        // unsigned char is needed because tolower is undefined for negative values, which bytes of
        // non-ASCII text can have.
        for (auto& c : name) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        p_log("choose_profile_click_" + name);
    }
    if (interactor) interactor->selectProfile(profile);
}

void KLVSpotForecastPresenter::p_didPressOnCompare() {
    const auto state = this->state();
    if (!state) return;
    // Works as a toggle: from compare it returns to the remembered ordinary profile. Either
    // profile may be null, and p_selectProfile ignores that.
    p_selectProfile(state->isCompare ? state->currentProfileNotCompare : state->compareProfile);
}

void KLVSpotForecastPresenter::p_didPressOnCurrentProfile() {
    p_log("spot_tap_on_current_profile");
    p_presentSettings();
}

void KLVSpotForecastPresenter::p_didPressOnDummyCustomProfile() {
    p_log("spot_tap_on_dummy_custom_profile");
    p_presentSettings();
}

void KLVSpotForecastPresenter::p_presentSettings() {
    if (!presentColorProfiles) return;
    // The chosen list goes through the interactor, which stores it and reloads this forecast at once.
    std::weak_ptr<KLVSpotForecastInteractorInput> weakInteractor = interactor;
    // The weak reference lets the interactor go if the screen closes before the profile list
    // answers.
    presentColorProfiles([weakInteractor](const std::vector<KLVForecastTableProfile::Profile>& profiles) {
        if (auto input = weakInteractor.lock()) input->handleSelectedColorProfiles(profiles);
    });
}

// --- Routes ------------------------------------------------------------------------------------

void KLVSpotForecastPresenter::p_didPressOnFullscreenMap() {
    const auto state = this->state();
    if (!router || !state) return;
    std::optional<Date> date;
    if (selectedIndex_) {
        const auto forecast = p_shownForecast();
        const std::int64_t i = *selectedIndex_;
        // The selected index can outlive the forecast it was chosen in, for example after a change
        // of page, so the range and the slot are checked; otherwise the map opens without a date.
        if (forecast && i >= 0 && static_cast<std::size_t>(i) < forecast->gfsDataItems().size() &&
            forecast->gfsDataItems()[static_cast<std::size_t>(i)])
            date = forecast->gfsDataItems()[static_cast<std::size_t>(i)]->date();
    }
    router->presentMapFromSpot(p_spot(), date, static_cast<std::uint64_t>(state->selectedModel));
}

void KLVSpotForecastPresenter::p_didPressOnChat() {
    if (interactor) interactor->clearChatUnreadCount();
    // Read after the unread count is cleared, since the interactor may report that back and
    // replace the state.
    auto state = this->state();
    if (state && !state->userRegisteredInChats) {
        // Opening the chat from here marks the user as registered and rebuilds the screen;
        // p_didPressOnChatButton opens the same room without this step.
        state = p_changeState([](KLVSpotForecastState& next) { next.userRegisteredInChats = true; });
        p_reloadWithState(state);
    }
    if (router && state) router->showChatForRoom(state->chatRoom);
}

void KLVSpotForecastPresenter::p_didPressOnChatButton() {
    if (interactor) interactor->clearChatUnreadCount();
    const auto state = this->state();
    if (router && state) router->showChatForRoom(state->chatRoom);
}

void KLVSpotForecastPresenter::p_didPressOnWindAlert() {
    p_log("spot_tap_wind_alert");
    const auto state = this->state();
    // An enabled alert is switched off directly, while a missing one needs the alert screen.
    if (state && state->isWindAlertEnabled) {
        if (interactor) interactor->disabledWindAlert();
    } else if (router) {
        router->presentWindAlertForSpot(p_spot());
    }
}

void KLVSpotForecastPresenter::p_didChangeWindAlertSwitch() {
    p_didPressOnWindAlert();
    // Flipping the switch does not by itself create an alert, as it may only open the alert
    // screen, so the control is reloaded from its view model.
    if (auto v = view.lock()) v->forcedReloadViewModelWithIdentifier(KLVSpotForecastIdentifiersEnum::windAlertSwitch());
}

void KLVSpotForecastPresenter::p_didPressOnHistory() {
    p_log("spot_details_tap_on_history");
    if (router) router->presentHistoryForSpot(p_spot());
}

void KLVSpotForecastPresenter::p_didPressOnSpotInfo() {
    p_log("spot_details_tap_on_spot_info", {{"spotID", p_spot().ID}});
    // Recorded through the interactor, while the badge in the current state is cleared below so
    // that it disappears at once.
    if (interactor) interactor->setIsSpotInfoUsed(true);
    if (router) router->presentSpotInfoForSpot(p_spot());
    p_reloadWithState(p_changeState([](KLVSpotForecastState& state) { state.isSpotInfoNewBadge = false; }));
}

// Shared path of both web entries, which differ only in the event they log.
void KLVSpotForecastPresenter::p_openSpotInfoWebWithEvent(const std::string& event) {
    p_log(event, {{"spotID", p_spot().ID}});
    if (interactor) interactor->setIsSpotInfoUsed(true);
    if (router) router->presentWebSpotInfoForSpotId(p_spot().ID);
    p_reloadWithState(p_changeState([](KLVSpotForecastState& state) { state.isSpotInfoNewBadge = false; }));
}

void KLVSpotForecastPresenter::p_didPressOnSpotInfoWeb() {
    p_openSpotInfoWebWithEvent("spot_details_tap_on_spot_info_web");
}

void KLVSpotForecastPresenter::p_didPressOnSpotInfoWebEmpty() {
    p_openSpotInfoWebWithEvent("spot_details_tap_on_spot_info_web_empty");
}

void KLVSpotForecastPresenter::p_presentSpotInfo() {
    const auto state = this->state();
    // A spot without an ID has no info page to open, so a gallery tap on it is only logged.
    if (p_spot().ID.empty() || !state) return;
    switch (state->spotInfoType) {
        case 1: p_didPressOnSpotInfo(); break;
        case 2: p_didPressOnSpotInfoWeb(); break;
        case 3: p_didPressOnSpotInfoWebEmpty(); break;
        default: break;
    }
}

void KLVSpotForecastPresenter::p_didPressOnGalleryItem() {
    p_log("spot_photo_clicked");
    p_presentSpotInfo();
}

void KLVSpotForecastPresenter::p_didPressOnCommunity() {
    p_log("community_spot_taped");
    if (router) router->presentCommunityForSpotWithId(spotID().value_or(""));
}

void KLVSpotForecastPresenter::p_didPressOnGalleryAddButton() {
    // With no callback the community counts as enabled.
    if (kelvraCommunityDisabled && kelvraCommunityDisabled()) return;
    p_log("spot_gallery_add_button_taped");
    if (router) router->presentAddKelvraCommunityPostForSpotWithId(spotID().value_or(""));
}

void KLVSpotForecastPresenter::p_didPressOnRouteTo() {
    // The interactor's spot is checked directly because p_spot() would supply a default spot, and
    // a route to its coordinate would be meaningless.
    if (!interactor || !interactor->spot()) return;
    p_log("spot_details_route_pressed");
    if (makeRouteToLocation) makeRouteToLocation(interactor->spot()->coordinate());
}

void KLVSpotForecastPresenter::p_didTapOnMeteostation(const std::optional<std::string>& meteostationID) {
    if (!meteostationID || !router) return;
    router->showDetailsWithAppLink(KLVAppLinkBuilder::appLinkForMeteostationID(*meteostationID));
}

void KLVSpotForecastPresenter::p_didPressOnModelsHelpButton() {
    p_log("spot_details_tap_on_models_help");
    if (router) router->presentModelsHelp();
}

void KLVSpotForecastPresenter::p_log(const std::string& name, const nlohmann::json& params) {
    // Events logged by this presenter pass through here and are dropped when no logger is set.
    if (logEvent) logEvent(name, params);
}

}  // namespace kelvra
