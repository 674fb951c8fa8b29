/*
 * Runs the life of the offline world forecast, from restoring its record at creation to
 * downloading, unpacking and deleting frames. An update asks for the available dates, keeps those
 * it needs, requests one archive for them, and ends in the transfer events, which unpack it and
 * list the folder again. The current pack, the end block and the session are shared state under
 * one recursive mutex. Changes replace the whole pack, then store and announce it before the lock
 * is released. End blocks are taken out under the lock and called after it is released.
 */
#include "app/offline/klv_offline_map_forecast_service.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_log.h"
#include "app/core/yq_location_manager.h"
#include "app/data/file_manager_utils.h"
#include "app/data/klv_api_request_builder.h"
#include "app/data/kws_web_service.h"
#include "app/map/online/klv_online_map_forecast_service.h"
#include "app/offline/klv_offline_map_forecast_db_service.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/numeric.h"
#include "platform/foundation/text.h"

namespace kelvra {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRootDirName = "offline-forecast";
constexpr const char* kForecastDirName = "worldforecast";
constexpr std::int64_t kUndefinedErrorCode = 2147483647;

// An empty regular file gives empty bytes, not none; none means that the path is no regular file
// or could not be read.
std::optional<net::Data> readWholeFile(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    net::Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Cuts the fraction off, so 1546300800.9 gives 1546300800. File names and the comparison of dates
// both go through here, which keeps them in agreement.
std::int64_t wholeSeconds(Date date) { return saturatingCast<std::int64_t>(std::trunc(date.seconds)); }

}  // namespace

// ---- The record

KLVOfflineMapForecast KLVOfflineMapForecast::mutateWithDates(std::vector<Date> newDates) const {
    KLVOfflineMapForecast copy = *this;
    std::sort(newDates.begin(), newDates.end());
    copy.dates = std::move(newDates);
    // Setting dates also marks the pack ready, so a caller that wants another state must apply
    // mutateWithState afterwards.
    copy.state = 1;
    return copy;
}

// Takes the received size first, while the record's constructor takes the expected size first;
// both are the same type, so the compiler won't notice a swap.
KLVOfflineMapForecast KLVOfflineMapForecast::mutateWithReceivedSize(std::int64_t received,
                                                                    std::int64_t expected) const {
    KLVOfflineMapForecast copy = *this;
    copy.receivedSize = received;
    copy.expectedSize = expected;
    return copy;
}

KLVOfflineMapForecast KLVOfflineMapForecast::mutateWithError(const std::optional<Error>& error) const {
    KLVOfflineMapForecast copy = *this;
    // Only the description is kept, since the stored record has room for text but not for a domain
    // or code. Passing none clears an earlier error.
    copy.lastError = error ? std::optional<std::string>(error->description) : std::nullopt;
    return copy;
}

KLVOfflineMapForecast KLVOfflineMapForecast::mutateWithUpdatedData(std::optional<Date> date) const {
    KLVOfflineMapForecast copy = *this;
    copy.updatedDate = date;
    return copy;
}

KLVOfflineMapForecast KLVOfflineMapForecast::mutateWithState(std::uint64_t newState) const {
    KLVOfflineMapForecast copy = *this;
    copy.state = newState;
    return copy;
}

// ---- Frame files

std::optional<Date> KLVOfflineMapForecastDateFromFileName(const std::string& fileName) {
    const fs::path path(fileName);
    const std::string stem = path.stem().string();
    if (text::lowercase(path.extension().string()) != ".png" || stem.empty()) return std::nullopt;
    // Checking the digits first matters because from_chars would accept a leading minus.
    // "1546300800.PNG" passes, while "-5.png" and "12a.png" give none.
    if (!std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::int64_t seconds = 0;
    const auto [end, ec] = std::from_chars(stem.data(), stem.data() + stem.size(), seconds);
    // A run of digits too long for 64 bits comes back as an error code here, and "0.png" fails the
    // last test.
    if (ec != std::errc() || end != stem.data() + stem.size() || seconds <= 0) return std::nullopt;
    return Date(static_cast<double>(seconds));
}

Result<std::vector<Date>> KLVOfflineMapForecastFileProcessor::forecastDatesFromDirectory(
    const fs::path& directory) const {
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) return Error::make("NSCocoaErrorDomain", 260, "Can't list " + directory.string() + ": " + ec.message());
    std::vector<Date> dates;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (auto date = KLVOfflineMapForecastDateFromFileName(it->path().filename().string())) dates.push_back(*date);
    }
    // A failing increment turns the iterator into the end iterator, so the loop stops just as it
    // does after the last entry. Only this check tells a broken listing from a complete one.
    if (ec) return Error::make("NSCocoaErrorDomain", 260, "Can't list " + directory.string() + ": " + ec.message());
    return dates;
}

// ---- The service

std::shared_ptr<KLVOfflineMapForecastService> KLVOfflineMapForecastService::sharedInstance() {
    static const auto instance = [] {
        auto service = std::make_shared<KLVOfflineMapForecastService>(Options{});
        // The session is opened after construction because p_session calls shared_from_this, which
        // needs a shared_ptr that already owns the service. Calling it from the constructor would
        // throw.
        service->openSession();
        return service;
    }();
    return instance;
}

KLVOfflineMapForecastService::KLVOfflineMapForecastService(fs::path rootDir)
    : KLVOfflineMapForecastService([&] {
          Options options;
          options.rootDir = std::move(rootDir);
          return options;
      }()) {}

KLVOfflineMapForecastService::KLVOfflineMapForecastService(Options options)
    : rootDir_(options.rootDir.empty() ? searchAndCreateDocumentsDir(fs::path(kRootDirName), true)
                                       : options.rootDir),
      forecastRootDir_(rootDir_ / kForecastDirName),
      options_(std::move(options)),
      db_(std::make_shared<KLVOfflineMapForecastDBService>(rootDir_)) {
    std::error_code ec;
    fs::create_directories(forecastRootDir_, ec);
    p_prepareWorldForecast();
}

KLVOfflineMapForecastService::~KLVOfflineMapForecastService() {
    // A running transfer goes on in the session's store; the next service picks it up.
    if (urlSession_) urlSession_->finishTasksAndInvalidate();
}

KLVOfflineMapForecastRef KLVOfflineMapForecastService::mapForecastPack() const {
    std::lock_guard lock(mutex_);
    return pack_;
}

void KLVOfflineMapForecastService::addDelegate(const std::shared_ptr<KLVOfflineForecastServiceDelegate>& delegate) {
    delegate_.addTarget(delegate);
}

void KLVOfflineMapForecastService::removeDelegate(const KLVOfflineForecastServiceDelegate* delegate) {
    delegate_.removeTarget(delegate);
}

// The caller holds mutex_, so listeners hear changes in the order they were made. A null pack is
// announced but not saved, which is why disabling has to delete the stored record separately.
void KLVOfflineMapForecastService::p_storeAndAnnounce(const KLVOfflineMapForecastRef& pack) {
    db_->saveMapForecast(pack);
    delegate_.forEach([&](KLVOfflineForecastServiceDelegate& d) { d.offlineForecastServiceDidUpdateWorldForecast(*this, pack); });
}

// The mutex is recursive because this is also called with the lock already held, as when
// disabling. A listener may likewise call back into the service on the same thread.
void KLVOfflineMapForecastService::p_updateWorldForecastPack(KLVOfflineMapForecastRef pack) {
    std::lock_guard lock(mutex_);
    pack_ = pack;
    p_storeAndAnnounce(pack);
}

// Reading, changing and replacing the pack happen under one lock, so two changes at once can't
// lose one another. The result also tells callers whether the forecast was still enabled, and
// transfer events use it to decide whether to call the end block.
bool KLVOfflineMapForecastService::p_mutatePack(const Mutation& mutation) {
    std::lock_guard lock(mutex_);
    if (!pack_) return false;
    pack_ = std::make_shared<const KLVOfflineMapForecast>(mutation(*pack_));
    p_storeAndAnnounce(pack_);
    return true;
}

void KLVOfflineMapForecastService::p_callEndBlock(const std::optional<Error>& error) {
    EndBlock block;
    {
        std::lock_guard lock(mutex_);
        block = std::move(endUpdateCompletionBlock_);
        // A moved-from function has an unspecified value, so it is cleared explicitly; a second
        // call then finds nothing to run. The block runs after the lock is released and may start
        // another update, whose new end block this call won't touch.
        endUpdateCompletionBlock_ = nullptr;
    }
    if (block) block(error);
}

std::filesystem::path KLVOfflineMapForecastService::p_filePathForDate(Date date) const {
    return forecastRootDir_ / (std::to_string(wholeSeconds(date)) + ".png");
}

Error KLVOfflineMapForecastService::fileNotFoundError() {
    return Error::make("NSCocoaErrorDomain", kUndefinedErrorCode, "File not found");
}

Error KLVOfflineMapForecastService::undefinedDownloadingError() {
    return Error::make("NSCocoaErrorDomain", kUndefinedErrorCode, "Forecast downloading undefined error");
}

Error KLVOfflineMapForecastService::interruptedError() {
    return Error::make("NSCocoaErrorDomain", kUndefinedErrorCode, "Forecast update interrupted");
}

void KLVOfflineMapForecastService::loadMapForecastForDate(Date date, DataBlock success, ErrorBlock failure) {
    globalQueue(QualityOfService::Background)
        .async([path = p_filePathForDate(date), success = std::move(success), failure = std::move(failure)] {
            auto bytes = readWholeFile(path);
            if (bytes) {
                if (success) success(*bytes);
            } else if (failure) {
                failure(fileNotFoundError());
            }
        });
}

// ---- Launch

void KLVOfflineMapForecastService::p_prepareWorldForecast() {
    KLVOfflineMapForecastRef pack;
    if (auto stored = db_->mapForecast()) {
        auto dates = fileProcessor_.forecastDatesFromDirectory(forecastRootDir_);
        // If the folder can't be listed, the pack gets an empty list, not an unset one. A later
        // update then finds no date on the device and asks for every available one.
        // mutateWithDates also makes the pack ready, whatever state was stored.
        pack = std::make_shared<const KLVOfflineMapForecast>(
            stored->mutateWithDates(dates ? std::move(*dates) : std::vector<Date>{}));
    }
    p_updateWorldForecastPack(pack);
    p_deleteOldFiles();
}

void KLVOfflineMapForecastService::p_deleteOldFiles() {
    const auto pack = mapForecastPack();
    if (!pack || !pack->dates) return;
    const Date now = Date::now();
    std::vector<Date> old, remaining;
    // A date equal to now is kept. With frames for 100, 200 and 300 and now at 200, only 100 is
    // old.
    for (const Date& date : *pack->dates) (date < now ? old : remaining).push_back(date);
    if (old.empty()) return;
    // The record drops the old dates before their files are removed, so listeners are not offered
    // a frame that is about to disappear. If every date is old, the pack stays enabled with an
    // empty list.
    p_updateWorldForecastPack(std::make_shared<const KLVOfflineMapForecast>(pack->mutateWithDates(remaining)));
    for (const Date& date : old) {
        const auto path = p_filePathForDate(date);
        std::error_code ec;
        if (!fs::exists(path, ec)) continue;
        KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "[OFFLINE_FORECAST] Deleting old forecast %@", path.string());
        fs::remove(path, ec);
    }
}

// ---- Enabling, disabling, updating

void KLVOfflineMapForecastService::enableMapForecast() {
    if (isMapForecastEnabled()) return;
    p_loadMapForecastRewrite(true);
}

void KLVOfflineMapForecastService::disableMapForecast() {
    EndBlock pending;
    {
        std::lock_guard lock(mutex_);
        if (!pack_) return;
        // The pack goes first, so transfer events that arrive later find none and change nothing.
        // The lock is held until the files and the record are gone, which makes an enable on
        // another thread wait.
        p_updateWorldForecastPack(nullptr);
        pending = std::move(endUpdateCompletionBlock_);
        endUpdateCompletionBlock_ = nullptr;
        p_cancelForecastTasks();
        deleteAllFilesInDir(forecastRootDir_);
        db_->deleteMapForecast();
    }
    if (pending) pending(interruptedError());
}

void KLVOfflineMapForecastService::startUpdateMapForecastWithRewrite(bool rewrite, EndBlock endBlock) {
    EndBlock replaced;
    {
        std::lock_guard lock(mutex_);
        // The old and new blocks are swapped under the lock, and the old one is told outside it
        // before the new load begins.
        replaced = std::move(endUpdateCompletionBlock_);
        endUpdateCompletionBlock_ = std::move(endBlock);
    }
    if (replaced) replaced(interruptedError());
    p_loadMapForecastRewrite(rewrite);
}

std::shared_ptr<KLVOnlineMapForecastServiceInterface> KLVOfflineMapForecastService::p_onlineMapService() {
    std::lock_guard lock(mutex_);
    if (!options_.onlineMapService)
        options_.onlineMapService = KlvOnlineMapForecastService::initWithWebService(KwsWebServiceOnUrlSession::shared());
    return options_.onlineMapService;
}

void KLVOfflineMapForecastService::p_loadMapForecastRewrite(bool rewrite) {
    {
        std::lock_guard lock(mutex_);
        // An update without a pack therefore also enables the forecast: an empty pack in state 0
        // is stored and announced before the network is asked.
        if (!pack_) p_updateWorldForecastPack(std::make_shared<const KLVOfflineMapForecast>());
    }
    std::optional<LocationCoordinate2D> coordinate;
    // When this function is set it alone decides: if it returns none, the position falls back to
    // (0, 0) and the location manager is not asked.
    if (options_.lastCoordinate) {
        coordinate = options_.lastCoordinate();
    } else if (auto location = YQLocationManager::manager()->location()) {
        coordinate = location->coordinate();
    }
    auto promise = p_onlineMapService()->loadMapForecastDatesForCoordinate(
        coordinate.value_or(LocationCoordinate2D{0, 0}), KLVForecastModelType(1));
    // The reply holds only a weak reference, so waiting for it doesn't keep the service alive, and
    // a reply after its destruction is ignored.
    std::weak_ptr<KLVOfflineMapForecastService> weak = weak_from_this();
    promise.then([weak, rewrite](const std::vector<Date>& dates) {
        if (auto self = weak.lock()) self->p_handleAvailableDates(dates, rewrite);
    });
    promise.catchError([weak](const Error& error) {
        auto self = weak.lock();
        if (!self) return;
        self->p_mutatePack([&](const KLVOfflineMapForecast& p) { return p.mutateWithError(error); });
        self->p_callEndBlock(error);
    });
}

void KLVOfflineMapForecastService::p_handleAvailableDates(const std::vector<Date>& available, bool rewrite) {
    const auto pack = mapForecastPack();
    if (!pack) return;  // disabled while the dates were asked for
    std::vector<Date> wanted;
    if (rewrite || !pack->dates) {
        wanted = available;
    } else {
        // With 100 and 200 on the device and 200 and 300 available, only 300 is wanted. Whole
        // seconds are compared because file names keep no fraction, so a date of 200.5 counts as
        // the stored 200.
        std::set<std::int64_t> onDevice;
        for (const Date& date : *pack->dates) onDevice.insert(wholeSeconds(date));
        for (const Date& date : available)
            if (!onDevice.count(wholeSeconds(date))) wanted.push_back(date);
    }
    std::sort(wanted.begin(), wanted.end());
    if (wanted.empty()) return p_callEndBlock(std::nullopt);
    p_startDownloadForDates(wanted);
}

std::shared_ptr<net::URLSession> KLVOfflineMapForecastService::p_session() {
    std::lock_guard lock(mutex_);
    // A failed creation leaves the pointer null, so the next call tries again. The service must be
    // owned by a shared_ptr by now.
    if (!urlSession_) {
        auto self = shared_from_this();
        urlSession_ = net::URLSession::create(options_.sessionConfiguration, self);
        if (!urlSession_)
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[OFFLINE_FORECAST] %@", std::string("the transfer session cannot be opened"));
    }
    return urlSession_;
}

bool KLVOfflineMapForecastService::openSession() { return p_session() != nullptr; }

// Both callers hold mutex_. Before the session has been opened there is nothing to go through, and
// tasks with another description are left alone.
void KLVOfflineMapForecastService::p_cancelForecastTasks() {
    if (!urlSession_) return;
    for (const auto& task : urlSession_->allTasks())
        if (task->taskDescription() == kTaskDescription) task->cancel();
}

void KLVOfflineMapForecastService::p_startDownloadForDates(const std::vector<Date>& dates) {
    auto builder = options_.requestBuilder ? options_.requestBuilder : KLVAPIRequestBuilder::sharedInstance();
    auto request = builder->worldForecastPackForDates(dates, "mid");
    auto session = p_session();
    std::optional<Error> failure;
    if (!request) failure = request.error();
    else if (!session) failure = undefinedDownloadingError();
    // A request that can't be built and a session that can't be opened end alike: the error is
    // recorded in the pack and handed to the end block.
    if (failure) {
        p_mutatePack([&](const KLVOfflineMapForecast& p) { return p.mutateWithError(failure); });
        return p_callEndBlock(failure);
    }
    // The check, the cancelling and the start share one lock. A disable on another thread either
    // comes first and stops the download here, or comes later and finds the task to cancel.
    std::lock_guard lock(mutex_);
    if (!pack_) return;  // disabled meanwhile
    p_cancelForecastTasks();  // one archive at a time: the newest request covers the older one
    request->maximumBodyBytes = kMaximumArchiveSize;
    auto task = session->downloadTask(std::move(*request));
    // The description must be set before the task starts, because the transfer events ignore tasks
    // that don't carry it.
    task->setTaskDescription(kTaskDescription);
    task->resume();
}

// ---- Transfer events

void KLVOfflineMapForecastService::didWriteData(net::URLSession&, net::URLSessionTask& task, std::int64_t,
                                                std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) {
    if (task.taskDescription() != kTaskDescription) return;
    p_mutatePack([&](const KLVOfflineMapForecast& p) {
        // Progress also clears the last error, since bytes are arriving again. Each such event
        // stores the pack and tells the listeners.
        return p.mutateWithReceivedSize(totalBytesWritten, totalBytesExpectedToWrite).mutateWithError(std::nullopt);
    });
}

std::optional<Error> KLVOfflineMapForecastService::p_unpackArchive(const fs::path& location) {
    std::error_code ec;
    const auto size = fs::file_size(location, ec);
    // A file of 51199 bytes is refused and one of 51200 goes on to unpacking; a size that can't be
    // read counts as too small.
    if (ec || size < static_cast<std::uintmax_t>(kMinimumArchiveSize)) {
        KLVEventLogger::logger()->logEvent("offline_map_tar_small_size_error");
        return undefinedDownloadingError();
    }
    // The archive comes from the network: only top-level frame files are written.
    store::UnpackOptions options;
    options.filter = [](const fs::path& path, store::UnpackEntryKind kind) {
        // "1546300800.png" is written, while "frames/1546300800.png" is skipped for its folder and
        // "readme.txt" for its name.
        return kind == store::UnpackEntryKind::file && !path.has_parent_path() &&
               KLVOfflineMapForecastDateFromFileName(path.string()).has_value();
    };
    return copyTarArchiveToDir(location, forecastRootDir_, options);
}

void KLVOfflineMapForecastService::didFinishDownloading(net::URLSession&, net::URLSessionTask& task,
                                                        const fs::path& location) {
    if (task.taskDescription() != kTaskDescription) return;
    // An error page is no archive.
    const long status = task.response() ? task.response()->statusCode : 0;
    // A missing response counts as status 0 and is refused along with anything outside 200 to 299.
    if (status < 200 || status > 299) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[OFFLINE_FORECAST] Forecast download answered HTTP %ld", status);
        const auto error = undefinedDownloadingError();
        if (p_mutatePack([&](const KLVOfflineMapForecast& p) { return p.mutateWithError(error); })) p_callEndBlock(error);
        return;
    }
    p_handleDownloadedFile(location);
}

void KLVOfflineMapForecastService::p_handleDownloadedFile(const fs::path& location) {
    if (!isMapForecastEnabled()) return;
    std::optional<Error> error = p_unpackArchive(location);
    std::vector<Date> dates;
    if (!error) {
        // The dates come from the folder and not from the archive, so frames kept from earlier
        // downloads stay in the pack.
        auto listed = fileProcessor_.forecastDatesFromDirectory(forecastRootDir_);
        if (listed) dates = std::move(*listed);
        else error = listed.error();
    }
    // Unpacking ran without the lock, so the forecast may have been disabled since the first
    // check; p_mutatePack checks again. On an error only lastError changes, and the earlier dates,
    // state and update time remain.
    const bool enabled = p_mutatePack([&](const KLVOfflineMapForecast& p) {
        if (error) return p.mutateWithError(error);
        return p.mutateWithDates(dates).mutateWithUpdatedData(Date::now()).mutateWithError(std::nullopt).mutateWithState(1);
    });
    if (enabled) p_callEndBlock(error);
}

void KLVOfflineMapForecastService::didComplete(net::URLSession&, net::URLSessionTask& task,
                                               const std::optional<Error>& error) {
    // A completion without an error needs nothing here, because didFinishDownloading deals with
    // the file and calls the end block.
    if (!error || task.taskDescription() != kTaskDescription) return;
    if (p_mutatePack([&](const KLVOfflineMapForecast& p) { return p.mutateWithError(error); })) p_callEndBlock(error);
}

}  // namespace kelvra
