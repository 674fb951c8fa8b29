/*
 * Keeps the forecasts of the favourite spots in a local database while spot sync is on. The
 * service starts a numbered run, and the worker queues an operation for each spot whose stored
 * forecast is too old or was loaded with the other everyHour setting. The operations load and
 * store in parallel and report into a shared tally, which a last, dependent operation hands back
 * to the service. The service accepts the result from the current run alone, then updates the sync
 * date, the delegates and the waiting completions. A change of the favourites starts a new run or,
 * over the limit, switches sync off and wipes the store.
 */
#include "app/offline/klv_offline_spot_service.h"

#include <chrono>
#include <utility>

#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_log.h"
#include "app/core/yq_session.h"
#include "app/data/file_manager_utils.h"
#include "app/data/klv_forecast_query.h"
#include "app/offline/klv_forecast_executor.h"
#include "app/offline/klv_offline_database.h"
#include "app/search/klv_favorite_manager.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/decimal.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/store/object_database.h"

// This specialisation has to stand before the first use of the model with the database, or the
// general template would be instantiated instead. The property names are also the names used in
// filters: p_record looks up "lat" and "lon", and lat carries the index for it.
template <>
struct kelvra::store::EntityTraits<kelvra::KLVOfflineSpotForecastDBModel> {
    static const EntitySchema<KLVOfflineSpotForecastDBModel>& schema() {
        using M = KLVOfflineSpotForecastDBModel;
        static const auto& s = store::lifelong(EntitySchema<M>("KLVOfflineSpotForecastDBModel")
                                  .primaryKey("forecastID", &M::forecastID)
                                  .property("lat", &M::lat, kIndexed)
                                  .property("lon", &M::lon)
                                  .property("everyHour", &M::everyHour)
                                  .property("updatedDate", &M::updatedDate)
                                  .property("gfsJSON", &M::gfsJSON));
        return s;
    }
};

// The settings live in a single record that p_meta and p_changeMeta look up under the key "1". A
// model made from defaults needs that same metaID, or the record written would not be found again.
template <>
struct kelvra::store::EntityTraits<kelvra::KLVOfflineSpotMetaDBModel> {
    static const EntitySchema<KLVOfflineSpotMetaDBModel>& schema() {
        using M = KLVOfflineSpotMetaDBModel;
        static const auto& s = store::lifelong(EntitySchema<M>("KLVOfflineSpotMetaDBModel")
                                  .primaryKey("metaID", &M::metaID)
                                  .property("syncEnabled", &M::syncEnabled)
                                  .property("everyHourEnabled", &M::everyHourEnabled)
                                  .property("lastSyncDate", &M::lastSyncDate));
        return s;
    }
};

namespace kelvra {

namespace {

constexpr std::int64_t kSpotUndefinedErrorCode = 2147483647;

constexpr const char* kSpotOpenFailure = "[ERROR] cant open realm %@";
constexpr const char* kSpotTag = "OFFLINE_SPOT";

// A steady clock is not moved by changes of the system time, so differences are reliable. A single
// value means nothing as a time of day.
double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// ---- Store

void KLVOfflineSpotForecastDBModel::configureWithSpotForecast(const KLVOfflineSpotForecast& forecast,
                                                              const nlohmann::json& gfsDict) {
    // forecastID is left alone: the caller sets it, because it decides whether the write updates a
    // record or adds one. The reply is kept as its serialised JSON text, byte for byte.
    lat = forecast.coord.latitude;
    lon = forecast.coord.longitude;
    updatedDate = forecast.updatedDate;
    everyHour = forecast.everyHour;
    const std::string json = gfsDict.dump();
    gfsJSON.assign(json.begin(), json.end());
}

// Leaves the large JSON text out, which keeps the entries of the meta cache small.
KLVOfflineSpotForecast KLVOfflineSpotForecastDBModel::spotForecastWithoutGFS() const {
    KLVOfflineSpotForecast forecast;
    forecast.coord = {lat, lon};
    forecast.everyHour = everyHour;
    forecast.updatedDate = updatedDate;
    return forecast;
}

KLVOfflineSpotForecast KLVOfflineSpotForecastDBModel::spotForecast() const {
    KLVOfflineSpotForecast forecast = spotForecastWithoutGFS();
    forecast.gfsText.emplace(gfsJSON.begin(), gfsJSON.end());
    return forecast;
}

// Both model types have to be listed here for the store to hold them. The migration block changes
// no data and just reports success, so a new schema version that needs data converted has to do it
// there.
store::Configuration KLVOfflineSpotDBService::configuration() const {
    store::Configuration c;
    c.fileURL = rootDir_ / kFileName;
    c.schemaVersion = 1;
    c.migrationBlock = [](store::Migration&) -> Result<void> { return {}; };
    c.objectClasses = {store::entityType<KLVOfflineSpotForecastDBModel>(), store::entityType<KLVOfflineSpotMetaDBModel>()};
    return c;
}

std::optional<KLVOfflineSpotForecastDBModel> KLVOfflineSpotDBService::p_record(KLVForecastCoordinate coord) {
    auto db = KLVOpenOfflineDatabase(configuration(), kSpotOpenFailure);
    if (!db) return std::nullopt;
    using store::field;
    // Coordinates are compared as exact doubles, so a lookup has to use the very values that were
    // saved: 10.5 does not find 10.500001.
    auto found = db->objects<KLVOfflineSpotForecastDBModel>()
                     .filter(field("lat") == coord.latitude && field("lon") == coord.longitude)
                     .first();
    // A failed read is logged and then looks like a missing record to the caller. When the read
    // works but nothing matches, the empty result is returned without a log line.
    if (!found) {
        KLVLogOfflineStoreError(kSpotTag, found.error());
        return std::nullopt;
    }
    return *found;
}

std::optional<KLVOfflineSpotForecast> KLVOfflineSpotDBService::forecastForCoordinate(KLVForecastCoordinate coord) {
    // Goes to the database and not to the cache, since the cache holds no forecast text.
    auto record = p_record(coord);
    return record ? std::optional<KLVOfflineSpotForecast>(record->spotForecast()) : std::nullopt;
}

KLVOfflineSpotDBService::MetaCache& KLVOfflineSpotDBService::p_metaCacheLocked() {
    // The caller must hold mutex_, and may use the returned reference only while holding it,
    // because wipe resets the cache. The first call reads the whole table; later ones return the
    // map as it stands. If the database cannot be opened, an empty map is kept and not read again
    // until a wipe.
    if (metaCache_) return *metaCache_;
    MetaCache cache;
    if (auto db = KLVOpenOfflineDatabase(configuration(), kSpotOpenFailure)) {
        auto read = db->objects<KLVOfflineSpotForecastDBModel>().forEach([&](KLVOfflineSpotForecastDBModel&& record) {
            cache.emplace(std::make_pair(record.lat, record.lon), Meta{record.forecastID, record.spotForecastWithoutGFS()});
            return true;
        });
        if (!read) {
            KLVLogOfflineStoreError(kSpotTag, read.error());
            return *(metaCache_ = MetaCache{});  // tried once; a later save fills it
        }
    }
    metaCache_ = std::move(cache);
    return *metaCache_;
}

std::optional<KLVOfflineSpotForecast> KLVOfflineSpotDBService::forecastMetaForCoordinate(KLVForecastCoordinate coord) {
    // The lock covers the lookup and the copy of the entry, so the caller gets a value that later
    // saves cannot change.
    std::lock_guard lock(mutex_);
    const auto& cache = p_metaCacheLocked();
    const auto it = cache.find({coord.latitude, coord.longitude});
    if (it == cache.end()) return std::nullopt;
    return it->second.forecast;
}

bool KLVOfflineSpotDBService::saveSpotForecast(const KLVOfflineSpotForecast& forecast, const nlohmann::json& gfsDict) {
    // The point 0,0 is refused before anything is read or written, and the caller sees it as not
    // stored.
    if (forecast.coord.latitude == 0 && forecast.coord.longitude == 0) return false;
    std::lock_guard lock(mutex_);
    auto& cache = p_metaCacheLocked();
    const auto key = std::make_pair(forecast.coord.latitude, forecast.coord.longitude);
    const auto found = cache.find(key);
    KLVOfflineSpotForecastDBModel model;
    // Reusing the ID of the cached record makes addOrUpdate replace it; a new ID adds a record.
    // The key is the coordinate without everyHour, so a spot has one forecast, and loading it with
    // the other setting overwrites the first.
    model.forecastID = found != cache.end() ? found->second.forecastID : uuidString();
    model.configureWithSpotForecast(forecast, gfsDict);
    const bool stored = KLVWriteOfflineDatabase(
        configuration(), kSpotOpenFailure, kSpotTag, [&](store::ObjectDatabase&, store::WriteTransaction& write) { return write.addOrUpdate(model); });
    // The cache follows the store only after a successful write. Filled earlier, it would report a
    // fresh forecast that was not saved, and the next run would skip the spot.
    if (stored) cache.insert_or_assign(key, Meta{model.forecastID, model.spotForecastWithoutGFS()});
    return stored;
}

void KLVOfflineSpotDBService::wipe() {
    std::lock_guard lock(mutex_);
    metaCache_.reset();  // read again after the wipe
    // This removes the settings record along with the forecasts, so afterwards syncEnabled and
    // everyHourEnabled read false and lastSyncDate is empty. disabledSync relies on this to switch
    // sync off.
    KLVWriteOfflineDatabase(configuration(), kSpotOpenFailure, kSpotTag, [](store::ObjectDatabase&, store::WriteTransaction& write) { return write.removeAllObjects(); });
}

// Empty both when the record does not exist yet and when it cannot be read; the getters below then
// fall back to false or to no date.
std::optional<KLVOfflineSpotMetaDBModel> KLVOfflineSpotDBService::p_meta() {
    auto db = KLVOpenOfflineDatabase(configuration(), kSpotOpenFailure);
    if (!db) return std::nullopt;
    auto meta = db->object<KLVOfflineSpotMetaDBModel>(std::string("1"));
    if (!meta) {
        KLVLogOfflineStoreError(kSpotTag, meta.error());
        return std::nullopt;
    }
    return *meta;
}

void KLVOfflineSpotDBService::p_changeMeta(const std::function<void(KLVOfflineSpotMetaDBModel&)>& change) {
    // Reading and writing happen inside one write block, so changing one field keeps the stored
    // values of the others. A failed read returns its error instead of going on with defaults,
    // which would reset those fields. A record that does not exist yet starts from the defaults.
    KLVWriteOfflineDatabase(configuration(), kSpotOpenFailure, kSpotTag, [&](store::ObjectDatabase& db, store::WriteTransaction& write) -> Result<void> {
        auto meta = db.object<KLVOfflineSpotMetaDBModel>(std::string("1"));
        if (!meta) return meta.error();
        KLVOfflineSpotMetaDBModel model = meta->value_or(KLVOfflineSpotMetaDBModel{});
        change(model);
        return write.addOrUpdate(model);
    });
}

bool KLVOfflineSpotDBService::syncEnabled() {
    auto meta = p_meta();
    return meta && meta->syncEnabled;
}

void KLVOfflineSpotDBService::setSyncEnabled(bool enabled) {
    p_changeMeta([&](KLVOfflineSpotMetaDBModel& m) { m.syncEnabled = enabled; });
}

bool KLVOfflineSpotDBService::everyHourEnabled() {
    auto meta = p_meta();
    return meta && meta->everyHourEnabled;
}

void KLVOfflineSpotDBService::setEveryHourEnabled(bool enabled) {
    p_changeMeta([&](KLVOfflineSpotMetaDBModel& m) { m.everyHourEnabled = enabled; });
}

std::optional<Date> KLVOfflineSpotDBService::lastSyncDate() {
    auto meta = p_meta();
    return meta ? meta->lastSyncDate : std::nullopt;
}

void KLVOfflineSpotDBService::setLastSyncDate(std::optional<Date> date) {
    p_changeMeta([&](KLVOfflineSpotMetaDBModel& m) { m.lastSyncDate = date; });
}

// ---- Loading

KLVForecastPromise KLVOfflineSpotAPIService::loadForecastForQuery(const KLVForecastQueryRef& query) {
    return queryExecutor_->executeQuery(query);
}

// The operation keeps both services as weak pointers, so waiting in the queue does not keep them
// alive. They are locked at the moment of use, and a service that is gone by then ends the
// operation without a stored forecast.
KLVOfflineSpotSyncOperation::KLVOfflineSpotSyncOperation(std::shared_ptr<KLVOfflineSpotAPIServiceInterface> apiService,
                                                         std::shared_ptr<KLVOfflineSpotDBServiceInterface> dbService,
                                                         Completion completion, KLVForecastCoordinate coordinate,
                                                         bool everyHour)
    : apiService_(apiService), dbService_(dbService), updateCompletionBlock_(std::move(completion)),
      coordinate_(coordinate), everyHour_(everyHour) {}

// Each path has to report first and call p_endOperation afterwards. The last step of the run
// depends on this operation: without the end it would not start, and with the order reversed it
// could read the tally before this result is in. main itself returns before the reply arrives.
void KLVOfflineSpotSyncOperation::main() {
    if (isCancelled()) {
        p_handleError(std::nullopt);
        return p_endOperation();
    }
    p_loadForecast();
}

void KLVOfflineSpotSyncOperation::p_loadForecast() {
    startTime_ = monotonicSeconds();
    auto api = apiService_.lock();
    if (!api) {
        p_handleError(std::nullopt);
        return p_endOperation();
    }
    // An empty spotID is passed on as no ID, not as an empty string.
    auto query = KLVForecastByCoordinateQuery::queryForFutureOffline(coordinate_, everyHour_ ? 3600 : 10800,
                                                                      spotID.empty() ? std::nullopt
                                                                                     : std::optional<std::string>(spotID));
    // The callbacks hold the operation strongly, so it lives until the reply comes, even if
    // nothing else refers to it by then.
    auto self = std::static_pointer_cast<KLVOfflineSpotSyncOperation>(shared_from_this());
    auto promise = api->loadForecastForQuery(query);
    promise.then([self](const KLVForecastResponsePtr& response) {
        self->p_handleGFSDictionary(response ? response->backendObject() : nlohmann::json());
        self->p_endOperation();
    });
    promise.catchError([self](const Error& error) {
        self->p_handleError(error);
        self->p_endOperation();
    });
}

// Accepts the timestamp as a number or as numeric text: 1700000000 and "1700000000" give the same
// date. A missing field, unreadable text, zero or a negative value gives now. The worker measures
// the age of a forecast from this date, so a reply that was already old when it arrived is due
// again sooner.
Date KLVOfflineSpotSyncOperation::forecastDateOfReply(const nlohmann::json& reply, Date now) {
    double seconds = 0;
    if (reply.is_object()) {
        const auto it = reply.find("forecastTimestamp");
        if (it != reply.end() && it->is_number()) {
            seconds = it->get<double>();
        } else if (it != reply.end() && it->is_string()) {
            if (const auto parsed = parseDouble(it->get_ref<const std::string&>())) seconds = *parsed;
        }
    }
    return seconds > 0 ? Date(seconds) : now;
}

void KLVOfflineSpotSyncOperation::p_handleGFSDictionary(const nlohmann::json& reply) {
    // The run may have been cancelled while the request was under way. Such a reply is dropped
    // unstored and reported without an error, so a cancellation does not show up among the errors
    // of the run.
    if (isCancelled()) {
        if (updateCompletionBlock_) updateCompletionBlock_(false, std::nullopt);
        return;
    }
    KLVOfflineSpotForecast forecast;
    forecast.coord = coordinate_;
    forecast.everyHour = everyHour_;
    forecast.updatedDate = forecastDateOfReply(reply, Date::now());
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "[OFFLINE_SPOT] Did load forecast for %lf,%lf, everyHour=%i, time %lf ms",
                  coordinate_.latitude, coordinate_.longitude, everyHour_ ? 1 : 0,
                  (monotonicSeconds() - startTime_) * 1000);
    auto db = dbService_.lock();
    // A database service that is gone counts as not stored. No error goes with a failed save, so
    // the spot then adds neither to the updated count nor to the errors.
    const bool stored = db && db->saveSpotForecast(forecast, reply);  // the reply is not copied
    if (updateCompletionBlock_) updateCompletionBlock_(stored, std::nullopt);
}

void KLVOfflineSpotSyncOperation::p_handleError(const std::optional<Error>& error) {
    // An error that arrives after cancelling is left out for the same reason as in
    // p_handleGFSDictionary.
    if (updateCompletionBlock_) updateCompletionBlock_(false, isCancelled() ? std::nullopt : error);
}

KLVOfflineSpotSyncWorker::KLVOfflineSpotSyncWorker(std::shared_ptr<KLVOfflineSpotAPIServiceInterface> apiService,
                                                   std::shared_ptr<KLVOfflineSpotDBServiceInterface> dbService)
    : apiService_(std::move(apiService)), dbService_(std::move(dbService)), operationQueue_("offline-spot-sync") {
    // Limits how many spots load at the same time, however long the list of favourites is.
    operationQueue_.setMaxConcurrentOperationCount(kMaxConcurrentOperations);
}

void KLVOfflineSpotSyncWorker::syncForecastsForSpots(const std::vector<KLVSpotViewModel>& spots, bool everyHour,
                                                     Completion completion) {
    struct Tally {
        std::mutex mutex;
        std::size_t updatedCount = 0;
        std::vector<Error> errors;
    };
    // Shared by the operations and the last step, which finish on their own schedule after this
    // method has returned; the shared pointer keeps the tally alive until then.
    auto tally = std::make_shared<Tally>();
    auto finalStep = std::make_shared<BlockOperation>([tally, completion = std::move(completion)] {
        if (!completion) return;
        std::size_t count;
        std::vector<Error> errors;
        {
            // The result is copied under the lock and the completion called after releasing it, so
            // the callback does not run with the tally locked.
            std::lock_guard lock(tally->mutex);
            count = tally->updatedCount;
            errors = tally->errors;
        }
        completion(count, errors);
    });
    auto perSpot = [tally](bool stored, const std::optional<Error>& error) {
        std::lock_guard lock(tally->mutex);
        // An error wins over stored, and false without an error changes nothing. With five spots,
        // of which three were stored, one failed and one was cancelled, the tally is 3 updated and
        // 1 error.
        if (error) tally->errors.push_back(*error);
        else if (stored) ++tally->updatedCount;
    };
    const Date now = Date::now();
    std::vector<std::shared_ptr<Operation>> operations;
    for (const auto& spot : spots) {
        const KLVForecastCoordinate coordinate{spot.lat, spot.lon};
        if (auto meta = dbService_->forecastMetaForCoordinate(coordinate)) {
            // Skips a spot only if its forecast is recent enough and was loaded with the same
            // everyHour setting; an age of exactly the interval still counts as recent. After a
            // switch to every hour, a forecast saved a minute ago is loaded again.
            if (now.seconds - meta->updatedDate.seconds <= kUpdateTimeInterval && meta->everyHour == everyHour) continue;
        }
        auto operation =
            std::make_shared<KLVOfflineSpotSyncOperation>(apiService_, dbService_, perSpot, coordinate, everyHour);
        operation->spotID = spot.ID;
        finalStep->addDependency(operation);
        operations.push_back(std::move(operation));
    }
    // Queued after the loop, when the last step already knows its dependencies. If no spot was due
    // it has none, and it reports a count of 0 with no errors.
    for (auto& operation : operations) operationQueue_.addOperation(std::move(operation));
    operationQueue_.addOperation(finalStep);
}

// ---- The service

std::shared_ptr<KLVOfflineSpotService> KLVOfflineSpotService::sharedInstance() {
    // Created with default options on the first call and held for the rest of the program.
    static const auto shared = create({});
    return shared;
}

KLVOfflineSpotService::KLVOfflineSpotService(Key, Options options) : options_(std::move(options)) {
    // Options left empty fall back to the documents directory and the online-only executor. The
    // worker comes last because it takes both services.
    if (options_.rootDir.empty()) options_.rootDir = searchAndCreateDocumentsDir(std::nullopt, true);
    apiService_ = options_.apiService ? options_.apiService
                                      : std::make_shared<KLVOfflineSpotAPIService>(KLVForecastExecutor::onlineOnlyInstance());
    dbService_ = std::make_shared<KLVOfflineSpotDBService>(options_.rootDir);
    worker_ = std::make_unique<KLVOfflineSpotSyncWorker>(apiService_, dbService_);
}

std::shared_ptr<KLVOfflineSpotService> KLVOfflineSpotService::create(Options options) {
    auto service = std::make_shared<KLVOfflineSpotService>(Key{}, std::move(options));
    // Subscribing needs weak_from_this, which is still empty inside the constructor, so it has to
    // wait until make_shared has returned.
    service->subscribeForFavNotifications();
    return service;
}

KLVOfflineSpotService::~KLVOfflineSpotService() {
    // The observers go first, so no new run is triggered while the running one is being cancelled.
    unsubscribeFromFavNotifications();
    worker_->cancelAllUpdates();
}

void KLVOfflineSpotService::subscribeForFavNotifications() {
    // The observer blocks hold the service weakly. A strong pointer would keep it alive through
    // the notification center, and the destructor that removes the observers would not run.
    std::weak_ptr<KLVOfflineSpotService> weak = weak_from_this();
    auto& center = NotificationCenter::defaultCenter();
    for (const char* name : {KLVFavoriteManager::kEventFavoriteChanged, kEventForecastTypeChangedNotification}) {
        observers_.push_back(center.addObserverForName(name, nullptr, nullptr, [weak](const Notification&) {
            if (auto self = weak.lock()) self->p_updateForecasts();
        }));
    }
}

void KLVOfflineSpotService::unsubscribeFromFavNotifications() {
    for (const void* observer : observers_) NotificationCenter::defaultCenter().removeObserver(observer);
    observers_.clear();
}

Error KLVOfflineSpotService::syncDisabledError() {
    return Error::make("NSCocoaErrorDomain", kSpotUndefinedErrorCode, "Offline spot sync disabled");
}

void KLVOfflineSpotService::enableSync() {
    if (syncEnabled()) return;
    // The flag has to be stored before the update, which returns at once while sync is off.
    dbService_->setSyncEnabled(true);
    updateForecastWithCompletionBlock(nullptr);
    delegate_.forEach([&](KLVOfflineFavSpotServiceDelegate& d) { d.offlineSpotForecastServiceDidChangeSyncState(*this, true); });
}

void KLVOfflineSpotService::disabledSync() {
    if (!syncEnabled()) return;
    std::vector<Completion> waiting;
    {
        std::lock_guard lock(mutex_);
        // Raising the number makes the end of the running run stale: if run 4 is active, the
        // counter becomes 5 and p_runEnded(4) returns early. The waiting completions are taken out
        // under the same lock, so they are answered here and not a second time by that run.
        ++currentRun_;  // a run still finishing reports to nobody
        waiting.swap(pendingCompletions_);
    }
    worker_->cancelAllUpdates();
    // The wipe also clears the stored sync flag, so the delegates told next already see sync as
    // off.
    dbService_->wipe();
    delegate_.forEach([&](KLVOfflineFavSpotServiceDelegate& d) { d.offlineSpotForecastServiceDidChangeSyncState(*this, false); });
    // Called without mutex_ held, since a completion may call back into the service, which takes
    // it.
    for (auto& completion : waiting) completion(syncDisabledError());
}

std::optional<KLVOfflineSpotForecast> KLVOfflineSpotService::forecastForCoordinate(KLVForecastCoordinate coord) {
    return dbService_->forecastForCoordinate(coord);
}

void KLVOfflineSpotService::updateForecastWithCompletionBlock(Completion completion) {
    if (!syncEnabled()) return;
    const auto spots = options_.favoriteSpots ? options_.favoriteSpots()
                                              : KLVFavoriteManager::sharedInstance().favoritedSpots();
    const bool everyHour = options_.everyHour ? options_.everyHour() : YQSession::session()->isEveryHourForecastEnabled();
    std::uint64_t run;
    {
        std::lock_guard lock(mutex_);
        // The new run takes over the completions of the one it replaces. If run 7 was started with
        // A and run 8 with B, the end of run 7 is ignored and run 8 answers both A and B. The
        // number is raised before the old run is cancelled, so its end can no longer pass for the
        // current one.
        run = ++currentRun_;
        if (completion) pendingCompletions_.push_back(std::move(completion));
    }
    worker_->cancelAllUpdates();
    std::weak_ptr<KLVOfflineSpotService> weak = weak_from_this();
    // The weak pointer lets the service go away during a run; the result is then dropped.
    worker_->syncForecastsForSpots(spots, everyHour, [weak, run](std::size_t updatedCount, const std::vector<Error>& errors) {
        if (auto self = weak.lock()) self->p_runEnded(run, updatedCount, errors);
    });
}

void KLVOfflineSpotService::p_runEnded(std::uint64_t run, std::size_t updatedCount, const std::vector<Error>& errors) {
    std::vector<Completion> waiting;
    {
        std::lock_guard lock(mutex_);
        if (run != currentRun_) return;  // replaced by a newer run, which answers the waiting ones
        waiting.swap(pendingCompletions_);
    }
    std::string described;
    for (const auto& error : errors) described += (described.empty() ? "" : ", ") + error.description;
    KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "[OFFLINE_SPOT] Did finish update operation, updatedCount=%i, errors %@",
                  static_cast<int>(updatedCount), "(" + described + ")");
    // The sync date moves and the delegates are told only if something was stored. A run in which
    // all spots were still recent leaves the old date.
    if (updatedCount > 0) {
        const Date now = Date::now();
        dbService_->setLastSyncDate(now);
        delegate_.forEach([&](KLVOfflineFavSpotServiceDelegate& d) { d.offlineSpotForecastServiceDidUpdateForecast(*this, now); });
    }
    // The completions get the first error reported, or none. An error does not mean that nothing
    // was updated: other spots of the same run may have been stored.
    const std::optional<Error> first = errors.empty() ? std::nullopt : std::optional<Error>(errors.front());
    for (auto& completion : waiting) completion(first);
}

void KLVOfflineSpotService::p_updateForecasts() {
    if (!syncEnabled()) return;
    // Counts from the same source that the update reads its spots from, so the limit applies to
    // the list that would be loaded.
    const std::size_t count = options_.favoriteSpots ? options_.favoriteSpots().size()
                                                     : KLVFavoriteManager::sharedInstance().favoritedSpotsCount();
    // Exactly the limit still syncs. One favourite more switches sync off, which also deletes the
    // forecasts already stored, instead of syncing a part of the list.
    if (count <= maxFavSpotsCount_) return updateForecastWithCompletionBlock(nullptr);
    KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "[OFFLINE_SPOT] Spot limits(%i,%i), disabling sync", static_cast<int>(count),
                  static_cast<int>(maxFavSpotsCount_));
    KLVEventLogger::logger()->logEvent("offline_spot_spots_limit");
    disabledSync();
}

}  // namespace kelvra
