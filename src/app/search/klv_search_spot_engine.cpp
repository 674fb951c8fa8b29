#include "app/search/klv_search_spot_engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/search/klv_search_spot_index.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {

using store::field;

namespace {

// More changed rows than this are read by loading the whole index again.
constexpr std::size_t kMostRowsReadAgain = 5000;

// The spots file the index was read from: a file replaced on disk is another one.
struct FileIdentity {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

FileIdentity spotsFileIdentity() {
    FileIdentity id;
    id.path = KLVRealmManager::realmPath().string();
    struct stat st {};
    if (::stat(id.path.c_str(), &st) == 0) {
        id.device = st.st_dev;
        id.inode = st.st_ino;
    }
    return id;
}

KLVSearchSpotIndex::Entry spotEntry(KLVSpot&& s) {
    KLVSearchSpotIndex::Entry e;
    e.kind = KLVSearchSpotIndex::Kind::spot;
    e.spotID = s.spotID;
    e.favoriteCount = s.favoriteCount;
    e.searchName = std::move(s.searchName);
    e.searchAliases = std::move(s.searchAliases);
    return e;
}

KLVSearchSpotIndex::Entry stationEntry(KLVMeteostation&& s) {
    KLVSearchSpotIndex::Entry e;
    e.kind = KLVSearchSpotIndex::Kind::station;
    e.meteostationID = s.meteostationID.value_or("");
    e.favoriteCount = s.favoriteCount;
    e.searchName = std::move(s.searchName);
    e.searchAliases = std::move(s.searchAliases);
    return e;
}

// Every stored spot and station, each kind in storage order.
Result<std::vector<KLVSearchSpotIndex::Entry>> storedEntries(store::ObjectDatabase& db) {
    std::vector<KLVSearchSpotIndex::Entry> entries;
    auto spots = db.objects<KLVSpot>().forEach([&](KLVSpot&& s) {
        entries.push_back(spotEntry(std::move(s)));
        return true;
    });
    if (!spots) return spots.error();
    auto stations = db.objects<KLVMeteostation>().forEach([&](KLVMeteostation&& s) {
        entries.push_back(stationEntry(std::move(s)));
        return true;
    });
    if (!stations) return stations.error();
    return entries;
}

// The engine is the data layer's engine as soon as this library is part of the program.
[[maybe_unused]] const bool kInstalled = (KLVSearchSpotEngine::sharedInstance(), true);

}  // namespace

struct KLVSearchSpotEngine::State {
    // The index, where it was read from and the last reported change it holds.
    mutable std::mutex mutex;
    std::optional<KLVSearchSpotIndex> index;
    FileIdentity file;
    std::uint64_t appliedChange = 0;

    // Reported changes, numbered; kept until the index holds them and no build is running.
    std::mutex changesMutex;
    std::uint64_t lastChange = 0;
    std::vector<std::pair<std::uint64_t, std::int32_t>> changedSpots;
    std::vector<std::pair<std::uint64_t, std::string>> changedStations;
    std::atomic<int> builds{0};

    std::atomic<bool> indexing{false};

    std::uint64_t currentChange() {
        std::lock_guard lock(changesMutex);
        return lastChange;
    }

    // Takes a freshly built index (the store read after change `upTo` was reported).
    void install(KLVSearchSpotIndex built, FileIdentity from, std::uint64_t upTo) {
        std::lock_guard lock(mutex);
        index = std::move(built);
        file = std::move(from);
        appliedChange = upTo;
    }

    // Loads the index from the store (called with `mutex` held).
    bool load(store::ObjectDatabase& db) {
        ++builds;
        const std::uint64_t upTo = currentChange();
        FileIdentity from = spotsFileIdentity();
        auto entries = storedEntries(db);
        --builds;
        if (!entries) return false;
        index = KLVSearchSpotIndex::build(std::move(*entries));
        file = std::move(from);
        appliedChange = upTo;
        return true;
    }

    // Reads the rows reported changed since the index was made (called with `mutex` held).
    bool applyChanges(store::ObjectDatabase& db) {
        std::vector<std::int32_t> spotIDs;
        std::vector<std::string> stationIDs;
        std::uint64_t upTo = 0;
        {
            std::lock_guard lock(changesMutex);
            upTo = lastChange;
            for (const auto& [n, id] : changedSpots)
                if (n > appliedChange) spotIDs.push_back(id);
            for (const auto& [n, id] : changedStations)
                if (n > appliedChange) stationIDs.push_back(id);
            if (builds == 0) {
                std::erase_if(changedSpots, [&](const auto& c) { return c.first <= upTo; });
                std::erase_if(changedStations, [&](const auto& c) { return c.first <= upTo; });
            }
        }
        if (spotIDs.empty() && stationIDs.empty()) {
            appliedChange = upTo;
            return true;
        }
        std::sort(spotIDs.begin(), spotIDs.end());
        spotIDs.erase(std::unique(spotIDs.begin(), spotIDs.end()), spotIDs.end());
        std::sort(stationIDs.begin(), stationIDs.end());
        stationIDs.erase(std::unique(stationIDs.begin(), stationIDs.end()), stationIDs.end());
        if (spotIDs.size() + stationIDs.size() > kMostRowsReadAgain) return load(db);

        std::vector<KLVSearchSpotIndex::Entry> spots, stations;
        auto readSpots = db.objects<KLVSpot>().filter(field("spotID").in(spotIDs)).forEach([&](KLVSpot&& s) {
            spots.push_back(spotEntry(std::move(s)));
            return true;
        });
        auto readStations =
            db.objects<KLVMeteostation>().filter(field("meteostationID").in(stationIDs)).forEach([&](KLVMeteostation&& s) {
                stations.push_back(stationEntry(std::move(s)));
                return true;
            });
        if (!readSpots || !readStations) return false;
        for (const auto id : spotIDs) {
            const bool stored = std::any_of(spots.begin(), spots.end(), [&](const auto& e) { return e.spotID == id; });
            if (!stored) index->removeSpot(id);
        }
        for (const auto& id : stationIDs) {
            const bool stored =
                std::any_of(stations.begin(), stations.end(), [&](const auto& e) { return e.meteostationID == id; });
            if (!stored) index->removeStation(id);
        }
        for (const auto& e : spots) index->upsert(e);
        for (const auto& e : stations) index->upsert(e);
        appliedChange = upTo;
        return true;
    }
};

std::shared_ptr<KLVSearchSpotEngine> KLVSearchSpotEngine::sharedInstance() {
    static OnceToken once;
    static std::shared_ptr<KLVSearchSpotEngine> engine;
    std::call_once(once, [] {
        engine = std::make_shared<KLVSearchSpotEngine>();
        KLVSearchSpotEngineInterface::setShared(engine);
    });
    return engine;
}

KLVSearchSpotEngine::KLVSearchSpotEngine(UserDefaults* defaults)
    : defaults_(defaults), state_(std::make_unique<State>()) {}

KLVSearchSpotEngine::~KLVSearchSpotEngine() = default;

KLVSearchResults KLVSearchSpotEngine::search(const std::string& query) {
    auto db = KLVRealmManager::realm();
    if (!db) return {};
    std::lock_guard lock(state_->mutex);
    if (!state_->index || state_->file != spotsFileIdentity()) {
        if (!state_->load(*db)) return {};
    }
    if (!state_->applyChanges(*db)) return {};
    return state_->index->search(query);
}

void KLVSearchSpotEngine::markClearedIndex() {
    KLVSearchIndexFlag::markCleared(defaults_);
    std::lock_guard lock(state_->mutex);
    state_->index.reset();
}

void KLVSearchSpotEngine::spotsDidChange(const std::vector<std::int32_t>& spotIDs,
                                         const std::vector<std::string>& meteostationIDs) {
    std::lock_guard lock(state_->changesMutex);
    const std::uint64_t n = ++state_->lastChange;
    for (const auto id : spotIDs) state_->changedSpots.emplace_back(n, id);
    for (const auto& id : meteostationIDs) state_->changedStations.emplace_back(n, id);
}

bool KLVSearchSpotEngine::indexing() const { return state_->indexing.load(); }

std::size_t KLVSearchSpotEngine::indexMemoryUsage() const {
    std::lock_guard lock(state_->mutex);
    return state_->index ? state_->index->memoryUsage() : 0;
}

void KLVSearchSpotEngine::indexingInNeeded() {
    if (state_->indexing.exchange(true)) return;
    struct Done {
        State& s;
        ~Done() { s.indexing.store(false); }
    } done{*state_};

    auto db = KLVRealmManager::realm();
    if (!db) return;
    if (!KLVSearchIndexFlag::isCleared(defaults_)) {
        std::lock_guard lock(state_->mutex);
        if (!state_->index) state_->load(*db);
        return;
    }
    ++state_->builds;
    struct BuildEnd {
        State& s;
        ~BuildEnd() { --s.builds; }
    } buildEnd{*state_};
    const std::uint64_t upTo = state_->currentChange();
    FileIdentity from = spotsFileIdentity();
    auto spots = db->objects<KLVSpot>().all();
    auto stations = db->objects<KLVMeteostation>().all();
    if (!spots || !stations) return;
    auto written = db->write([&](store::WriteTransaction& tx) -> Result<void> {
        for (auto& s : *spots) {
            s.searchName = KLVSpot::getNameForSearchFromName(s.name);
            if (auto r = tx.addOrUpdate(s); !r) return r;
        }
        // A station's search name comes from its unsimplified name, which only the backend
        // object holds: a stored one is kept.
        for (auto& s : *stations) {
            if (s.searchName) continue;
            s.searchName = KLVSpot::getNameForSearchFromName(s.name);
            if (auto r = tx.addOrUpdate(s); !r) return r;
        }
        return {};
    });
    if (!written) return;
    KLVSearchIndexFlag::markBuilt(defaults_);
    std::vector<KLVSearchSpotIndex::Entry> entries;
    entries.reserve(spots->size() + stations->size());
    for (auto& s : *spots) entries.push_back(spotEntry(std::move(s)));
    for (auto& s : *stations) entries.push_back(stationEntry(std::move(s)));
    state_->install(KLVSearchSpotIndex::build(std::move(entries)), std::move(from), upTo);
}

}  // namespace kelvra
