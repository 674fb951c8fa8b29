#pragma once
// How the spot search engine answers without its index: every token of the query run as field
// queries on the search texts of the calling thread's spots database. The reference that the index
// is held to (tests) and measured against (benchmarks), with the generator of their catalogues.

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

// The identifiers of one field query: entities of the kind whose field holds `text`, in storage
// order, stopping after limit + 1 of them.
template <class Entity, class Identify>
std::vector<std::string> scanFieldQuery(store::ObjectDatabase& db, const char* property, const std::string& text,
                                        std::size_t limit, Identify identify) {
    std::vector<std::string> ids;
    (void)db.objects<Entity>().filter(store::field(property).contains(text)).forEach([&](Entity&& e) {
        ids.push_back(identify(e));
        return ids.size() <= limit;
    });
    return ids;
}

// One kind's weights per identifier (in storage order of their first hit) over all tokens.
template <class Entity, class Identify>
void scanKind(store::ObjectDatabase& db, const std::vector<std::string>& tokens, std::int32_t spotType,
              Identify identify, std::vector<KLVSearchResultsItem>& out) {
    std::vector<KLVSearchResultsItem> items;
    std::unordered_map<std::string, std::size_t> at;
    auto add = [&](const std::string& id, std::int64_t w) {
        auto [it, added] = at.try_emplace(id, items.size());
        if (added) items.push_back(KLVSearchResultsItem{id, spotType, 0});
        auto& item = items[it->second];
        item.weight = std::min<std::int64_t>(255, item.weight + w);
    };
    for (const auto& t : tokens) {
        std::size_t length = 0;
        for (const char c : t) length += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        const std::size_t limit = length < 3 ? 10000 : 3000;
        std::unordered_set<std::string> seen;
        auto category = [&](const char* property, const std::string& text, std::int64_t w) {
            for (const auto& id : scanFieldQuery<Entity>(db, property, text, limit, identify)) {
                if (seen.insert(id).second) add(id, w);
            }
        };
        category("searchName", " " + t, 10);
        if (length > 2) category("searchAliases", " " + t, 1);
        category("searchName", t, 5);
        if (length >= 3) category("searchAliases", t, 1);
    }
    out.insert(out.end(), items.begin(), items.end());
}

// The hits as the spots database answers the engine's field queries: by weight, highest first,
// then spots before stations, each in storage order.
inline std::vector<KLVSearchResultsItem> scanSearch(const std::string& query) {
    std::vector<std::string> tokens;
    for (auto& t : KLVSpot::getTokensFromString(query)) {
        if (!t.empty()) tokens.push_back(std::move(t));
    }
    std::vector<KLVSearchResultsItem> out;
    if (tokens.empty()) return out;
    auto db = KLVRealmManager::realm();
    if (!db) return out;
    std::vector<KLVSearchResultsItem> spots, stations;
    scanKind<KLVSpot>(*db, tokens, 0, [](const KLVSpot& s) { return s.ID(); }, spots);
    scanKind<KLVMeteostation>(*db, tokens, 1, [](const KLVMeteostation& s) { return s.meteostationID.value_or(""); },
                              stations);
    // Storage order within each kind: spots by id, stations as the store holds them.
    std::stable_sort(spots.begin(), spots.end(), [](const auto& a, const auto& b) {
        return std::stoll(a.identifier) < std::stoll(b.identifier);
    });
    std::unordered_map<std::string, std::size_t> stationOrder;
    (void)db->objects<KLVMeteostation>().forEach([&](KLVMeteostation&& m) {
        stationOrder.emplace(m.meteostationID.value_or(""), stationOrder.size());
        return true;
    });
    auto placeOf = [&](const std::string& id) { return stationOrder[id]; };
    std::stable_sort(stations.begin(), stations.end(),
                     [&](const auto& a, const auto& b) { return placeOf(a.identifier) < placeOf(b.identifier); });
    out = std::move(spots);
    out.insert(out.end(), stations.begin(), stations.end());
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.weight > b.weight; });
    return out;
}

}  // namespace kelvra::testing
