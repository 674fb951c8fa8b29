#pragma once
// The offline world map forecast: one wind frame of the whole world per coming forecast date, kept
// on the device so that the map can show the wind without a network. The frames lie in
// <documents>/offline-forecast/worldforecast, one file per date named after the date's whole
// seconds since 1970 ("1546300800.png"); the state record lives in "offline-forecast.realm" beside
// them.
//
// Enabling asks the map server which dates exist (at the last known position, (0, 0) without
// one), downloads the frames of the missing dates as one tar archive in the named transfer session
// "offline-map-forecast" (which outlives the program) and unpacks its top-level digit-named PNG
// files, and nothing else, into the frames folder. At creation the stored record comes back ready
// with the dates found on disk, and the frames of past dates are deleted.
//
// Threads: callable from any thread. The record is read, changed and stored under one lock, so a
// change that arrives after disabling (a late progress or result of the transfer) is dropped.
// Listeners and end blocks are called outside it, on the thread of the change: the main queue
// (dates reply, enable, disable) or the session's queue (transfer events).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/ui_foundation/delegate_proxies.h"
#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/net/url_request.h"
#include "platform/net/url_session.h"
#include "platform/services/location_source.h"

namespace kelvra {

class KLVAPIRequestBuilder;
class KLVOnlineMapForecastServiceInterface;
class KLVOfflineMapForecastDBServiceInterface;

// The state of the world forecast pack; immutable, every change makes a new record.
class KLVOfflineMapForecast {
public:
    KLVOfflineMapForecast() = default;
    KLVOfflineMapForecast(std::optional<std::vector<Date>> dates_, std::optional<Date> updatedDate_, std::uint64_t state_,
                          std::optional<std::string> lastError_, std::int64_t expectedSize_, std::int64_t receivedSize_)
        : dates(std::move(dates_)), updatedDate(updatedDate_), state(state_), lastError(std::move(lastError_)),
          expectedSize(expectedSize_), receivedSize(receivedSize_) {}

    // A copy with `dates` sorted ascending and state 1 (ready).
    KLVOfflineMapForecast mutateWithDates(std::vector<Date> newDates) const;
    KLVOfflineMapForecast mutateWithReceivedSize(std::int64_t received, std::int64_t expected) const;
    // The error's description, or none.
    KLVOfflineMapForecast mutateWithError(const std::optional<Error>& error) const;
    KLVOfflineMapForecast mutateWithUpdatedData(std::optional<Date> date) const;
    KLVOfflineMapForecast mutateWithState(std::uint64_t newState) const;

    std::optional<std::vector<Date>> dates;  // the dates whose frames are on the device
    std::optional<Date> updatedDate;         // when the last download was unpacked
    std::uint64_t state = 0;                 // 0 download asked for or under way, 1 ready
    std::optional<std::string> lastError;
    std::int64_t expectedSize = 0;
    std::int64_t receivedSize = 0;
};

using KLVOfflineMapForecastRef = std::shared_ptr<const KLVOfflineMapForecast>;

// The date a frame's file name stands for: digits only, greater than 0, extension "png" in any
// case. None for any other name.
std::optional<Date> KLVOfflineMapForecastDateFromFileName(const std::string& fileName);

class KLVOfflineMapForecastFileProcessor {
public:
    // The dates of the frame files in `directory`, in listing order; the listing's error when it
    // cannot be read.
    Result<std::vector<Date>> forecastDatesFromDirectory(const std::filesystem::path& directory) const;
};

class KLVOfflineMapForecastServiceInterface;

class KLVOfflineForecastServiceDelegate {
public:
    virtual ~KLVOfflineForecastServiceDelegate() = default;
    // The new record, or none once disabled.
    virtual void offlineForecastServiceDidUpdateWorldForecast(KLVOfflineMapForecastServiceInterface& service,
                                                              const KLVOfflineMapForecastRef& pack) = 0;
};

class KLVOfflineMapForecastServiceInterface {
public:
    using DataBlock = std::function<void(const net::Data& data)>;
    using ErrorBlock = std::function<void(const Error& error)>;
    using EndBlock = std::function<void(const std::optional<Error>& error)>;

    virtual ~KLVOfflineMapForecastServiceInterface() = default;
    // True exactly when a pack exists.
    virtual bool isMapForecastEnabled() const = 0;
    // The pack, or none.
    virtual KLVOfflineMapForecastRef mapForecastPack() const = 0;
    // Reads the stored frame of `date` (its whole seconds) on a background queue: the bytes to
    // `success`, or "File not found" (NSCocoaErrorDomain, 2147483647) to `failure`; both are
    // called on that queue. A missing block is skipped.
    virtual void loadMapForecastForDate(Date date, DataBlock success, ErrorBlock failure) = 0;

    // Nothing when enabled; else a pack in state 0 at once and every available date asked for.
    virtual void enableMapForecast() {}
    // Nothing when disabled; else no pack, the transfer cancelled, the frames and the stored
    // record deleted. A pending end block gets `interruptedError()`.
    virtual void disableMapForecast() {}
    // Asks for the dates not on the device (all of them with `rewrite`); `endBlock` (replacing an
    // earlier one, which then gets `interruptedError()`) hears how it ended: no error when nothing was
    // missing or the frames were unpacked, else the error.
    virtual void startUpdateMapForecastWithRewrite(bool /*rewrite*/, EndBlock endBlock) {
        if (endBlock) endBlock(std::nullopt);
    }
    // Held weakly.
    virtual void addDelegate(const std::shared_ptr<KLVOfflineForecastServiceDelegate>&) {}
    virtual void removeDelegate(const KLVOfflineForecastServiceDelegate*) {}
};

class KLVOfflineMapForecastService final : public KLVOfflineMapForecastServiceInterface,
                                           public net::URLSessionDelegate,
                                           public std::enable_shared_from_this<KLVOfflineMapForecastService> {
public:
    static constexpr std::int64_t kMinimumArchiveSize = 51200;
    // The most bytes a world forecast archive may take (its size is not known before it comes;
    // one is about 15 MB).
    static constexpr std::int64_t kMaximumArchiveSize = 256ll * 1024 * 1024;
    static constexpr const char* kTaskDescription = "world-forecast";

    struct Options {
        // Empty: "offline-forecast" in the documents directory (created, excluded from backup).
        std::filesystem::path rootDir;
        net::URLSessionConfiguration sessionConfiguration =
            net::URLSessionConfiguration::background(backgroundURLSessionIdentifier());
        std::shared_ptr<KLVAPIRequestBuilder> requestBuilder;                  // null: the shared one
        std::shared_ptr<KLVOnlineMapForecastServiceInterface> onlineMapService;  // null: over the shared web service
        // The position the dates are asked at; null: the location manager's last location.
        std::function<std::optional<LocationCoordinate2D>()> lastCoordinate;
    };

    // The process's service: restores the record, deletes past frames and reopens the transfer
    // session, so that a transfer that ended while the program was not running is handled.
    static std::shared_ptr<KLVOfflineMapForecastService> sharedInstance();
    static const char* backgroundURLSessionIdentifier() { return "offline-map-forecast"; }

    // Restores the record and deletes past frames; the session opens on the first update.
    explicit KLVOfflineMapForecastService(std::filesystem::path rootDir = {});
    explicit KLVOfflineMapForecastService(Options options);
    ~KLVOfflineMapForecastService() override;

    bool isMapForecastEnabled() const override { return mapForecastPack() != nullptr; }
    KLVOfflineMapForecastRef mapForecastPack() const override;
    void loadMapForecastForDate(Date date, DataBlock success, ErrorBlock failure) override;
    void enableMapForecast() override;
    void disableMapForecast() override;
    void startUpdateMapForecastWithRewrite(bool rewrite, EndBlock endBlock) override;
    void addDelegate(const std::shared_ptr<KLVOfflineForecastServiceDelegate>& delegate) override;
    void removeDelegate(const KLVOfflineForecastServiceDelegate* delegate) override;

    const std::filesystem::path& rootDir() const { return rootDir_; }
    // rootDir/"worldforecast".
    const std::filesystem::path& forecastRootDir() const { return forecastRootDir_; }
    std::filesystem::path p_filePathForDate(Date date) const;

    // Keeps the new record (none disables the world forecast), stores it and tells the listeners.
    void p_updateWorldForecastPack(KLVOfflineMapForecastRef pack);

    // Opens the transfer session when it is not open yet; false when it cannot be opened.
    bool openSession();

    // A finished download at `location` (the session's queue): unpacked when large enough, the
    // record updated and the end block told, with the error when there was one. Nothing when
    // disabled.
    void p_handleDownloadedFile(const std::filesystem::path& location);

    // Transfer events (the session's queue).
    void didWriteData(net::URLSession& session, net::URLSessionTask& task, std::int64_t bytesWritten,
                      std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) override;
    void didFinishDownloading(net::URLSession& session, net::URLSessionTask& task,
                              const std::filesystem::path& location) override;
    void didComplete(net::URLSession& session, net::URLSessionTask& task, const std::optional<Error>& error) override;

    // "File not found".
    static Error fileNotFoundError();
    // "Forecast downloading undefined error": an archive under kMinimumArchiveSize bytes.
    static Error undefinedDownloadingError();
    // What an update's end block gets when the world forecast is disabled before it ended, or
    // when a newer update replaces it (NSCocoaErrorDomain, 2147483647).
    static Error interruptedError();

private:
    using Mutation = std::function<KLVOfflineMapForecast(const KLVOfflineMapForecast&)>;

    void p_prepareWorldForecast();
    void p_deleteOldFiles();
    void p_loadMapForecastRewrite(bool rewrite);
    void p_handleAvailableDates(const std::vector<Date>& available, bool rewrite);
    void p_startDownloadForDates(const std::vector<Date>& dates);
    std::optional<Error> p_unpackArchive(const std::filesystem::path& location);
    // Applies `mutation` to the record when there is one (atomically), stores and announces the
    // result; false when the world forecast is disabled.
    bool p_mutatePack(const Mutation& mutation);
    void p_storeAndAnnounce(const KLVOfflineMapForecastRef& pack);
    // Takes the end block and calls it with `error`.
    void p_callEndBlock(const std::optional<Error>& error);
    std::shared_ptr<net::URLSession> p_session();
    void p_cancelForecastTasks();
    std::shared_ptr<KLVOnlineMapForecastServiceInterface> p_onlineMapService();

    const std::filesystem::path rootDir_;
    const std::filesystem::path forecastRootDir_;
    Options options_;
    KLVOfflineMapForecastFileProcessor fileProcessor_;
    std::shared_ptr<KLVOfflineMapForecastDBServiceInterface> db_;
    KLVMultidelegateProxy<KLVOfflineForecastServiceDelegate> delegate_;
    // The record, its store and its announcement (held while listeners hear of a change, so they
    // hear the changes in order), the end block and the session.
    mutable std::recursive_mutex mutex_;
    KLVOfflineMapForecastRef pack_;
    EndBlock endUpdateCompletionBlock_;
    std::shared_ptr<net::URLSession> urlSession_;
};

}  // namespace kelvra
