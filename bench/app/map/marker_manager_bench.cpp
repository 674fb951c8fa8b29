// The markers of one map view over 100,000 spots and 10,000 stations: a zoom-10 view on the
// Provençal coast (about 0.5° x 1.1°) and the world at zoom 2 (132° x 160°). Half the spots and
// stations lie in a dense European box, the rest spread over the inhabited latitudes.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "app/map/klv_marker_manager_new.h"
#include "platform/foundation/run_loop.h"

namespace {

using kelvra::KLVSpotViewModel;

// The seed is fixed, so runs of one build measure the same world. IDs are the running index over
// both calls of add: spots get 0 to 99999, stations 100000 to 109999, with no duplicates.
std::vector<KLVSpotViewModel> worldOfSpots() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<KLVSpotViewModel> models;
    const auto add = [&](int count, std::int32_t type) {
        for (int i = 0; i < count; ++i) {
            KLVSpotViewModel model;
            model.type = type;
            model.ID = std::to_string(models.size());
            const bool europe = i % 2 == 0;
            model.lat = europe ? 35 + 25 * unit(random) : -60 + 130 * unit(random);
            model.lon = europe ? -10 + 40 * unit(random) : -180 + 360 * unit(random);
            // The product of two uniform draws leans towards small counts: the mean is 2500 and
            // about half fall below 1900.
            model.favoriteCount = static_cast<std::int32_t>(10000 * unit(random) * unit(random));
            // One tag bit per spot, in turn: i = 0 gives 2, i = 6 gives 128, i = 7 gives 2 again.
            model.tags = type == 0 ? (1 << (1 + i % 7)) : 0;
            models.push_back(std::move(model));
        }
    };
    add(100000, kelvra::KLVSpotViewModelTypeSpot);
    add(10000, kelvra::KLVSpotViewModelTypeMeteostation);
    return models;
}

// Built once and shared by both benchmarks. They call it ahead of their loops, so loading isn't
// timed; the run loop is driven here until the manager reports that it has finished.
const std::shared_ptr<kelvra::KLVMarkerManagerNew>& manager() {
    static const auto loaded = [] {
        auto m = kelvra::KLVMarkerManagerNew::create([] { return worldOfSpots(); });
        kelvra::RunLoop::runUntil([&] { return !m->isLoading(); }, 60);
        return m;
    }();
    return loaded;
}

void BM_MarkersOfZoom10View(benchmark::State& state) {
    auto& m = manager();
    std::size_t count = 0;
    for (auto _ : state) {
        // Corners are latitude first, upper left then lower right. By density about 31 of the
        // 110,000 models lie inside.
        auto markers = m->markersForUpperLeft({43.6, 4.75}, {42.5, 5.25}, 10);
        count = markers.size();
        benchmark::DoNotOptimize(markers.data());
    }
    state.counters["markers"] = static_cast<double>(count);
}
BENCHMARK(BM_MarkersOfZoom10View)->Unit(benchmark::kMicrosecond);

void BM_MarkersOfWorldAtZoom2(benchmark::State& state) {
    auto& m = manager();
    std::size_t count = 0;
    for (auto _ : state) {
        // Latitudes run from -60 to 70, so only longitude cuts here: the whole European box and
        // 132/360 of the rest, about 75,000 models, are in bounds.
        auto markers = m->markersForUpperLeft({80, -66}, {-80, 66}, 2);
        count = markers.size();
        benchmark::DoNotOptimize(markers.data());
    }
    state.counters["markers"] = static_cast<double>(count);
}
BENCHMARK(BM_MarkersOfWorldAtZoom2)->Unit(benchmark::kMillisecond);

}  // namespace
