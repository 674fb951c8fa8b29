/*
 * Runs the spot and station synchronisation as a chain of callbacks. The worker loads a page,
 * hands its objects to the DB service, and from the block of that write asks for the next page,
 * passes a sync date upward or reports the error. The service wraps the worker: one atomic flag
 * admits a run, and the run has to end in `p_didFail` or `p_didSucceed`, since nothing else clears
 * that flag. The failure count and the retry timer link one run to the next. The worker's blocks
 * hold it strongly, the service's blocks hold the service weakly.
 */
#include "app/data/klv_spot_sync.h"

#include <algorithm>
#include <sstream>

#include "app/analytics/klv_log.h"
#include "app/core/yq_session.h"
#include "app/search/model/klv_search_spot_engine_interface.h"
#include "platform/foundation/bundle.h"

namespace kelvra {

namespace {

std::string dateText(const Date& date) {
    std::ostringstream os;
    os << date;
    return os.str();
}

}  // namespace

// --- Worker --------------------------------------------------------------------------------------

void KLVSpotSyncWorker::syncAllSpotsForUserID(const std::optional<std::string>& userID, SuccessBlock success,
                                              ErrorBlock error) {
    const std::string buildVersion = Bundle::main().build();
    // Handed to both phases and used for a failed date save, so an error of the spot part is
    // logged here once before it reaches the caller, whose block may be empty.
    ErrorBlock sErr = [error](const Error& e) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't sync spots with error %@", e.description);
        if (error) error(e);
    };
    // Keeps the worker alive until the last block has run. The worker must already be owned by a
    // shared_ptr, otherwise this call throws std::bad_weak_ptr.
    auto self = shared_from_this();
    // The date of the private phase is ignored: only the date of the public phase is saved,
    // because the public requests are the ones that send it back.
    p_loadNewPrivateSpotsForUserID(
        userID, true, std::nullopt,
        [self, buildVersion, success, sErr](const Date&) {
            self->p_loadNewPublicSpotsWithPagination(
                std::nullopt,
                [self, buildVersion, success, sErr](const Date& syncDate) {
                    // Must stay after the last public page. Each public page reads the stored date
                    // again for its request, so saving it earlier would change the filter halfway
                    // through the paging. If the save fails the run fails.
                    if (auto saved = self->dbService_->setLastSyncSpotDate(syncDate); !saved) {
                        sErr(saved.error());
                        return;
                    }
                    // A failure here is only logged: the spots and their date are already stored,
                    // so the run still counts as successful.
                    if (auto saved = self->dbService_->setLastSyncAppVersion(buildVersion); !saved)
                        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't save the build of the spot sync: %@",
                                      saved.error().description);
                    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Finish sync spots, saved sync date %@", dateText(syncDate));
                    if (success) success();
                },
                sErr);
        },
        sErr);
}

// Calls itself from the block of the DB write, so a page is requested only once the page before it
// is stored. With three pages the offsets go 0, 1, 2, and `success` gets the date of page 2; the
// dates of pages 0 and 1 are dropped.
void KLVSpotSyncWorker::p_loadNewPrivateSpotsForUserID(const std::optional<std::string>& userID, bool forcedAllSpots,
                                                       const std::optional<KLVPagination>& pagination,
                                                       DateBlock success, ErrorBlock error) {
    const KLVPagination page = pagination.value_or(KLVPagination(0, 1));
    const std::optional<Date> lastSyncDate = forcedAllSpots ? std::nullopt : dbService_->lastSyncSpotDate();
    auto self = shared_from_this();
    apiService_->loadPrivateSpotsForUserID(
        userID, lastSyncDate, page,
        [self, userID, forcedAllSpots, success, error](const KLVSpotSyncAPIResponse& response) {
            // Copied out of the reply now, because `response` is a reference and the write block
            // may run after this callback has returned.
            const auto nextPage = response.nextPage();
            const Date syncDate = response.syncDate();
            self->dbService_->addOrUpdateSpotsFromBackendSpots(
                response.backendSpots(),
                [self, userID, forcedAllSpots, nextPage, syncDate, success, error](const std::optional<Error>& e) {
                    // The error is tested first, so a page that could not be stored ends the
                    // paging even when more pages follow.
                    if (e) {
                        if (error) error(*e);
                    } else if (nextPage) {
                        self->p_loadNewPrivateSpotsForUserID(userID, forcedAllSpots, nextPage, success, error);
                    } else if (success) {
                        success(syncDate);
                    }
                });
        },
        error);
}

// Same paging as for the private spots, except that the stored date is sent with every page,
// whatever the caller wants.
void KLVSpotSyncWorker::p_loadNewPublicSpotsWithPagination(const std::optional<KLVPagination>& pagination,
                                                           DateBlock success, ErrorBlock error) {
    const KLVPagination page = pagination.value_or(KLVPagination(0, 1));
    auto self = shared_from_this();
    apiService_->loadPublicSpotsWithLastSyncDate(
        dbService_->lastSyncSpotDate(), page,
        [self, success, error](const KLVSpotSyncAPIResponse& response) {
            const auto nextPage = response.nextPage();
            const Date syncDate = response.syncDate();
            self->dbService_->addOrUpdateSpotsFromBackendSpots(
                response.backendSpots(), [self, nextPage, syncDate, success, error](const std::optional<Error>& e) {
                    if (e) {
                        if (error) error(*e);
                    } else if (nextPage) {
                        self->p_loadNewPublicSpotsWithPagination(nextPage, success, error);
                    } else if (success) {
                        success(syncDate);
                    }
                });
        },
        error);
}

// One request without paging, as the parser gives station replies no next page. It runs after the
// spot date is saved, so a failure here does not bring the public spots of this run back into the
// next one.
void KLVSpotSyncWorker::syncAllMeteostationsWithSuccessBlock(SuccessBlock success, ErrorBlock error) {
    ErrorBlock mErr = [error](const Error& e) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't sync meteostations with error %@", e.description);
        if (error) error(e);
    };
    auto self = shared_from_this();
    apiService_->loadMeteostationsWithLastSyncDate(
        dbService_->lastSyncMeteostationDate(),
        [self, success, error](const KLVSpotSyncAPIResponse& response) {
            const Date syncDate = response.syncDate();
            self->dbService_->addOrUpdateMeteostationsFromBackendSpots(
                response.backendSpots(), [self, syncDate, success, error](const std::optional<Error>& e) {
                    if (e) {
                        if (error) error(*e);
                        return;
                    }
                    // Saved only after the stations are stored; a failed save ends in `error`, and
                    // the next run asks from the old date again.
                    if (auto saved = self->dbService_->setLastSyncMeteostationDate(syncDate); !saved) {
                        if (error) error(saved.error());
                        return;
                    }
                    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Finish sync meteostations, saved sync date %@",
                                  dateText(syncDate));
                    if (success) success();
                });
        },
        mErr);
}

// --- Service -------------------------------------------------------------------------------------

double KLVSpotSyncService::retryDelayAfterFailures(int failures) {
    double delay = kFirstRetryDelay;
    // `failures` runs in a row give `failures` - 1 doublings: 7 give 1920 s, 8 reach 3840 s, which
    // the last line cuts to 3600 s. The test on `delay` ends the loop there, so a large count
    // cannot overflow it. A count of 0 gives 30 s.
    for (int i = 1; i < failures && delay < kMaxRetryDelay; ++i) delay *= 2;
    return std::min(delay, kMaxRetryDelay);
}

KLVSpotSyncService& KLVSpotSyncService::sharedInstance() {
    // A function-local static is initialised once even when several threads call at the same time,
    // and it keeps its reference until the program ends.
    static const auto shared = create(
        std::make_shared<KLVSpotSyncAPIService>(KLVAPIRequestBuilder::sharedInstance(),
                                                KLVAPI::sharedApi().shared_from_this()),
        std::make_shared<KLVSpotSyncDBService>());
    return *shared;
}

// Shared ownership is required: on an object not held by a shared_ptr, `weak_from_this` yields an
// empty pointer, the blocks of a run would do nothing and the flag would stay set.
std::shared_ptr<KLVSpotSyncService> KLVSpotSyncService::create(
    std::shared_ptr<KLVSpotSyncAPIServiceInterface> apiService,
    std::shared_ptr<KLVSpotSyncDBServiceInterface> dbService, std::function<std::optional<std::string>()> userID) {
    return std::make_shared<KLVSpotSyncService>(Key{}, std::move(apiService), std::move(dbService),
                                                std::move(userID));
}

// The worker is built from the members, not from the parameters, which are already moved from.
// This relies on `syncWorker_` being declared after both services.
KLVSpotSyncService::KLVSpotSyncService(Key, std::shared_ptr<KLVSpotSyncAPIServiceInterface> apiService,
                                       std::shared_ptr<KLVSpotSyncDBServiceInterface> dbService,
                                       std::function<std::optional<std::string>()> userID)
    : apiService_(std::move(apiService)),
      dbService_(std::move(dbService)),
      syncWorker_(std::make_shared<KLVSpotSyncWorker>(apiService_, dbService_)),
      userID_(std::move(userID)) {}

void KLVSpotSyncService::syncAllNewSpotsAndMeteostations() {
    bool expected = false;
    // Test and set in one step, so of two threads calling together just one starts a run.
    if (!loadingInProgress_.compare_exchange_strong(expected, true)) return;
    {
        // This run takes the place of a waiting retry. The lock is needed because `p_didFail` sets
        // the timer from another thread.
        std::lock_guard lock(retryMutex_);
        if (retryTimer_) retryTimer_->invalidate();
        retryTimer_.reset();
    }
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Starting sync spots and meteostations");
    // Read at the start of each run, so a change of user between two runs is picked up.
    const auto userID = userID_ ? userID_() : YQSession::session()->userID();

    std::weak_ptr<KLVSpotSyncService> weak = weak_from_this();
    auto failure = [weak](const Error&) {
        if (auto self = weak.lock()) self->p_didFail();
    };
    auto worker = syncWorker_;
    worker->syncAllSpotsForUserID(
        userID,
        [weak, worker, failure] {
            worker->syncAllMeteostationsWithSuccessBlock(
                [weak] {
                    if (auto self = weak.lock()) self->p_didSucceed();
                },
                failure);
        },
        failure);
}

void KLVSpotSyncService::p_didFail() {
    // `fetch_add` returns the count before this failure: on the third in a row it returns 2,
    // `failures` is 3 and the wait 120 s.
    const int failures = failures_.fetch_add(1) + 1;
    const double delay = retryDelayAfterFailures(failures);
    KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Updating did fail, schedule updating after %lf sec", delay);
    std::weak_ptr<KLVSpotSyncService> weak = weak_from_this();
    {
        std::lock_guard lock(retryMutex_);
        if (retryTimer_) retryTimer_->invalidate();
        retryTimer_ = dispatchAfter(delay, MainQueue::shared(), [weak] {
            if (auto self = weak.lock()) self->syncAllNewSpotsAndMeteostations();
        });
    }
    // Cleared only after the timer is stored. Otherwise a new run could start in between, find no
    // timer to cancel, and the retry would still fire later.
    loadingInProgress_.store(false);
}

void KLVSpotSyncService::p_didSucceed() {
    // Reset before the flag is cleared, so that a failure of a run started right afterwards is not
    // wiped out.
    failures_.store(0);
    loadingInProgress_.store(false);
    if (auto engine = KLVSearchSpotEngineInterface::shared()) engine->indexingInNeeded();
    // Called from a copy, outside the lock, so an observer may add or remove observers without
    // deadlocking. One removed during the loop can still be called this time.
    std::vector<std::pair<std::uint64_t, RunObserver>> observers;
    {
        std::lock_guard lock(observersMutex_);
        observers = observers_;
    }
    for (const auto& [token, observer] : observers) observer();
}

// An empty observer is not stored but still uses up a token; removing that token later does
// nothing.
std::uint64_t KLVSpotSyncService::addSucceededRunObserver(RunObserver observer) {
    std::lock_guard lock(observersMutex_);
    const std::uint64_t token = nextObserverToken_++;
    if (observer) observers_.emplace_back(token, std::move(observer));
    return token;
}

void KLVSpotSyncService::removeSucceededRunObserver(std::uint64_t token) {
    std::lock_guard lock(observersMutex_);
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

}  // namespace kelvra
