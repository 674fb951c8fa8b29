#pragma once
// The offline store of forecasts for favourite spots. While spot sync is on, every favourite spot
// gets a forecast of all base models with every optional field, in the user's step (1 h or 3 h),
// kept as the backend's raw reply in "spot-forecast.realm"; a spot is fetched again when its
// stored forecast is older than 6 hours or was taken with the other step. Switching sync off
// deletes everything stored. More than `maxFavSpotsCount` favourites switch it off.
//
// Runs: a new update cancels the pending one (spots not started are skipped, loads in flight
// store nothing); the completions of every run it replaced are called when it ends, with its
// result, so a caller that waits for one (background fetch) is always answered. `disabledSync`
// answers the waiting ones at once with `syncDisabledError()`.
//
// Threads: the public operations are called on the main thread. Spot loads run on the worker's
// queue, ten at a time; their replies are handled and stored on the main queue. A run's end
// (lastSyncDate, `didUpdateForecast`, the completions) comes on a queue thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/data/klv_forecast_executors.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/ui_foundation/delegate_proxies.h"
#include "platform/foundation/error.h"
#include "platform/foundation/operation_queue.h"

namespace kelvra {

namespace store {
struct Configuration;
}  // namespace store

// ---- Store

struct KLVOfflineSpotForecastDBModel {
    std::string forecastID;
    double lat = 0;
    double lon = 0;
    bool everyHour = false;
    Date updatedDate;
    std::vector<std::uint8_t> gfsJSON;  // the reply, serialised as JSON

    void configureWithSpotForecast(const KLVOfflineSpotForecast& forecast, const nlohmann::json& gfsDict);
    // With the stored reply as its text (`gfsText`; not parsed here).
    KLVOfflineSpotForecast spotForecast() const;
    // Without the reply (nothing parsed).
    KLVOfflineSpotForecast spotForecastWithoutGFS() const;
};

// The one meta record ("1").
struct KLVOfflineSpotMetaDBModel {
    std::string metaID = "1";
    bool syncEnabled = false;
    bool everyHourEnabled = false;
    std::optional<Date> lastSyncDate;
};

class KLVOfflineSpotDBServiceInterface {
public:
    virtual ~KLVOfflineSpotDBServiceInterface() = default;
    // The forecast stored for exactly this latitude and longitude.
    virtual std::optional<KLVOfflineSpotForecast> forecastForCoordinate(KLVForecastCoordinate coord) = 0;
    // The same without its reply (cheap: nothing parsed).
    virtual std::optional<KLVOfflineSpotForecast> forecastMetaForCoordinate(KLVForecastCoordinate coord) = 0;
    // Stores (or replaces) the forecast of its coordinate with `gfsDict` as its reply (the
    // forecast's own is not read); false when nothing was stored (the coordinate is exactly (0, 0),
    // or the database failed).
    virtual bool saveSpotForecast(const KLVOfflineSpotForecast& forecast, const nlohmann::json& gfsDict) = 0;
    bool saveSpotForecast(const KLVOfflineSpotForecast& forecast) { return saveSpotForecast(forecast, forecast.gfsDict); }
    // Every forecast and the meta record.
    virtual void wipe() = 0;
    virtual bool syncEnabled() = 0;
    virtual void setSyncEnabled(bool enabled) = 0;
    virtual bool everyHourEnabled() = 0;
    virtual void setEveryHourEnabled(bool enabled) = 0;
    virtual std::optional<Date> lastSyncDate() = 0;
    virtual void setLastSyncDate(std::optional<Date> date) = 0;
};

// Opens the database anew for every operation, on the calling thread; a database that cannot be
// opened is logged, reads give nothing and writes are lost. The records' metadata (identifier,
// step, date) are kept in memory after the first read, so that the freshness checks and the saves
// of a sync run never read the stored replies back.
class KLVOfflineSpotDBService final : public KLVOfflineSpotDBServiceInterface {
public:
    static constexpr const char* kFileName = "spot-forecast.realm";

    explicit KLVOfflineSpotDBService(std::filesystem::path rootDir) : rootDir_(std::move(rootDir)) {}
    const std::filesystem::path& rootDir() const { return rootDir_; }
    store::Configuration configuration() const;

    std::optional<KLVOfflineSpotForecast> forecastForCoordinate(KLVForecastCoordinate coord) override;
    std::optional<KLVOfflineSpotForecast> forecastMetaForCoordinate(KLVForecastCoordinate coord) override;
    using KLVOfflineSpotDBServiceInterface::saveSpotForecast;
    bool saveSpotForecast(const KLVOfflineSpotForecast& forecast, const nlohmann::json& gfsDict) override;
    void wipe() override;
    bool syncEnabled() override;
    void setSyncEnabled(bool enabled) override;
    bool everyHourEnabled() override;
    void setEveryHourEnabled(bool enabled) override;
    std::optional<Date> lastSyncDate() override;
    void setLastSyncDate(std::optional<Date> date) override;

private:
    struct Meta {
        std::string forecastID;
        KLVOfflineSpotForecast forecast;  // without its reply
    };
    using MetaCache = std::map<std::pair<double, double>, Meta>;
    // Under `mutex_`; loaded on first use.
    MetaCache& p_metaCacheLocked();
    std::optional<KLVOfflineSpotForecastDBModel> p_record(KLVForecastCoordinate coord);
    std::optional<KLVOfflineSpotMetaDBModel> p_meta();
    void p_changeMeta(const std::function<void(KLVOfflineSpotMetaDBModel&)>& change);

    const std::filesystem::path rootDir_;
    std::mutex mutex_;
    std::optional<MetaCache> metaCache_;
};

// ---- Loading

class KLVOfflineSpotAPIServiceInterface {
public:
    virtual ~KLVOfflineSpotAPIServiceInterface() = default;
    virtual KLVForecastPromise loadForecastForQuery(const KLVForecastQueryRef& query) = 0;
};

class KLVOfflineSpotAPIService final : public KLVOfflineSpotAPIServiceInterface {
public:
    explicit KLVOfflineSpotAPIService(KLVForecastExecutorRef queryExecutor) : queryExecutor_(std::move(queryExecutor)) {}
    KLVForecastPromise loadForecastForQuery(const KLVForecastQueryRef& query) override;

private:
    KLVForecastExecutorRef queryExecutor_;
};

// Loads and stores the forecast of one spot. The completion gets true when the forecast was
// stored, or the error of a failed load (none when cancelled).
class KLVOfflineSpotSyncOperation final : public Operation {
public:
    using Completion = std::function<void(bool stored, const std::optional<Error>& error)>;

    KLVOfflineSpotSyncOperation(std::shared_ptr<KLVOfflineSpotAPIServiceInterface> apiService,
                                std::shared_ptr<KLVOfflineSpotDBServiceInterface> dbService, Completion completion,
                                KLVForecastCoordinate coordinate, bool everyHour);
    bool isAsynchronous() const override { return true; }
    void main() override;

    std::string spotID;

    // The stored forecast of a reply: its "forecastTimestamp" when positive (a number or a
    // numeric text), else `now`.
    static Date forecastDateOfReply(const nlohmann::json& reply, Date now);
    void p_handleGFSDictionary(const nlohmann::json& reply);
    void p_handleError(const std::optional<Error>& error);

private:
    void p_loadForecast();
    void p_endOperation() { finish(); }

    std::weak_ptr<KLVOfflineSpotAPIServiceInterface> apiService_;
    std::weak_ptr<KLVOfflineSpotDBServiceInterface> dbService_;
    Completion updateCompletionBlock_;
    KLVForecastCoordinate coordinate_;
    bool everyHour_;
    double startTime_ = 0;
};

class KLVOfflineSpotSyncWorker {
public:
    static constexpr double kUpdateTimeInterval = 21600;  // 6 hours
    static constexpr int kMaxConcurrentOperations = 10;
    using Completion = std::function<void(std::size_t updatedCount, const std::vector<Error>& errors)>;

    KLVOfflineSpotSyncWorker(std::shared_ptr<KLVOfflineSpotAPIServiceInterface> apiService,
                             std::shared_ptr<KLVOfflineSpotDBServiceInterface> dbService);
    // Fetches every spot whose stored forecast is missing, older than kUpdateTimeInterval, or of
    // the other step; `completion` (on a queue thread) gets how many were stored and the errors.
    void syncForecastsForSpots(const std::vector<KLVSpotViewModel>& spots, bool everyHour, Completion completion);
    void cancelAllUpdates() { operationQueue_.cancelAllOperations(); }
    // Operations added and not finished yet (spot loads and run ends).
    std::size_t operationCount() const { return operationQueue_.operationCount(); }

private:
    std::shared_ptr<KLVOfflineSpotAPIServiceInterface> apiService_;
    std::shared_ptr<KLVOfflineSpotDBServiceInterface> dbService_;
    OperationQueue operationQueue_;
};

// ---- The service

class KLVOfflineSpotService;

class KLVOfflineFavSpotServiceDelegate {
public:
    virtual ~KLVOfflineFavSpotServiceDelegate() = default;
    virtual void offlineSpotForecastServiceDidChangeSyncState(KLVOfflineSpotService&, bool) {}
    virtual void offlineSpotForecastServiceDidUpdateForecast(KLVOfflineSpotService&, const std::optional<Date>&) {}
};

class KLVOfflineSpotService final : public KLVOfflineSpotServiceInterface,
                                    public std::enable_shared_from_this<KLVOfflineSpotService> {
public:
    using Completion = std::function<void(const std::optional<Error>&)>;

    struct Options {
        std::filesystem::path rootDir;                                  // empty: the documents directory
        std::shared_ptr<KLVOfflineSpotAPIServiceInterface> apiService;  // null: the online-only chain
        std::function<std::vector<KLVSpotViewModel>()> favoriteSpots;   // null: the favourites manager's
        std::function<bool()> everyHour;                                // null: the session's preference
    };

    static std::shared_ptr<KLVOfflineSpotService> sharedInstance();
    // Made and subscribed to "kEventFavoriteChanged" and "kEventForecastTypeChangedNotification".
    static std::shared_ptr<KLVOfflineSpotService> create(Options options);
    ~KLVOfflineSpotService() override;

    void addDelegate(const std::shared_ptr<KLVOfflineFavSpotServiceDelegate>& delegate) { delegate_.addTarget(delegate); }
    void removeDelegate(const KLVOfflineFavSpotServiceDelegate* delegate) { delegate_.removeTarget(delegate); }

    bool syncEnabled() const { return dbService_->syncEnabled(); }
    std::optional<Date> lastSyncDate() const { return dbService_->lastSyncDate(); }
    std::size_t maxFavSpotsCount() const { return maxFavSpotsCount_; }
    void setMaxFavSpotsCount(std::size_t count) { maxFavSpotsCount_ = count; }

    void enableSync();
    void disabledSync();
    // With sync off: nothing, and the completion is not called.
    void updateForecastWithCompletionBlock(Completion completion);
    std::optional<KLVOfflineSpotForecast> forecastForCoordinate(KLVForecastCoordinate coord) override;

    // The favourites or the step changed.
    void p_updateForecasts();

    const std::shared_ptr<KLVOfflineSpotDBServiceInterface>& dbService() const { return dbService_; }
    KLVOfflineSpotSyncWorker& worker() { return *worker_; }

    // What waiting completions get when sync is switched off (NSCocoaErrorDomain, 2147483647).
    static Error syncDisabledError();

    struct Key {};
    KLVOfflineSpotService(Key, Options options);

private:
    void subscribeForFavNotifications();
    void unsubscribeFromFavNotifications();
    void p_runEnded(std::uint64_t run, std::size_t updatedCount, const std::vector<Error>& errors);

    Options options_;
    std::size_t maxFavSpotsCount_ = 50;
    KLVMultidelegateProxy<KLVOfflineFavSpotServiceDelegate> delegate_;
    std::shared_ptr<KLVOfflineSpotAPIServiceInterface> apiService_;
    std::shared_ptr<KLVOfflineSpotDBServiceInterface> dbService_;
    std::unique_ptr<KLVOfflineSpotSyncWorker> worker_;
    std::vector<const void*> observers_;
    std::mutex mutex_;  // the run counter and the waiting completions
    std::uint64_t currentRun_ = 0;
    std::vector<Completion> pendingCompletions_;
};

}  // namespace kelvra
