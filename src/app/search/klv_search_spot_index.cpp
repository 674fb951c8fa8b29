#include "app/search/klv_search_spot_index.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <unordered_map>
#include <utility>

#include "app/data/klv_spot.h"

namespace kelvra {

namespace {

constexpr std::uint32_t kNoSlot = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kHighestWeight = 255;

// Characters of a UTF-8 text (bytes that do not continue a sequence).
std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// One query token with what its four field queries look for.
struct IndexQueryToken {
    std::string text;
    std::string wordStart;   // " " + text
    std::size_t limit = 0;   // the last position a field query takes (it yields limit + 1)
    bool aliasWordStart = false;
    bool aliasInside = false;
};

std::vector<IndexQueryToken> indexQueryTokens(const std::string& query) {
    std::vector<IndexQueryToken> out;
    for (auto& t : KLVSpot::getTokensFromString(query)) {
        if (t.empty()) continue;
        const std::size_t length = characterCount(t);
        IndexQueryToken token;
        token.limit = length < 3 ? 10000 : 3000;
        token.aliasWordStart = length > 2;
        token.aliasInside = length >= 3;
        token.wordStart = " " + t;
        token.text = std::move(t);
        out.push_back(std::move(token));
    }
    return out;
}

}  // namespace

// The index keeps the words of every field (its text split at spaces) and answers a token from
// them: a field holds " " + token exactly when one of its words begins with the token and a space
// precedes that word, and holds the token exactly when one of its words contains it (a token holds
// no space). The words that begin with or contain a token come from a sorted table of the
// suffixes of every distinct word; each word lists the entries whose name or aliases hold it, in
// storage order. A field query is then a bitmap over the entries of a kind, cut after its first
// limit + 1 entries: what a walk of the texts in storage order takes.
struct KLVSearchSpotIndex::Impl {
    struct Slot {
        bool live = false;
        Kind kind = Kind::spot;
        std::int64_t order = 0;  // the spot id, or the station's place in storage order
        std::int32_t favoriteCount = 0;
        std::vector<std::uint32_t> nameWords;   // distinct words of the search name
        std::vector<std::uint32_t> aliasWords;  // distinct words of the aliases
        std::string identifier;  // the spot id in decimal, or the station id
    };

    // One kind's entries in storage order.
    struct Ordered {
        std::vector<std::uint32_t> slots;
        std::vector<std::string> identifiers;
        std::vector<std::int32_t> favoriteCounts;
        std::vector<std::uint16_t> weights;  // scratch: weight over the query
        // Scratch: per field query (a to d), one bit per entry, all clear between tokens.
        std::vector<std::uint64_t> taken[4];
    };

    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;
    std::unordered_map<std::int32_t, std::uint32_t> spotSlots;
    std::unordered_map<std::string, std::uint32_t> stationSlots;
    std::int64_t nextStationOrder = 0;
    std::size_t live = 0;

    // Distinct words of every field seen so far (a word no entry holds any more stays).
    std::unordered_map<std::string, std::uint32_t> wordIDs;
    std::vector<std::string> words;
    // Suffixes (word, byte offset) of the first `sortedWords` words, sorted by their text; later
    // words are searched one by one until the table is sorted again.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> suffixes;
    std::uint32_t sortedWords = 0;

    // Rebuilt after a change: the entries of each kind in storage order, and each word's entries
    // in storage order (a place with kKindBit and kPostingNotAtStart) for names and aliases.
    Ordered ordered[2];
    std::vector<std::uint32_t> namePostingStart, namePostings, aliasPostingStart, aliasPostings;
    bool orderedValid = false;

    // Scratch: two bits per word (32 words to an element, small enough to stay in the nearest
    // cache): bit 1 when it begins with the token, bit 2 when it contains it.
    std::vector<std::uint64_t> marks;
    std::vector<std::uint32_t> markedWords;
    std::vector<std::uint32_t> touched;  // kind bit and place of every entry with a weight
    std::vector<std::uint32_t> ranked;   // the same by weight
    std::vector<std::uint64_t> keys;     // scratch of a ranked query: favourites and place

    static constexpr std::uint32_t kKindBit = 0x80000000u;
    static constexpr std::uint32_t kPostingNotAtStart = 0x40000000u;
    static constexpr std::uint32_t kPlace = 0x3FFFFFFFu;
    // On a word of an entry: no space precedes it (a field's first word), so no word starts there.
    static constexpr std::uint32_t kNotAtStart = 0x80000000u;
    static constexpr std::uint32_t kWord = ~kNotAtStart;

    std::uint32_t wordID(std::string_view word) {
        if (auto it = wordIDs.find(std::string(word)); it != wordIDs.end()) return it->second;
        const auto id = static_cast<std::uint32_t>(words.size());
        words.emplace_back(word);
        wordIDs.emplace(words.back(), id);
        if (id % 32 == 0) marks.push_back(0);
        return id;
    }

    // The distinct words of a field; a first word that no space precedes carries kNotAtStart.
    std::vector<std::uint32_t> fieldWords(const std::optional<std::string>& text) {
        std::vector<std::uint32_t> out;
        if (!text) return out;
        std::string_view rest(*text);
        bool first = true;
        while (!rest.empty()) {
            const auto space = rest.find(' ');
            const auto word = rest.substr(0, space);
            if (!word.empty()) {
                const auto id = wordID(word) | (first ? kNotAtStart : 0);
                if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
            }
            if (space == std::string_view::npos) break;
            rest.remove_prefix(space + 1);
            first = false;
        }
        return out;
    }

    std::uint32_t allocateSlot() {
        if (!freeSlots.empty()) {
            const auto s = freeSlots.back();
            freeSlots.pop_back();
            return s;
        }
        slots.emplace_back();
        return static_cast<std::uint32_t>(slots.size() - 1);
    }

    void fill(std::uint32_t slot, const Entry& e, std::int64_t order) {
        Slot& s = slots[slot];
        s.live = true;
        s.kind = e.kind;
        s.order = order;
        s.favoriteCount = e.favoriteCount;
        s.nameWords = fieldWords(e.searchName);
        s.aliasWords = fieldWords(e.searchAliases);
        s.identifier = e.kind == Kind::spot ? std::to_string(e.spotID) : e.meteostationID;
        orderedValid = false;
    }

    void remove(std::uint32_t slot) {
        slots[slot] = Slot{};
        freeSlots.push_back(slot);
        --live;
        orderedValid = false;
    }

    void upsert(const Entry& e) {
        std::uint32_t slot = kNoSlot;
        std::int64_t order = e.spotID;
        if (e.kind == Kind::spot) {
            if (auto it = spotSlots.find(e.spotID); it != spotSlots.end()) slot = it->second;
        } else if (auto it = stationSlots.find(e.meteostationID); it != stationSlots.end()) {
            slot = it->second;
        }
        if (slot != kNoSlot) {
            order = slots[slot].order;
        } else {
            slot = allocateSlot();
            if (e.kind == Kind::spot) {
                spotSlots.emplace(e.spotID, slot);
            } else {
                order = nextStationOrder++;
                stationSlots.emplace(e.meteostationID, slot);
            }
            ++live;
        }
        fill(slot, e, order);
    }

    std::string_view suffix(const std::pair<std::uint32_t, std::uint32_t>& s) const {
        return std::string_view(words[s.first]).substr(s.second);
    }

    // Sorts the suffixes of every word (all of them again: a sort of the whole table is cheaper
    // than merging when it is due at all).
    void sortSuffixes() {
        suffixes.clear();
        for (std::uint32_t w = 0; w < words.size(); ++w) {
            for (std::uint32_t at = 0; at < words[w].size(); ++at) suffixes.emplace_back(w, at);
        }
        std::sort(suffixes.begin(), suffixes.end(), [&](const auto& a, const auto& b) { return suffix(a) < suffix(b); });
        sortedWords = static_cast<std::uint32_t>(words.size());
    }

    void buildPostings(bool names, std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& postings) const {
        const auto fieldOf = [&](std::uint32_t slot) -> const std::vector<std::uint32_t>& {
            return names ? slots[slot].nameWords : slots[slot].aliasWords;
        };
        start.assign(words.size() + 1, 0);
        for (const auto& k : ordered) {
            for (const auto slot : k.slots) {
                for (const auto w : fieldOf(slot)) ++start[(w & kWord) + 1];
            }
        }
        for (std::size_t w = 0; w < words.size(); ++w) start[w + 1] += start[w];
        postings.resize(start[words.size()]);
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (std::uint32_t kind = 0; kind < 2; ++kind) {
            const auto& k = ordered[kind];
            for (std::uint32_t i = 0; i < k.slots.size(); ++i) {
                for (const auto w : fieldOf(k.slots[i])) {
                    postings[next[w & kWord]++] = (kind ? kKindBit : 0) | (w & kNotAtStart ? kPostingNotAtStart : 0) | i;
                }
            }
        }
    }

    void order() {
        if (orderedValid) return;
        for (auto& k : ordered) k = Ordered{};
        for (std::uint32_t slot = 0; slot < slots.size(); ++slot) {
            if (slots[slot].live) ordered[static_cast<int>(slots[slot].kind)].slots.push_back(slot);
        }
        for (auto& k : ordered) {
            std::sort(k.slots.begin(), k.slots.end(),
                      [&](std::uint32_t a, std::uint32_t b) { return slots[a].order < slots[b].order; });
            k.identifiers.reserve(k.slots.size());
            k.favoriteCounts.reserve(k.slots.size());
            for (const auto slot : k.slots) {
                k.identifiers.push_back(slots[slot].identifier);
                k.favoriteCounts.push_back(slots[slot].favoriteCount);
            }
            k.weights.assign(k.slots.size(), 0);
            for (auto& bits : k.taken) bits.assign((k.slots.size() + 63) / 64, 0);
        }
        buildPostings(true, namePostingStart, namePostings);
        buildPostings(false, aliasPostingStart, aliasPostings);
        // Words added since the table was sorted are searched one by one; many of them sort it again.
        if (words.size() - sortedWords > 4096 || suffixes.empty()) sortSuffixes();
        orderedValid = true;
    }

    std::uint8_t markOf(std::uint32_t word) const {
        return static_cast<std::uint8_t>(marks[word / 32] >> (word % 32 * 2) & 3);
    }

    void mark(std::uint32_t word, std::uint8_t bits) {
        if (markOf(word) == 0) markedWords.push_back(word);
        marks[word / 32] |= std::uint64_t{bits} << (word % 32 * 2);
    }

    // Marks the words that begin with or contain the token.
    void markWords(const std::string& token) {
        const auto from = std::lower_bound(suffixes.begin(), suffixes.end(), token,
                                           [&](const auto& s, const std::string& t) { return suffix(s) < t; });
        const auto to = std::partition_point(from, suffixes.end(), [&](const auto& s) { return suffix(s).starts_with(token); });
        for (auto it = from; it != to; ++it) mark(it->first, it->second == 0 ? 3 : 2);
        for (auto w = sortedWords; w < words.size(); ++w) {
            const auto at = words[w].find(token);
            if (at != std::string::npos) mark(w, at == 0 ? 3 : 2);
        }
    }

    void clearMarks() {
        for (const auto w : markedWords) marks[w / 32] = 0;
        markedWords.clear();
    }

    // Keeps the first `most` set bits of a bitmap and clears the rest.
    static void keepFirst(std::vector<std::uint64_t>& bits, std::size_t most) {
        std::size_t seen = 0;
        for (auto& block : bits) {
            if (block == 0) continue;
            if (seen >= most) {
                block = 0;
                continue;
            }
            const auto count = static_cast<std::size_t>(std::popcount(block));
            if (seen + count > most) {
                for (auto extra = seen + count - most; extra > 0; --extra) block &= ~(std::uint64_t{1} << (63 - std::countl_zero(block)));
            }
            seen += count;
        }
    }

    // Weighs one token over the marked words: the four field queries of each kind as bitmaps of
    // the entries they match, each cut after its limit + 1 first entries in storage order; an
    // entry scores from the first query that took it.
    void weighToken(const IndexQueryToken& token) {
        const auto setAll = [&](const std::vector<std::uint32_t>& start, const std::vector<std::uint32_t>& postings,
                                std::uint32_t w, int startQuery, int insideQuery, bool wordStart) {
            for (auto j = start[w]; j < start[w + 1]; ++j) {
                const auto posting = postings[j];
                auto& k = ordered[posting & kKindBit ? 1 : 0];
                const auto i = posting & kPlace;
                const auto bit = std::uint64_t{1} << (i % 64);
                if (insideQuery >= 0) k.taken[insideQuery][i / 64] |= bit;
                if (wordStart && !(posting & kPostingNotAtStart)) k.taken[startQuery][i / 64] |= bit;
            }
        };
        for (const auto w : markedWords) {
            const bool wordStart = (markOf(w) & 1) != 0;
            setAll(namePostingStart, namePostings, w, 0, 2, wordStart);
            if (token.aliasWordStart || token.aliasInside) {
                setAll(aliasPostingStart, aliasPostings, w, 1, token.aliasInside ? 3 : -1,
                       wordStart && token.aliasWordStart);
            }
        }
        const std::size_t most = token.limit + 1;
        for (std::uint32_t kind = 0; kind < 2; ++kind) {
            auto& k = ordered[kind];
            for (auto& bits : k.taken) keepFirst(bits, most);
            for (std::size_t block = 0; block < k.taken[0].size(); ++block) {
                const auto a = k.taken[0][block], b = k.taken[1][block], c = k.taken[2][block], d = k.taken[3][block];
                for (auto any = a | b | c | d; any != 0; any &= any - 1) {
                    const auto bit = any & -any;
                    const int w = (a & bit) ? 10 : (b & bit) ? 1 : (c & bit) ? 5 : 1;
                    const auto i = static_cast<std::uint32_t>(block * 64 + static_cast<std::size_t>(std::countr_zero(any)));
                    if (k.weights[i] == 0) touched.push_back((kind ? kKindBit : 0) | i);
                    k.weights[i] = static_cast<std::uint16_t>(std::min<std::int64_t>(kHighestWeight, k.weights[i] + w));
                }
                for (auto& bits : k.taken) bits[block] = 0;
            }
        }
    }

    // Sorts places of both kinds (through the clear bitmaps of the first query, left clear).
    void inStorageOrder(std::vector<std::uint32_t>& places) {
        for (const auto place : places) {
            const auto i = place & kPlace;
            ordered[place & kKindBit ? 1 : 0].taken[0][i / 64] |= std::uint64_t{1} << (i % 64);
        }
        places.clear();
        for (std::uint32_t kind = 0; kind < 2; ++kind) {
            auto& bits = ordered[kind].taken[0];
            for (std::size_t block = 0; block < bits.size(); ++block) {
                for (std::uint64_t set = bits[block]; set != 0; set &= set - 1) {
                    places.push_back((kind ? kKindBit : 0) |
                                     static_cast<std::uint32_t>(block * 64 + static_cast<std::size_t>(std::countr_zero(set))));
                }
                bits[block] = 0;
            }
        }
    }

    // Weighs every token of the query; `touched` then holds the places with a weight, spots
    // before stations, each in storage order. False when the query has no token.
    bool weigh(const std::string& query) {
        const auto tokens = indexQueryTokens(query);
        if (tokens.empty()) return false;
        order();
        touched.clear();
        for (const auto& token : tokens) {
            markWords(token.text);
            weighToken(token);
            clearMarks();
        }
        // The walks add them so for one token; several tokens interleave them.
        if (!std::is_sorted(touched.begin(), touched.end())) inStorageOrder(touched);
        return true;
    }

    std::uint16_t& weightOf(std::uint32_t place) { return ordered[place & kKindBit ? 1 : 0].weights[place & kPlace]; }

    // Puts the places of `touched` that `take` keeps into `ranked` by weight, highest first,
    // keeping their order within a weight (a stable counting sort); `groupEnd[k]` is then where
    // the run of weight kHighestWeight - k ends.
    template <class Take>
    void rankByWeight(Take take, std::size_t (&groupEnd)[kHighestWeight + 2]) {
        std::fill(std::begin(groupEnd), std::end(groupEnd), std::size_t{0});
        for (const auto place : touched) {
            if (take(place)) ++groupEnd[kHighestWeight - weightOf(place) + 1];
        }
        for (std::size_t w = 1; w < std::size(groupEnd); ++w) groupEnd[w] += groupEnd[w - 1];
        ranked.resize(groupEnd[std::size(groupEnd) - 1]);
        for (const auto place : touched) {
            if (take(place)) ranked[groupEnd[kHighestWeight - weightOf(place)]++] = place;
        }
    }

    KLVSearchResultsItem item(std::uint32_t place) {
        const bool station = (place & kKindBit) != 0;
        return {ordered[station ? 1 : 0].identifiers[place & kPlace], station ? 1 : 0, weightOf(place)};
    }

    // Clears the weights of the query for the next one.
    void clearWeights() {
        for (const auto place : touched) weightOf(place) = 0;
        touched.clear();
    }

    KLVSearchResults search(const std::string& query) {
        KLVSearchResults out;
        if (!weigh(query)) return out;
        std::size_t groupEnd[kHighestWeight + 2];
        rankByWeight([](std::uint32_t) { return true; }, groupEnd);
        out.items.reserve(ranked.size());
        for (const auto place : ranked) out.items.push_back(item(place));
        clearWeights();
        return out;
    }

    // The first `taken` places of ranked[from, end) (one weight) by favourites, most first, ties
    // in their order. The places of a run ascend (spots, whose kind bit is clear, first), so the
    // place breaks ties: each becomes one key, the favourites inverted above the place.
    std::vector<std::uint32_t> byFavourites(std::size_t from, std::size_t end, std::size_t taken) {
        keys.clear();
        for (auto i = from; i < end; ++i) {
            const auto place = ranked[i];
            const auto favourites = ordered[place & kKindBit ? 1 : 0].favoriteCounts[place & kPlace];
            // Most favourites first: the order-preserving unsigned form, inverted.
            const auto inverted = ~(static_cast<std::uint32_t>(favourites) ^ 0x80000000u);
            keys.push_back(std::uint64_t{inverted} << 32 | place);
        }
        const auto middle = keys.begin() + static_cast<std::ptrdiff_t>(taken);
        if (middle != keys.end()) std::nth_element(keys.begin(), middle, keys.end());
        std::sort(keys.begin(), middle);
        std::vector<std::uint32_t> out;
        out.reserve(taken);
        for (auto it = keys.begin(); it != middle; ++it) out.push_back(static_cast<std::uint32_t>(*it));
        return out;
    }

    KLVSearchResults search(const std::string& query, const KLVSearchRanking& ranking) {
        KLVSearchResults out;
        if (ranking.limit == 0 || (!ranking.spots && !ranking.stations) || !weigh(query)) return out;
        std::size_t groupEnd[kHighestWeight + 2];
        rankByWeight([&](std::uint32_t place) { return place & kKindBit ? ranking.stations : ranking.spots; }, groupEnd);
        out.items.reserve(std::min(ranking.limit, ranked.size()));
        std::size_t from = 0;
        for (const auto end : groupEnd) {
            if (out.items.size() >= ranking.limit || from == ranked.size()) break;
            if (end == from) continue;
            const auto taken = std::min(ranking.limit - out.items.size(), end - from);
            if (ranking.byFavoriteCount) {
                for (const auto place : byFavourites(from, end, taken)) out.items.push_back(item(place));
            } else {
                for (auto i = from; i < from + taken; ++i) out.items.push_back(item(ranked[i]));
            }
            from = end;
        }
        clearWeights();
        return out;
    }
};

KLVSearchSpotIndex::KLVSearchSpotIndex() : impl_(std::make_unique<Impl>()) {}
KLVSearchSpotIndex::~KLVSearchSpotIndex() = default;
KLVSearchSpotIndex::KLVSearchSpotIndex(KLVSearchSpotIndex&&) noexcept = default;
KLVSearchSpotIndex& KLVSearchSpotIndex::operator=(KLVSearchSpotIndex&&) noexcept = default;

KLVSearchSpotIndex KLVSearchSpotIndex::build(std::vector<Entry> entries) {
    KLVSearchSpotIndex index;
    Impl& d = *index.impl_;
    d.slots.reserve(entries.size());
    d.spotSlots.reserve(entries.size());
    // A later entry with the same id replaces an earlier one in its place.
    for (const auto& e : entries) d.upsert(e);
    d.sortSuffixes();
    d.order();
    return index;
}

void KLVSearchSpotIndex::upsert(const Entry& entry) { impl_->upsert(entry); }

void KLVSearchSpotIndex::removeSpot(std::int32_t spotID) {
    if (auto it = impl_->spotSlots.find(spotID); it != impl_->spotSlots.end()) {
        const auto slot = it->second;
        impl_->spotSlots.erase(it);
        impl_->remove(slot);
    }
}

void KLVSearchSpotIndex::removeStation(const std::string& meteostationID) {
    if (auto it = impl_->stationSlots.find(meteostationID); it != impl_->stationSlots.end()) {
        const auto slot = it->second;
        impl_->stationSlots.erase(it);
        impl_->remove(slot);
    }
}

KLVSearchResults KLVSearchSpotIndex::search(const std::string& query) { return impl_->search(query); }

KLVSearchResults KLVSearchSpotIndex::search(const std::string& query, const KLVSearchRanking& ranking) {
    return impl_->search(query, ranking);
}

std::size_t KLVSearchSpotIndex::size() const { return impl_->live; }

std::size_t KLVSearchSpotIndex::memoryUsage() const {
    const Impl& d = *impl_;
    auto vectorBytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    auto textBytes = [](const std::string& t) { return t.capacity() > 15 ? t.capacity() + 1 : 0; };
    // A node of an unordered map holds the pair, the next pointer and (for strings) the hash.
    auto mapBytes = [](const auto& m, std::size_t node) { return m.bucket_count() * sizeof(void*) + m.size() * node; };
    std::size_t bytes = sizeof(Impl) + vectorBytes(d.slots) + vectorBytes(d.freeSlots) + vectorBytes(d.words) +
                        vectorBytes(d.suffixes) + vectorBytes(d.marks) + vectorBytes(d.markedWords) +
                        vectorBytes(d.touched) + vectorBytes(d.ranked) + vectorBytes(d.keys) + vectorBytes(d.namePostingStart) +
                        vectorBytes(d.namePostings) + vectorBytes(d.aliasPostingStart) + vectorBytes(d.aliasPostings);
    for (const auto& k : d.ordered) {
        for (const auto& id : k.identifiers) bytes += textBytes(id);
        bytes += vectorBytes(k.slots) + vectorBytes(k.identifiers) + vectorBytes(k.favoriteCounts) + vectorBytes(k.weights);
        for (const auto& bits : k.taken) bytes += vectorBytes(bits);
    }
    for (const auto& s : d.slots) bytes += vectorBytes(s.nameWords) + vectorBytes(s.aliasWords) + textBytes(s.identifier);
    // The words are held twice: in the list and as the keys of their numbers.
    for (const auto& w : d.words) bytes += 2 * textBytes(w);
    bytes += mapBytes(d.wordIDs, 2 * sizeof(void*) + sizeof(std::pair<std::string, std::uint32_t>));
    bytes += mapBytes(d.spotSlots, 2 * sizeof(void*) + sizeof(std::pair<std::int32_t, std::uint32_t>));
    bytes += mapBytes(d.stationSlots, 2 * sizeof(void*) + sizeof(std::pair<std::string, std::uint32_t>));
    for (const auto& [id, slot] : d.stationSlots) bytes += textBytes(id);
    return bytes;
}

}  // namespace kelvra
