#pragma once
// The spot search engine: finds spots and stations whose search texts hold the words of a query.
//
// A query is split into tokens as names are (KLVSpot::getTokensFromString); each token also
// stands for its Latin transliteration, so "Москва" finds "Moskva". A spot or station is a hit
// when every token matches, as the beginning of a word of its search name (" kite" in
// " snow kite spot snowkite ") or anywhere in its search aliases. Each token adds to the hit's
// weight: 3 for a whole word of the name, 2 for the beginning of a word of the name, 1 for an
// alias. Hits come ordered by weight, highest first, then by favourite count, highest first, then
// spots before stations, each in storage order.
//
// Queries are answered from an in-memory index of the stored search texts (klv_search_spot_index.h),
// loaded from the spots database on first use and built again when the engine indexes. Writers of
// spots and stations report what they changed (spotsDidChange); the next search reads those rows
// again instead of the whole database. A spots file replaced on disk is loaded afresh.
//
// Threads: `search` reads the calling thread's spots database; the rest may be called from any
// thread. Searches are serialised on the index.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/search/model/klv_search_spot_engine_interface.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

class KLVSearchSpotEngine final : public KLVSearchSpotEngineInterface {
public:
    // The shared engine; made on first use and installed as the data layer's engine.
    static std::shared_ptr<KLVSearchSpotEngine> sharedInstance();

    // `defaults` nullptr: the standard user defaults (where the index flag is kept).
    explicit KLVSearchSpotEngine(UserDefaults* defaults = nullptr);
    ~KLVSearchSpotEngine() override;

    KLVSearchResults search(const std::string& query) override;
    // Marks the index as not built and lets go of the in-memory index.
    void markClearedIndex() override;
    // When the index is marked as not built: recomputes the search names of every stored spot and
    // station (aliases are kept), marks it built and builds the in-memory index from them. Else
    // loads the in-memory index when there is none yet. A call while one runs does nothing.
    void indexingInNeeded() override;
    void spotsDidChange(const std::vector<std::int32_t>& spotIDs,
                        const std::vector<std::string>& meteostationIDs) override;

    // True while `indexingInNeeded` runs.
    bool indexing() const;
    // Bytes held by the in-memory index; 0 while none is loaded.
    std::size_t indexMemoryUsage() const;

private:
    struct State;
    UserDefaults* defaults_;
    std::unique_ptr<State> state_;
};

}  // namespace kelvra
