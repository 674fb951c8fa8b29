/*
 * Feeds queries to the search screen's widgets and merges their rows into the one list the view
 * shows. A typed text passes through a delayed check to the results widget, whose reload callback
 * leads to p_reload and from there to the view. Three members steer this: searchingNow_ picks
 * whose rows count, while queriedText_ and answeredText_ pair the results with the text they
 * belong to. Selections from the widgets and the coordinates row meet in the p_didSelect methods,
 * which prefer the module output to the router. The presenter must be owned by a shared_ptr before
 * the view reports ready, as it hands itself to widgets and delayed blocks.
 */
#include "app/search/screen/klv_search_module.h"

#include "app/analytics/klv_both_loggers.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/core/yq_location_manager.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/search/klv_apple_places_search_service.h"
#include "app/search/klv_search_cell.h"
#include "app/styles/app_theme.h"
#include "app/widgets/nearby/klv_nearby_widget_presenter.h"
#include "app/widgets/spots_list/klv_spots_widget_assembly.h"
#include "app/widgets/spots_list/klv_spots_widget_configuration.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/timer.h"

namespace kelvra {
namespace {

void dismissSearchInputTip() {
    KLVTipsQueue::sharedInstance()->dismissTip(KLVTip::klv_searchInputTextSearchBar());
}

}  // namespace

// --- Router

void KLVSearchRouter::presentSpotDetailsForSpotID(const std::string& spotID) {
    KLVLogEventOnBothLoggers("search_did_select_item");
    // The base class is named explicitly; an unqualified call would come back to this override
    // without end.
    KLVSpotWidgetRouter::presentSpotDetailsForSpotID(spotID);
}

void KLVSearchRouter::presentMeteostationDetailsForMeteostationID(const std::string& meteostationID) {
    KLVLogEventOnBothLoggers("search_did_select_item");
    KLVSpotWidgetRouter::presentMeteostationDetailsForMeteostationID(meteostationID);
}

void KLVSearchRouter::presentSpotDetailsForLocation(KLVCoordinate2D coordinate) {
    KLVLogEventOnBothLoggers("search_did_select_item");
    KLVSpotWidgetRouter::presentSpotDetailsForLocation(coordinate);
}

void KLVSearchRouter::dismiss() {
    if (auto handler = transitionHandler.lock()) handler->dismissViewControllerAnimated(true);
}

// --- Presenter

KLVSearchPresenter::KLVSearchPresenter(WidgetsMaker makeWidgets) : makeWidgets_(std::move(makeWidgets)) {}

KLVSearchPresenter::~KLVSearchPresenter() {
    // The token is null if the view never became ready, since the observer is added only then.
    if (themeToken_) NotificationCenter::defaultCenter().removeObserver(themeToken_);
}

void KLVSearchPresenter::setAllowedSearchType(std::int32_t type) {
    // The old type has to be compared before the base call receives the new one.
    const bool changed = type != allowedSearchType();
    KLVSearchModuleInput::setAllowedSearchType(type);
    // A change to 0 lifts the restriction but leaves the current search type and its queries as
    // they are.
    if (changed && type != 0) didChangeSearchType(type);
}

void KLVSearchPresenter::dismiss() {
    if (router) router->dismiss();
}

void KLVSearchPresenter::openMeteostationID(const std::string& meteostationID) {
    if (router) router->presentMeteostationDetailsForMeteostationID(meteostationID);
}

void KLVSearchPresenter::openLocation(double lat, double lon) {
    if (router) router->presentSpotDetailsForLocation({lat, lon});
}

void KLVSearchPresenter::didTriggerViewReadyEvent() {
    KLVLogEventOnBothLoggers("screen_search");
    // Must come before the widgets are configured, because their first queries carry this type.
    searchType_ = allowedSearchType();
    auto parentController = viewController.lock();
    // Without a maker the widgets stay null, which is why each use of them below is checked.
    if (makeWidgets_) widgets_ = makeWidgets_(parentController.get());
    p_configureAndStartWidgets();
    // The widgets' rows take their colours from the theme when they are built: a switch builds them again.
    std::weak_ptr<KLVSearchPresenter> weak = weak_from_this();
    // Registers once even if the view reports ready again. A second registration would overwrite
    // the token, and the destructor could then remove only the later observer.
    if (!themeToken_) {
        themeToken_ = NotificationCenter::defaultCenter().addObserverForName(
            kKLVAppColorThemeDidChangeNotification, nullptr, &MainQueue::shared(), [weak](const Notification&) {
                if (auto self = weak.lock()) self->p_configureAndStartWidgets();
            });
    }
}

void KLVSearchPresenter::p_configureAndStartWidgets() {
    // Throws std::bad_weak_ptr when no shared_ptr owns the presenter, so this cannot run from the
    // constructor.
    auto self = shared_from_this();
    // The results widget gets only its configuration here, as its query depends on the typed text
    // and comes from p_updateSearchRequest.
    if (widgets_.results) {
        widgets_.results->setConfiguration(KLVSpotsWidgetConfiguration::searchWidgetConfiguration(forbidMapKitSpots()));
    }
    if (widgets_.nearby) {
        widgets_.nearby->setConfiguration(KLVSpotsWidgetConfiguration::nearbyWidgetConfiguration());
        widgets_.nearby->setQuery(KLVSpotsWidgetNearbyQuery::nearbyQueryWithSearchType(searchType_));
    }
    if (widgets_.popular) {
        widgets_.popular->setConfiguration(KLVSpotsWidgetConfiguration::popularWidgetConfiguration());
        widgets_.popular->setQuery(KLVSpotsWidgetSearchQuery::popularWithType(searchType_, kPopularLimit));
    }
    for (const auto& widget : {widgets_.results, widgets_.nearby, widgets_.popular}) {
        if (!widget) continue;
        // The casts select the matching base among the presenter's several output interfaces. Both
        // outputs are set before start, so a reload reported during start can already reach the
        // presenter.
        widget->setWidgetOutput(std::static_pointer_cast<KLVMainWidgetOutput>(self));
        widget->setModuleOutput(std::static_pointer_cast<KLVSpotsWidgetModuleOutput>(self));
        widget->start();
    }
    if (widgets_.history) {
        widgets_.history->setWidgetOutput(std::static_pointer_cast<KLVFormWidgetOutput>(self));
        widgets_.history->setModuleOutput(std::static_pointer_cast<KLVSearchHistoryWidgetModuleOutput>(self));
        widgets_.history->start();
    }
    // Brings the widgets in line with the current state after a start or a theme switch. When idle
    // this is also where the history widget receives its search type; while searching, the text is
    // queried again after the delay.
    p_updateSearchRequest();
}

void KLVSearchPresenter::viewWillAppear() {
    for (const auto& widget : {widgets_.results, widgets_.nearby, widgets_.popular}) {
        if (widget) widget->viewWillAppear();
    }
}

void KLVSearchPresenter::didChangeQuery(const std::string& /*query*/) {
    // Set even when the bar has just been emptied, so clearing takes the same delayed path as
    // typing. currentRows puts the flag back once it sees the empty text.
    searchingNow_ = true;
    p_updateSearchRequest();
}

void KLVSearchPresenter::didChangeSearchType(std::int32_t searchType) {
    searchType_ = searchType;
    p_updateSearchRequest();
}

void KLVSearchPresenter::didPressOnMapButton() {
    if (router) router->presentMap();
}

void KLVSearchPresenter::p_setResultsQuery(const std::string& text, std::int32_t searchType) {
    if (widgets_.results) widgets_.results->setQuery(KLVSpotsWidgetSearchQuery::searchQuery(text, searchType));
}

void KLVSearchPresenter::p_setIdleQueries(std::int32_t searchType) {
    if (widgets_.history) widgets_.history->setSearchType(searchType);
    if (widgets_.nearby) widgets_.nearby->setQuery(KLVSpotsWidgetNearbyQuery::nearbyQueryWithSearchType(searchType));
    if (widgets_.popular) {
        widgets_.popular->setQuery(KLVSpotsWidgetSearchQuery::popularWithType(searchType, kPopularLimit));
    }
}

// Sends the queries that fit the current state. Idle widgets are asked and the list reloaded at
// once, while a search waits for the bar's text to settle.
void KLVSearchPresenter::p_updateSearchRequest() {
    if (!searchingNow_) {
        p_setIdleQueries(searchType_);
        p_reload();
        return;
    }
    const auto v = view.lock();
    const std::string text = v ? v->searchQuery() : std::string();
    std::weak_ptr<KLVSearchPresenter> weak = weak_from_this();
    // Checks are not cancelled; each compares its own text with the bar when it fires. With "be"
    // typed at 0 s and "ber" at 0.2 s, the check at 0.3 s finds a different text and stops, and
    // the one at 0.5 s queries "ber". The weak capture keeps a waiting check from prolonging the
    // presenter's life.
    dispatchAfter(kSearchCheckDelay, MainQueue::shared(), [weak, text] {
        auto self = weak.lock();
        if (!self) return;
        const auto current = self->view.lock();
        if (!current || current->searchQuery() != text) return;
        // Recorded before the query goes out: if the widget reports its reload during that call,
        // widgetDidReloadViewModels already reads the right text. The search type is the one
        // current now, not the one at scheduling.
        self->queriedText_ = text;
        self->p_setResultsQuery(text, self->searchType_);
        // An empty text lists no results: history, popular and nearby come back at once.
        if (text.empty()) self->p_reload();
    });
}

void KLVSearchPresenter::widgetDidReloadViewModels(KLVMainWidgetInput& widget) {
    // The results pointer is converted to the callback's base type first, so that both sides
    // address the same base subobject.
    const bool isResults = widgets_.results && &widget == static_cast<KLVMainWidgetInput*>(widgets_.results.get());
    // A reload of the results widget is taken as the answer to the last text handed to it. This is
    // what lets p_reload release the rows for that text.
    if (isResults) answeredText_ = queriedText_;
    // Reloads only when the reporting widget is on show: results while searching, the others while
    // idle. The remaining two combinations change nothing visible.
    if (searchingNow_ == isResults) p_reload();
}

void KLVSearchPresenter::widgetDidReloadViewModels(KLVFormWidgetInput& /*widget*/) {
    if (!searchingNow_) p_reload();
}

// Not a pure read: it resets searchingNow_ from the bar's text, so an emptied bar returns the
// presenter to its idle state here.
KLVViewModelArray KLVSearchPresenter::currentRows() {
    const auto v = view.lock();
    const std::string text = v ? v->searchQuery() : std::string();
    searchingNow_ = !text.empty();
    std::vector<KLVBaseViewModelPtr> rows;
    if (const auto location = locationFromString(text)) {
        auto row = KLVSearchViewModelsBuilder().showForecastButtonForLocation(*location);
        std::weak_ptr<KLVSearchPresenter> weak = weak_from_this();
        const Location point = *location;
        // The row is handed on to the view and may outlive the presenter, so the handler holds it
        // weakly and keeps its own copy of the point.
        row->setOnSelect([weak, point](const KLVBaseViewModelPtr&) {
            if (auto self = weak.lock()) self->p_didTapOnShowForecastForLocation(point);
        });
        rows.push_back(row);
    }
    // Generic because the history widget has a different type from the other three. A missing
    // widget, or one without rows yet, adds nothing.
    const auto append = [&rows](const auto& widget) {
        if (!widget) return;
        if (const auto widgetRows = widget->viewModels()) rows.insert(rows.end(), widgetRows->begin(), widgetRows->end());
    };
    if (searchingNow_) {
        append(widgets_.results);
    } else {
        append(widgets_.history);
        append(widgets_.popular);
        append(widgets_.nearby);
    }
    return KLVMakeViewModelArray(std::move(rows));
}

void KLVSearchPresenter::p_reload() {
    std::weak_ptr<KLVSearchPresenter> weak = weak_from_this();
    // View, text and rows are all read inside the block, so the list reflects the state when it
    // runs, not when the reload was requested.
    KLVRunOnMainThread([weak] {
        auto self = weak.lock();
        if (!self) return;
        const auto v = self->view.lock();
        if (!v) return;
        // Set before the early return below, so the selector follows the allowed type even while
        // the rows are held back.
        v->setShowSearchTypeSelector(self->allowedSearchType() == 0);
        // A typed text shows its own answer: until the results are in for it, the list keeps the
        // rows it has (a reload of another widget meanwhile would empty it).
        const std::string text = v->searchQuery();
        // With "ber" in the bar and the rows still answering "be", the reload stops here. The
        // coordinates row waits as well, since currentRows builds it. An empty text passes, as
        // idle rows need no answer.
        if (!text.empty() && self->answeredText_ != text) return;
        v->setViewModels(self->currentRows());
    });
}

void KLVSearchPresenter::p_didSelectSpotID(const std::string& spotID) {
    dismissSearchInputTip();
    // A module output takes over the choice entirely: the router is not called, so its details
    // screen and its "search_did_select_item" event do not follow from here. The station and
    // location variants work the same way.
    if (auto output = moduleOutput()) return output->searchModuleDidSelectSpotID(*this, spotID);
    if (router) router->presentSpotDetailsForSpotID(spotID);
}

void KLVSearchPresenter::p_didSelectMeteostationID(const std::string& stationID) {
    dismissSearchInputTip();
    if (auto output = moduleOutput()) return output->searchModuleDidSelectMeteostationID(*this, stationID);
    if (router) router->presentMeteostationDetailsForMeteostationID(stationID);
}

void KLVSearchPresenter::p_didSelectLocation(KLVCoordinate2D coordinate, const std::optional<std::string>& name) {
    dismissSearchInputTip();
    if (auto output = moduleOutput()) {
        // Only the module output learns the name, with an empty string standing for none; the
        // router is given just the coordinate.
        return output->searchModuleDidSelectLocation(*this, coordinate.latitude, coordinate.longitude,
                                                     name.value_or(""));
    }
    if (router) router->presentSpotDetailsForLocation(coordinate);
}

void KLVSearchPresenter::p_didTapOnShowForecastForLocation(const Location& location) {
    // Logged in addition to the router's own selection event, so without a module output one tap
    // on the coordinates row through KLVSearchRouter produces both.
    KLVLogEventOnBothLoggers("search_did_select_coordinate_from_search");
    p_didSelectLocation({location.coordinate().latitude, location.coordinate().longitude}, std::nullopt);
}

// The widget argument is ignored, so a spot chosen in results, popular or nearby is handled alike.
void KLVSearchPresenter::spotsWidgetDidSelectSpotID(KLVMainWidgetInput&, const std::string& spotID) {
    p_didSelectSpotID(spotID);
}

void KLVSearchPresenter::spotsWidgetDidSelectMeteostationID(KLVMainWidgetInput&, const std::string& stationID) {
    p_didSelectMeteostationID(stationID);
}

void KLVSearchPresenter::spotsWidgetDidSelectLocation(KLVMainWidgetInput&, KLVCoordinate2D coordinate,
                                                      const std::string& name) {
    p_didSelectLocation(coordinate, name);
}

void KLVSearchPresenter::searchHistoryWidgetDidSelectSpotID(KLVSearchHistoryWidgetModuleInput&,
                                                            const std::string& spotID) {
    p_didSelectSpotID(spotID);
}

void KLVSearchPresenter::searchHistoryWidgetDidSelectMeteostationID(KLVSearchHistoryWidgetModuleInput&,
                                                                    const std::string& stationID) {
    p_didSelectMeteostationID(stationID);
}

void KLVSearchPresenter::searchHistoryWidgetDidSelectLocation(KLVSearchHistoryWidgetModuleInput&,
                                                              const Location& location,
                                                              const std::optional<std::string>& name) {
    // The history widget delivers a Location, which is reduced to its coordinate so that all
    // location choices share one path.
    p_didSelectLocation({location.coordinate().latitude, location.coordinate().longitude}, name);
}

// --- Assembly

void KLVSearchModuleAssembly::buildModule(const std::shared_ptr<KLVSearchViewController>& view,
                                          KLVSearchPresenter::WidgetsMaker makeWidgets) {
    if (!makeWidgets) {
        // This maker only runs once the view reports ready, when the parent controller is passed
        // in. Results and popular are two separate instances of the same widget, each with its own
        // query and configuration.
        makeWidgets = [](ViewController* parent) {
            KLVSearchWidgets widgets;
            widgets.results = KLVSpotsWidgetAssembly().spotsWidgetWithParentViewController(parent);
            widgets.nearby = KLVNearbyWidgetAssembly().nearbyWidgetWithParentViewController(parent);
            widgets.popular = KLVSpotsWidgetAssembly().spotsWidgetWithParentViewController(parent);
            widgets.history = KLVSearchHistoryWidgetAssembly().SearchHistoryWidgetWidgetWithParentViewController(parent);
            return widgets;
        };
    }
    // The presenter owns the interactor and the router, and both point back weakly, so they form
    // no ownership cycle. After this function returns, the presenter lives on only through what
    // the view holds.
    auto presenter = std::make_shared<KLVSearchPresenter>(std::move(makeWidgets));
    auto interactor = std::make_shared<KLVSearchInteractor>();
    auto router = std::make_shared<KLVSearchRouter>();
    router->transitionHandler = view;
    interactor->output = presenter;
    presenter->view = view;
    presenter->viewController = view;
    presenter->interactor = interactor;
    presenter->router = router;
    // The view receives the presenter last, when its router, interactor and view links are already
    // in place.
    view->output = presenter;
    view->setModuleInput(presenter);
    // The place suggestions' gazetteer is read while the user starts typing, not at start-up.
    KLVApplePlacesSearchService::warmUp();
}

void KLVSearchModuleAssembly::install() {
    // The lambda supplies the default maker: a default argument is not part of the function's
    // type, so buildModule itself could not be called with the view alone through a stored
    // function.
    KLVSearchAssembly::setModuleBuilder([](const std::shared_ptr<KLVSearchViewController>& view) { buildModule(view); });
}

}  // namespace kelvra
