#pragma once
// The offline map regions' owner: takes a box from the user, asks the map-data server for an
// MBTiles tile set of it, downloads the zipped file in the named transfer session "offline-map"
// (which outlives the program and resumes by range), unpacks it into the offline root directory
// ("offline" in the documents directory) and keeps every region's record in the region store,
// telling its listeners after each change.
//
// Threads: `addRegionWithBBox`, `removeRegionWithIdentifier`, `regions` and the listener calls may
// come from any thread. Downloads, unpacking, the in-flight set and the readiness flag live on the
// session's serial queue; server replies hop to it before they change a region. Listeners are
// called on the queue where the change happened.
//
// The local file is named by the server: the last path component of the download address with
// every ".zip" removed, accepted only when it is not empty, starts neither with "." nor with
// "offline.realm", and holds no "/", "\" or control character. A reply that breaks the rule, has
// no "mbtiles-set" or no dictionary under "response" fails the region with "unknown_error".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/offline/klv_offline_map_service_interface.h"
#include "app/offline/klv_offline_region.h"
#include "app/ui_foundation/delegate_proxies.h"
#include "platform/net/url_session.h"

namespace kelvra {

class KLVAPI;
class KLVAPIRequestBuilder;
class Timer;
class KLVOfflineRegionDBServiceInterface;

class KLVOfflineMapAPIServiceInterface {
public:
    virtual ~KLVOfflineMapAPIServiceInterface() = default;
    // Exactly one block is called, on the backend client's callback queue.
    virtual void generateOfflineMapForBBox(const KLVBBox& bbox,
                                           std::function<void(const KLVOfflineRegionAPIResponse&)> success,
                                           std::function<void(const Error&)> failure) = 0;
};

class KLVOfflineMapAPIService final : public KLVOfflineMapAPIServiceInterface {
public:
    static constexpr int kMaxZoom = 10;

    // Null: the shared request builder and backend client.
    KLVOfflineMapAPIService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder = nullptr, KLVAPI* api = nullptr);
    void generateOfflineMapForBBox(const KLVBBox& bbox, std::function<void(const KLVOfflineRegionAPIResponse&)> success,
                                   std::function<void(const Error&)> failure) override;

private:
    std::shared_ptr<KLVAPIRequestBuilder> requestBuilder_;
    KLVAPI* api_;
};

// The name of the unpacked file for a download address, when it passes the rule above.
std::optional<std::string> KLVOfflineMapFileName(const std::string& remoteFileURL);

class KLVOfflineMapService final : public KLVOfflineMapServiceInterface,
                                   public net::URLSessionDelegate,
                                   public std::enable_shared_from_this<KLVOfflineMapService> {
public:
    static constexpr double kProgressInterval = 0.1;  // seconds between two progress saves of a region
    // The most bytes a region's download takes: twice the zip size the server announced and
    // kPackBoundMargin more, or kMaxUnannouncedPackBytes when it announced none.
    static constexpr std::int64_t kPackBoundMargin = 16ll * 1024 * 1024;
    static constexpr std::int64_t kMaxUnannouncedPackBytes = 1024ll * 1024 * 1024;
    static std::int64_t maximumDownloadBytes(std::uint64_t announcedZipBytes);

    struct Options {
        std::filesystem::path rootDir;  // empty: "offline" in the documents directory
        // empty storage directory: the session's default place
        net::URLSessionConfiguration sessionConfiguration = net::URLSessionConfiguration::background("offline-map");
        std::shared_ptr<KLVOfflineMapAPIServiceInterface> apiService;       // null: over the shared client
        std::shared_ptr<KLVOfflineRegionDBServiceInterface> dbService;      // null: the store over rootDir
    };

    // The one service of the process, made on the first call (start-up makes it).
    static std::shared_ptr<KLVOfflineMapService> sharedInstance();
    static const char* backgroundURLSessionIdentifier() { return "offline-map"; }

    // Makes the root directory, reopens the session and, once the session has listed its tasks,
    // resumes the work of every stored region. Null when the session cannot be opened.
    static std::shared_ptr<KLVOfflineMapService> create(Options options);
    ~KLVOfflineMapService() override;

    const std::filesystem::path& rootDir() const { return rootDir_; }

    void addDelegate(const std::shared_ptr<KLVOfflineMapServiceDelegate>& delegate) override;
    void removeDelegate(const KLVOfflineMapServiceDelegate* delegate) override;
    std::vector<KLVOfflineRegion> regions() override;
    KLVOfflineRegion addRegionWithBBox(const KLVBBox& bbox) override;
    void removeRegionWithIdentifier(const std::string& identifier) override;

    // Called (on the session's queue) after the next finished download has been handled, or at
    // once when no download is in flight; then forgotten.
    void setEndDownloadingCompletionBlock(std::function<void(const std::optional<Error>&)> block);

    // Stores the region and tells the listeners.
    void saveRegion(const KLVOfflineRegion& region);

    // Session events.
    void didWriteData(net::URLSession& session, net::URLSessionTask& task, std::int64_t bytesWritten,
                      std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) override;
    void didFinishDownloading(net::URLSession& session, net::URLSessionTask& task,
                              const std::filesystem::path& location) override;
    void didComplete(net::URLSession& session, net::URLSessionTask& task, const std::optional<Error>& error) override;

    struct Key {};
    KLVOfflineMapService(Key, Options options);

private:
    // On the session's queue.
    void p_handleRegions(const std::vector<KLVOfflineRegion>& regions);
    void p_generateMapForRegionWithIdentifier(const std::string& identifier);
    void p_startDownloadingRegionWithIdentifier(const std::string& identifier);
    void p_stopDownloadingForRegion(const KLVOfflineRegion& region);
    // Unpacks at most twice the announced size (and a little more), and no more than the free space.
    Result<std::string> p_copyAndUnzipMbtiles(const std::filesystem::path& downloaded, const std::string& filename,
                                              std::uint64_t announcedBytes);
    void p_finishedDownload(const std::optional<Error>& error);
    void onSessionQueue(std::function<void(KLVOfflineMapService&)> work);

    std::filesystem::path rootDir_;
    std::shared_ptr<KLVOfflineMapAPIServiceInterface> apiService_;
    std::shared_ptr<KLVOfflineRegionDBServiceInterface> dbService_;
    KLVMultidelegateProxy<KLVOfflineMapServiceDelegate> delegate_;
    net::URLSessionConfiguration sessionConfiguration_;
    std::shared_ptr<net::URLSession> urlSession_;
    // Session queue only.
    std::set<std::string> downloadingURLs_;
    // Regions whose tile set has been asked for and not answered yet: a region added while the
    // session lists its tasks reaches the pipeline twice, and must be asked once.
    std::set<std::string> requestingIDs_;
    bool readyForWorking_ = false;
    std::function<void(const std::optional<Error>&)> endDownloadingCompletionBlock_;
    std::map<std::string, double> lastProgressSave_;  // by region identifier
    // A count that came too soon after the last save, saved when the interval is over unless a
    // newer save comes first; by region identifier.
    std::map<std::string, std::uint64_t> pendingProgress_;
    std::map<std::string, std::shared_ptr<Timer>> progressTimers_;
    void p_savePendingProgress(const std::string& identifier);
    void p_forgetProgress(const std::string& identifier);
};

}  // namespace kelvra
