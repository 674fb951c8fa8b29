/*
 * Loads a spot and its forecast pages, keeps the results, and publishes a freshly built state
 * whenever one of them changes. A spot comes first, from an ID lookup or a bare coordinate;
 * loadForecast then clears the selected page, publishes that empty page and starts a query, whose
 * answer or error is stored and published through p_reloadState. Free functions turn the profile,
 * model and step settings into the models and step of that query. A successful current page also
 * starts the chat and offer requests. Members have no lock, so notification and station answers
 * move to the main queue before touching them.
 */
#include "app/spot/forecast/klv_spot_forecast_interactor.h"

#include <algorithm>
#include <ostream>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_user.h"
#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/analytics/klv_log.h"
#include "app/chat/klv_chats_service.h"
#include "app/core/klv_chat_room_ref.h"
#include "app/core/yq_session.h"
#include "app/core/zonara.h"
#include "app/data/klv_forecast_query.h"
#include "app/data/klv_spot_data_source.h"
#include "app/offers/klv_special_offer_service.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/styles/app_theme.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

namespace {
// Steps are in seconds: 3600 for one hour, 3 * 3600 = 10800 for three.
constexpr std::uint64_t kHourStep = 3600;
constexpr std::uint64_t kThreeHourStep = 10800;
// A bit mask, tested with "&": tags 6 contain it (6 & 2 = 2), tags 5 don't (5 & 2 = 0).
constexpr std::int32_t kSnowTag = 2;
}  // namespace

// Writes the models as a comma-separated list: models 3 and 7 with the three-hour step give
// "{models: [3, 7], step: 10800}". An empty list gives "[]".
std::ostream& operator<<(std::ostream& os, const KLVSpotForecastInteractorLoadingConfig& config) {
    os << "{models: [";
    for (std::size_t i = 0; i < config.models.size(); ++i) os << (i ? ", " : "") << config.models[i];
    return os << "], step: " << config.step << "}";
}

// One true condition is enough. p_currentLoadingConfig and KLVSpotForecastLoadingConfigFor both
// ask this function, so the automatic profile is skipped in exactly the cases where the query
// takes the compare branch.
bool KLVSpotForecastIsCompareLoading(const KLVSpotForecastLoadingInputs& inputs) {
    return inputs.compareSelected || inputs.currentProfileType == 2 || inputs.abCompareUnderTable;
}

// Depends on its inputs alone, with no session or manager access; p_currentLoadingConfig gathers
// them. The order of the checks matters, because the compare branch returns before the
// single-model rules are reached.
KLVSpotForecastInteractorLoadingConfig KLVSpotForecastLoadingConfigFor(const KLVSpotForecastLoadingInputs& inputs) {
    KLVSpotForecastInteractorLoadingConfig config;
    config.step = inputs.everyHour ? kHourStep : kThreeHourStep;
    // Comparing asks for the all-base-models marker instead of the chosen model. The ensemble
    // model is added separately when the profile has a row for it, and here it leaves the hourly
    // step as it is.
    if (KLVSpotForecastIsCompareLoading(inputs)) {
        config.models = {KLVForecastAllBaseModelsMarker};
        if (inputs.currentProfileHasModel14) config.models.push_back(KLVForecastModelTypeECMWFEns);
        return config;
    }
    // GFS27 is requested whatever the choice, and it is also the model that
    // p_setAvailableModelsAndCheckCurrentModel falls back to. GFSPlus is requested as GFS27.
    // Duplicates are kept: choosing GFS27 gives {GFS27, GFS27}.
    const std::uint64_t model = inputs.model == KLVForecastModelTypeGFSPlus ? KLVForecastModelTypeGFS27 : inputs.model;
    config.models = {KLVForecastModelTypeGFS27, model};
    // The ensemble model brings ECMWF with it and overrides the hourly setting. With everyHour on
    // and a zero-degree row in the profile, the result is {GFS27, ECMWFEns, ECMWF, IconGlobal}
    // with step 10800, not 3600.
    if (model == KLVForecastModelTypeECMWFEns) {
        config.models.push_back(KLVForecastModelTypeECMWF);
        config.step = kThreeHourStep;
    }
    // Both the zero-degree row and the automatic snow profile need IconGlobal; when both hold, it
    // is listed twice.
    if (inputs.currentProfileHasZeroDegreeRow) config.models.push_back(KLVForecastModelTypeIconGlobal);
    if (inputs.snowProfileAutoSelected) config.models.push_back(KLVForecastModelTypeIconGlobal);
    return config;
}

// --- Life cycle -------------------------------------------------------------------------------------

KLVSpotForecastInteractor::KLVSpotForecastInteractor(std::shared_ptr<YQSession> session)
    : session_(session ? std::move(session) : YQSession::session()) {
    // Starts from the model saved in the session. It is checked against the available models only
    // when a forecast arrives.
    model_ = static_cast<KLVForecastModelType>(session_->spotForecastModel());
}

// Observing is a second step because weak_from_this() yields an empty pointer until a shared_ptr
// owns the object; called from the constructor, the observers could never reach the interactor.
std::shared_ptr<KLVSpotForecastInteractor> KLVSpotForecastInteractor::create(std::shared_ptr<YQSession> session) {
    std::shared_ptr<KLVSpotForecastInteractor> interactor(new KLVSpotForecastInteractor(std::move(session)));
    interactor->p_observeProfileChanges();
    return interactor;
}

// The observer blocks hold only weak pointers, so they don't keep the interactor alive, but the
// notification centre would keep the blocks themselves. Each token is therefore removed here,
// including the one for the wind alert.
KLVSpotForecastInteractor::~KLVSpotForecastInteractor() {
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "dealloc %@", "KLVSpotForecastInteractor");
    auto& center = NotificationCenter::defaultCenter();
    if (profileToken_) center.removeObserver(profileToken_);
    if (unitsToken_) center.removeObserver(unitsToken_);
    if (themeToken_) center.removeObserver(themeToken_);
    if (windAlertToken_) center.removeObserver(windAlertToken_);
}

// Every observed notification is answered on the main queue, whatever thread posted it.
void KLVSpotForecastInteractor::p_observeProfileChanges() {
    // A strong capture would let the notification centre own the interactor through its blocks,
    // and the destructor that removes them would never run.
    std::weak_ptr<KLVSpotForecastInteractor> weak = weak_from_this();
    auto reload = [weak](const Notification&) {
        if (auto self = weak.lock()) self->p_reloadState();
    };
    auto& center = NotificationCenter::defaultCenter();
    profileToken_ =
        center.addObserverForName(KLVColorProfileManagerDidUpdateNotification, nullptr, &MainQueue::shared(), reload);
    // Figures and times are written in the session's units when a state is assembled.
    unitsToken_ = center.addObserverForName(kEventDidUnitChanged, nullptr, &MainQueue::shared(), reload);
    // So are the colours of the cards and of the table, from the colour theme.
    themeToken_ =
        center.addObserverForName(kKLVAppColorThemeDidChangeNotification, nullptr, &MainQueue::shared(), reload);
}

// Does nothing harmful when no alert is observed. Token and key are reset together, so the key is
// non-empty only while a spot's alert is being followed.
void KLVSpotForecastInteractor::p_stopObservingWindAlert() {
    if (windAlertToken_) NotificationCenter::defaultCenter().removeObserver(windAlertToken_);
    windAlertToken_ = nullptr;
    observedWindAlertKey_.clear();
}

// --- Configuring ----------------------------------------------------------------------------------------

void KLVSpotForecastInteractor::configureWithSpotID(const std::string& spotID) {
    // Must come before the new token is stored: overwriting the old one would leave its observer
    // registered, and changes to the previous spot's alert would go on rebuilding the state.
    p_stopObservingWindAlert();
    spotID_ = spotID;
    observedWindAlertKey_ = KLVWindAlertsManager::notificationKeyForSpotID(spotID);
    std::weak_ptr<KLVSpotForecastInteractor> weak = weak_from_this();
    windAlertToken_ = NotificationCenter::defaultCenter().addObserverForName(
        observedWindAlertKey_, nullptr, &MainQueue::shared(), [weak](const Notification&) {
            if (auto self = weak.lock()) self->p_reloadState();
        });

    // The observer is in place before the lookup starts, so an alert change during the lookup
    // already causes a rebuild.
    p_loadSpot();
}

// The spot made here gets no ID, and without one p_loadChatsAndOffers returns at once,
// p_spotInfoType gives none unless the forecast carries spot information, and the wind-alert part
// of the state is skipped. No lookup is needed, so didLoadSpot is sent before this returns.
void KLVSpotForecastInteractor::configureWithCoordinate(KLVCoordinate2D coordinate) {
    KLVSpotViewModel spot;
    spot.lat = coordinate.latitude;
    spot.lon = coordinate.longitude;
    spot_ = std::move(spot);
    if (auto out = output.lock()) out->didLoadSpot();
}

void KLVSpotForecastInteractor::configureWithCoordinate(KLVCoordinate2D coordinate, const std::string& name) {
    KLVSpotViewModel spot;
    spot.lat = coordinate.latitude;
    spot.lon = coordinate.longitude;
    spot.name = name;
    // The simplified name is derived from the same text, so that the two names agree; the overload
    // without a name leaves both at their defaults.
    spot.simplifiedName = KLVSpotViewModel::simplifyName(name);
    spot_ = std::move(spot);
    if (auto out = output.lock()) out->didLoadSpot();
}

// Returns at once when a spot is held, a lookup is running or no lookup is installed, so repeated
// calls don't start parallel lookups. After a failure it can run again, because the error callback
// clears the loading flag.
void KLVSpotForecastInteractor::p_loadSpot() {
    if (spot_ || isSpotLoading_ || !lookUpSpot) return;
    // Set before the lookup is called, because a stored spot can be delivered inside that call.
    // Set afterwards, the flag would stay true and block later lookups.
    isSpotLoading_ = true;
    if (loadingError_) {
        // A retry: the page shows the throbber again until the spot comes or fails anew.
        loadingError_.reset();
        p_reloadState();
    }
    std::weak_ptr<KLVSpotForecastInteractor> weak = weak_from_this();
    // A stored spot comes at once; the backend's answer later, on the main thread.
    lookUpSpot(
        spotID_,
        [weak](const KLVSpotViewModel& spot) {
            auto self = weak.lock();
            if (!self) return;
            self->spot_ = spot;
            self->isSpotLoading_ = false;
            if (auto out = self->output.lock()) out->didLoadSpot();
        },
        [weak](const Error& error) {
            auto self = weak.lock();
            if (!self) return;
            self->isSpotLoading_ = false;
            // Kept in the state, so that a rebuild after this (a profile change, say) shows the
            // failure with its retry button rather than the throbber.
            self->loadingError_ = error;
            if (auto out = self->output.lock()) out->didFailWithError(error);
        });
}

// --- Loading ----------------------------------------------------------------------------------------------

void KLVSpotForecastInteractor::loadForecast(bool force) {
    // Without a spot only the lookup starts. The forecast request is not remembered: once the spot
    // has arrived, loadForecast has to be called again.
    if (!spot_) {
        p_loadSpot();
        return;
    }
    // Clears the forecast and the error of the selected page only, so the other page keeps what it
    // has. The p_reloadState below then publishes a page with neither forecast nor error, before
    // the query can answer.
    if (isHistoryPageSelected_) {
        cachedHistoryForecast_ = nullptr;
        historyLoadingError_.reset();
    } else {
        loadingError_.reset();
        cachedForecast_ = nullptr;
    }
    p_reloadState();
    p_loadNearbyMeteostations();
    p_load(isHistoryPageSelected_, force);
}

// The flag is set first because loadForecast uses it to choose which cache to clear and which
// query to send. Each move between the pages loads again, even if the page was cached.
void KLVSpotForecastInteractor::moveTo10dHistory() {
    isHistoryPageSelected_ = true;
    loadForecast(false);
}

void KLVSpotForecastInteractor::moveToTodayAndFuture() {
    isHistoryPageSelected_ = false;
    loadForecast(false);
}

// Collects the settings at the moment of loading, so a later change affects the next query and not
// one already sent. Besides building the config, it reports the automatic snow profile as a user
// property.
KLVSpotForecastInteractorLoadingConfig KLVSpotForecastInteractor::p_currentLoadingConfig() {
    KLVSpotForecastLoadingInputs inputs;
    inputs.everyHour = session_->isEveryHourForecastEnabled();
    inputs.abCompareUnderTable = abTesting().abCompareUnderTable();
    inputs.model = model_;
    KLVColorProfileManager::Profile autoSelected;
    if (profileManager) {
        const auto current = profileManager->currentColorProfile();
        inputs.compareSelected = profileManager->isCompareProfileSelected();
        if (current) {
            inputs.currentProfileType = current->type;
            inputs.currentProfileHasModel14 = current->containsRowWithModel(KLVForecastModelTypeECMWFEns);
            inputs.currentProfileHasZeroDegreeRow = current->containsRow(KLVForecastTableRowTypeHzerocChart);
        }
        // The automatic profile is looked up only for single-model loading with a known spot. The
        // null test in the next statement matters: without it, a null result would equal a null
        // snow profile and count as selected.
        if (spot_ && !KLVSpotForecastIsCompareLoading(inputs)) autoSelected = profileManager->autoSelectedProfileForSpot(*spot_);
        inputs.snowProfileAutoSelected = autoSelected && autoSelected == profileManager->snowProfile();
    }
    // Three outcomes: "1" when the snow profile is chosen automatically, "0" when a spot with the
    // snow tag gets no automatic profile, and no report otherwise, as when another profile is
    // chosen automatically.
    if (!KLVSpotForecastIsCompareLoading(inputs)) {
        if (inputs.snowProfileAutoSelected) {
            p_setUserProperty(kAutoSnowProfileProperty, "1");
        } else if (!autoSelected && spot_ && (spot_->tags & kSnowTag) != 0) {
            p_setUserProperty(kAutoSnowProfileProperty, "0");
        }
    }
    return KLVSpotForecastLoadingConfigFor(inputs);
}

void KLVSpotForecastInteractor::p_load(bool history, bool force) {
    if (!forecastService || !spot_) return;
    // Numbers the loads so that a late answer can't overwrite a newer one: if two quick loads get
    // 4 and 5, answer 4 finds the counter at 5 and is dropped. The pages count separately, so
    // loading one doesn't discard the other's answer.
    const std::uint64_t sequence = history ? ++historyLoadSequence_ : ++futureLoadSequence_;
    const auto config = p_currentLoadingConfig();
    const KLVForecastCoordinate coord = spot_->coordinate();
    // An empty ID, as for a spot made from a coordinate, becomes "no ID" instead of an empty
    // string in the query.
    const std::optional<std::string> spotID = spotID_.empty() ? std::nullopt : std::optional<std::string>(spotID_);
    // Copied into a local, like the config and the coordinate, so that the background block works
    // on its own copies and doesn't touch members from another thread.
    auto service = forecastService;
    std::weak_ptr<KLVSpotForecastInteractor> weak = weak_from_this();

    // The query reads the clock and builds its body off the main thread; the answer comes back to
    // the main queue.
    globalQueue(QualityOfService::Background).async([=] {
        const auto query = history ? KLVForecastByCoordinateQuery::queryForHistory(coord, config.step, config.models, spotID, !force)
                                   : KLVForecastByCoordinateQuery::queryForFuture(coord, config.step, config.models, spotID, !force);
        service->executeQuery(query)
            .then([weak, history, sequence](const KLVForecastResponsePtr& response) {
                auto self = weak.lock();
                if (!self) return;
                if (sequence != (history ? self->historyLoadSequence_ : self->futureLoadSequence_)) return;  // superseded
                // A reply without a forecast is turned into an error. Otherwise the page would
                // have neither forecast nor error and would look as if it were still loading.
                GFSDataStoragePtr forecast = response ? response->forecast() : nullptr;
                if (!forecast) {
                    (history ? self->historyLoadingError_ : self->loadingError_) = KLVForecastUnknownError();
                    self->p_reloadState();
                    return;
                }
                (history ? self->cachedHistoryForecast_ : self->cachedForecast_) = forecast;
                // Runs before the rebuild, so that the published state never pairs the new
                // forecast with a model missing from its list.
                self->p_setAvailableModelsAndCheckCurrentModel(forecast->availableModels());
                self->p_reloadState();
                if (!history) self->p_loadChatsAndOffers();
            })
            .catchError([weak, history, sequence](const Error& error) {
                auto self = weak.lock();
                if (!self) return;
                if (sequence != (history ? self->historyLoadSequence_ : self->futureLoadSequence_)) return;
                (history ? self->historyLoadingError_ : self->loadingError_) = error;
                self->p_reloadState();
            });
    });
}

// Stores the list and falls back to GFS27 when the current model isn't in it, which includes an
// empty list. The event is logged first, while model_ still holds the unavailable model. The
// session's saved choice is left alone.
void KLVSpotForecastInteractor::p_setAvailableModelsAndCheckCurrentModel(const std::vector<KLVForecastModelType>& models) {
    availableModels_ = models;
    if (std::find(models.begin(), models.end(), model_) != models.end()) return;
    p_logEvent(KLVAnalyticEventsSpotDetails::autoChangeModelUnavailable(model_));
    model_ = KLVForecastModelTypeGFS27;
}

// Stations are fetched until a non-empty list is held: an empty answer clears the loading flag, so
// the next loadForecast asks again. The flag prevents a second search while one is running.
void KLVSpotForecastInteractor::p_loadNearbyMeteostations() {
    if (!nearbyMeteostations_.empty() || loadingMeteostations_ || !spotsService || !spot_) return;
    loadingMeteostations_ = true;
    std::weak_ptr<KLVSpotForecastInteractor> weak = weak_from_this();
    // The answer comes on the data source's search queue; it is stored on the main queue.
    spotsService->findNearbyMeteostationsFromCoordinate(spot_->coordinate(), [weak](const std::vector<KLVSpotViewModel>& list) {
        MainQueue::shared().async([weak, list] {
            auto self = weak.lock();
            if (!self) return;
            self->loadingMeteostations_ = false;
            self->nearbyMeteostations_ = list;
            // Without a current forecast or any stations a rebuild is skipped; the list is stored
            // all the same and goes into the next state.
            if (self->cachedForecast_ && !list.empty()) self->p_reloadState();
        });
    });
}

// A chain of two requests: the chats, whose first room gives the unread count, then the number of
// offers near the spot. didLoadChats_ is set as soon as the chats arrive, so a failure of the
// offers doesn't cause the chats to be loaded again, while a failure of the chats can be retried
// after the next current page.
void KLVSpotForecastInteractor::p_loadChatsAndOffers() {
    if (loadingChatsAndOffers_ || didLoadChats_ || !spot_ || spot_->ID.empty() || !chatsService) return;
    loadingChatsAndOffers_ = true;
    std::weak_ptr<KLVSpotForecastInteractor> weak = weak_from_this();
    const auto coordinate = spot_->coordinate();
    // The offer service is copied now, so the later steps use the same one even if the member is
    // replaced meanwhile.
    auto offers = offerService;
    chatsService->loadChatsForSpotID(spot_->ID)
        .then([weak](const std::vector<KLVChatRoomRef>& chats) -> std::int64_t {
            auto self = weak.lock();
            if (!self) return 0;
            self->didLoadChats_ = true;
            // The spot's first room opens from the chat button; its unread count is reported.
            if (chats.empty()) return 0;
            self->chatRoom_ = std::make_shared<const KLVChatRoomRef>(chats.front());
            if (auto out = self->output.lock()) out->didLoadChatRoom(self->chatRoom_);
            return chats.front().unreadCount;
        })
        .then([weak, offers, coordinate](std::int64_t unread) -> Promise<std::int64_t> {
            auto self = weak.lock();
            if (!self) return Promise<std::int64_t>::rejected(Error::make("KLVSpotForecastInteractor", 0, "released"));
            self->chatUnreadCount_ = unread;
            if (auto out = self->output.lock()) out->didLoadUnreadCount(unread);
            // Rejecting skips the offer step and goes straight to catchError, which clears the
            // loading flag. The chat room and unread count delivered earlier remain.
            if (!offers) return Promise<std::int64_t>::rejected(Error::make("KLVSpotForecastInteractor", 1, "no offer service"));
            return offers->loadSpecialOffersCountForFilter(KLVSpecialOfferFilter::defaultFilterForCoordinate(coordinate));
        })
        .then([weak](std::int64_t count) {
            auto self = weak.lock();
            if (!self) return;
            self->loadingChatsAndOffers_ = false;
            self->offersCount_ = count;
            if (auto out = self->output.lock()) out->didLoadOffersCount(count);
        })
        .catchError([weak](const Error&) {
            if (auto self = weak.lock()) self->loadingChatsAndOffers_ = false;
        });
}

// --- User choices ----------------------------------------------------------------------------------------

void KLVSpotForecastInteractor::changeModel(KLVForecastModelType model) {
    // Saves the choice in the session as well, so that the next interactor starts with it. While
    // comparing, or with a current profile of type 2, one model's choice would not shape the
    // query, so the profile switches to the non-custom one. selectProfile loads the forecast
    // itself, hence the early return: going on would send a second query.
    model_ = model;
    session_->setSpotForecastModel(static_cast<std::int64_t>(model));
    if (profileManager) {
        const auto current = profileManager->currentColorProfile();
        if ((current && current->type == 2) || profileManager->isCompareProfileSelected()) {
            selectProfile(profileManager->currentProfileNotCustom());
            return;
        }
    }
    loadForecast(false);
}

void KLVSpotForecastInteractor::selectProfile(const KLVForecastTableProfile::Profile& profile) {
    if (profileManager) profileManager->setCurrentProfile(profile);
    loadForecast(false);
}

// Only flips the session's setting. p_currentLoadingConfig and p_reloadState read it from there
// when they next run.
void KLVSpotForecastInteractor::changeHourSettings() {
    session_->setIsEveryHourForecastEnabled(!session_->isEveryHourForecastEnabled());
}

// Changes the alert it looked up, then hands it back with addWindAlert and asks for a sync. The
// modification timestamp is updated before the hand-over, so the stored alert carries it. Without
// an alert for the spot nothing is sent.
void KLVSpotForecastInteractor::disabledWindAlert() {
    if (!windAlertsManager) return;
    auto alert = windAlertsManager->windAlertForSpotID(spotID_);
    if (!alert) return;
    alert->enabled = false;
    alert->updateModificationTimestamp();
    windAlertsManager->addWindAlert(*alert);
    windAlertsManager->syncWindAlerts();
}

void KLVSpotForecastInteractor::toggleFavorite() {
    if (spot_ && toggleFavoriteHandler) toggleFavoriteHandler(*spot_);
}

// The count is dropped locally in every case, but the service and the output hear of it only when
// a room with an ID is loaded. The output gets "no count" rather than zero.
void KLVSpotForecastInteractor::clearChatUnreadCount() {
    chatUnreadCount_.reset();
    if (chatRoom_ && !chatRoom_->roomID.empty()) {
        if (chatsService) chatsService->markChatMessagesAsRead(chatRoom_->roomID);
        if (auto out = output.lock()) out->didLoadUnreadCount(std::nullopt);
    }
}

// Falls back to the shared manager, so the chosen profiles are saved even when none is installed;
// selectProfile would skip the saving in that case.
void KLVSpotForecastInteractor::handleSelectedColorProfiles(const std::vector<KLVForecastTableProfile::Profile>& profiles) {
    (profileManager ? *profileManager : KLVColorProfileManager::sharedManager()).setColorProfiles(profiles);
    loadForecast(false);
}

// A key never written counts as not used, so the state carries the "new" badge until
// setIsSpotInfoUsed(true) has been called.
bool KLVSpotForecastInteractor::isSpotInfoUsed() const {
    return session_->defaults().boolValue(kIsSpotInfoUsedKey).value_or(false);
}

void KLVSpotForecastInteractor::setIsSpotInfoUsed(bool used) { (void)session_->defaults().setBool(kIsSpotInfoUsedKey, used); }

// --- The state ----------------------------------------------------------------------------------------------

TimeZone KLVSpotForecastInteractor::spotTimeZone(const KLVSpotViewModel& spot) {
    // A name the time zone database doesn't know is treated like a missing one: the zone then
    // comes from the coordinates.
    if (!spot.timeZoneName.empty()) {
        if (auto named = TimeZone::named(spot.timeZoneName)) return *named;
    }
    return Zonara::sharedInstance().timeZoneWithLocation(Location(spot.lat, spot.lon));
}

// Information carried by the current forecast wins, even for a spot without an ID. Next, a missing
// ID gives none; with an ID, the tags decide between the two web page types.
std::int64_t KLVSpotForecastInteractor::p_spotInfoType() const {
    if (cachedForecast_ && cachedForecast_->spotInfo()) return KLVSpotForecastState::SpotInfoTypeForecastReply;
    if (!spot_ || spot_->ID.empty()) return KLVSpotForecastState::SpotInfoTypeNone;
    return spot_->tags == 0 ? KLVSpotForecastState::SpotInfoTypeWebPage : KLVSpotForecastState::SpotInfoTypeWebPageWithTags;
}

// Builds a new state object from the members on each call instead of changing the last one, so a
// state already delivered keeps its values. It also runs before a spot is known, using a default
// spot, so that loading and errors can be shown.
void KLVSpotForecastInteractor::p_reloadState() {
    auto state = std::make_shared<KLVSpotForecastState>();
    const KLVSpotViewModel spot = spot_.value_or(KLVSpotViewModel{});
    const TimeZone zone = spotTimeZone(spot);

    // 1. Pages.
    GFSDataStoragePtr future = cachedForecast_ ? historyBuilder.currentPage(cachedForecast_, zone) : nullptr;
    // Pages are cut anew from the cached replies on each rebuild, with day limits depending on the
    // spot's time zone. A page with no cached reply stays null.
    GFSDataStoragePtr past = cachedHistoryForecast_ ? historyBuilder.historyPage(cachedHistoryForecast_, zone) : nullptr;

    // 2. Step and profile.
    const bool everyHour = session_->isEveryHourForecastEnabled();
    // This is the step of the display; the query's step is worked out separately in
    // KLVSpotForecastLoadingConfigFor. Both start from the same session setting.
    std::uint64_t step = everyHour ? kHourStep : kThreeHourStep;
    bool allowChangeStep = true;
    KLVColorProfileManager::Profile selected;
    const bool compare = profileManager && profileManager->isCompareProfileSelected();
    const auto current = profileManager ? profileManager->currentColorProfile() : nullptr;
    if (profileManager) {
        selected = compare ? profileManager->compareProfile() : current;
        // For a current profile of type 1 with the ensemble model, the ensemble profile replaces
        // it and the step is locked to three hours, matching the step the single-model query uses
        // for that model. With the hourly setting on, the state gets 10800 and no permission to
        // change it.
        if (!compare && current && current->type == 1 && model_ == KLVForecastModelTypeECMWFEns) {
            selected = profileManager->ecmwfEnsProfile();
            step = kThreeHourStep;
            allowChangeStep = false;
        }
        // 3. The automatic profile wins over every other choice.
        const auto autoSelected = spot_ ? profileManager->autoSelectedProfileForSpot(spot) : nullptr;
        // Replaces only the profile: a step locked just above stays locked. The result goes to the
        // manager even when it is null, which clears the choice made for an earlier spot.
        if (autoSelected) selected = autoSelected;
        profileManager->setAutoSelectedProfile(autoSelected);
    }

    // 4. The state.
    state->isHistoryPageSelected = isHistoryPageSelected_;
    state->spotTimeZone = zone;
    state->spotLocation = spot.coordinate();
    state->forecastStep = step;
    state->historyForecast = past;
    state->forecast = future;
    if (profileManager) {
        state->profiles = profileManager->profilesForSelect();
        state->compareProfile = profileManager->compareProfile();
        state->defaultProfile = profileManager->currentProfileNotCustom();
    }
    state->currentProfileNotCompare = current;
    state->setSelectedProfile(selected);
    state->isCompare = compare;
    state->isForecastFromOffline = isForecastFromOffline_;
    state->isFavorited = spot.isFavorited();
    state->chatRoom = chatRoom_;
    // The state has no "unknown" count: a count not yet loaded, or cleared by
    // clearChatUnreadCount, becomes 0.
    state->chatUnreadCount = chatUnreadCount_.value_or(0);
    state->offersCount = offersCount_;
    state->isBrandSpot = spot.isBrandSpot;
    state->nearbyMeteostations = nearbyMeteostations_;
    state->historyLoadingError = historyLoadingError_;
    state->loadingError = loadingError_;
    state->selectedModel = model_;
    state->availableModels = availableModels_;
    state->isAllowChangeForecastStep = allowChangeStep;
    const auto auth = session_->authManager();
    const auto user = auth ? auth->user() : nullptr;
    state->userRegisteredInChats = user && !user->chatName().empty();
    state->spotInfoType = p_spotInfoType();
    state->isSpotInfoNewBadge = !isSpotInfoUsed();

    // 5. The wind alert switch.
    if (!spot.ID.empty()) {
        // The configured ID is preferred, because the alert observer was registered under it; the
        // spot's own ID is used when none was configured. A missing manager or alert gives a
        // switch that is off but can still be edited.
        const auto alert = windAlertsManager ? windAlertsManager->windAlertForSpotID(spotID_.empty() ? spot.ID : spotID_)
                                             : std::nullopt;
        state->isWindAlertEnabled = alert && alert->enabled;
        state->isCanEditWindAlert = true;
    }

    // 6.
    if (auto out = output.lock()) out->didLoadState(state);
}

// --- Helpers ----------------------------------------------------------------------------------------------------

const KLVABTestingServiceInterface& KLVSpotForecastInteractor::abTesting() const {
    return abTestingService ? *abTestingService : KLVABTestingService::sharedInstance();
}

// An installed handler replaces both loggers, so an event is not sent twice; without one, each
// logger gets it. p_setUserProperty follows the same rule.
void KLVSpotForecastInteractor::p_logEvent(const KLVAnalyticsEventPtr& event) {
    if (logEventObj) {
        logEventObj(event);
        return;
    }
    KLVEventLogger::logger()->logEventObj(event);
    KLVEventLoggerNew::logger()->logEventObj(event);
}

void KLVSpotForecastInteractor::p_setUserProperty(const std::string& name, const std::string& value) {
    if (setUserProperty) {
        setUserProperty(name, value);
        return;
    }
    KLVSetIdentityOnBothLoggers(name, value);
}

}  // namespace kelvra
