#pragma once
// The spot and station synchronisation: keeps the spots database current with what changed on
// the backend since the last run.
//
// A run: every page of the user's own spots (always in full), then every page of the public spots
// changed since the last spot synchronisation; then the last public page's "timestamp" becomes the
// last spot synchronisation date and the build version is kept under
// "spots_sync_last_app_version"; then the stations changed since their last synchronisation, and
// their date. A step that fails ends the run and keeps the dates of the phases not yet finished,
// so the next run fetches the same changes again.
//
// Retry: a failed run is started again after 30 s; while runs keep failing the wait doubles (60 s,
// 120 s, ...) up to one hour; a run that succeeds resets it. Starting a run while one is under
// way does nothing; the foreground, log-in and add-spot triggers simply call
// `syncAllNewSpotsAndMeteostations` again.
//
// Threads: start runs on the main thread. Replies are handled on the backend client's delivery
// thread and pages applied on the DB service's write queue; the run's steps continue from there.
// The retry is scheduled on the main queue with the foundation's clock (a virtual clock in tests).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/data/klv_spot_sync_api.h"
#include "app/data/klv_spot_sync_db.h"
#include "platform/foundation/timer.h"

namespace kelvra {

class KLVSpotSyncWorker : public std::enable_shared_from_this<KLVSpotSyncWorker> {
public:
    using SuccessBlock = std::function<void()>;
    using DateBlock = std::function<void(const Date& syncDate)>;
    using ErrorBlock = std::function<void(const Error& error)>;

    KLVSpotSyncWorker(std::shared_ptr<KLVSpotSyncAPIServiceInterface> apiService,
                      std::shared_ptr<KLVSpotSyncDBServiceInterface> dbService)
        : apiService_(std::move(apiService)), dbService_(std::move(dbService)) {}

    const std::shared_ptr<KLVSpotSyncAPIServiceInterface>& apiService() const { return apiService_; }
    const std::shared_ptr<KLVSpotSyncDBServiceInterface>& dbService() const { return dbService_; }

    // The user's spots, then the public spots; saves the spot date and the build version.
    void syncAllSpotsForUserID(const std::optional<std::string>& userID, SuccessBlock success, ErrorBlock error);
    // The stations changed since their last synchronisation; saves their date.
    void syncAllMeteostationsWithSuccessBlock(SuccessBlock success, ErrorBlock error);

    // One page of the public spots (none: page 0) and the pages after it; the success block gets
    // the last page's sync date.
    void p_loadNewPublicSpotsWithPagination(const std::optional<KLVPagination>& pagination, DateBlock success,
                                            ErrorBlock error);
    // One page of the user's spots and the pages after it; `forcedAllSpots` sends no date.
    void p_loadNewPrivateSpotsForUserID(const std::optional<std::string>& userID, bool forcedAllSpots,
                                        const std::optional<KLVPagination>& pagination, DateBlock success,
                                        ErrorBlock error);

private:
    const std::shared_ptr<KLVSpotSyncAPIServiceInterface> apiService_;
    const std::shared_ptr<KLVSpotSyncDBServiceInterface> dbService_;
};

class KLVSpotSyncService : public std::enable_shared_from_this<KLVSpotSyncService> {
public:
    static constexpr double kFirstRetryDelay = 30.0;
    static constexpr double kMaxRetryDelay = 3600.0;

    // The wait before the next run after `failures` runs failed in a row (1: 30 s, 2: 60 s,
    // 3: 120 s, ... at most 3600 s).
    static double retryDelayAfterFailures(int failures);

    // Over the shared request builder and client and a new DB service; made once.
    static KLVSpotSyncService& sharedInstance();

    // `userID`: where a run reads the user id (the session's when empty).
    static std::shared_ptr<KLVSpotSyncService> create(std::shared_ptr<KLVSpotSyncAPIServiceInterface> apiService,
                                                      std::shared_ptr<KLVSpotSyncDBServiceInterface> dbService,
                                                      std::function<std::optional<std::string>()> userID = {});

    const std::shared_ptr<KLVSpotSyncAPIServiceInterface>& apiService() const { return apiService_; }
    const std::shared_ptr<KLVSpotSyncDBServiceInterface>& dbService() const { return dbService_; }
    const std::shared_ptr<KLVSpotSyncWorker>& syncWorker() const { return syncWorker_; }
    bool loadingInProgress() const { return loadingInProgress_.load(); }
    // Runs failed in a row since the last success.
    int consecutiveFailures() const { return failures_.load(); }

    // Starts a run unless one is under way.
    void syncAllNewSpotsAndMeteostations();

    // Called after every run that succeeded, on the thread the run ended on (a background
    // thread), after the run is marked finished. The token removes it again.
    using RunObserver = std::function<void()>;
    std::uint64_t addSucceededRunObserver(RunObserver observer);
    void removeSucceededRunObserver(std::uint64_t token);

    struct Key {};
    KLVSpotSyncService(Key, std::shared_ptr<KLVSpotSyncAPIServiceInterface> apiService,
                       std::shared_ptr<KLVSpotSyncDBServiceInterface> dbService,
                       std::function<std::optional<std::string>()> userID);

private:
    void p_didFail();
    void p_didSucceed();

    const std::shared_ptr<KLVSpotSyncAPIServiceInterface> apiService_;
    const std::shared_ptr<KLVSpotSyncDBServiceInterface> dbService_;
    const std::shared_ptr<KLVSpotSyncWorker> syncWorker_;
    const std::function<std::optional<std::string>()> userID_;
    std::atomic<bool> loadingInProgress_{false};
    std::atomic<int> failures_{0};
    std::mutex retryMutex_;
    std::shared_ptr<Timer> retryTimer_;
    std::mutex observersMutex_;
    std::uint64_t nextObserverToken_ = 1;
    std::vector<std::pair<std::uint64_t, RunObserver>> observers_;
};

}  // namespace kelvra
