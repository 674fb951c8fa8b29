#pragma once
// The spot search engine: finds spots and stations whose search texts hold the words of a query.
//
// A query is split into tokens as names are (KLVSpot::getTokensFromString). Per token and kind, a
// hit whose search name has a word beginning with the token scores 10, one whose aliases have a
// word beginning with it 1 (tokens over 2 characters), one whose search name holds it elsewhere 5,
// one whose aliases hold it elsewhere 1 (3 characters or more); each of these field queries
// takes at most limit + 1 entities in storage order (limit 10,000 for tokens under 3 characters,
// else 3,000). Scores of the tokens add up (saturating at 255). Hits come by weight, highest
// first, then spots before stations, each in storage order.
//
// Queries are answered from an in-memory index of the stored search texts (klv_search_spot_index.h),
// loaded from the spots database in the background at start (or by the first search, on its
// thread, when it comes first) and built again when the engine indexes. Writers of
// spots and stations report what they changed (spotsDidChange); the next search reads those rows
// again instead of the whole database. A spots file replaced on disk is loaded afresh.
//
// Indexing fills the search texts of every stored spot and station: the search name from the
// name, the aliases from the built-in alias table "spots_alias.json" (ids to alias texts), in
// write transactions of 5,001 entities, on a background queue; one build runs at a time (a second
// call while one runs does nothing).
//
// Threads: `search` reads the calling thread's spots database; the rest may be called from any
// thread. Searches are serialised on the index.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/search/model/klv_search_spot_engine_interface.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {
class DispatchQueue;
}

namespace kelvra {

class KLVSearchSpotEngine final : public KLVSearchSpotEngineInterface {
public:
    // The shared engine; made on first use and installed as the data layer's engine.
    static std::shared_ptr<KLVSearchSpotEngine> sharedInstance();

    // `defaults` nullptr: the standard user defaults (where the index flag is kept);
    // `buildQueue` nullptr: the background global queue (where indexing runs).
    explicit KLVSearchSpotEngine(UserDefaults* defaults = nullptr, DispatchQueue* buildQueue = nullptr);
    ~KLVSearchSpotEngine() override;

    KLVSearchResults search(const std::string& query) override;
    // Ranked in the index, with the favourite counts it holds; only the hits returned are made.
    std::optional<KLVSearchResults> rankedSearch(const std::string& query, const KLVSearchRanking& ranking) override;
    // Marks the index as not built and lets go of the in-memory index.
    void markClearedIndex() override;
    // When the index is marked as not built: `indexingAllSpotsAndMeteostations`. Else
    // `loadIndexInBackground`.
    void indexingInNeeded() override;
    // When the index is built and none is in memory (nor queued): reads it from the store on the
    // build queue, so that the first search finds it ready. A search that comes first waits for
    // it on its own thread (searches never run on the main thread).
    void loadIndexInBackground();
    // Unless a build runs: queues one (search texts of every stored spot and station, the flag
    // marked built, the in-memory index made from them).
    void indexingAllSpotsAndMeteostations();
    // Where the alias table is read from (the bundled "spots_alias.json" by default).
    void setAliasFile(std::filesystem::path file);
    // The alias table of the last build that found one (an empty object before).
    nlohmann::json aliases() const;
    void spotsDidChange(const std::vector<std::int32_t>& spotIDs,
                        const std::vector<std::string>& meteostationIDs) override;

    // True while a build runs.
    bool indexing() const;
    // Bytes held by the in-memory index; 0 while none is loaded.
    std::size_t indexMemoryUsage() const;

private:
    struct State;
    // Runs the query on the index, made current first (loaded, or the reported changes read).
    template <class Query>
    KLVSearchResults p_withIndex(Query&& query);
    static void p_buildIndex(State& state, UserDefaults* defaults, const std::filesystem::path& aliasFile);

    UserDefaults* defaults_;
    DispatchQueue* buildQueue_;
    std::filesystem::path aliasFile_;
    std::shared_ptr<State> state_;
};

}  // namespace kelvra
