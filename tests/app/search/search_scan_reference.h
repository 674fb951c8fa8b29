#pragma once
// How the spot search engine answered before it had an index: every token of the query looked
// up in the search texts of the calling thread's spots database. The reference that the index
// is held to (tests) and measured against (benchmarks), with the generator of their catalogues.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/search/model/klv_search_spot_engine_interface.h"

namespace kelvra::testing {

// A small deterministic generator (splitmix64) for made-up catalogues.
struct Rng {
    std::uint64_t s;
    std::uint64_t next() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

struct ScanToken {
    std::vector<std::string> forms;
};

inline int scanTokenWeight(const ScanToken& token, const std::string& searchName, const std::string& aliases) {
    int best = 0;
    for (const auto& form : token.forms) {
        const std::string start = " " + form;
        for (std::size_t at = searchName.find(start); at != std::string::npos; at = searchName.find(start, at + 1)) {
            const std::size_t end = at + start.size();
            best = std::max(best, end < searchName.size() && searchName[end] == ' ' ? 3 : 2);
            if (best == 3) return best;
        }
        if (best == 0 && aliases.find(form) != std::string::npos) best = 1;
    }
    return best;
}

struct ScanHit {
    KLVSearchResultsItem item;
    std::int32_t favoriteCount;
};

// Rows whose search name holds the first token after a space, or whose aliases hold it; the
// weights settle the rest. False when the store cannot be read.
template <class Entity, class Identify>
bool scanKind(store::ObjectDatabase& db, const std::vector<ScanToken>& tokens, std::int32_t spotType,
              Identify identify, std::vector<ScanHit>& hits) {
    using store::field;
    const auto& first = tokens.front().forms;
    store::Predicate any =
        field("searchName").contains(" " + first.front()) || field("searchAliases").contains(first.front());
    for (std::size_t i = 1; i < first.size(); ++i) {
        any = any || field("searchName").contains(" " + first[i]) || field("searchAliases").contains(first[i]);
    }
    return db.objects<Entity>()
        .filter(any)
        .forEach([&](Entity&& e) {
            const std::string name = e.searchName.value_or("");
            const std::string aliases = e.searchAliases.value_or("");
            std::int64_t weight = 0;
            for (const auto& t : tokens) {
                const int w = scanTokenWeight(t, name, aliases);
                if (w == 0) return true;
                weight += w;
            }
            hits.push_back(ScanHit{KLVSearchResultsItem{identify(e), spotType, weight}, e.favoriteCount});
            return true;
        })
        .ok();
}

inline std::vector<KLVSearchResultsItem> scanSearch(const std::string& query) {
    std::vector<ScanToken> tokens;
    for (const auto& t : KLVSpot::getTokensFromString(query)) {
        if (!t.empty()) tokens.push_back(ScanToken{KLVSpot::extendTokensWithDiactricIntensitiveTokens({t})});
    }
    std::vector<KLVSearchResultsItem> out;
    if (tokens.empty()) return out;
    auto db = KLVRealmManager::realm();
    if (!db) return out;
    std::vector<ScanHit> hits;
    scanKind<KLVSpot>(*db, tokens, 0, [](const KLVSpot& s) { return s.ID(); }, hits);
    scanKind<KLVMeteostation>(*db, tokens, 1, [](const KLVMeteostation& s) { return s.meteostationID.value_or(""); },
                              hits);
    std::stable_sort(hits.begin(), hits.end(), [](const ScanHit& a, const ScanHit& b) {
        if (a.item.weight != b.item.weight) return a.item.weight > b.item.weight;
        return a.favoriteCount > b.favoriteCount;
    });
    for (auto& h : hits) out.push_back(std::move(h.item));
    return out;
}

}  // namespace kelvra::testing
