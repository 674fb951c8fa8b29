/*
 * Answers searches from an in-memory index of spots and stations and keeps it in step with the
 * spots database. A search goes through `p_withIndex`, which under one lock loads the index if
 * there is none or the file was replaced, reads again the rows reported by `spotsDidChange`, and
 * then runs the query. When the stored flag says the index is cleared, a full build first writes
 * search names and aliases into the database and then installs a new index. Reported changes are
 * numbered, so that each index knows which of them it holds. Background jobs hold the shared
 * `State` weakly, and one that starts after the engine is gone does nothing.
 */
#include "app/search/klv_search_spot_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/search/klv_search_spot_index.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {

using store::field;

namespace {

// More changed rows than this are read by loading the whole index again.
constexpr std::size_t kMostRowsReadAgain = 5000;
// The build commits after this many entities and one more.
constexpr std::size_t kIndexBatch = 5000;

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The alias table ("spots_alias.json"): an object of alias texts by spot or station id. None when
// the file is missing, unreadable or not an object.
std::optional<nlohmann::json> readAliasTable(const std::filesystem::path& file) {
    if (file.empty()) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // With `false` as the last argument, malformed JSON gives a discarded value instead of an
    // exception.
    auto table = nlohmann::json::parse(in, nullptr, false);
    if (table.is_discarded() || !table.is_object()) return std::nullopt;
    return table;
}

// The bundled table wins over the one in the build tree. Without either the path is empty, which
// `readAliasTable` takes as no table.
std::filesystem::path defaultAliasFile() {
    if (auto bundled = Bundle::main().pathForResource("spots_alias.json"); !bundled.empty()) return bundled;
#ifdef KELVRA_SPOTS_ALIAS_BUILD_PATH
    if (std::filesystem::exists(KELVRA_SPOTS_ALIAS_BUILD_PATH)) return KELVRA_SPOTS_ALIAS_BUILD_PATH;
#endif
    return {};
}

// The spots file the index was read from: a file replaced on disk is another one.
struct FileIdentity {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A file put in place of the old one has another inode under the same path, while writes within
// the file keep it; those are followed through `spotsDidChange`. If `stat` fails, device and inode
// stay 0, so the identity differs again as soon as the file can be read.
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

// Moves the texts out of the row, so the caller must not use its search name or aliases
// afterwards.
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
    // An error in either read returns the error and no entries, so an index is never built from
    // one kind alone.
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

// Two locks: `mutex` for the index and `changesMutex` for the reported changes. Where both are
// needed `mutex` is taken first; the opposite order could deadlock. Reporting a change takes only
// the second, so a writer does not wait for a long load or search.
struct KLVSearchSpotEngine::State {
    // The index, where it was read from and the last reported change it holds.
    mutable std::mutex mutex;
    std::optional<KLVSearchSpotIndex> index;
    FileIdentity file;
    std::uint64_t appliedChange = 0;

    // Reported changes, numbered; kept until the index holds them and no build is running.
    std::mutex changesMutex;
    // Goes up by one for each `spotsDidChange` call; all ids of that call share the number.
    std::uint64_t lastChange = 0;
    std::vector<std::pair<std::uint64_t, std::int32_t>> changedSpots;
    std::vector<std::pair<std::uint64_t, std::string>> changedStations;
    // Loads and builds now reading the store. While it is above zero no reported change is
    // dropped.
    std::atomic<int> builds{0};

    std::atomic<bool> indexing{false};
    // An in-memory index is there, or a load of one is queued.
    std::atomic<bool> hasIndex{false};
    std::atomic<bool> loading{false};
    // The last table read successfully, guarded by `mutex`.
    nlohmann::json aliases = nlohmann::json::object();

    std::uint64_t currentChange() {
        std::lock_guard lock(changesMutex);
        return lastChange;
    }

    // Takes a freshly built index (the store read after change `upTo` was reported).
    void install(KLVSearchSpotIndex built, FileIdentity from, std::uint64_t upTo) {
        // Index, file and change number are replaced under one lock, so a search never pairs the
        // new index with the old number.
        std::lock_guard lock(mutex);
        index = std::move(built);
        hasIndex = true;
        file = std::move(from);
        appliedChange = upTo;
    }

    // Loads the index from the store (called with `mutex` held).
    bool load(store::ObjectDatabase& db) {
        ++builds;
        // Number and file identity are taken before the rows are read. If change 8 arrives during
        // a read that began at 7, the index is marked 7 and the next search reads the rows of
        // change 8 again, perhaps needlessly. Taken afterwards, the number could claim a change
        // whose old rows were read.
        const std::uint64_t upTo = currentChange();
        FileIdentity from = spotsFileIdentity();
        auto entries = storedEntries(db);
        --builds;
        if (!entries) return false;
        index = KLVSearchSpotIndex::build(std::move(*entries));
        hasIndex = true;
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
            // The ids are copied out, so the store is read below without this lock.
            std::lock_guard lock(changesMutex);
            upTo = lastChange;
            // The lists may still hold changes this index already has, kept for a running build;
            // the number filters them out.
            for (const auto& [n, id] : changedSpots)
                if (n > appliedChange) spotIDs.push_back(id);
            for (const auto& [n, id] : changedStations)
                if (n > appliedChange) stationIDs.push_back(id);
            // A build reads the store without holding `mutex`, so its index may be older than the
            // one in use. Say it began at change 4 and a search now applies change 5: if 5 were
            // dropped here, the index installed later, marked 4, could no longer find it.
            if (builds == 0) {
                std::erase_if(changedSpots, [&](const auto& c) { return c.first <= upTo; });
                std::erase_if(changedStations, [&](const auto& c) { return c.first <= upTo; });
            }
        }
        if (spotIDs.empty() && stationIDs.empty()) {
            appliedChange = upTo;
            return true;
        }
        // A row reported several times is read once and counts once towards the limit below.
        std::sort(spotIDs.begin(), spotIDs.end());
        spotIDs.erase(std::unique(spotIDs.begin(), spotIDs.end()), spotIDs.end());
        std::sort(stationIDs.begin(), stationIDs.end());
        stationIDs.erase(std::unique(stationIDs.begin(), stationIDs.end()), stationIDs.end());
        // 5000 distinct ids are still read row by row; from 5001 on the whole index is loaded.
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
        // Both reads must have succeeded before the index is touched, because from here on an id
        // without a row counts as deleted.
        if (!readSpots || !readStations) return false;
        // Reported ids that the store no longer has are taken out of the index.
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
        // Changes reported while the rows were read have higher numbers and wait for the next
        // search.
        appliedChange = upTo;
        return true;
    }
};

std::shared_ptr<KLVSearchSpotEngine> KLVSearchSpotEngine::sharedInstance() {
    static OnceToken once;
    static std::shared_ptr<KLVSearchSpotEngine> engine;
    // Making the engine and registering it with the data layer happen together, once; a thread
    // that calls meanwhile waits and gets the same engine.
    std::call_once(once, [] {
        engine = std::make_shared<KLVSearchSpotEngine>();
        KLVSearchSpotEngineInterface::setShared(engine);
    });
    return engine;
}

// `defaults` is kept as a plain pointer and handed on to build jobs, so a non-null one must
// outlive them.
KLVSearchSpotEngine::KLVSearchSpotEngine(UserDefaults* defaults, DispatchQueue* buildQueue)
    : defaults_(defaults),
      buildQueue_(buildQueue ? buildQueue : &globalQueue(QualityOfService::Background)),
      aliasFile_(defaultAliasFile()),
      state_(std::make_shared<State>()) {}

KLVSearchSpotEngine::~KLVSearchSpotEngine() = default;

// Holds the lock from the check of the index to the end of the query, so searches run one at a
// time and the first may have to wait for a load or do it itself. A database that cannot be opened
// or read gives empty results, the same as no match.
template <class Query>
KLVSearchResults KLVSearchSpotEngine::p_withIndex(Query&& query) {
    auto db = KLVRealmManager::realm();
    if (!db) return {};
    std::lock_guard lock(state_->mutex);
    if (!state_->index || state_->file != spotsFileIdentity()) {
        if (!state_->load(*db)) return {};
    }
    // Also runs right after a load, to pick up changes reported while it was reading.
    if (!state_->applyChanges(*db)) return {};
    return query(*state_->index);
}

KLVSearchResults KLVSearchSpotEngine::search(const std::string& query) {
    return p_withIndex([&](KLVSearchSpotIndex& index) { return index.search(query); });
}

// Always returns a value: a failure shows as empty results and not as `nullopt`.
std::optional<KLVSearchResults> KLVSearchSpotEngine::rankedSearch(const std::string& query,
                                                                  const KLVSearchRanking& ranking) {
    return p_withIndex([&](KLVSearchSpotIndex& index) { return index.search(query, ranking); });
}

void KLVSearchSpotEngine::markClearedIndex() {
    // The flag is set before the index goes, so that `loadIndexInBackground` does not queue a load
    // in between. A search does not look at the flag: it loads the index again from the names now
    // stored.
    KLVSearchIndexFlag::markCleared(defaults_);
    std::lock_guard lock(state_->mutex);
    state_->index.reset();
    state_->hasIndex = false;
}

// Call it after the rows are committed. The next search reads them and marks the change as held,
// so rows written later would go unnoticed until reported again.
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

// A cleared flag means the stored search names must be made anew; otherwise they are there and
// only have to be loaded into memory.
void KLVSearchSpotEngine::indexingInNeeded() {
    if (KLVSearchIndexFlag::isCleared(defaults_)) {
        indexingAllSpotsAndMeteostations();
        return;
    }
    loadIndexInBackground();
}

void KLVSearchSpotEngine::loadIndexInBackground() {
    // `hasIndex` is read instead of `index` because the latter needs `mutex`, which a running load
    // may hold for long.
    if (KLVSearchIndexFlag::isCleared(defaults_) || state_->indexing.load() || state_->hasIndex.load()) return;
    if (state_->loading.exchange(true)) return;
    std::weak_ptr<State> weak = state_;
    buildQueue_->async([weak] {
        auto state = weak.lock();
        if (!state) return;
        if (auto db = KLVRealmManager::realm()) {
            std::lock_guard lock(state->mutex);
            // A search may have loaded the index while this job was waiting.
            if (!state->index) state->load(*db);
        }
        // Reset after a failed load too, so that a later call can queue another.
        state->loading = false;
    });
}

void KLVSearchSpotEngine::indexingAllSpotsAndMeteostations() {
    // Set when the build is queued and not when it starts, so further calls are ignored in the
    // meantime as well.
    if (state_->indexing.exchange(true)) return;
    std::weak_ptr<State> weak = state_;
    // The path is copied: `setAliasFile` affects only builds requested after it.
    buildQueue_->async([weak, defaults = defaults_, aliasFile = aliasFile_] {
        if (auto state = weak.lock()) p_buildIndex(*state, defaults, aliasFile);
    });
}

void KLVSearchSpotEngine::setAliasFile(std::filesystem::path file) { aliasFile_ = std::move(file); }

nlohmann::json KLVSearchSpotEngine::aliases() const {
    std::lock_guard lock(state_->mutex);
    return state_->aliases;
}

void KLVSearchSpotEngine::p_buildIndex(State& state, UserDefaults* defaults, const std::filesystem::path& aliasFile) {
    // Clears `indexing` on every way out, early returns included; otherwise no further build could
    // be queued.
    struct Done {
        State& s;
        ~Done() { s.indexing.store(false); }
    } done{state};
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Start generation search index");
    const auto aliasStart = std::chrono::steady_clock::now();
    if (auto table = readAliasTable(aliasFile)) {
        std::lock_guard lock(state.mutex);
        state.aliases = std::move(*table);
        KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "[MEASURE] %@ %lf", std::string("alias loading"), millisecondsSince(aliasStart));
    }
    // The build works on its own copy, so searches can use the lock and the old index meanwhile.
    // If no table could be read, this is the one from an earlier build, or an empty object.
    nlohmann::json aliases;
    {
        std::lock_guard lock(state.mutex);
        aliases = state.aliases;
    }
    // Looks up an id such as "12" and puts a space before the text found. A missing, empty or
    // non-string entry gives no alias, which also clears one stored before.
    const auto aliasOf = [&](const std::string& key) -> std::optional<std::string> {
        const auto it = aliases.find(key);
        if (it == aliases.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
        return " " + it->get<std::string>();
    };

    const auto start = std::chrono::steady_clock::now();
    auto db = KLVRealmManager::realm();
    if (!db) return;
    // Counted before the change number is read. A search that still sees zero can then drop only
    // changes that the number taken below already covers.
    ++state.builds;
    struct BuildEnd {
        State& s;
        ~BuildEnd() { --s.builds; }
    } buildEnd{state};
    const std::uint64_t upTo = state.currentChange();
    FileIdentity from = spotsFileIdentity();
    auto spots = db->objects<KLVSpot>().all();
    auto stations = db->objects<KLVMeteostation>().all();
    if (!spots || !stations) return;
    // Batches of kIndexBatch + 1 entities, so that readers see the index fill.
    const std::size_t total = spots->size() + stations->size();
    // Spots and stations are numbered as one sequence. 12000 entities make three commits: 0 to
    // 5000, 5001 to 10001 and 10002 to 11999.
    for (std::size_t first = 0; first < total; first += kIndexBatch + 1) {
        const std::size_t last = std::min(total, first + kIndexBatch + 1);
        auto written = db->write([&](store::WriteTransaction& tx) -> Result<void> {
            for (std::size_t i = first; i < last; ++i) {
                if (i < spots->size()) {
                    auto& s = (*spots)[i];
                    s.searchName = KLVSpot::getNameForSearchFromName(s.name);
                    s.searchAliases = aliasOf(std::to_string(s.spotID));
                    if (auto r = tx.addOrUpdate(s); !r) return r;
                    continue;
                }
                // With 3 spots, `i` = 3 is the first station.
                auto& m = (*stations)[i - spots->size()];
                // A station's search name comes from its unsimplified name, which only the
                // backend object holds: a stored one is kept.
                if (!m.searchName) m.searchName = KLVSpot::getNameForSearchFromName(m.name);
                m.searchAliases = aliasOf(m.meteostationID.value_or(""));
                if (auto r = tx.addOrUpdate(m); !r) return r;
            }
            return {};
        });
        // Batches already committed stay, but the flag is not marked built. A new build starts
        // from the first entity and updates the same rows again.
        if (!written) return;
    }
    // Marked only after the last batch, since from now on `indexingInNeeded` relies on the stored
    // names and just loads them.
    KLVSearchIndexFlag::markBuilt(defaults);
    std::vector<KLVSearchSpotIndex::Entry> entries;
    entries.reserve(total);
    for (auto& s : *spots) entries.push_back(spotEntry(std::move(s)));
    for (auto& s : *stations) entries.push_back(stationEntry(std::move(s)));
    // Changes reported since `upTo` was taken are read by the next search.
    state.install(KLVSearchSpotIndex::build(std::move(entries)), std::move(from), upTo);
    KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "[MEASURE] %@ %lf", std::string("End indexing"), millisecondsSince(start));
}

}  // namespace kelvra
