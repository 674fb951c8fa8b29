#pragma once
// The catalogue service through which screens and widgets find spots and weather stations in the
// spots database: by identifier, by free text, by popularity, inside a coordinate box and nearest
// to a position; it also fetches a single spot from the backend. Everything it hands out is a
// `KLVSpotViewModel` (or a list of them), never an entity.
//
// Queues: text searches, box queries and nearest lookups run one at a time on `searchSpotQueue`;
// popular lists on `popularSpotQueue`. Each block is called once, on the queue's background
// thread (never forced onto the main thread); an operation cancelled before it starts calls
// nothing. A text search first cancels the search queue's pending operations (an earlier search,
// a box query, a nearest lookup), a popular list those of the popular queue; an operation already
// running completes and calls its block. Box queries and nearest lookups cancel nothing.
//
// What the data source needs from elsewhere comes through `Dependencies`: the search engine (the
// shared KLVSearchSpotEngine unless given), the session's activity mask and launch count, the two
// A/B flags of the popular list, and the backend request of a single spot.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/search/model/klv_search_spot_engine_interface.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/error.h"
#include "platform/foundation/operation_queue.h"

namespace kelvra {

// Search types: which kinds a query returns.
enum KLVSearchType : std::int64_t { KLVSearchTypeAll = 0, KLVSearchTypeSpots = 1, KLVSearchTypeMeteostations = 2 };

class KLVSpotDataSource {
public:
    using SearchFunction = std::function<KLVSearchResults(const std::string& query)>;
    // Sends the backend's "getSpot" request for the spot id and calls exactly one of the blocks
    // with the decoded reply or the client's error (on the client's completion thread).
    using SpotRequest = std::function<void(const std::string& spotID,
                                           std::function<void(const nlohmann::json& reply)> success,
                                           std::function<void(const Error& error)> failure)>;

    struct Dependencies {
        std::shared_ptr<KLVSearchSpotEngineInterface> engine;  // none: the shared engine
        SearchFunction search;                             // hits from elsewhere in place of the engine's
        std::function<std::int32_t()> activityMask;        // spot-type mask of the user's activities
        std::function<std::int64_t()> numberOfLaunches;    // the session's launch count
        std::function<bool()> abPopularFirstLaunch;        // A/B flag
        std::function<bool()> abPopularFirstLaunchForced;  // A/B flag
        SpotRequest loadSpot;                              // the backend client's "getSpot"
    };

    using ListBlock = std::function<void(const std::vector<KLVSpotViewModel>& list)>;
    using SearchBlock = std::function<void(const std::vector<KLVSpotViewModel>& list, const std::string& query)>;
    using BoxBlock = std::function<void(const std::vector<KLVSpotViewModel>& list, KLVCoordinate2D fromCoord,
                                        KLVCoordinate2D toCoord)>;
    using SpotBlock = std::function<void(const std::optional<KLVSpotViewModel>& spot)>;

    static KLVSpotDataSource& sharedDataSource();

    explicit KLVSpotDataSource(Dependencies dependencies = {});
    ~KLVSpotDataSource();
    KLVSpotDataSource(const KLVSpotDataSource&) = delete;
    KLVSpotDataSource& operator=(const KLVSpotDataSource&) = delete;

    // Replaces the dependencies for operations queued from now on.
    void setDependencies(Dependencies dependencies);
    // The dependencies now (a copy), to change some and set them again.
    Dependencies dependencies() const;

    OperationQueue& searchSpotQueue() { return searchSpotQueue_; }
    OperationQueue& popularSpotQueue() { return popularSpotQueue_; }

    // Synchronous, on the caller's thread: the stored spot whose id is the text's integer value
    // (text that is not a number looks up 0), or the station with that id.
    std::optional<KLVSpotViewModel> spotByID(const std::string& spotID) const;
    std::optional<KLVSpotViewModel> meteostationByID(const std::string& meteostationID) const;

    void searchSpotsByQuery(const std::string& query, const std::vector<KLVSpotViewModelSortDescriptor>& sortDescriptors,
                            std::int64_t type, SearchBlock successBlock);
    // `limit` 0: no limit.
    void searchPopularWithType(std::int64_t type, std::size_t limit, ListBlock successBlock);
    // South-west and north-east corners.
    void spotsByFromCoord(KLVCoordinate2D fromCoord, KLVCoordinate2D toCoord, BoxBlock successBlock);
    void loadSpotWithSpotID(const std::string& spotID, std::function<void(const KLVSpotViewModel&)> successBlock,
                            std::function<void(const Error&)> errorBlock);
    void findNearbySmartSpot(KLVCoordinate2D location, SpotBlock successBlock);
    void findNearbySpot(KLVCoordinate2D location, SpotBlock successBlock);
    void findNearbyMeteostationsFromCoordinate(KLVCoordinate2D coordinate, ListBlock successBlock);

    // ---- The work of the operations, synchronous on the calling thread (its spots database)

    // What one text search does (the operation of `searchSpotsByQuery`): the hits of the query,
    // by weight, each run of one weight ordered by the descriptors, the stored entities of the
    // first 300 that the type takes. The engine ranks and cuts the hits itself when the
    // descriptors are none or `KLVSpotSortByFavCount` alone (the favourite counts sit in its
    // index): then only the entities returned are read. Other descriptors, or hits from
    // `dependencies.search`, go through `groupedSearchResults`.
    static std::vector<KLVSpotViewModel> textSearch(const std::string& query,
                                                    const std::vector<KLVSpotViewModelSortDescriptor>& sortDescriptors,
                                                    std::int64_t type, const Dependencies& dependencies = {});
    // Groups the hits by weight: each group (hits of one weight) sorted by the descriptors, the
    // groups in the hits' order; the first 300 results. A group is read whole when it is needed.
    // The lookups take the identifiers of one group at once and answer in the same order.
    using BatchLookup = std::function<std::vector<std::optional<KLVSpotViewModel>>(const std::vector<std::string>& ids)>;
    static std::vector<KLVSpotViewModel> groupedSearchResults(const std::vector<KLVSearchResultsItem>& hits,
                                                              const std::vector<KLVSpotViewModelSortDescriptor>& sortDescriptors,
                                                              std::int64_t type, const BatchLookup& spotLookup,
                                                              const BatchLookup& stationLookup);
    // The same with one lookup per identifier.
    static std::vector<KLVSpotViewModel> groupedSearchResults(
        const std::vector<KLVSearchResultsItem>& hits, const std::vector<KLVSpotViewModelSortDescriptor>& sortDescriptors,
        std::int64_t type, const std::function<std::optional<KLVSpotViewModel>(const std::string&)>& spotLookup,
        const std::function<std::optional<KLVSpotViewModel>(const std::string&)>& stationLookup);
    // The stored spots and stations of a group, read with one query each, from the calling
    // thread's spots database.
    static std::vector<std::optional<KLVSpotViewModel>> storedSpots(const std::vector<std::string>& ids);
    static std::vector<std::optional<KLVSpotViewModel>> storedStations(const std::vector<std::string>& ids);
    // The popular list from the stored spots and stations.
    std::vector<KLVSpotViewModel> popularList(std::int64_t type, std::size_t limit) const;
    // Spots with 2 or more favourites, then enabled stations, inside the box.
    static std::vector<KLVSpotViewModel> spotsInBox(KLVCoordinate2D fromCoord, KLVCoordinate2D toCoord);

    // The box rule: longitudes clamped to -180...180; a box whose clamped longitudes differ by
    // more than 180 degrees (as 32-bit floats) crosses the antimeridian.
    struct Box {
        double south, west, north, east;
        bool crossesAntimeridian;
    };
    static Box boxFromCoords(KLVCoordinate2D fromCoord, KLVCoordinate2D toCoord);

    // The view model of a "getSpot" reply, or none when the reply has no spot.
    static std::optional<KLVSpotViewModel> spotViewModelFromReply(const nlohmann::json& reply);

private:
    mutable std::mutex mutex_;
    Dependencies dependencies_;
    OperationQueue searchSpotQueue_;
    OperationQueue popularSpotQueue_;
};

// The error of a synchronisation reply that cannot be read: domain "KLVSpotSyncErrorDomain",
// code 2147483647, the localised "unknown_error".
Error klv_spotSyncUndefinedError();

// The backend refused the spot asked for by id (an error envelope in place of the spot), or found
// none (an empty spot list in a successful reply): domain
// "KLVSpotSyncErrorDomain", code 404, the localised "spot_not_found".
constexpr long kKLVSpotNotFoundErrorCode = 404;
Error klv_spotNotFoundError();

}  // namespace kelvra
