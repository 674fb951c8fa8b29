// The object database's hot paths: a page of spots written in one transaction, a lookup by
// primary key (done on the main thread), and a box query over a catalogue.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/store/object_database.h"

namespace {

using namespace kelvra::store;

// The benchmarks fill this by position in braces, so the order of the fields matters.
struct BenchSpot {
    std::int32_t spotID = 0;
    float lat = 0;
    float lon = 0;
    std::optional<std::string> name;
    std::optional<std::string> searchName;
    std::int32_t favoriteCount = 0;
};

}  // namespace

// A specialization has to stand outside the unnamed namespace. The schema is built on the first
// call and shared by reference afterwards. Queries find fields by the strings given here; lat and
// lon, which the box query filters on, are not marked kIndexed.
template <>
struct kelvra::store::EntityTraits<BenchSpot> {
    static const EntitySchema<BenchSpot>& schema() {
        static const auto s = EntitySchema<BenchSpot>("KLVSpot")
                                  .primaryKey("spotID", &BenchSpot::spotID)
                                  .property("lat", &BenchSpot::lat)
                                  .property("lon", &BenchSpot::lon)
                                  .property("name", &BenchSpot::name, kRequired)
                                  .property("searchName", &BenchSpot::searchName, kIndexed)
                                  .property("favoriteCount", &BenchSpot::favoriteCount);
        return s;
    }
};

namespace {

// Owns a directory named after the process id, so two catalogues alive at once would share it.
// Declare it before any database opened from its config: the database is then destroyed first, and
// the directory removed after it.
struct Catalogue {
    std::filesystem::path dir;
    Configuration config;
    explicit Catalogue(int spots) {
        dir = std::filesystem::temp_directory_path() / ("kelvra-store-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        config.fileURL = dir / "spots.realm";
        config.schemaVersion = 6;
        config.objectClasses = {entityType<BenchSpot>()};
        auto db = ObjectDatabase::open(config);
        (void)db->write([&](WriteTransaction& tx) -> kelvra::Result<void> {
            for (int i = 0; i < spots; ++i) {
                // Positions are whole degrees that repeat every 360 spots: spot 200 gets latitude
                // 200 % 180 - 90 = -70 and longitude 1400 % 360 - 180 = 140.
                BenchSpot s{i, static_cast<float>(i % 180 - 90), static_cast<float>((i * 7) % 360 - 180),
                            "Spot " + std::to_string(i), " spot " + std::to_string(i) + " ", i % 1000};
                if (auto r = tx.addOrUpdate(s); !r) return r;
            }
            return {};
        });
    }
    ~Catalogue() {
        // The error_code overload reports a failed removal without throwing, which in a destructor
        // would end the process.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_WritePageOfSpots(benchmark::State& state) {
    Catalogue catalogue(0);
    auto db = ObjectDatabase::open(catalogue.config);
    int base = 0;
    for (auto _ : state) {
        auto r = db->write([&](WriteTransaction& tx) -> kelvra::Result<void> {
            for (int i = 0; i < state.range(0); ++i) {
                BenchSpot s{base + i, 1.f, 2.f, "Name", " name ", i};
                if (auto w = tx.addOrUpdate(s); !w) return w;
            }
            return {};
        });
        benchmark::DoNotOptimize(r);
        // Moves on to unused keys, so addOrUpdate meets new spots each time: with 100 per page,
        // keys 0 to 99, then 100 to 199. The table grows as the run goes on.
        base += static_cast<int>(state.range(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WritePageOfSpots)->Arg(100)->Arg(1000);

void BM_ObjectByPrimaryKey(benchmark::State& state) {
    Catalogue catalogue(20000);
    auto db = ObjectDatabase::open(catalogue.config);
    int i = 0;
    for (auto _ : state) {
        // The modulus keeps the key within 0 to 19999, so each lookup is for a spot that the
        // catalogue was filled with.
        auto s = db->object<BenchSpot>(i++ % 20000);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_ObjectByPrimaryKey);

void BM_BoxQuery(benchmark::State& state) {
    Catalogue catalogue(20000);
    auto db = ObjectDatabase::open(catalogue.config);
    for (auto _ : state) {
        // Both ends of the box are inclusive. Spots 280 to 283 fall inside, at latitudes 10 to 13
        // and longitudes -20, -13, -6 and 1, and so do the four at the same place in each later
        // 360: 220 matches among the 20000.
        auto found = db->objects<BenchSpot>()
                         .filter(field("lat") >= 10.0 && field("lat") <= 13.0 && field("lon") >= -20.0 &&
                                 field("lon") <= 20.0)
                         .all();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_BoxQuery);

}  // namespace
