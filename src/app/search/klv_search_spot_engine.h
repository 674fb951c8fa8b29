#pragma once
// The spot search engine: finds spots and stations whose search texts hold the words of a query.
//
// A query is split into tokens as names are (KLVSpot::getTokensFromString); each token also
// stands for its Latin transliteration, so "Москва" finds "Moskva". A spot or station is a hit
// when every token matches, as the beginning of a word of its search name (" kite" in
// " snow kite spot snowkite ") or anywhere in its search aliases. Each token adds to the hit's
// weight: 3 for a whole word of the name, 2 for the beginning of a word of the name, 1 for an
// alias. Hits come ordered by weight, highest first, then by favourite count, highest first.
//
// Threads: `search` reads the calling thread's spots database; the rest may be called from any
// thread.

#include <memory>
#include <string>

#include "app/search/model/klv_search_spot_engine_interface.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

class KLVSearchSpotEngine final : public KLVSearchSpotEngineInterface {
public:
    // The shared engine; made on first use and installed as the data layer's engine.
    static std::shared_ptr<KLVSearchSpotEngine> sharedInstance();

    // `defaults` nullptr: the standard user defaults (where the index flag is kept).
    explicit KLVSearchSpotEngine(UserDefaults* defaults = nullptr) : defaults_(defaults) {}

    KLVSearchResults search(const std::string& query) override;
    void markClearedIndex() override;
    // Recomputes the search names of every stored spot and station (aliases are kept) when the
    // index is marked as not built, then marks it built.
    void indexingInNeeded() override;

private:
    UserDefaults* defaults_;
};

}  // namespace kelvra
