/*
 * Finds the weather stations around a point, loads their latest readings and forecast-model rates,
 * and turns them into form rows under one header. The presenter holds the state and passes the
 * centre to the interactor, which searches for stations, picks the IDs to load and reports back in
 * two steps: first the station list, then the data pack. Each step makes a changed copy of the
 * state, from which the builder makes the whole row list anew. The two steps are joined by station
 * ID, so a station without stored data gives no rows. The rows' identifiers double as links: a tap
 * hands the identifier to the router, which opens it through the app links installed for the
 * process.
 */
#include "app/stations/klv_nearby_meteostations.h"

#include <algorithm>
#include <mutex>

#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_log.h"
#include "app/categories/text_format_helper.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/core/yq_session.h"
#include "app/data/klv_spot_data_source.h"
#include "app/form/cells/attributes/klv_attributes_collection_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/klv_form_action.h"
#include "app/stations/klv_forecast_models_rates.h"
#include "app/styles/app_theme.h"
#include "app/styles/attributes_cell_styles.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/gfs_wind_view_helper.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"

namespace kelvra {

// The mutating methods leave this state as it is and return a changed copy; the presenter takes
// the result over in p_reloadWithState, so rows and state change together.
KLVNearbyMeteostationsState KLVNearbyMeteostationsState::mutateWithLocation(KLVCoordinate2D center) const {
    KLVNearbyMeteostationsState copy = *this;
    copy.centerLocation = center;
    return copy;
}

KLVNearbyMeteostationsState KLVNearbyMeteostationsState::mutateWithMeteostations(
    std::vector<KLVSpotViewModel> stations) const {
    KLVNearbyMeteostationsState copy = *this;
    copy.meteostations = std::move(stations);
    return copy;
}

// Merges the pack into what is already held, station by station. Stations that the pack does not
// mention keep their readings and rates.
KLVNearbyMeteostationsState KLVNearbyMeteostationsState::mutateWithAddingDataAndRatePack(
    const KlvMeteostationDataAndRatePack& pack, Date now) const {
    KLVNearbyMeteostationsState copy = *this;
    for (const auto& [id, data] : pack.dataById) {
        if (!data || data->meterings().empty()) continue;
        const Date last = data->meterings().back().date();  // sorted by date
        // A reading exactly as old as the interval already counts as stale. A skipped station gets
        // no new entry, and whatever an earlier pack stored for it stays.
        if (now.timeIntervalSince1970() - last.timeIntervalSince1970() >= kFreshDataInterval) continue;
        copy.dataByID[id] = data;
        const auto rates = pack.ratesById.find(id);
        if (rates != pack.ratesById.end() && rates->second) {
            copy.ratesByID[id] = rates->second;
        } else {
            // New readings came without rates, so the rates from an earlier pack must go;
            // otherwise the card would pair them with readings they did not come with.
            copy.ratesByID.erase(id);
        }
    }
    return copy;
}

// Favourites come first and are all taken, however many there are. With two or fewer, the list is
// filled up to three in the order given: for stations A, B, C, D with only C a favourite the
// answer is C, A, B; with four favourites it is those four. The result is empty only when
// `stations` is.
std::vector<std::string> KLVChosenNearbyMeteostationIDs(const std::vector<KLVSpotViewModel>& stations,
                                                         const std::function<bool(const KLVSpotViewModel&)>& isFavorite) {
    std::vector<std::string> chosen;
    const auto add = [&chosen](const std::string& id) {
        // Repeated IDs are dropped here, so the fill-up loop can offer the favourites again
        // without counting them twice. The linear search suits a short list.
        if (std::find(chosen.begin(), chosen.end(), id) == chosen.end()) chosen.push_back(id);
    };
    for (const auto& station : stations) {
        if (isFavorite(station)) add(station.ID);
    }
    if (chosen.size() <= 2) {
        for (const auto& station : stations) {
            if (chosen.size() >= 3) break;
            add(station.ID);
        }
    }
    return chosen;
}

// --- App links.

namespace {
// The mutex and the links are function-local statics, created on first use, so an install made
// during static initialisation still finds them ready.
std::mutex& nearbyStationLinksMutex() {
    static std::mutex mutex;
    return mutex;
}
KLVNearbyMeteostationsAppLinks& nearbyStationLinks() {
    static KLVNearbyMeteostationsAppLinks links;
    return links;
}
}  // namespace

void KLVNearbyMeteostationsAppLinks::install(KLVNearbyMeteostationsAppLinks links) {
    std::lock_guard lock(nearbyStationLinksMutex());
    nearbyStationLinks() = std::move(links);
}

// Answers a copy taken under the lock. Callers run the hooks after the lock is released, so a hook
// may itself call install() or installed() without a deadlock.
KLVNearbyMeteostationsAppLinks KLVNearbyMeteostationsAppLinks::installed() {
    std::lock_guard lock(nearbyStationLinksMutex());
    return nearbyStationLinks();
}

// --- Interactor.

KLVNearbyMeteostationsInteractor::KLVNearbyMeteostationsInteractor(Services services) : services_(std::move(services)) {
    // Only services left empty get a default, so a caller can replace one of them and keep the
    // shared implementations for the rest.
    auto& s = services_;
    if (!s.findNearbyMeteostations) {
        s.findNearbyMeteostations = [](KLVCoordinate2D center, StationsBlock block) {
            KLVSpotDataSource::sharedDataSource().findNearbyMeteostationsFromCoordinate(center, std::move(block));
        };
    }
    if (!s.meteostationsService) s.meteostationsService = KlvMeteostationService::sharedInstance();
    if (!s.isFavorite) s.isFavorite = [](const KLVSpotViewModel& station) { return station.isFavorited(); };
    if (!s.logError) s.logError = [](const std::string& message) { KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "%@", message); };
}

void KLVNearbyMeteostationsInteractor::loadNearbyMeteostationsAndData() {
    if (loading_) return;
    // Both the search callback and the hop to the main thread hold the interactor weakly: if it is
    // gone by the time the answer comes, the answer is dropped. The stations are copied into the
    // inner block because the reference need not outlive the callback.
    std::weak_ptr<KLVNearbyMeteostationsInteractor> weak = weak_from_this();
    services_.findNearbyMeteostations(center_, [weak](const std::vector<KLVSpotViewModel>& stations) {
        // The search answers on the data source's queue; the list and the state belong to the main thread.
        KLVRunOnMainThread([weak, stations] {
            if (auto self = weak.lock()) self->p_handleMeteostations(stations);
        });
    });
}

void KLVNearbyMeteostationsInteractor::p_handleMeteostations(const std::vector<KLVSpotViewModel>& stations) {
    const auto chosen = KLVChosenNearbyMeteostationIDs(stations, services_.isFavorite);
    // No stations were found: the output is not told and nothing is requested, so the rows shown
    // before stay.
    if (chosen.empty()) return;
    // The output gets the full list before the request starts, since the rows are built by walking
    // the stations and looking up their data. Only the chosen IDs are loaded, so the other
    // stations have no card unless the state already holds data for them.
    if (auto out = output.lock()) out->didLoadMeteostations(stations);
    loading_ = true;
    std::weak_ptr<KLVNearbyMeteostationsInteractor> weak = weak_from_this();
    services_.meteostationsService->loadDataForMeteostationIDs(chosen, true, true)
        .then([weak](const KlvMeteostationDataAndRatePackRef& pack) {
            auto self = weak.lock();
            if (!self) return;
            // Both outcomes clear the flag, because while it is set loadNearbyMeteostationsAndData
            // returns at once. A missing pack clears it too but reports nothing.
            self->loading_ = false;
            auto out = self->output.lock();
            if (out && pack) out->didLoadDataAndRatePack(*pack);
        })
        .catchError([weak](const Error& error) {
            auto self = weak.lock();
            if (!self) return;
            self->loading_ = false;
            self->services_.logError(stringWithFormat("Can't load meteostations %@", {error.description}));
        });
}

// --- Router.

void KLVNearbyMeteostationsRouter::showDetailsWithAppLink(const std::string& link) {
    const auto links = KLVNearbyMeteostationsAppLinks::installed();
    if (links.pushEntityDetails) links.pushEntityDetails(link);
}

// --- Rows.

namespace {

std::shared_ptr<KLVAttributeItemViewModel> nearbyStationItem(const char* titleKey, std::string details) {
    auto item = std::make_shared<KLVAttributeItemViewModel>();
    item->title = text::uppercase(localizedString(titleKey));
    item->details = std::move(details);
    item->style = KLVAttributeItemStylePresets::meteostationsDataStyle();
    return item;
}

// The readings block; none without a reading to show.
std::shared_ptr<KLVAttributesCollectionViewModel> nearbyStationReadings(const KLVMeteostationData& data) {
    // Each parameter is looked up on its own, so the values of one block may come from readings
    // taken at different times.
    auto session = YQSession::session();
    const auto wind = data.lastMeteringForParameterType(KLVForecastParameterTypeWindSpeed);
    const auto direction = data.lastMeteringForParameterType(KLVForecastParameterTypeWindDirection);
    const auto temperature = data.lastMeteringForParameterType(KLVForecastParameterTypeTemperature);
    const auto pressure = data.lastMeteringForParameterType(KLVForecastParameterTypePressure);
    const std::string unit = session->windSpeedUnitStringShort();

    auto block = std::make_shared<KLVAttributesCollectionViewModel>();
    // The speed row needs an average. The compass direction is added to it when known and has no
    // row of its own.
    if (wind && wind->avg()) {
        std::string speed = stringWithFormat("%@ %@", {session->windSpeedString(static_cast<float>(*wind->avg())), unit});
        if (direction && direction->avg()) {
            speed = stringWithFormat("%@, %@", {speed, YQSession::windDirectionString(static_cast<float>(*direction->avg()))});
        }
        block->itemViewModels.push_back(nearbyStationItem("meteostation_widget_parameter_wind_speed", speed));
    }
    // The gust row appears whenever there is a wind reading, even one without an average; a
    // missing maximum shows as a dash.
    if (wind) {
        const std::string gust = wind->max()
            ? stringWithFormat("%@ %@", {session->windSpeedString(static_cast<float>(*wind->max())), unit})
            : std::string("\u2013");
        block->itemViewModels.push_back(nearbyStationItem("meteostation_widget_parameter_wind_gust", gust));
    }
    if (temperature && temperature->avg()) {
        block->itemViewModels.push_back(nearbyStationItem(
            "meteostation_widget_parameter_temp", session->tempStringWithSignDegreeOnlyAndUnits(static_cast<float>(*temperature->avg()))));
    }
    if (pressure && pressure->avg()) {
        block->itemViewModels.push_back(nearbyStationItem(
            "meteostation_widget_parameter_pressure", session->airPressureWithUnitsString(static_cast<float>(*pressure->avg()))));
    }
    if (block->itemViewModels.empty()) return nullptr;
    // A unique identifier to start with; viewModelsForMeteostation replaces it with the station's
    // link.
    block->setIdentifier(stringWithFormat("weather-%@", {uuidString()}));
    block->style = KLVAttributesCollectionCellStyle::meteostationsDataStyle();
    block->numberOfColumns = 2;
    // The arrow needs only a direction. Without an average speed it is drawn as for a wind of 0.
    if (direction && direction->avg()) {
        block->image = KLVGFSWindViewHelper::windDirectionImageInCircleForWind(
            wind && wind->avg() ? static_cast<float>(*wind->avg()) : 0.f, static_cast<float>(*direction->avg()));
    }
    return block;
}

}  // namespace

// The links are copied when the builder is made. The presenter makes a new builder for each
// reload, so links installed later take effect at the next one.
KLVNearbyMeteostationsViewModelBuilder::KLVNearbyMeteostationsViewModelBuilder()
    : links_(KLVNearbyMeteostationsAppLinks::installed()) {}

std::vector<KLVBaseViewModelPtr> KLVNearbyMeteostationsViewModelBuilder::viewModelsForState(
    const KLVNearbyMeteostationsState& state) const {
    std::vector<KLVBaseViewModelPtr> rows;
    for (const auto& station : state.meteostations) {
        const auto data = state.dataByID.find(station.ID);
        if (data == state.dataByID.end()) continue;
        const auto rates = state.ratesByID.find(station.ID);
        const auto card = viewModelsForMeteostation(
            station, data->second, rates != state.ratesByID.end() ? rates->second : nullptr, state.centerLocation);
        rows.insert(rows.end(), card.begin(), card.end());
    }
    // The header is added only above at least one card, so the widget has no rows at all until the
    // first usable readings arrive.
    if (rows.empty()) return rows;
    auto header = std::make_shared<KLVDetailedLabelViewModel>();
    header->setIdentifier(kHeaderIdentifier);
    header->style = KLVDetailedLabelCellStyle::mainStyle();
    header->title = localizedString("meteostation_widget_title_nearby_meteostations");
    rows.insert(rows.begin(), header);
    return rows;
}

// Builds one station's card: title, readings and, when there are rates, the rates block. It is
// empty when no reading can be shown, so a title never stands alone.
std::vector<KLVBaseViewModelPtr> KLVNearbyMeteostationsViewModelBuilder::viewModelsForMeteostation(
    const KLVSpotViewModel& meteostation, const std::shared_ptr<const KLVMeteostationData>& data,
    const std::shared_ptr<const KlvForecastModelRates>& rates,
    const std::optional<KLVCoordinate2D>& centerLocation) const {
    if (!data || data->meterings().empty()) return {};
    auto readings = nearbyStationReadings(*data);
    if (!readings) return {};

    auto title = std::make_shared<KLVDetailedLabelViewModel>();
    title->title = meteostation.name;
    // Without a centre the distance is 0. Distance and age are turned into text here, so they
    // change only when the rows are built again.
    const double metres = centerLocation ? KLVDistanceInMeters(*centerLocation, meteostation.coordinate()) : 0;
    title->details = stringWithFormat("%@\n%@", {YQSession::session()->distanceWithUnitString(static_cast<float>(metres)),
                                                 KLVTextFormatHelper::timeAgoForDate(data->meterings().back().date())});
    title->contentBGCornerType = KLVCorner::TopLeft | KLVCorner::TopRight;
    title->style = KLVDetailedLabelCellStyle::meteostationStyle();

    std::shared_ptr<KlvForecastModelsRatesViewModel> ratesBlock;
    if (rates) ratesBlock = KlvForecastModelsRatesViewModel::viewModelForRates(*rates);

    // Without installed links (a bare library) the rows still get distinct identifiers, which name
    // no station, so taps open nothing.
    const auto linkFor = [&](const char* prefix) {
        return links_.linkForMeteostation ? links_.linkForMeteostation(meteostation.ID, prefix)
                                          : std::string(prefix) + ":" + meteostation.ID;
    };
    title->setIdentifier(linkFor("title"));
    readings->setIdentifier(linkFor("data"));

    const double p = KLVAppTheme::defaultTheme()->screenLeftPadding();
    // The insets are set on a copy, so that this card's layout does not alter the style object the
    // preset handed out.
    auto style = std::make_shared<KLVAttributesCollectionCellStyle>(*readings->style);
    if (ratesBlock) {
        // With a rates block below, the readings leave no bottom inset and keep their corners as
        // they are, so the card runs on. Without one they are the last row and close the card with
        // the inset and rounded bottom corners.
        style->bgContentInsets = EdgeInsets{0, p, 0, p};
    } else {
        style->bgContentInsets = EdgeInsets{0, p, p, p};
        readings->bgCornerType = KLVCorner::BottomLeft | KLVCorner::BottomRight;
    }
    readings->style = style;

    std::vector<KLVBaseViewModelPtr> card{title, readings};
    if (ratesBlock) {
        ratesBlock->setIdentifier(linkFor("rates"));
        card.push_back(ratesBlock);
    }
    return card;
}

// --- Presenter.

void KLVNearbyMeteostationsPresenter::configureWithCenter(KLVCoordinate2D center) {
    // The interactor must have the centre before the load below, as it searches around its own
    // copy. Before start() the centre is only stored, and start() then does the loading.
    if (interactor) interactor->configureWithCenter(center);
    p_reloadWithState(state_.mutateWithLocation(center));
    if (isActive() && interactor) interactor->loadNearbyMeteostationsAndData();
}

KLVNearbyMeteostationsPresenter::~KLVNearbyMeteostationsPresenter() {
    if (unitsToken_) NotificationCenter::defaultCenter().removeObserver(unitsToken_);
}

void KLVNearbyMeteostationsPresenter::start() {
    if (isActive()) return;
    KLVBaseFormWidget::start();
    // The observer is added once and stays until the destructor removes it, even if start() runs
    // again later. A change of units rebuilds the rows from the current state, because their texts
    // already contain converted values; nothing is requested again.
    if (!unitsToken_) {
        std::weak_ptr<KLVNearbyMeteostationsPresenter> weak = weak_from_this();
        unitsToken_ = NotificationCenter::defaultCenter().addObserverForName(
            kEventDidUnitChanged, nullptr, &MainQueue::shared(), [weak](const Notification&) {
                if (auto self = weak.lock()) self->p_reloadWithState(self->state_);
            });
    }
    if (state_.centerLocation && interactor) interactor->loadNearbyMeteostationsAndData();
}

void KLVNearbyMeteostationsPresenter::didLoadMeteostations(const std::vector<KLVSpotViewModel>& meteostations) {
    p_reloadWithState(state_.mutateWithMeteostations(meteostations));
}

void KLVNearbyMeteostationsPresenter::didLoadDataAndRatePack(const KlvMeteostationDataAndRatePack& pack) {
    // `now` replaces the clock for the freshness check when it is set.
    p_reloadWithState(state_.mutateWithAddingDataAndRatePack(pack, now ? now() : Date::now()));
}

// Every change of state goes through here. The presenter must already be owned by a shared
// pointer, since the handlers are built from weak_from_this().
void KLVNearbyMeteostationsPresenter::p_reloadWithState(KLVNearbyMeteostationsState state) {
    state_ = std::move(state);
    auto rows = KLVNearbyMeteostationsViewModelBuilder().viewModelsForState(state_);
    std::weak_ptr<KLVNearbyMeteostationsPresenter> weak = weak_from_this();
    for (const auto& row : rows) {
        // The presenter owns the rows and the rows own these handlers, so a strong reference here
        // would form a cycle and keep both alive.
        row->on(KLVFormActionEnum::select(), [weak](const KLVFormActionOptionsPtr& options) {
            auto self = weak.lock();
            if (self && options && options->viewModel()) self->p_didSelectCellWithOptions(*options->viewModel());
        });
        if (row->identifier() == KLVNearbyMeteostationsViewModelBuilder::kHeaderIdentifier) {
            row->on(KLVFormActionEnum::willDisplay(), [weak](const KLVFormActionOptionsPtr&) {
                if (auto self = weak.lock()) self->p_willDisplayNearbyMeteostationsWidget();
            });
        }
    }
    // The list is replaced whole and never edited, so a holder of the previous one sees no change.
    // It is set before the output is told, and an inactive presenter keeps the new rows without
    // telling anyone.
    viewModels_ = std::make_shared<const std::vector<KLVBaseViewModelPtr>>(std::move(rows));
    KLVRunOnMainThread([weak] {
        auto self = weak.lock();
        if (!self || !self->isActive()) return;
        if (auto out = self->widgetOutput()) out->widgetDidReloadViewModels(*self);
    });
}

void KLVNearbyMeteostationsPresenter::p_didSelectCellWithOptions(const KLVBaseViewModel& viewModel) {
    const auto links = KLVNearbyMeteostationsAppLinks::installed();
    // Only identifiers in which the installed links find a station ID go on. For others, or with
    // no links installed, the tap is neither logged nor routed.
    if (!links.meteostationIDOfLink || !links.meteostationIDOfLink(viewModel.identifier())) return;
    if (logEvent) {
        logEvent(KLVAnalyticEventsSpotDetails::tapOnNearbyMeteostation());
    }
    if (router) router->showDetailsWithAppLink(viewModel.identifier());
}

void KLVNearbyMeteostationsPresenter::p_willDisplayNearbyMeteostationsWidget() {
    // Rows are rebuilt on each reload and the header can be displayed many times; the flag lives
    // in the presenter, so the event is sent at most once in its lifetime.
    if (isNearbyMeteostationDisplayedEventSent_) return;
    isNearbyMeteostationDisplayedEventSent_ = true;
    if (logEvent) logEvent("spot_details_scrolled_to_meteostations");
}

// --- Assembly.

std::shared_ptr<KLVNearbyMeteostationsPresenter> KLVNearbyMeteostationsAssembly::viewNearbyMeteostations(
    KLVNearbyMeteostationsInteractor::Services services) {
    auto interactor = std::make_shared<KLVNearbyMeteostationsInteractor>(std::move(services));
    auto presenter = std::make_shared<KLVNearbyMeteostationsPresenter>();
    presenter->interactor = interactor;
    presenter->router = std::make_shared<KLVNearbyMeteostationsRouter>();
    presenter->logEvent = [](const std::string& event) {
        KLVLogEventOnBothLoggers(event);
    };
    // The presenter owns the interactor and the router, while the interactor refers back to it
    // weakly. The caller must therefore keep the returned presenter, or the whole widget goes away
    // and pending answers are dropped.
    interactor->output = presenter;
    return presenter;
}

}  // namespace kelvra
