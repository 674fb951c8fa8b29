#pragma once
// Applies the synchronisation's replies to the spots database and keeps the last-sync dates.
//
// Applying a page: one write transaction on the spots database of the write queue's thread. Each
// backend object is checked on its own: an object that cannot be stored (not an object, a spot or
// station without "name", a station without "meteostationID") is skipped and the others are
// stored; the log gets one line a page for each reason (the object's line when it is alone, else
// the count and the first); spots marked "deleted" are removed when stored. Only an error of the
// store itself fails the page: nothing of it is kept and the completion block gets the error, so
// the run keeps its old sync date and fetches the page again next time.
//
// Threads: pages are applied on `writeQueue`, one at a time, on a background thread; the
// completion block runs there. The dates are read and written with the calling thread's
// database instance, which is let go of after a write.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

class KLVSpotSyncDBServiceInterface {
public:
    using CompletionBlock = std::function<void(const std::optional<Error>& error)>;

    virtual ~KLVSpotSyncDBServiceInterface() = default;

    virtual void addOrUpdateSpotsFromBackendSpots(const std::vector<nlohmann::json>& backendSpots,
                                                  CompletionBlock completion) = 0;
    virtual void addOrUpdateMeteostationsFromBackendSpots(const std::vector<nlohmann::json>& backendSpots,
                                                          CompletionBlock completion) = 0;
    // None for a stored value of 0 or less. The setters store whole seconds since 1970 (cut
    // toward zero) and report whether the value reached the disk.
    virtual std::optional<Date> lastSyncSpotDate() = 0;
    virtual Result<void> setLastSyncSpotDate(const Date& date) = 0;
    virtual std::optional<Date> lastSyncMeteostationDate() = 0;
    virtual Result<void> setLastSyncMeteostationDate(const Date& date) = 0;
    virtual std::optional<std::string> lastSyncAppVersion() = 0;
    virtual Result<void> setLastSyncAppVersion(const std::string& version) = 0;
};

class KLVSpotSyncDBService final : public KLVSpotSyncDBServiceInterface {
public:
    static constexpr const char* kLastSyncAppVersionKey = "spots_sync_last_app_version";

    // `defaults` nullptr: the standard user defaults (where the build version is kept).
    explicit KLVSpotSyncDBService(UserDefaults* defaults = nullptr);

    OperationQueue& writeQueue() { return writeQueue_; }

    void addOrUpdateSpotsFromBackendSpots(const std::vector<nlohmann::json>& backendSpots,
                                          CompletionBlock completion) override;
    void addOrUpdateMeteostationsFromBackendSpots(const std::vector<nlohmann::json>& backendSpots,
                                                  CompletionBlock completion) override;
    std::optional<Date> lastSyncSpotDate() override;
    Result<void> setLastSyncSpotDate(const Date& date) override;
    std::optional<Date> lastSyncMeteostationDate() override;
    Result<void> setLastSyncMeteostationDate(const Date& date) override;
    std::optional<std::string> lastSyncAppVersion() override;
    Result<void> setLastSyncAppVersion(const std::string& version) override;

    // The work of one page, on the calling thread.
    static Result<void> p_addOrUpdateFromBackendSpots(const std::vector<nlohmann::json>& backendSpots);
    static Result<void> p_addOrUpdateMeteostationsFromBackendSpots(const std::vector<nlohmann::json>& backendSpots);

private:
    UserDefaults& defaults() const;

    UserDefaults* defaults_;
    OperationQueue writeQueue_;
};

}  // namespace kelvra
