// The place search over the GeoNames cities list (about 170,000 towns) where the bootstrap put it:
// reading the list into places, as the first search of a run does, and one completion of a short
// prefix over all of them. Skipped when the list is not there.

#include <benchmark/benchmark.h>

#include "app/search/klv_apple_places_search_service.h"
#include "platform/foundation/run_loop.h"

namespace kelvra {
namespace {

void BM_ReadCitiesList(benchmark::State& state) {
    const auto path = KLVApplePlacesSearchService::citiesFilePath();
    std::size_t count = 0;
    for (auto _ : state) {
        count = KLVApplePlacesSearchService::placesFromCitiesFile(path).size();
        if (count == 0) {
            state.SkipWithError("no cities list (scripts/bootstrap fetches it)");
            return;
        }
    }
    state.counters["places"] = static_cast<double>(count);
}

BENCHMARK(BM_ReadCitiesList)->Unit(benchmark::kMillisecond);

void BM_CompleteOverCities(benchmark::State& state) {
    auto places = KLVApplePlacesSearchService::placesFromCitiesFile(KLVApplePlacesSearchService::citiesFilePath());
    if (places.empty()) {
        state.SkipWithError("no cities list (scripts/bootstrap fetches it)");
        return;
    }
    LocalSearch search;
    search.setPlacesProvider([places] { return places; });
    search.completions("k", [](const std::vector<LocalSearchCompletion>&) {});  // reads the places
    std::size_t answers = 0;
    for (auto _ : state) {
        search.completions("kite", [&](const std::vector<LocalSearchCompletion>& found) { answers += found.size(); });
        while (RunLoop::runPending() > 0) {
        }
    }
    benchmark::DoNotOptimize(answers);
}

BENCHMARK(BM_CompleteOverCities)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
