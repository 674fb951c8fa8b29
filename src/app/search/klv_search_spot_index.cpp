#include "app/search/klv_search_spot_index.h"

#include <algorithm>
#include <limits>
#include <map>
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

struct KLVSearchSpotIndex::Impl {
    struct Slot {
        bool live = false;
        Kind kind = Kind::spot;
        std::int64_t order = 0;  // the spot id, or the station's place in storage order
        std::optional<std::string> name;
        std::optional<std::string> aliases;
        std::string identifier;  // the spot id in decimal, or the station id
    };

    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;
    std::unordered_map<std::int32_t, std::uint32_t> spotSlots;
    std::unordered_map<std::string, std::uint32_t> stationSlots;
    std::int64_t nextStationOrder = 0;
    std::size_t live = 0;

    // The live slots of each kind in storage order; rebuilt after a change.
    std::vector<std::uint32_t> storageOrder[2];
    bool storageOrderValid = false;
    // Scratch: each slot's weight over the query, and which slots have one.
    std::vector<std::int64_t> weights;
    std::vector<std::uint32_t> touched;

    std::uint32_t allocateSlot() {
        if (!freeSlots.empty()) {
            const auto s = freeSlots.back();
            freeSlots.pop_back();
            return s;
        }
        slots.emplace_back();
        weights.push_back(0);
        return static_cast<std::uint32_t>(slots.size() - 1);
    }

    void fill(std::uint32_t slot, const Entry& e, std::int64_t order) {
        Slot& s = slots[slot];
        s.live = true;
        s.kind = e.kind;
        s.order = order;
        s.name = e.searchName;
        s.aliases = e.searchAliases;
        s.identifier = e.kind == Kind::spot ? std::to_string(e.spotID) : e.meteostationID;
        storageOrderValid = false;
    }

    void remove(std::uint32_t slot) {
        slots[slot] = Slot{};
        freeSlots.push_back(slot);
        --live;
        storageOrderValid = false;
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

    void sortStorageOrder() {
        if (storageOrderValid) return;
        for (auto& list : storageOrder) list.clear();
        for (std::uint32_t slot = 0; slot < slots.size(); ++slot) {
            if (slots[slot].live) storageOrder[static_cast<int>(slots[slot].kind)].push_back(slot);
        }
        for (auto& list : storageOrder) {
            std::sort(list.begin(), list.end(),
                      [&](std::uint32_t a, std::uint32_t b) { return slots[a].order < slots[b].order; });
        }
        storageOrderValid = true;
    }

    // Weighs one token over one kind: the four field queries walked together in storage order,
    // each counting its own matches up to its limit.
    void weighToken(const IndexQueryToken& token, const std::vector<std::uint32_t>& kind) {
        std::size_t taken[4] = {0, 0, 0, 0};
        const std::size_t most = token.limit + 1;
        const auto take = [&](int query, bool matches) {
            if (!matches || taken[query] >= most) return false;
            ++taken[query];
            return true;
        };
        for (const auto slot : kind) {
            if (taken[0] >= most && taken[1] >= most && taken[2] >= most && taken[3] >= most) break;
            const Slot& s = slots[slot];
            const bool a = take(0, s.name && s.name->find(token.wordStart) != std::string::npos);
            const bool b = token.aliasWordStart && take(1, s.aliases && s.aliases->find(token.wordStart) != std::string::npos);
            const bool c = take(2, s.name && s.name->find(token.text) != std::string::npos);
            const bool d = token.aliasInside && take(3, s.aliases && s.aliases->find(token.text) != std::string::npos);
            const int w = a ? 10 : b ? 1 : c ? 5 : d ? 1 : 0;
            if (w == 0) continue;
            if (weights[slot] == 0) touched.push_back(slot);
            weights[slot] = std::min(kHighestWeight, weights[slot] + w);
        }
    }

    KLVSearchResults search(const std::string& query) {
        KLVSearchResults out;
        const auto tokens = indexQueryTokens(query);
        if (tokens.empty()) return out;
        sortStorageOrder();
        touched.clear();
        for (const auto& token : tokens) {
            for (const auto& kind : storageOrder) weighToken(token, kind);
        }
        // Spots before stations, each in storage order, then by weight (stable).
        std::sort(touched.begin(), touched.end(), [&](std::uint32_t a, std::uint32_t b) {
            if (slots[a].kind != slots[b].kind) return slots[a].kind < slots[b].kind;
            return slots[a].order < slots[b].order;
        });
        std::stable_sort(touched.begin(), touched.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return weights[a] > weights[b]; });
        out.items.reserve(touched.size());
        for (const auto slot : touched) {
            const Slot& s = slots[slot];
            out.items.push_back({s.identifier, s.kind == Kind::spot ? 0 : 1, weights[slot]});
            weights[slot] = 0;
        }
        touched.clear();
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
    d.weights.reserve(entries.size());
    d.spotSlots.reserve(entries.size());
    // A later entry with the same id replaces an earlier one in its place.
    for (const auto& e : entries) d.upsert(e);
    d.sortStorageOrder();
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
    auto textBytes = [](const std::string& t) { return t.capacity() > 15 ? t.capacity() + 1 : 0; };
    // A node of an unordered map holds the pair, the next pointer and (for strings) the hash.
    auto mapBytes = [](const auto& m, std::size_t node) { return m.bucket_count() * sizeof(void*) + m.size() * node; };
    std::size_t bytes = sizeof(Impl) + vectorBytes(d.slots) + vectorBytes(d.freeSlots) + vectorBytes(d.weights) +
                        vectorBytes(d.touched) + vectorBytes(d.storageOrder[0]) + vectorBytes(d.storageOrder[1]);
    for (const auto& s : d.slots) {
        if (s.name) bytes += textBytes(*s.name);
        if (s.aliases) bytes += textBytes(*s.aliases);
        bytes += textBytes(s.identifier);
    }
    bytes += mapBytes(d.spotSlots, 2 * sizeof(void*) + sizeof(std::pair<std::int32_t, std::uint32_t>));
    bytes += mapBytes(d.stationSlots, 2 * sizeof(void*) + sizeof(std::pair<std::string, std::uint32_t>));
    for (const auto& [id, slot] : d.stationSlots) bytes += textBytes(id);
    return bytes;
}

}  // namespace kelvra
