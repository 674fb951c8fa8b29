// Times the program's keystroke search: KLVSpotDataSource::textSearch, the whole operation that
// KLVSpotDataSource::searchSpotsByQuery runs for a typed text (the shared engine's ranked hits,
// grouped by weight, most favourites first within a weight, the stored entities of the first
// 300), with the search screen's arguments (KLVSpotSortByFavCount, spots and stations).
//
// Text search over 100,000 stored spots and 10,000 stations, one query per keystroke (as a search
// field sends them while the user types): the keystroke search above, the engine's index alone,
// the scan of the spots database that it replaced, and SQLite FTS5 prefix queries over the same
// names (ranked, and the plain prefix form with a limit of 50, which the keystroke search and
// the index are held to), in the same run. Each query benchmark reports the percentiles of its
// queries' CPU time on the benchmark's thread (p50_ms, p95_ms, max_ms), the clock's p95
// (wall_p95_ms) and the mean number of results. The build benchmarks set the index beside an
// FTS5 bulk insert of the same names in one transaction; the load reports the index's size
// (index_MB).

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/data/klv_spot_data_source.h"
#include "app/search/klv_search_spot_engine.h"
#include "app/search/klv_search_spot_index.h"
#include "platform/foundation/dispatch.h"
#include "platform/store/database.h"
#include "search_scan_reference.h"

namespace {

using namespace kelvra;
namespace fs = std::filesystem;

constexpr int kSpotCount = 100000;
constexpr int kStationCount = 10000;

const char* const kSyllables[] = {"ka", "lo", "mi", "ra", "ve", "sun", "tor", "bel", "mar", "vin", "do",
                                  "sel", "an", "ri", "ko", "ta", "nel", "sa", "gu", "fen", "or", "li",
                                  "bra", "zo", "pe", "wen", "cal", "dru", "hal", "ny", "qui", "es", "lé", "mü"};
const char* const kKinds[] = {"Bay", "Point", "Beach", "Reef", "Cove", "Lagoon", "Flats", "Kite Spot",
                              "Sands", "Head", "Harbour", "Snowkite Park", "Surf Break"};

using testing::Rng;

std::string makeName(Rng& r) {
    std::string w;
    for (int i = 0, n = 2 + r.below(2); i < n; ++i) w += kSyllables[r.below(std::size(kSyllables))];
    w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w + " " + kKinds[r.below(std::size(kKinds))];
}

// One spot in twenty has an alias: another spelling, or the region it lies in.
std::optional<std::string> makeAliases(Rng& r) {
    const char* const aliases[] = {"mallorca", "costa brava", "kitesurf", "lago di garda", "tarifa", "bretagne"};
    if (r.below(20) != 0) return std::nullopt;
    return std::string(" ") + aliases[r.below(std::size(aliases))];
}

// Each prefix of each phrase is one keystroke.
std::vector<std::string> keystrokes() {
    const char* phrases[] = {"kite beach", "malo", "snowkite", "torvin cove", "lé", "sunbel", "quiet", "harbour ka"};
    std::vector<std::string> out;
    for (const std::string p : phrases) {
        for (std::size_t n = 1; n <= p.size(); ++n) {
            if (p[n - 1] != ' ') out.push_back(p.substr(0, n));
        }
    }
    return out;
}

const std::int64_t kKeystrokes = static_cast<std::int64_t>(keystrokes().size());

struct World {
    fs::path dir;
    UserDefaults* defaults = nullptr;
    std::vector<std::string> names;  // spots, then stations
    std::vector<KLVSearchSpotIndex::Entry> entries;
    sqlite3* fts = nullptr;

    World() {
        dir = fs::temp_directory_path() / ("kelvra-search-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        defaults = new UserDefaults(dir / "ud.json");
        KLVSearchIndexFlag::markBuilt(defaults);
        KLVRealmManager::setEnvironment({dir / "documents", "bench", "/nonexistent", defaults});
        Rng r{7};
        auto db = KLVRealmManager::realm();
        if (!db) std::abort();
        db->write([&](store::WriteTransaction& tx) -> Result<void> {
            for (int i = 1; i <= kSpotCount; ++i) {
                KLVSpot s;
                s.spotID = i;
                s.name = makeName(r);
                s.searchName = KLVSpot::getNameForSearchFromName(s.name);
                s.searchAliases = makeAliases(r);
                s.lat = static_cast<float>(r.below(18000) / 100.0 - 90);
                s.lon = static_cast<float>(r.below(36000) / 100.0 - 180);
                const double u = static_cast<double>(r.below(1000)) / 1000.0;
                s.favoriteCount = static_cast<std::int32_t>(u * u * u * 3000);
                names.push_back(*s.name);
                entries.push_back({KLVSearchSpotIndex::Kind::spot, s.spotID, {}, s.favoriteCount, s.searchName,
                                   s.searchAliases});
                if (auto w = tx.add(s); !w) return w;
            }
            for (int i = 1; i <= kStationCount; ++i) {
                KLVMeteostation m;
                m.meteostationID = "m" + std::to_string(i);
                m.name = makeName(r);
                m.searchName = KLVSpot::getNameForSearchFromName(m.name);
                m.latitude = static_cast<float>(r.below(18000) / 100.0 - 90);
                m.longitude = static_cast<float>(r.below(36000) / 100.0 - 180);
                m.favoriteCount = r.below(10);
                names.push_back(*m.name);
                entries.push_back({KLVSearchSpotIndex::Kind::station, 0, *m.meteostationID, m.favoriteCount,
                                   m.searchName, std::nullopt});
                if (auto w = tx.add(m); !w) return w;
            }
            return {};
        });
        fts = openFts(dir / "fts.sqlite");
        insertNames(fts, names);
    }

    // An FTS5 table of names, folded as ours are, without a prefix index.
    static sqlite3* openFts(const fs::path& file) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "CREATE VIRTUAL TABLE names USING fts5(name, tokenize = 'unicode61 remove_diacritics 2')",
                     nullptr, nullptr, nullptr);
        return db;
    }

    // Every name, in one transaction.
    static void insertNames(sqlite3* db, const std::vector<std::string>& names) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO names(rowid, name) VALUES (?, ?)", -1, &st, nullptr);
        for (std::size_t i = 0; i < names.size(); ++i) {
            sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(i + 1));
            sqlite3_bind_text(st, 2, names[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

// Made on first use and kept (the shared engine holds its database); its folder goes at exit.
World& world() {
    static World* w = [] {
        auto* made = new World();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(world().dir, ignored);
        });
        return made;
    }();
    return *w;
}

// The calling thread's CPU time, in milliseconds.
double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One query's time: the thread's CPU time (what the percentiles read: on a shared machine the
// clock also counts the time other programs held the core) and the clock's.
class QueryTimer {
public:
    QueryTimer() : cpu_(threadMilliseconds()), wall_(std::chrono::steady_clock::now()) {}
    void stop(std::vector<double>& cpu, std::vector<double>& wall) const {
        cpu.push_back(threadMilliseconds() - cpu_);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_).count());
    }

private:
    double cpu_;
    std::chrono::steady_clock::time_point wall_;
};

double percentile(std::vector<double>& ms, double q) {
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
}

void report(benchmark::State& state, std::vector<double> ms, std::vector<double> wall, double results) {
    if (ms.empty()) return;
    state.counters["p50_ms"] = percentile(ms, 0.50);
    state.counters["p95_ms"] = percentile(ms, 0.95);
    state.counters["max_ms"] = ms.back();
    state.counters["wall_p95_ms"] = percentile(wall, 0.95);
    state.counters["results"] = results / static_cast<double>(ms.size());
}

// Runs `hits` for every keystroke in turn, timing each.
template <class Hits>
void timeKeystrokes(benchmark::State& state, Hits&& hits) {
    world();
    const auto queries = keystrokes();
    std::vector<double> ms, wall;
    double results = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& q = queries[i++ % queries.size()];
        const QueryTimer timer;
        auto found = hits(q);
        timer.stop(ms, wall);
        results += static_cast<double>(found.size());
        benchmark::DoNotOptimize(found);
    }
    report(state, std::move(ms), std::move(wall), results);
}

// What a keystroke on the search screen costs: the search operation of the data source, from
// the text to the entities shown, on the shared engine, as the spots widget asks for it.
void BM_SearchSpotsByQueryPerKeystroke(benchmark::State& state) {
    world();
    KLVSearchSpotEngine::sharedInstance()->search("warm up");  // loads the index
    const std::vector<KLVSpotViewModelSortDescriptor> byFavourites = {KLVSpotSortByFavCount};
    timeKeystrokes(state, [&](const std::string& q) {
        return KLVSpotDataSource::textSearch(q, byFavourites, KLVSearchTypeAll);
    });
}
BENCHMARK(BM_SearchSpotsByQueryPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10 * kKeystrokes);

// The engine alone (its index): its hits for every keystroke, before any grouping.
void BM_EngineHitsPerKeystroke(benchmark::State& state) {
    KLVSearchSpotEngine engine(world().defaults);
    engine.search("warm up");  // loads the index
    timeKeystrokes(state, [&](const std::string& q) { return engine.search(q).items; });
}
BENCHMARK(BM_EngineHitsPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10 * kKeystrokes);

// The scan of the spots database that the index replaced, with the same hits.
void BM_ScanHitsPerKeystroke(benchmark::State& state) {
    timeKeystrokes(state, [](const std::string& q) { return testing::scanSearch(q); });
}
BENCHMARK(BM_ScanHitsPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(kKeystrokes);

// The same keystrokes as FTS5 prefix queries over the same names ("kite bea" -> "kite"* "bea"*),
// with the statement `sql` (one parameter: the match text).
void timeFts5Keystrokes(benchmark::State& state, const char* sql) {
    auto* db = world().fts;
    const auto queries = keystrokes();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    std::vector<double> ms, wall;
    double results = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& q = queries[i++ % queries.size()];
        std::string match;
        std::size_t from = 0;
        while (from < q.size()) {
            auto to = q.find(' ', from);
            if (to == std::string::npos) to = q.size();
            if (to > from) match += (match.empty() ? "\"" : " \"") + q.substr(from, to - from) + "\"*";
            from = to + 1;
        }
        const QueryTimer timer;
        sqlite3_bind_text(st, 1, match.c_str(), -1, SQLITE_TRANSIENT);
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) ++n;
        sqlite3_reset(st);
        timer.stop(ms, wall);
        results += n;
    }
    sqlite3_finalize(st);
    report(state, std::move(ms), std::move(wall), results);
}

// Best 300 by rank.
void BM_Fts5PrefixQueryPerKeystroke(benchmark::State& state) {
    timeFts5Keystrokes(state, "SELECT rowid FROM names WHERE names MATCH ? ORDER BY rank LIMIT 300");
}
BENCHMARK(BM_Fts5PrefixQueryPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10 * kKeystrokes);

// The plain prefix form, the first 50 matches unranked: the reference the engine's index is held to.
void BM_Fts5PlainPrefixQueryPerKeystroke(benchmark::State& state) {
    timeFts5Keystrokes(state, "SELECT rowid FROM names WHERE names MATCH ? LIMIT 50");
}
BENCHMARK(BM_Fts5PlainPrefixQueryPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10 * kKeystrokes);

// Building the index from the stored search texts of every spot and station.
void BM_IndexBuild(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto entries = world().entries;
        state.ResumeTiming();
        auto index = KLVSearchSpotIndex::build(std::move(entries));
        benchmark::DoNotOptimize(index);
        state.counters["index_MB"] = static_cast<double>(index.memoryUsage()) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

// What the engine does when it indexes with the search texts already stored: read every spot
// and station from the spots database and build the index.
void BM_IndexLoadFromStore(benchmark::State& state) {
    world();
    auto queue = SerialQueue::create("search-index-load");
    for (auto _ : state) {
        KLVSearchSpotEngine engine(world().defaults, queue.get());
        engine.indexingInNeeded();
        queue->sync([] {});
        state.counters["index_MB"] = static_cast<double>(engine.indexMemoryUsage()) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_IndexLoadFromStore)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same names into a new FTS5 table, in one transaction.
void BM_Fts5BulkInsert(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto file = world().dir / ("fts-build-" + std::to_string(n++) + ".sqlite");
        auto* db = World::openFts(file);
        state.ResumeTiming();
        World::insertNames(db, world().names);
        state.PauseTiming();
        sqlite3_close(db);
        fs::remove(file);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Fts5BulkInsert)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
