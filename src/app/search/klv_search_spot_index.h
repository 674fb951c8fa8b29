#pragma once
// The in-memory index behind the spot search engine: the search texts of every stored spot and
// station, with a sorted table of the words of the search names (each with the entries it occurs
// in) and one contiguous buffer of the aliases.
//
// A query is answered as the engine defines it (klv_search_spot_engine.h): each token, and its
// Latin transliteration, matches the beginning of a word of a search name (weight 3 for the whole
// word, 2 for a beginning) or anywhere in the aliases (1); every token must match; hits come by
// weight, then favourite count, both highest first, then spots before stations, each kind in
// storage order. A word beginning is a prefix range of the word table; aliases are searched in
// their buffer. A query that extends the previous one (its last token typed further, or a token
// added) only re-weighs the previous hits.
//
// Storage order is the spots database's: spots by id, stations in the order they were first
// stored. Entries are added, replaced and removed one by one (a synchronisation's few rows)
// without building the whole index again.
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

    std::size_t size() const;
    // Bytes held by the index (its tables, texts and the scratch space of queries).
    std::size_t memoryUsage() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvra
