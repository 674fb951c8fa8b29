#pragma once
// The in-memory index behind the spot search engine: the search texts of every stored spot and
// station, each kind in storage order, answered as the spots database would answer the engine's
// field queries.
//
// Per query token (lower-cased, split as names are; no diacritic folding) and per kind, four
// field queries, each a case- and accent-sensitive substring test that stops after limit + 1
// matches in storage order (limit 10,000 for tokens under 3 characters, else 3,000):
//   a. the search name holds " " + token      weight 10
//   b. the aliases hold " " + token           weight 1   (tokens over 2 characters)
//   c. the search name holds the token        weight 5
//   d. the aliases hold the token             weight 1   (tokens of 3 characters or more)
// An entry scores from the first of these that it is among; the scores of the tokens add up and
// saturate at 255. Hits come by weight, highest first, then spots before stations, each kind in
// storage order.
//
// Each entry keeps its favourite count, so that a ranked query orders a run of equal weight by it
// and makes only the hits it returns.
//
// Storage order is the spots database's: spots by id, stations in the order they were first
// stored. Entries are added, replaced and removed one by one (a synchronisation's few rows)
// without reading every text again; the next query then lays out the word lists afresh.
//
// Queries go through the words of the texts (split at spaces) and a sorted table of their
// suffixes, not through the texts: a keystroke costs about the number of entries it finds.
//
// Threads: none of its own; the caller serialises all use (the engine holds a lock).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/search/model/klv_search_spot_engine_interface.h"

namespace kelvra {

class KLVSearchSpotIndex {
public:
    enum class Kind : std::uint8_t { spot = 0, station = 1 };

    // One stored spot or station, as the index needs it.
    struct Entry {
        Kind kind = Kind::spot;
        std::int32_t spotID = 0;        // spots
        std::string meteostationID;     // stations
        std::int32_t favoriteCount = 0;
        std::optional<std::string> searchName;
        std::optional<std::string> searchAliases;
    };

    KLVSearchSpotIndex();
    ~KLVSearchSpotIndex();
    KLVSearchSpotIndex(KLVSearchSpotIndex&&) noexcept;
    KLVSearchSpotIndex& operator=(KLVSearchSpotIndex&&) noexcept;

    // The index of these entries; stations in their storage order.
    static KLVSearchSpotIndex build(std::vector<Entry> entries);

    // Adds the entry, or replaces the one of the same kind and identifier (a station keeps its
    // place in storage order).
    void upsert(const Entry& entry);
    void removeSpot(std::int32_t spotID);
    void removeStation(const std::string& meteostationID);

    KLVSearchResults search(const std::string& query);
    // The first hits that the ranking takes, in its order (favourite counts as the entries
    // held them); only those are made.
    KLVSearchResults search(const std::string& query, const KLVSearchRanking& ranking);

    std::size_t size() const;
    // Bytes held by the index (its tables, texts and the scratch space of queries).
    std::size_t memoryUsage() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvra
