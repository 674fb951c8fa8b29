/*
 * Turns a bounding box into an unpacked tile file on disk. A region is stored first, then a server
 * is asked for its tile set, the archive is downloaded and unpacked into rootDir_, and the region
 * is saved again after each step, which also tells the listeners. p_handleRegions picks the next
 * step from the stored region alone, so work resumes after a restart. The sets requestingIDs_ and
 * downloadingURLs_ keep a step from starting twice; calls from other threads reach them through
 * onSessionQueue. A service must come from create(), which opens the session.
 */
#include "app/offline/klv_offline_map_service.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/categories/localized_string.h"
#include "app/categories/safe_values.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_api_request_builder.h"
#include "app/offline/klv_offline_region_db_service.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/timer.h"
#include "platform/store/archive.h"

namespace kelvra {

namespace fs = std::filesystem;

namespace {

Error offlineMapUnknownError() {
    return Error::make("NSCocoaErrorDomain", 2147483647L, YQLocalizedString::stringForKey("unknown_error"));
}

Error offlineMapFileError(const std::string& description) {
    return Error::make("NSCocoaErrorDomain", 4, description);
}

// A tile set may unpack to twice the size the server announced for it, and 64 KiB more; nothing
// bounds one without an announced size but the free space.
constexpr std::uint64_t kUnpackSlack = 64 * 1024;

// For 10 MiB announced the bound is 20 MiB + 64 KiB. Comparing with bound / 2 before doubling
// keeps the product from overflowing; an announced size of zero, or one of at least half the
// default maximum, leaves that default. Free space, where it is known, then caps the result.
std::uint64_t offlineMapUnpackBound(std::uint64_t announcedBytes, const fs::path& rootDir) {
    std::uint64_t bound = store::UnpackOptions{}.maxBytes;
    if (announcedBytes > 0 && announcedBytes < bound / 2) bound = announcedBytes * 2 + kUnpackSlack;
    if (const auto free = Paths::freeBytes(rootDir)) bound = std::min(bound, *free);
    return bound;
}

// The base URL and a path below it, with exactly one "/" between them.
std::string offlineMapURLAppending(std::string base, std::string component) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::size_t start = 0;
    while (start < component.size() && component[start] == '/') ++start;
    // For example "base//" and "/a.zip" give "base/a.zip"; a component made of slashes alone gives
    // "base/".
    return base + "/" + component.substr(start);
}

}  // namespace

// Derives the local name from the last path component, without query, fragment, trailing slashes
// or ".zip": "maps/city.mbtiles.zip?v=2" gives "city.mbtiles". The archive must hold a file of
// exactly this name, as p_copyAndUnzipMbtiles looks for it. Callers must handle nullopt, the
// answer for a name that may not be used on disk.
std::optional<std::string> KLVOfflineMapFileName(const std::string& remoteFileURL) {
    std::string path = remoteFileURL.substr(0, remoteFileURL.find_first_of("?#"));
    while (!path.empty() && path.back() == '/') path.pop_back();
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    // The search restarts from the front after each cut, because a cut can join a new ".zip":
    // "a.z.zipip" becomes "a.zip" and then "a".
    for (auto at = name.find(".zip"); at != std::string::npos; at = name.find(".zip")) name.erase(at, 4);
    // The leading dot rules out "." and ".." as well as hidden files. By default the region
    // database is given the same directory, so names that begin with its file name are refused
    // too; a tile set must not replace it or a file named after it.
    if (name.empty() || name.front() == '.' || name.rfind(KLVOfflineRegionDBService::kFileName, 0) == 0)
        return std::nullopt;
    // Read as unsigned, so UTF-8 bytes from 0x80 up pass; as negative chars they would fall below
    // 0x20 and be refused.
    for (const unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return std::nullopt;
    return name;
}

// ---- tile-set client

KLVOfflineMapAPIService::KLVOfflineMapAPIService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder, KLVAPI* api)
    : requestBuilder_(requestBuilder ? std::move(requestBuilder) : KLVAPIRequestBuilder::sharedInstance()),
      api_(api ? api : &KLVAPI::sharedApi()) {}

// Ends in one of the two callbacks: success needs a "response" object with an "mbtiles-set" entry
// that yields a usable file name. A reply of another shape becomes the unknown error.
void KLVOfflineMapAPIService::generateOfflineMapForBBox(const KLVBBox& bbox,
                                                        std::function<void(const KLVOfflineRegionAPIResponse&)> success,
                                                        std::function<void(const Error&)> failure) {
    auto request = requestBuilder_->generateOfflineMapForBBoxString(KLVBBoxString(bbox), kMaxZoom);
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "[OFFLINE_MAP] Sending request %@", request.url);
    // Read before sending, so the relative path in the reply is joined to the base URL that was
    // set when the request was made.
    const std::string mapBaseURL = requestBuilder_->instanceConfig()->mapBaseURL();
    api_->sendRequest(
        request,
        [success, failure, mapBaseURL](const std::optional<nlohmann::json>& reply) {
            // Points into reply, so it is valid only during this callback; parsed holds its own
            // strings and numbers.
            const nlohmann::json* response = nullptr;
            if (reply && reply->is_object()) {
                const auto it = reply->find("response");
                if (it != reply->end() && it->is_object()) response = &*it;
            }
            // With no response the iterator is a placeholder; the next line tests response first
            // and so never compares it.
            const auto set = response ? response->find("mbtiles-set") : nlohmann::json::const_iterator();
            if (!response || set == response->end()) return failure(offlineMapUnknownError());
            KLVOfflineRegionAPIResponse parsed;
            parsed.mbtilesURL = offlineMapURLAppending(mapBaseURL, stringValueSafe(*set));
            // Checked here already, so a region does not get a remote URL that could not be stored
            // under a local name after the download.
            if (!KLVOfflineMapFileName(parsed.mbtilesURL)) return failure(offlineMapUnknownError());
            parsed.mapVersion = stringValueSafe(response->value("map-version", nlohmann::json()));
            // A negative size becomes 0, which the size bounds read as "not announced"; a plain
            // cast would turn -1 into the largest 64-bit number.
            const auto bytes = [&](const char* key) {
                const auto v = integerValueSafe(response->value(key, nlohmann::json()));
                return v < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(v);
            };
            parsed.filesizeBytes = bytes("filesize-bytes");
            parsed.zipfilesizeBytes = bytes("zip-filesize-bytes");
            success(parsed);
        },
        [failure](const Error& error) { failure(error); });
}

// ---- service

std::shared_ptr<KLVOfflineMapService> KLVOfflineMapService::sharedInstance() {
    // Made once, on first use, and registered so that code knowing only the interface can reach it
    // through madeSharedService. It is null if create() could not open the session.
    static const auto instance = [] {
        auto service = create({});
        KLVOfflineMapServiceInterface::setMadeSharedService(service);
        return service;
    }();
    return instance;
}

// The default database service is built from rootDir_, so rootDir_ must stay declared before
// dbService_ in the class: members are initialised in the order of their declaration.
KLVOfflineMapService::KLVOfflineMapService(Key, Options options)
    : rootDir_(options.rootDir.empty() ? Paths::documentsDirectory() / "offline" : std::move(options.rootDir)),
      apiService_(options.apiService ? std::move(options.apiService) : std::make_shared<KLVOfflineMapAPIService>()),
      dbService_(options.dbService ? std::move(options.dbService)
                                   : std::make_shared<KLVOfflineRegionDBService>(rootDir_)),
      sessionConfiguration_(std::move(options.sessionConfiguration)) {}

// Construction has two steps because the session takes the service as a shared pointer, and
// weak_from_this works only once one exists; neither is possible inside the constructor. Returns
// null when no session can be opened.
std::shared_ptr<KLVOfflineMapService> KLVOfflineMapService::create(Options options) {
    auto service = std::make_shared<KLVOfflineMapService>(Key{}, std::move(options));
    std::error_code ec;
    if (!fs::exists(service->rootDir_, ec)) fs::create_directories(service->rootDir_, ec);
    service->urlSession_ = net::URLSession::create(service->sessionConfiguration_, service);
    if (!service->urlSession_) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[OFFLINE_MAP] %@", std::string("the transfer session cannot be opened"));
        return nullptr;
    }
    std::weak_ptr<KLVOfflineMapService> weak = service;
    // Downloads left running by an earlier service are listed first. With their URLs in
    // downloadingURLs_, the pass over the stored regions does not start them a second time.
    service->urlSession_->getAllTasks([weak](std::vector<std::shared_ptr<net::URLSessionTask>> tasks) {
        auto self = weak.lock();
        if (!self) return;
        for (const auto& task : tasks)
            if (task->kind() == net::URLSessionTaskKind::Download)
                self->downloadingURLs_.insert(task->originalRequest().url);
        // Must be set before the pass, as p_handleRegions returns at once without it. Regions
        // added before this point are already in the database and are picked up here.
        self->readyForWorking_ = true;
        self->p_handleRegions(self->dbService_->regions());
    });
    return service;
}

// urlSession_ is null when create() failed to open one.
KLVOfflineMapService::~KLVOfflineMapService() {
    // The downloads go on in the session's store; a new service with the same identifier resumes them.
    if (urlSession_) urlSession_->finishTasksAndInvalidate();
}

// The work holds the service weakly: waiting work does not prolong its life and is dropped once it
// is gone.
void KLVOfflineMapService::onSessionQueue(std::function<void(KLVOfflineMapService&)> work) {
    std::weak_ptr<KLVOfflineMapService> weak = weak_from_this();
    urlSession_->delegateQueue().async([weak, work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

void KLVOfflineMapService::addDelegate(const std::shared_ptr<KLVOfflineMapServiceDelegate>& delegate) {
    delegate_.addTarget(delegate);
}

void KLVOfflineMapService::removeDelegate(const KLVOfflineMapServiceDelegate* delegate) {
    delegate_.removeTarget(delegate);
}

std::vector<KLVOfflineRegion> KLVOfflineMapService::regions() { return dbService_->regions(); }

// Stores first, then notifies, so a listener that asks for regions() finds the new state.
// Listeners run on the thread of the caller, which is often the session's queue.
void KLVOfflineMapService::saveRegion(const KLVOfflineRegion& region) {
    dbService_->saveRegion(region);
    for (const auto& listener : delegate_.snapshot()) listener->offlineMapServiceDidUpdateRegion(*this, region);
}

// The region is stored before this returns, so the caller can look it up at once; only the request
// to the server waits for the session's queue.
KLVOfflineRegion KLVOfflineMapService::addRegionWithBBox(const KLVBBox& bbox) {
    KLVOfflineRegion region(uuidString(), bbox);
    saveRegion(region);
    onSessionQueue([region](KLVOfflineMapService& self) { self.p_handleRegions({region}); });
    return region;
}

// The stored region decides the step: a local file means done, no remote URL means ask the server,
// and a remote URL without a local file means download, unless that URL is already under way.
// Calling it again with the same regions is therefore harmless.
void KLVOfflineMapService::p_handleRegions(const std::vector<KLVOfflineRegion>& regions) {
    if (!readyForWorking_) return;
    for (const auto& region : regions) {
        if (region.localFileURL()) continue;  // ready
        if (!region.remoteFileURL())
            p_generateMapForRegionWithIdentifier(region.identifier());
        else if (!downloadingURLs_.count(*region.remoteFileURL()))
            p_startDownloadingRegionWithIdentifier(region.identifier());
    }
}

void KLVOfflineMapService::p_generateMapForRegionWithIdentifier(const std::string& identifier) {
    const auto region = dbService_->regionByID(identifier);
    // The region is looked up first, so an unknown identifier is not left in requestingIDs_. A
    // failed insert means that a request for it is already running.
    if (!region || !requestingIDs_.insert(identifier).second) return;
    std::weak_ptr<KLVOfflineMapService> weak = weak_from_this();
    apiService_->generateOfflineMapForBBox(
        region->bbox(),
        [weak, identifier](const KLVOfflineRegionAPIResponse& response) {
            if (auto self = weak.lock())
                self->onSessionQueue([identifier, response](KLVOfflineMapService& s) {
                    // Released before the lookup, so the identifier is free again even when the
                    // region was deleted in the meantime.
                    s.requestingIDs_.erase(identifier);
                    // Read again instead of using the copy from before the request: the region may
                    // have been deleted or changed while the server worked, and saving the old
                    // copy would undo that.
                    const auto current = s.dbService_->regionByID(identifier);
                    if (!current) return;
                    const auto updated = current->mutateWithAPIResponse(response);
                    s.saveRegion(updated);
                    // Sends the region round again; now that it has a remote URL, this starts the
                    // download.
                    s.p_handleRegions({updated});
                });
        },
        [weak, identifier](const Error& error) {
            if (auto self = weak.lock())
                self->onSessionQueue([identifier, error](KLVOfflineMapService& s) {
                    // A failed request is stored with the region and not repeated at once; the
                    // region is asked for again when p_handleRegions next sees it.
                    s.requestingIDs_.erase(identifier);
                    if (const auto current = s.dbService_->regionByID(identifier))
                        s.saveRegion(current->mutateWithError(&error));
                });
        });
}

// Caps the body of a download at twice the announced size plus kPackBoundMargin, or at a fixed
// limit when nothing was announced. The test is solved for the announced size, so it cannot
// overflow itself; where the sum would not fit, the largest int64 is returned.
std::int64_t KLVOfflineMapService::maximumDownloadBytes(std::uint64_t announcedZipBytes) {
    if (announcedZipBytes == 0) return kMaxUnannouncedPackBytes;
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (announcedZipBytes > (kLargest - kPackBoundMargin) / 2) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(2 * announcedZipBytes) + kPackBoundMargin;
}

void KLVOfflineMapService::p_startDownloadingRegionWithIdentifier(const std::string& identifier) {
    const auto region = dbService_->regionByID(identifier);
    if (!region || !region->remoteFileURL()) return;
    // Entered before the task is resumed, because didWriteData drops notices whose URL is not in
    // the set.
    downloadingURLs_.insert(*region->remoteFileURL());
    net::URLRequest request(*region->remoteFileURL());
    request.maximumBodyBytes = maximumDownloadBytes(region->zipExpectedBytes());
    auto task = urlSession_->downloadTask(std::move(request));
    // The description carries the identifier; it is how the session callbacks find the region that
    // a task belongs to.
    task->setTaskDescription(region->identifier());
    task->resume();
}

// Saves progress at a limited rate. With a save at 0 ms, a count at 30 ms is parked and a timer
// set for the remaining 70 ms; a count at 60 ms only replaces the parked one, and the timer saves
// it at 100 ms.
void KLVOfflineMapService::didWriteData(net::URLSession&, net::URLSessionTask& task, std::int64_t,
                                        std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) {
    const auto region = dbService_->regionByID(task.taskDescription());
    // Late notices for a deleted region or a stopped download end here.
    if (!region || !downloadingURLs_.count(task.originalRequest().url)) return;
    // One save (a write transaction and a round of listeners) per region and 100 ms at most; the
    // notice of the last bytes is always saved, so that a bar ends full.
    // A count that comes too soon is saved when the interval is over (a transfer may pause).
    const bool whole = totalBytesExpectedToWrite > 0 && totalBytesWritten >= totalBytesExpectedToWrite;
    const std::string id = region->identifier();
    const auto received = totalBytesWritten < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(totalBytesWritten);
    const double now = Clock::current().now();
    // A new identifier starts at 0, which stands for "never saved", so the first notice of a
    // download is saved at once.
    auto& last = lastProgressSave_[id];
    if (last != 0 && now - last < kProgressInterval && !whole) {
        pendingProgress_[id] = received;
        if (!progressTimers_.count(id)) {
            std::weak_ptr<KLVOfflineMapService> weak = weak_from_this();
            progressTimers_[id] = Timer::scheduled(kProgressInterval - (now - last), false, urlSession_->delegateQueue(),
                                                   [weak, id] {
                                                       if (auto self = weak.lock()) self->p_savePendingProgress(id);
                                                   });
        }
        return;
    }
    last = now;
    // A timer may still be waiting from an earlier count; without a parked count it finds nothing
    // to save and cannot put an older number over this one.
    pendingProgress_.erase(id);
    saveRegion(region->mutateWithReceivedBytes(received).mutateWithError(nullptr));
}

void KLVOfflineMapService::p_savePendingProgress(const std::string& identifier) {
    // The fired timer is dropped first, so that the next count that comes too soon can schedule a
    // new one.
    progressTimers_.erase(identifier);
    const auto pending = pendingProgress_.find(identifier);
    if (pending == pendingProgress_.end()) return;
    const std::uint64_t received = pending->second;
    pendingProgress_.erase(pending);
    const auto region = dbService_->regionByID(identifier);
    // The region may have been deleted, finished or stopped while the timer ran; progress saved
    // now would overwrite its final state.
    if (!region || region->localFileURL() || !region->remoteFileURL() || !downloadingURLs_.count(*region->remoteFileURL()))
        return;
    lastProgressSave_[identifier] = Clock::current().now();
    saveRegion(region->mutateWithReceivedBytes(received).mutateWithError(nullptr));
}

// Called when a download ends, well or badly. It cancels the waiting timer, and by clearing the
// last save time lets a new download of the region report its first count at once.
void KLVOfflineMapService::p_forgetProgress(const std::string& identifier) {
    lastProgressSave_.erase(identifier);
    pendingProgress_.erase(identifier);
    if (const auto timer = progressTimers_.find(identifier); timer != progressTimers_.end()) {
        if (timer->second) timer->second->invalidate();
        progressTimers_.erase(timer);
    }
}

// Handles the file before it returns: checks the status, unpacks, saves the region with either its
// local path or the error, and then reports the end of the download.
void KLVOfflineMapService::didFinishDownloading(net::URLSession&, net::URLSessionTask& task,
                                                const fs::path& location) {
    const auto region = dbService_->regionByID(task.taskDescription());
    if (!region) return;
    p_forgetProgress(region->identifier());
    const std::string remote = region->remoteFileURL().value_or(task.originalRequest().url);
    downloadingURLs_.erase(remote);
    const auto name = KLVOfflineMapFileName(remote);
    // An error page is no tile set: only a successful reply is unpacked.
    const long status = task.response() ? task.response()->statusCode : 0;
    // Starts as the unknown error, which stands if the reply was successful but the URL gives no
    // usable file name. A missing response counts as status 0 and so as a failure.
    Result<std::string> unpacked = offlineMapUnknownError();
    if (status < 200 || status > 299) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[OFFLINE_MAP] Download of region %@ answered HTTP %ld", region->identifier(), status);
        unpacked = Error::make("NSURLErrorDomain", net::kURLErrorBadServerResponse, "The server answered HTTP " + std::to_string(status));
    } else if (name) {
        unpacked = p_copyAndUnzipMbtiles(location, *name, region->expectedBytes());
    }
    std::optional<Error> failure;
    if (unpacked) {
        saveRegion(region->mutateWithLocalFileURL(rootDir_ / *unpacked).mutateWithError(nullptr));
    } else {
        failure = unpacked.error();
        saveRegion(region->mutateWithError(&*failure));
    }
    // Comes after the save, so the outcome is in the database before the completion block runs.
    p_finishedDownload(failure);
}

// Works with names beside the final file: for "city.mbtiles" these are "city.mbtiles.zip", the
// folder "city.mbtiles-tmp" and, if needed, "city.mbtiles-part". The final name is touched only by
// a rename at the end, so a failed unpacking leaves an earlier tile set in place. Returns the file
// name, not the path.
Result<std::string> KLVOfflineMapService::p_copyAndUnzipMbtiles(const fs::path& downloaded,
                                                                 const std::string& filename,
                                                                 std::uint64_t announcedBytes) {
    const fs::path base = rootDir_ / filename;
    const fs::path zip = rootDir_ / (filename + ".zip");
    const fs::path tmp = rootDir_ / (filename + "-tmp");
    std::error_code ec;
    fs::copy_file(downloaded, zip, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Error %@", ec.message());
        return offlineMapFileError(ec.message());
    }
    // A folder left by an interrupted run could still hold a file of the right name, which would
    // pass for the content of this archive.
    fs::remove_all(tmp, ec);
    store::UnpackOptions options;
    options.maxBytes = offlineMapUnpackBound(announcedBytes, rootDir_);
    auto report = store::unpackArchive(zip, tmp, options);
    Result<std::string> outcome = filename;
    if (!report) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[OFFLINE_MAP] Can't unpack %@ (announced %@ bytes, at most %@ unpacked): %@", filename,
                      std::to_string(announcedBytes), std::to_string(options.maxBytes), report.error().description);
        outcome = report.error();
    } else {
        if (!report->refused.empty())
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[OFFLINE_MAP] %@ entries of %@ refused, the first: %@",
                          std::to_string(report->refused.size()), filename, report->refused.front());
        // Only a regular file of that name at the archive's top level; it replaces a file left
        // there earlier in one rename, so the base path never holds a half-written tile set.
        const fs::path unpackedFile = tmp / filename;
        // symlink_status does not follow links, so a link of that name is not taken for the file;
        // a missing entry fails the test as well.
        if (!fs::is_regular_file(fs::symlink_status(unpackedFile, ec))) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[OFFLINE_MAP] The archive holds no file named %@", filename);
            outcome = offlineMapFileError("The archive holds no file named " + filename);
        } else {
            fs::rename(unpackedFile, base, ec);
            if (ec) {
                // If the direct rename fails, the file is copied next to its target first and
                // renamed from there, so base is still replaced in one step.
                const fs::path part = rootDir_ / (filename + "-part");
                std::error_code copyError;
                fs::copy_file(unpackedFile, part, fs::copy_options::overwrite_existing, copyError);
                if (!copyError) fs::rename(part, base, copyError);
                if (copyError) {
                    fs::remove(part, ec);
                    outcome = offlineMapFileError(copyError.message());
                }
            }
        }
    }
    // Reached by success and by failed unpacking alike; errors from this cleanup do not change the
    // outcome.
    fs::remove(zip, ec);
    fs::remove_all(tmp, ec);
    return outcome;
}

void KLVOfflineMapService::p_finishedDownload(const std::optional<Error>& error) {
    if (!endDownloadingCompletionBlock_) return;
    // Called once: the system's completion handler behind it must not run twice.
    auto block = std::move(endDownloadingCompletionBlock_);
    // A moved-from std::function has no promised state, so it is emptied explicitly for the test
    // at the top.
    endDownloadingCompletionBlock_ = nullptr;
    block(error);
}

// Acts on failures only, since didFinishDownloading has already dealt with a download that
// succeeded. A task cancelled because its region was removed finds no region here and leaves no
// error behind.
void KLVOfflineMapService::didComplete(net::URLSession&, net::URLSessionTask& task, const std::optional<Error>& error) {
    if (!error) return;
    const auto region = dbService_->regionByID(task.taskDescription());
    if (!region) return;
    p_forgetProgress(region->identifier());
    if (region->remoteFileURL()) downloadingURLs_.erase(*region->remoteFileURL());
    KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[OFFLINE_MAP] Download of region %@ failed: %@", region->identifier(), error->description);
    saveRegion(region->mutateWithError(&*error));
}

// The region is read before its row is deleted, because its file, its download and the listeners
// still need it. A file that cannot be deleted is logged and the row goes anyway. Listeners are
// told even for an unknown identifier, then with an empty region.
void KLVOfflineMapService::removeRegionWithIdentifier(const std::string& identifier) {
    if (identifier.empty()) return;
    const auto region = dbService_->regionByID(identifier);
    if (region && region->localFileURL()) {
        std::error_code ec;
        fs::remove(*region->localFileURL(), ec);
        if (ec) KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[OFFLINE_MAP] %@", ec.message());
    }
    dbService_->deleteRegionWithID(identifier);
    if (region && region->remoteFileURL())
        onSessionQueue([region](KLVOfflineMapService& self) {
            // Checked on the session's queue, where a download may have ended since the call was
            // made.
            if (self.downloadingURLs_.count(*region->remoteFileURL())) self.p_stopDownloadingForRegion(*region);
        });
    for (const auto& listener : delegate_.snapshot()) listener->offlineMapServiceDidDeleteRegion(*this, region);
}

// Cancels the first download of this URL. The URL is taken out of the set here because didComplete
// no longer finds the deleted region and returns before its own erase; left in, it would block a
// later download of the same URL.
void KLVOfflineMapService::p_stopDownloadingForRegion(const KLVOfflineRegion& region) {
    const std::string url = region.remoteFileURL().value_or("");
    std::weak_ptr<KLVOfflineMapService> weak = weak_from_this();
    urlSession_->getAllTasks([weak, url](std::vector<std::shared_ptr<net::URLSessionTask>> tasks) {
        auto self = weak.lock();
        if (!self) return;
        for (const auto& task : tasks) {
            if (task->kind() != net::URLSessionTaskKind::Download || task->originalRequest().url != url) continue;
            task->cancel();
            self->downloadingURLs_.erase(url);
            break;
        }
    });
}

// With no download under way the block is called straight away without an error, as no later end
// of a download would call it. The lambda is mutable so that the captured block can be moved out.
void KLVOfflineMapService::setEndDownloadingCompletionBlock(std::function<void(const std::optional<Error>&)> block) {
    onSessionQueue([block = std::move(block)](KLVOfflineMapService& self) mutable {
        self.endDownloadingCompletionBlock_ = std::move(block);
        if (self.downloadingURLs_.empty()) self.p_finishedDownload(std::nullopt);
    });
}

}  // namespace kelvra
