#pragma once
// The offline world map forecast: one wind frame of the whole world per coming forecast date, kept
// on the device so that the map can show the wind without a network. The frames lie in
// <documents>/offline-forecast/worldforecast, one file per date named after the date's whole
// seconds since 1970 ("1546300800.png").
//
// So far the service keeps the state record it is given and reads the stored frames; downloading
// them, restoring the record at launch and deleting past dates come with offline mode.
//
// Threads: callable from any thread; the record is replaced under a lock.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/net/url_request.h"

namespace kelvra {

// The state of the world forecast pack; immutable, every change makes a new record.
class KLVOfflineMapForecast {
public:
    KLVOfflineMapForecast() = default;
    KLVOfflineMapForecast(std::optional<std::vector<Date>> dates, std::optional<Date> updatedDate, std::uint64_t state,
                          std::optional<std::string> lastError, std::int64_t expectedSize, std::int64_t receivedSize)
        : dates(std::move(dates)), updatedDate(updatedDate), state(state), lastError(std::move(lastError)),
          expectedSize(expectedSize), receivedSize(receivedSize) {}

    // A copy with `dates` sorted ascending and state 1 (ready).
    KLVOfflineMapForecast mutateWithDates(std::vector<Date> newDates) const;

    std::optional<std::vector<Date>> dates;  // the dates whose frames are on the device
    std::optional<Date> updatedDate;         // when the last download was unpacked
    std::uint64_t state = 0;                 // 0 download asked for or under way, 1 ready
    std::optional<std::string> lastError;
    std::int64_t expectedSize = 0;
    std::int64_t receivedSize = 0;
};

using KLVOfflineMapForecastRef = std::shared_ptr<const KLVOfflineMapForecast>;

class KLVOfflineMapForecastServiceInterface {
public:
    using DataBlock = std::function<void(const net::Data& data)>;
    using ErrorBlock = std::function<void(const Error& error)>;

    virtual ~KLVOfflineMapForecastServiceInterface() = default;
    // True exactly when a pack exists.
    virtual bool isMapForecastEnabled() const = 0;
    // The pack, or none.
    virtual KLVOfflineMapForecastRef mapForecastPack() const = 0;
    // Reads the stored frame of `date` (its whole seconds) on a background queue: the bytes to
    // `success`, or "File not found" (NSCocoaErrorDomain, 2147483647) to `failure`; both are
    // called on that queue. A missing block is skipped.
    virtual void loadMapForecastForDate(Date date, DataBlock success, ErrorBlock failure) = 0;
};

class KLVOfflineMapForecastService final : public KLVOfflineMapForecastServiceInterface {
public:
    static std::shared_ptr<KLVOfflineMapForecastService> sharedInstance();

    // `rootDir` empty: "offline-forecast" in the documents directory (created, excluded from
    // backup).
    explicit KLVOfflineMapForecastService(std::filesystem::path rootDir = {});

    bool isMapForecastEnabled() const override { return mapForecastPack() != nullptr; }
    KLVOfflineMapForecastRef mapForecastPack() const override;
    void loadMapForecastForDate(Date date, DataBlock success, ErrorBlock failure) override;

    const std::filesystem::path& rootDir() const { return rootDir_; }
    // rootDir/"worldforecast".
    const std::filesystem::path& forecastRootDir() const { return forecastRootDir_; }
    std::filesystem::path p_filePathForDate(Date date) const;

    // Keeps the new record (none disables the world forecast).
    void p_updateWorldForecastPack(KLVOfflineMapForecastRef pack);

    // "File not found".
    static Error fileNotFoundError();

private:
    const std::filesystem::path rootDir_;
    const std::filesystem::path forecastRootDir_;
    mutable std::mutex mutex_;
    KLVOfflineMapForecastRef pack_;
};

}  // namespace kelvra
