#include "app/search/klv_search_spot_index.h"

#include <string.h>  // memmem

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>

#include "app/data/klv_spot.h"

namespace kelvra {

namespace {

constexpr std::uint32_t kNoSlot = std::numeric_limits<std::uint32_t>::max();

struct TextRef {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// Texts one after another in one buffer; a text that is replaced stays as garbage until the
// buffer is compacted.
struct TextPool {
    std::string bytes;
    std::size_t garbage = 0;

    TextRef add(std::string_view text) {
        TextRef r{static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(text.size())};
        bytes.append(text);
        return r;
    }
    std::string_view view(TextRef r) const { return std::string_view(bytes).substr(r.offset, r.length); }
    bool wantsCompaction() const { return garbage > (1u << 20) && garbage * 2 > bytes.size(); }
};

// A query token with its forms: the token and its transliteration where it differs.
struct QueryToken {
    std::string text;
    std::vector<std::string> forms;
    // A form that is empty or holds a space is not a single word beginning: such a token is
    // weighed on the texts themselves.
    bool plain = true;
};

std::vector<QueryToken> tokensOfQuery(const std::string& query) {
    std::vector<QueryToken> out;
    for (auto& t : KLVSpot::getTokensFromString(query)) {
        if (t.empty()) continue;
        QueryToken token;
        token.forms = KLVSpot::extendTokensWithDiactricIntensitiveTokens({t});
        token.text = std::move(t);
        for (const auto& f : token.forms) {
            if (f.empty() || f.find(' ') != std::string::npos) token.plain = false;
        }
        out.push_back(std::move(token));
    }
    return out;
}

// The weight of one token for one entry: 3 when a form is a whole word of the search name, 2
// when a word begins with it, else 1 when the aliases hold a form, else 0.
int weighToken(const QueryToken& token, std::string_view name, std::string_view aliases) {
    int best = 0;
    for (const auto& form : token.forms) {
        for (std::size_t at = name.find(' '); at != std::string_view::npos; at = name.find(' ', at + 1)) {
            if (name.substr(at + 1, form.size()) != form) continue;
            const std::size_t end = at + 1 + form.size();
            best = std::max(best, end < name.size() && name[end] == ' ' ? 3 : 2);
            if (best == 3) return best;
        }
        if (best == 0 && aliases.find(form) != std::string_view::npos) best = 1;
    }
    return best;
}

// Whether the first token of a query selects the entry at all: a form after a space in the search
// name or anywhere in the aliases, where the entry has them.
bool selectsEntry(const QueryToken& token, const std::optional<std::string_view>& name,
                  const std::optional<std::string_view>& aliases) {
    for (const auto& form : token.forms) {
        if (name && name->find(" " + form) != std::string_view::npos) return true;
        if (aliases && aliases->find(form) != std::string_view::npos) return true;
    }
    return false;
}

// Calls `visit(word, wholeWord)` for each word that begins after a space of the search name;
// `wholeWord` when a space follows it.
template <class Visit>
void forEachWordStart(std::string_view name, Visit&& visit) {
    for (std::size_t at = name.find(' '); at != std::string_view::npos; at = name.find(' ', at + 1)) {
        const std::size_t start = at + 1;
        if (start >= name.size() || name[start] == ' ') continue;
        const std::size_t end = std::min(name.find(' ', start), name.size());
        visit(name.substr(start, end - start), end < name.size());
    }
}

}  // namespace

struct KLVSearchSpotIndex::Impl {
    struct Slot {
        bool live = false;
        bool hasName = false;
        bool hasAliases = false;
        Kind kind = Kind::spot;
        std::int32_t favoriteCount = 0;
        std::int64_t order = 0;  // the spot id, or the station's place in storage order
        TextRef name;
        TextRef identifier;  // the spot id in decimal, or the station id
        std::uint32_t aliasEntry = kNoSlot;
    };
    // One alias text in the alias buffer, followed there by a NUL.
    struct AliasEntry {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t slot = kNoSlot;  // kNoSlot once replaced
    };
    // A word of the search names; a posting is slot << 1, plus 1 where the word is whole.
    struct Word {
        std::string text;
        std::vector<std::uint32_t> postings;  // by slot
    };
    struct Candidate {
        std::uint32_t slot;
        std::int64_t weight;      // over all tokens
        std::int32_t lastWeight;  // of the last token
    };

    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;
    std::unordered_map<std::int32_t, std::uint32_t> spotSlots;
    std::unordered_map<std::string, std::uint32_t> stationSlots;
    std::int64_t nextStationOrder = 0;
    std::size_t live = 0;

    TextPool texts;  // search names and identifiers
    std::string aliasBytes;
    std::size_t aliasGarbage = 0;
    std::vector<AliasEntry> aliases;

    std::vector<Word> words;  // by text

    // Live slots by favourite count (highest first), then spots before stations, then storage
    // order; `rank` is each slot's place there, valid below `rankValidUpTo`.
    std::vector<std::uint32_t> byRank;
    std::vector<std::uint32_t> rank;
    std::size_t rankValidUpTo = 0;

    // Scratch of one token: `mark` counts where `stamp` is the token's generation.
    std::vector<std::uint32_t> stamp;
    std::vector<std::uint8_t> mark;
    std::vector<std::int64_t> weightOf;  // a hit's weight while the hits are put in rank order
    std::vector<std::uint32_t> touched;
    std::uint32_t generation = 0;

    // The previous query, to narrow its hits when the next one extends it.
    std::uint64_t version = 0;
    struct Previous {
        std::uint64_t version = 0;
        std::vector<QueryToken> tokens;
        std::vector<Candidate> hits;
        bool valid = false;
    } previous;

    // ---- Entries

    std::optional<std::string_view> nameOf(const Slot& s) const {
        if (!s.hasName) return std::nullopt;
        return texts.view(s.name);
    }
    std::optional<std::string_view> aliasesOf(const Slot& s) const {
        if (!s.hasAliases) return std::nullopt;
        const auto& e = aliases[s.aliasEntry];
        return std::string_view(aliasBytes).substr(e.offset, e.length);
    }

    bool ranksBefore(std::uint32_t a, std::uint32_t b) const {
        const Slot& x = slots[a];
        const Slot& y = slots[b];
        if (x.favoriteCount != y.favoriteCount) return x.favoriteCount > y.favoriteCount;
        if (x.kind != y.kind) return x.kind < y.kind;
        return x.order < y.order;
    }

    std::uint32_t allocateSlot() {
        if (!freeSlots.empty()) {
            const auto s = freeSlots.back();
            freeSlots.pop_back();
            return s;
        }
        slots.emplace_back();
        rank.push_back(0);
        stamp.push_back(0);
        mark.push_back(0);
        weightOf.push_back(0);
        return static_cast<std::uint32_t>(slots.size() - 1);
    }

    // Stores the entry's texts in a slot (words and ranks are left to the caller).
    void fill(std::uint32_t slot, const Entry& e, std::int64_t order) {
        Slot& s = slots[slot];
        s.live = true;
        s.kind = e.kind;
        s.favoriteCount = e.favoriteCount;
        s.order = order;
        s.hasName = e.searchName.has_value();
        s.name = s.hasName ? texts.add(*e.searchName) : TextRef{};
        s.identifier = texts.add(e.kind == Kind::spot ? std::to_string(e.spotID) : e.meteostationID);
        s.hasAliases = e.searchAliases.has_value();
        s.aliasEntry = kNoSlot;
        if (s.hasAliases) {
            s.aliasEntry = static_cast<std::uint32_t>(aliases.size());
            aliases.push_back({static_cast<std::uint32_t>(aliasBytes.size()),
                               static_cast<std::uint32_t>(e.searchAliases->size()), slot});
            aliasBytes.append(*e.searchAliases);
            aliasBytes.push_back('\0');
        }
    }

    // The slot's words with whether each occurs whole, each word once.
    std::vector<std::pair<std::string_view, bool>> wordsOf(const Slot& s) const {
        std::vector<std::pair<std::string_view, bool>> out;
        if (!s.hasName) return out;
        forEachWordStart(texts.view(s.name), [&](std::string_view w, bool whole) {
            for (auto& [known, knownWhole] : out) {
                if (known == w) {
                    knownWhole = knownWhole || whole;
                    return;
                }
            }
            out.emplace_back(w, whole);
        });
        return out;
    }

    std::vector<Word>::iterator findWord(std::string_view text) {
        return std::lower_bound(words.begin(), words.end(), text,
                                [](const Word& w, std::string_view t) { return std::string_view(w.text) < t; });
    }

    void addWords(std::uint32_t slot) {
        for (const auto& [w, whole] : wordsOf(slots[slot])) {
            auto it = findWord(w);
            if (it == words.end() || it->text != w) it = words.insert(it, Word{std::string(w), {}});
            const std::uint32_t posting = slot << 1 | (whole ? 1u : 0u);
            auto& p = it->postings;
            p.insert(std::lower_bound(p.begin(), p.end(), posting), posting);
        }
    }

    void removeWords(std::uint32_t slot) {
        for (const auto& [w, whole] : wordsOf(slots[slot])) {
            auto it = findWord(w);
            if (it == words.end() || it->text != w) continue;
            auto& p = it->postings;
            const auto at = std::lower_bound(p.begin(), p.end(), slot << 1);
            if (at != p.end() && (*at >> 1) == slot) p.erase(at);
            if (p.empty()) words.erase(it);
        }
    }

    void dropTexts(std::uint32_t slot) {
        Slot& s = slots[slot];
        texts.garbage += s.name.length + s.identifier.length;
        if (s.aliasEntry != kNoSlot) {
            aliases[s.aliasEntry].slot = kNoSlot;
            aliasGarbage += aliases[s.aliasEntry].length + 1;
        }
        s.hasName = s.hasAliases = false;
        s.aliasEntry = kNoSlot;
    }

    void unrank(std::uint32_t slot) {
        const auto at = std::lower_bound(byRank.begin(), byRank.end(), slot,
                                         [&](std::uint32_t a, std::uint32_t b) { return ranksBefore(a, b); });
        const auto pos = static_cast<std::size_t>(at - byRank.begin());
        byRank.erase(at);
        rankValidUpTo = std::min(rankValidUpTo, pos);
    }

    void placeInRank(std::uint32_t slot) {
        const auto at = std::lower_bound(byRank.begin(), byRank.end(), slot,
                                         [&](std::uint32_t a, std::uint32_t b) { return ranksBefore(a, b); });
        const auto pos = static_cast<std::size_t>(at - byRank.begin());
        byRank.insert(at, slot);
        rankValidUpTo = std::min(rankValidUpTo, pos);
    }

    void refreshRanks() {
        for (std::size_t i = rankValidUpTo; i < byRank.size(); ++i) rank[byRank[i]] = static_cast<std::uint32_t>(i);
        rankValidUpTo = byRank.size();
    }

    void compactIfWasteful() {
        if (texts.wantsCompaction()) {
            TextPool fresh;
            for (auto& s : slots) {
                if (!s.live) continue;
                if (s.hasName) s.name = fresh.add(texts.view(s.name));
                s.identifier = fresh.add(texts.view(s.identifier));
            }
            texts = std::move(fresh);
        }
        if (aliasGarbage > (1u << 20) && aliasGarbage * 2 > aliasBytes.size()) {
            std::string bytes;
            std::vector<AliasEntry> entries;
            for (const auto& e : aliases) {
                if (e.slot == kNoSlot) continue;
                slots[e.slot].aliasEntry = static_cast<std::uint32_t>(entries.size());
                entries.push_back({static_cast<std::uint32_t>(bytes.size()), e.length, e.slot});
                bytes.append(aliasBytes, e.offset, e.length);
                bytes.push_back('\0');
            }
            aliasBytes = std::move(bytes);
            aliases = std::move(entries);
            aliasGarbage = 0;
        }
    }

    void remove(std::uint32_t slot) {
        removeWords(slot);
        unrank(slot);
        dropTexts(slot);
        slots[slot].live = false;
        freeSlots.push_back(slot);
        --live;
        ++version;
        compactIfWasteful();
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
            removeWords(slot);
            unrank(slot);
            dropTexts(slot);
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
        addWords(slot);
        placeInRank(slot);
        ++version;
        compactIfWasteful();
    }

    // ---- Weighing one token

    void beginToken() {
        touched.clear();
        if (++generation == 0) {
            std::fill(stamp.begin(), stamp.end(), 0);
            generation = 1;
        }
    }

    void raise(std::uint32_t slot, std::uint8_t weight) {
        if (stamp[slot] != generation) {
            stamp[slot] = generation;
            mark[slot] = 0;
            touched.push_back(slot);
        }
        mark[slot] = std::max(mark[slot], weight);
    }

    std::uint8_t markOf(std::uint32_t slot) const { return stamp[slot] == generation ? mark[slot] : 0; }

    std::pair<std::vector<Word>::const_iterator, std::vector<Word>::const_iterator> wordsBeginningWith(
        std::string_view form) const {
        const auto from = std::lower_bound(words.begin(), words.end(), form,
                                           [](const Word& w, std::string_view t) { return std::string_view(w.text) < t; });
        const auto to = std::partition_point(from, words.end(),
                                             [&](const Word& w) { return std::string_view(w.text).starts_with(form); });
        return {from, to};
    }

    // Postings that marking the token would visit, counted up to `enough`.
    std::size_t postingsOf(const QueryToken& token, std::size_t enough) const {
        std::size_t n = 0;
        for (const auto& form : token.forms) {
            const auto [from, to] = wordsBeginningWith(form);
            for (auto it = from; it != to && n < enough; ++it) n += it->postings.size();
        }
        return n;
    }

    // Marks every entry that a plain token matches with its weight.
    void markToken(const QueryToken& token) {
        beginToken();
        for (const auto& form : token.forms) {
            const auto [from, to] = wordsBeginningWith(form);
            for (auto it = from; it != to; ++it) {
                const bool exact = it->text.size() == form.size();
                for (const auto posting : it->postings) raise(posting >> 1, exact && (posting & 1) ? 3 : 2);
            }
        }
        for (const auto& form : token.forms) markAliasesHolding(form);
    }

    // Gives weight 1 to entries whose aliases hold the text and whose name did not match.
    void markAliasesHolding(std::string_view text) {
        if (aliases.empty()) return;
        const char* base = aliasBytes.data();
        std::size_t from = 0;
        while (from + text.size() <= aliasBytes.size()) {
            const void* hit = memmem(base + from, aliasBytes.size() - from, text.data(), text.size());
            if (!hit) return;
            const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
            const auto entry = std::upper_bound(aliases.begin(), aliases.end(), at,
                                                [](std::size_t p, const AliasEntry& e) { return p < e.offset; }) -
                               1;
            const std::size_t end = entry->offset + entry->length;
            if (at + text.size() > end) {
                from = at + 1;  // runs past the alias: look on
                continue;
            }
            if (entry->slot != kNoSlot && markOf(entry->slot) == 0) raise(entry->slot, 1);
            from = end + 1;
        }
    }

    // The hits of the first token, in slot order.
    std::vector<Candidate> firstToken(const QueryToken& token) {
        std::vector<Candidate> hits;
        if (token.plain) {
            markToken(token);
            hits.reserve(touched.size());
            for (const auto slot : touched) hits.push_back({slot, mark[slot], mark[slot]});
            return hits;
        }
        for (std::uint32_t slot = 0; slot < slots.size(); ++slot) {
            const Slot& s = slots[slot];
            if (!s.live || !selectsEntry(token, nameOf(s), aliasesOf(s))) continue;
            const int w = weighToken(token, nameOf(s).value_or(""), aliasesOf(s).value_or(""));
            hits.push_back({slot, w, w});
        }
        return hits;
    }

    // Weighs a further token on the hits so far: keeps those it matches, adding its weight.
    // `replacing`: the token takes the place of the last one weighed.
    void furtherToken(const QueryToken& token, std::vector<Candidate>& hits, bool replacing) {
        const bool direct = !token.plain || postingsOf(token, hits.size() * 8 + 1) > hits.size() * 8;
        if (!direct) markToken(token);
        std::size_t kept = 0;
        for (auto& h : hits) {
            const Slot& s = slots[h.slot];
            const int w = direct ? weighToken(token, nameOf(s).value_or(""), aliasesOf(s).value_or(""))
                                 : markOf(h.slot);
            if (w == 0) continue;
            hits[kept++] = {h.slot, (replacing ? h.weight - h.lastWeight : h.weight) + w, w};
        }
        hits.resize(kept);
    }

    // ---- Queries

    static bool sameForms(const QueryToken& a, const QueryToken& b) { return a.forms == b.forms; }

    // Every form of `longer` begins with a form of `shorter`: what matches it matches `shorter`.
    static bool narrows(const QueryToken& longer, const QueryToken& shorter) {
        if (!longer.plain || !shorter.plain) return false;
        for (const auto& f : longer.forms) {
            bool found = false;
            for (const auto& g : shorter.forms) found = found || std::string_view(f).starts_with(g);
            if (!found) return false;
        }
        return true;
    }

    std::vector<Candidate> hitsOf(const std::vector<QueryToken>& tokens) {
        const auto& prev = previous.tokens;
        const bool usable = previous.valid && previous.version == version && !prev.empty();
        if (usable && tokens.size() >= prev.size() &&
            std::equal(prev.begin(), prev.end() - 1, tokens.begin(), sameForms)) {
            const std::size_t last = prev.size() - 1;
            // The previous hits are taken: the query replaces them.
            if (tokens.size() == prev.size() && sameForms(tokens[last], prev[last])) return std::move(previous.hits);
            if (tokens.size() == prev.size() && narrows(tokens[last], prev[last])) {
                auto hits = std::move(previous.hits);
                furtherToken(tokens[last], hits, true);
                return hits;
            }
            if (tokens.size() == prev.size() + 1 && sameForms(tokens[last], prev[last])) {
                auto hits = std::move(previous.hits);
                furtherToken(tokens.back(), hits, false);
                return hits;
            }
        }
        auto hits = firstToken(tokens.front());
        for (std::size_t i = 1; i < tokens.size(); ++i) furtherToken(tokens[i], hits, false);
        return hits;
    }

    void putItem(KLVSearchResultsItem& item, std::uint32_t slot, std::int64_t weight) const {
        const Slot& s = slots[slot];
        const auto id = texts.view(s.identifier);
        item.identifier.assign(id.data(), id.size());
        item.spotType = s.kind == Kind::spot ? 0 : 1;
        item.weight = weight;
    }

    // The hits by weight, highest first, then rank. Few hits are sorted; many are picked out of
    // the whole ranking straight into their places, counted by weight beforehand.
    KLVSearchResults results(const std::vector<Candidate>& hits) {
        refreshRanks();
        KLVSearchResults out;
        out.items.resize(hits.size());
        if (hits.empty()) return out;
        std::int64_t low = std::numeric_limits<std::int64_t>::max(), high = std::numeric_limits<std::int64_t>::min();
        for (const auto& h : hits) {
            low = std::min(low, h.weight);
            high = std::max(high, h.weight);
        }
        if (hits.size() * 64 < live || high - low >= 4096) {
            auto ranked = hits;
            std::sort(ranked.begin(), ranked.end(), [&](const Candidate& a, const Candidate& b) {
                if (a.weight != b.weight) return a.weight > b.weight;
                return rank[a.slot] < rank[b.slot];
            });
            for (std::size_t i = 0; i < ranked.size(); ++i) putItem(out.items[i], ranked[i].slot, ranked[i].weight);
            return out;
        }
        std::vector<std::size_t> next(static_cast<std::size_t>(high - low) + 2, 0);  // by weight, highest first
        beginToken();
        for (const auto& h : hits) {
            ++next[static_cast<std::size_t>(high - h.weight) + 1];
            stamp[h.slot] = generation;
            weightOf[h.slot] = h.weight;
        }
        for (std::size_t i = 1; i < next.size(); ++i) next[i] += next[i - 1];
        for (const auto slot : byRank) {
            if (stamp[slot] != generation) continue;
            const std::int64_t w = weightOf[slot];
            putItem(out.items[next[static_cast<std::size_t>(high - w)]++], slot, w);
        }
        return out;
    }

    KLVSearchResults search(const std::string& query) {
        auto tokens = tokensOfQuery(query);
        if (tokens.empty()) return {};
        auto hits = hitsOf(tokens);
        auto out = results(hits);
        previous = Previous{version, std::move(tokens), std::move(hits), true};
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
    // One entry per id (a later one replaces an earlier one in its place), each with its place in
    // storage order.
    std::vector<std::size_t> kept;
    std::vector<std::int64_t> order(entries.size());
    {
        std::unordered_map<std::int32_t, std::size_t> spotAt;
        std::unordered_map<std::string_view, std::size_t> stationAt;
        spotAt.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Entry& e = entries[i];
            const std::size_t first = e.kind == Kind::spot ? spotAt.try_emplace(e.spotID, i).first->second
                                                           : stationAt.try_emplace(e.meteostationID, i).first->second;
            if (first != i) {
                entries[first].favoriteCount = e.favoriteCount;
                entries[first].searchName = std::move(e.searchName);
                entries[first].searchAliases = std::move(e.searchAliases);
                continue;
            }
            order[i] = e.kind == Kind::spot ? e.spotID : d.nextStationOrder++;
            kept.push_back(i);
        }
    }
    // Slots in rank order, so that hits taken in rank order read the slots one after another.
    std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
        const Entry& x = entries[a];
        const Entry& y = entries[b];
        if (x.favoriteCount != y.favoriteCount) return x.favoriteCount > y.favoriteCount;
        if (x.kind != y.kind) return x.kind < y.kind;
        return order[a] < order[b];
    });
    d.slots.reserve(kept.size());
    d.spotSlots.reserve(kept.size());
    for (const auto i : kept) {
        const Entry& e = entries[i];
        const std::uint32_t slot = d.allocateSlot();
        if (e.kind == Kind::spot) {
            d.spotSlots.emplace(e.spotID, slot);
        } else {
            d.stationSlots.emplace(e.meteostationID, slot);
        }
        d.fill(slot, e, order[i]);
        d.byRank.push_back(slot);
    }
    d.live = kept.size();
    std::unordered_map<std::string_view, std::uint32_t> wordIDs;
    std::vector<std::vector<std::uint32_t>> postings;
    // Words: postings gathered in slot order, then the table sorted by text.
    for (std::uint32_t slot = 0; slot < d.slots.size(); ++slot) {
        if (!d.slots[slot].live) continue;
        for (const auto& [w, whole] : d.wordsOf(d.slots[slot])) {
            auto [it, added] = wordIDs.try_emplace(w, static_cast<std::uint32_t>(postings.size()));
            if (added) postings.emplace_back();
            postings[it->second].push_back(slot << 1 | (whole ? 1u : 0u));
        }
    }
    d.words.reserve(wordIDs.size());
    for (const auto& [w, id] : wordIDs) d.words.push_back(Impl::Word{std::string(w), std::move(postings[id])});
    std::sort(d.words.begin(), d.words.end(), [](const Impl::Word& a, const Impl::Word& b) { return a.text < b.text; });
    d.refreshRanks();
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

std::size_t KLVSearchSpotIndex::size() const { return impl_->live; }

std::size_t KLVSearchSpotIndex::memoryUsage() const {
    const Impl& d = *impl_;
    auto vectorBytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    // A node of an unordered map holds the pair, the next pointer and (for strings) the hash.
    auto mapBytes = [](const auto& m, std::size_t node) { return m.bucket_count() * sizeof(void*) + m.size() * node; };
    std::size_t bytes = sizeof(Impl) + vectorBytes(d.slots) + vectorBytes(d.freeSlots) + vectorBytes(d.byRank) +
                        vectorBytes(d.rank) + vectorBytes(d.stamp) + vectorBytes(d.mark) + vectorBytes(d.weightOf) + vectorBytes(d.touched) +
                        vectorBytes(d.aliases) + d.texts.bytes.capacity() + d.aliasBytes.capacity() +
                        vectorBytes(d.words) + vectorBytes(d.previous.hits);
    bytes += mapBytes(d.spotSlots, 2 * sizeof(void*) + sizeof(std::pair<std::int32_t, std::uint32_t>));
    bytes += mapBytes(d.stationSlots, 2 * sizeof(void*) + sizeof(std::pair<std::string, std::uint32_t>));
    for (const auto& [id, slot] : d.stationSlots) {
        if (id.capacity() > 15) bytes += id.capacity() + 1;
    }
    for (const auto& w : d.words) {
        bytes += vectorBytes(w.postings);
        if (w.text.capacity() > 15) bytes += w.text.capacity() + 1;
    }
    return bytes;
}

}  // namespace kelvra
