#pragma once
// Search hits and the interface of the spot search engine.
//
// The engine (app/search/klv_search_spot_engine.h) reads the spots database, so it sits above the
// data layer; the data layer reaches it through this interface. The engine installs itself as
// the shared engine when it is first made (KLVSearchSpotEngine::sharedInstance()).

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/user_defaults.h"

namespace kelvra {

struct KLVSearchResultsItem {
    std::string identifier;    // the spot id in decimal, or the station id
    std::int32_t spotType = 0; // 0 spot, 1 station
    std::int64_t weight = 0;   // higher is better
    friend bool operator==(const KLVSearchResultsItem&, const KLVSearchResultsItem&) = default;
};

std::ostream& operator<<(std::ostream& os, const KLVSearchResultsItem& item);

struct KLVSearchResults {
    std::vector<KLVSearchResultsItem> items;  // by weight, highest first
};

// Which hits a ranked search takes, how it orders each run of equal weight and where it stops.
struct KLVSearchRanking {
    bool spots = true;     // spot hits are taken
    bool stations = true;  // station hits are taken
    // Within one weight, the most favourites first; ties (and every hit without this) keep the
    // engine's order: spots before stations, each in storage order.
    bool byFavoriteCount = false;
    std::size_t limit = 0;  // at most this many hits
};

class KLVSearchSpotEngineInterface {
public:
    virtual ~KLVSearchSpotEngineInterface() = default;

    // The hits of a query, by weight, highest first. Reads the spots database of the calling
    // thread.
    virtual KLVSearchResults search(const std::string& query) = 0;
    // The first `ranking.limit` hits of the query that the ranking takes, by weight, highest
    // first, each weight in the ranking's order: what sorting the taken hits of `search` would
    // give, cut at the limit, without making the rest. None when the engine cannot rank; the
    // caller then ranks the hits of `search` itself. Reads the spots database of the calling
    // thread.
    virtual std::optional<KLVSearchResults> rankedSearch(const std::string& query, const KLVSearchRanking& ranking) {
        (void)query;
        (void)ranking;
        return std::nullopt;
    }
    // Marks the search index as not built (a persisted flag).
    virtual void markClearedIndex() = 0;
    // Rebuilds the search texts of every stored spot and station when the index is marked as
    // not built.
    virtual void indexingInNeeded() = 0;
    // Stored spots and stations were written or deleted (called once their transaction has
    // committed): the next search finds them as they are stored now.
    virtual void spotsDidChange(const std::vector<std::int32_t>& spotIDs,
                                const std::vector<std::string>& meteostationIDs) {
        (void)spotIDs;
        (void)meteostationIDs;
    }
    // Tells the shared engine, when one is installed.
    static void noteStoredSpotsChanged(const std::vector<std::int32_t>& spotIDs,
                                       const std::vector<std::string>& meteostationIDs);

    // The shared engine, or nullptr before one is installed. Thread-safe.
    static std::shared_ptr<KLVSearchSpotEngineInterface> shared();
    static void setShared(std::shared_ptr<KLVSearchSpotEngineInterface> engine);
};

// The persisted flag behind `markClearedIndex`: true while the search index is not built. Kept in
// the user defaults under "KLVSearchIndexCleared", so that it is set even before an engine is
// installed (the spots folder is emptied early at start-up).
class KLVSearchIndexFlag {
public:
    static constexpr const char* kKey = "KLVSearchIndexCleared";
    // `defaults` nullptr: the standard user defaults.
    static void markCleared(UserDefaults* defaults = nullptr);
    static void markBuilt(UserDefaults* defaults = nullptr);
    static bool isCleared(UserDefaults* defaults = nullptr);
};

}  // namespace kelvra
