// Grouped text search over 100,000 stored spots, one query per keystroke (as a search field sends
// them while the user types), beside an SQLite FTS5 prefix query over the same names in the same
// run. Each benchmark reports the latency percentiles of its queries (p50_ms, p95_ms, max_ms) and
// the mean number of results.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/data/klv_spot_data_source.h"
#include "app/search/klv_search_spot_engine.h"
#include "platform/store/database.h"

namespace {

using namespace kelvra;
namespace fs = std::filesystem;

constexpr int kSpotCount = 100000;

const char* const kSyllables[] = {"ka", "lo", "mi", "ra", "ve", "sun", "tor", "bel", "mar", "vin", "do",
                                  "sel", "an", "ri", "ko", "ta", "nel", "sa", "gu", "fen", "or", "li",
                                  "bra", "zo", "pe", "wen", "cal", "dru", "hal", "ny", "qui", "es", "lé", "mü"};
const char* const kKinds[] = {"Bay", "Point", "Beach", "Reef", "Cove", "Lagoon", "Flats", "Kite Spot",
                              "Sands", "Head", "Harbour", "Snowkite Park", "Surf Break"};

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

std::string makeName(Rng& r) {
    std::string w;
    for (int i = 0, n = 2 + r.below(2); i < n; ++i) w += kSyllables[r.below(std::size(kSyllables))];
    w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w + " " + kKinds[r.below(std::size(kKinds))];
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

struct World {
    fs::path dir;
    UserDefaults* defaults = nullptr;
    std::vector<std::string> names;
    sqlite3* fts = nullptr;

    World() {
        dir = fs::temp_directory_path() / ("kelvra-search-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        defaults = new UserDefaults(dir / "ud.json");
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
                s.lat = static_cast<float>(r.below(18000) / 100.0 - 90);
                s.lon = static_cast<float>(r.below(36000) / 100.0 - 180);
                const double u = static_cast<double>(r.below(1000)) / 1000.0;
                s.favoriteCount = static_cast<std::int32_t>(u * u * u * 3000);
                names.push_back(*s.name);
                if (auto w = tx.add(s); !w) return w;
            }
            return {};
        });
        // The same names in an FTS5 table, folded as ours are.
        sqlite3_open((dir / "fts.sqlite").c_str(), &fts);
        sqlite3_exec(fts, "CREATE VIRTUAL TABLE names USING fts5(name, tokenize = 'unicode61 remove_diacritics 2')",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(fts, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(fts, "INSERT INTO names(rowid, name) VALUES (?, ?)", -1, &st, nullptr);
        for (std::size_t i = 0; i < names.size(); ++i) {
            sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(i + 1));
            sqlite3_bind_text(st, 2, names[i].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(fts, "COMMIT", nullptr, nullptr, nullptr);
    }
};

World& world() {
    static World* w = new World();
    return *w;
}

void report(benchmark::State& state, std::vector<double> ms, double results) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p95_ms"] = at(0.95);
    state.counters["max_ms"] = ms.back();
    state.counters["results"] = results / static_cast<double>(ms.size());
}

// What one search operation of the data source does: the engine's hits, grouped by weight.
void BM_GroupedTextSearchPerKeystroke(benchmark::State& state) {
    world();
    const auto queries = keystrokes();
    KLVSearchSpotEngine engine(world().defaults);
    const KLVSpotDataSource::BatchLookup spot = KLVSpotDataSource::storedSpots;
    const KLVSpotDataSource::BatchLookup station = KLVSpotDataSource::storedStations;
    std::vector<double> ms;
    double results = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& q = queries[i++ % queries.size()];
        const auto start = std::chrono::steady_clock::now();
        auto hits = engine.search(q);
        auto list = KLVSpotDataSource::groupedSearchResults(hits.items, {}, 0, spot, station);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        results += static_cast<double>(list.size());
        benchmark::DoNotOptimize(list);
    }
    report(state, std::move(ms), results);
}
BENCHMARK(BM_GroupedTextSearchPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(5 * 80);

// The engine alone: its hits for every keystroke, before any grouping.
void BM_EngineHitsPerKeystroke(benchmark::State& state) {
    world();
    const auto queries = keystrokes();
    KLVSearchSpotEngine engine(world().defaults);
    std::vector<double> ms;
    double results = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& q = queries[i++ % queries.size()];
        const auto start = std::chrono::steady_clock::now();
        auto hits = engine.search(q);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        results += static_cast<double>(hits.items.size());
        benchmark::DoNotOptimize(hits);
    }
    report(state, std::move(ms), results);
}
BENCHMARK(BM_EngineHitsPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(80);

// The same keystrokes as FTS5 prefix queries over the same names, best 300 by rank.
void BM_Fts5PrefixQueryPerKeystroke(benchmark::State& state) {
    auto* db = world().fts;
    const auto queries = keystrokes();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM names WHERE names MATCH ? ORDER BY rank LIMIT 300", -1, &st, nullptr);
    std::vector<double> ms;
    double results = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& q = queries[i++ % queries.size()];
        // Every word a prefix: "kite bea" -> "kite"* "bea"*
        std::string match;
        std::size_t from = 0;
        while (from < q.size()) {
            auto to = q.find(' ', from);
            if (to == std::string::npos) to = q.size();
            if (to > from) match += (match.empty() ? "\"" : " \"") + q.substr(from, to - from) + "\"*";
            from = to + 1;
        }
        const auto start = std::chrono::steady_clock::now();
        sqlite3_bind_text(st, 1, match.c_str(), -1, SQLITE_TRANSIENT);
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) ++n;
        sqlite3_reset(st);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        results += n;
    }
    sqlite3_finalize(st);
    report(state, std::move(ms), results);
}
BENCHMARK(BM_Fts5PrefixQueryPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(5 * 80);

}  // namespace
