// The favourites widget: one publish of 20 favourites (16 spots with forecasts, each a compact, a
// colour-bar and a days row, and 4 stations) redrawn into a phone-sized list: the rows are rebuilt
// from the state, diffed into the list, laid out (/0) and drawn (/1). Target: under 8 ms. The rows'
// building alone is measured apart, and so are the rows of 20 spots with hourly forecasts (target:
// under 5 ms).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/form/klv_form_ddm.h"
#include "program_wiring.h"
#include "app/widgets/favorites/klv_favorite_spot_view_model_builder.h"
#include "app/widgets/favorites/klv_favorites_widget_presenter.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

// Ten days of steps `stepHours` apart from the start of yesterday (UTC).
GFSDataStoragePtr benchForecast(int seed, int stepHours = 3) {
    // Rounding down to a whole day gives midnight UTC: at 1717250000 the day starts at 1717200000,
    // and a day less is 1717113600. Starting from the clock keeps the present moment inside the
    // forecast whenever the bench is run.
    const double start = std::floor(Date::now().timeIntervalSince1970() / 86400) * 86400 - 86400;
    std::vector<GFSDataItemPtr> items;
    // Steps of 3 hours give 80 items, the last at hour 237; hourly steps give 240. The step must
    // be positive, or the loop never ends.
    for (int h = 0; h < 10 * 24; h += stepHours) {
        // The seed shifts only the wind, which swings between 2 and 10, and the precipitation; the
        // other three series are the same for every seed. Rain falls where h + seed divides by 17:
        // with seed 0 and 3-hour steps that is hours 0, 51, 102, 153 and 204.
        items.push_back(std::make_shared<GFSDataItem>(
            Date(start + h * 3600.0),
            std::vector<KLVForecastParameter>{
                {KLVForecastModelTypeGFS27, KLVForecastParameterTypeTemperature, 285 + 3 * std::sin(h / 5.0)},
                {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindSpeed, 6 + 4 * std::sin((h + seed) / 7.0)},
                {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindDirection, double((h * 11) % 360)},
                {KLVForecastModelTypeGFS27, KLVForecastParameterTypePrecipitation, (h + seed) % 17 == 0 ? 1.5 : 0.0},
                {KLVForecastModelTypeGFS27, KLVForecastParameterTypePressure, 101325 + 300 * std::sin(h / 9.0)}}));
    }
    return std::make_shared<GFSDataStorage>(Date(start), items);
}

// Answers without a network or a cache, through promises that are already resolved. The forecasts
// are built anew on each call, so a publish that asks for them also pays for making them.
struct BenchForecasts : KLVForecastOnlineServiceInterface {
    Promise<KLVMultispotForecasts> forecastsFromCacheForMultispots(
        std::shared_ptr<const KLVForecastMultispotQuery> query) override {
        std::map<std::string, GFSDataStoragePtr> map;
        int seed = 0;
        // The seed is the spot's position in the query, not something drawn from its ID, so a spot
        // gets the same series again only while the order of the IDs stays the same.
        for (const auto& id : query->spotIDs()) map[id] = benchForecast(seed++);
        return Promise<KLVMultispotForecasts>::resolved(map);
    }
    // The flag is ignored, and the cached and the online answer hold equal data.
    Promise<KLVMultispotForecasts> forecastsForMultispots(std::shared_ptr<const KLVForecastMultispotQuery> query,
                                                          bool) override {
        return forecastsFromCacheForMultispots(query);
    }
};

// Each station asked for in a batch gets a single moment of readings, ten minutes old, with wind
// and direction as two separate meterings. The map of rates stays empty.
struct BenchStations : KLVMeteostationsServiceInterface {
    Promise<KLVMeteostationDataRef> loadMeteostationDataForID(const std::string&) override { return {}; }
    Promise<KlvMeteostationDataAndRatePackRef> loadDataForMeteostationIDs(const std::vector<std::string>& ids, bool,
                                                                          bool) override {
        KlvMeteostationDataAndRatePack::DataById data;
        for (const auto& id : ids) {
            data[id] = std::make_shared<KLVMeteostationData>(std::vector<KLVMeteosationMetering>{
                {Date::now() - 600, KLVForecastParameterTypeWindSpeed, 7.0},
                {Date::now() - 600, KLVForecastParameterTypeWindDirection, 200.0}});
        }
        return Promise<KlvMeteostationDataAndRatePackRef>::resolved(
            std::make_shared<KlvMeteostationDataAndRatePack>(data, KlvMeteostationDataAndRatePack::RatesById{}));
    }
};

// Hands every publish of the widget to the list, as the home screen does.
struct ListHost : KLVMainWidgetOutput {
    // Must be set before the widget's first publish, as the reload handler uses it without a
    // check.
    std::shared_ptr<KLVFormDDM> ddm;
    void widgetDidReloadViewModels(KLVMainWidgetInput& widget) override { ddm->setViewModels(widget.viewModels()); }
    void widgetAddChildViewController(const std::shared_ptr<ViewController>&) override {}
    void widgetPresentingMap() override {}
};

// Work that runs may queue more work, so one pass is not enough: the loop goes on until a pass
// finds nothing to run. Work that queues itself again without a delay would keep it from
// returning.
void runPending() {
    while (RunLoop::runPending() > 0) {
    }
}

// Services feed the interactor, the interactor feeds the presenter, and the presenter publishes
// through the host into the list. The first publish is run and laid out before the timed loop, so
// the iterations measure updates of a list that is already filled.
void BM_PublishTwentyFavourites(benchmark::State& state) {
    const bool draw = state.range(0) != 0;
    // The benchmark library may call this function several times, for each argument and while it
    // settles the number of iterations; the static makes the wiring happen once in the process.
    static bool prepared = [] {
        testing::wireAsTheProgram();
        return true;
    }();
    (void)prepared;
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    auto list = View::create<CollectionView>(Rect(0, 0, 375, 812), std::make_shared<CollectionViewFlowLayout>());
    window->addSubview(list);
    window->makeKeyAndVisible();
    auto host = std::make_shared<ListHost>();
    host->ddm = KLVFormDDM::defaultDDMWithCollectionView(list);

    // The services are given only the address of this center, so it has to stay alive as long as
    // the interactor uses it.
    NotificationCenter center;
    KLVSpotsWidgetInteractor::Services s;
    s.position = [] { return std::optional<KLVCoordinate2D>(KLVCoordinate2D{36.0, -5.6}); };
    s.locationAuthorized = [] { return true; };
    // The argument is ignored: the same 20 favourites come back for any value. Items 0 to 15 are
    // spots "s0" to "s15" and items 16 to 19 are stations "m16" to "m19". The first lies exactly
    // at the position given above, and each next one 0.01 degrees of latitude (about 1.1 km)
    // further north.
    s.favorites = [](std::int32_t) {
        std::vector<KLVSpotViewModel> items;
        for (int i = 0; i < 20; ++i) {
            KLVSpotViewModel item;
            item.ID = (i < 16 ? "s" : "m") + std::to_string(i);
            item.name = item.simplifiedName = "Favourite " + std::to_string(i);
            item.type = i < 16 ? KLVSpotViewModelTypeSpot : KLVSpotViewModelTypeMeteostation;
            item.lat = 36 + i * 0.01;
            item.lon = -5.6;
            item.timeZoneName = "Europe/Madrid";
            items.push_back(item);
        }
        return items;
    };
    s.windAlertSpotIDs = [] { return std::set<std::string>{}; };
    s.center = &center;
    KLVFavoritesWidgetInteractor::FavoritesServices f;
    f.forecastService = std::make_shared<BenchForecasts>();
    f.meteostationsService = std::make_shared<BenchStations>();
    f.barType = [] { return std::int64_t{1}; };
    f.makeReachability = [] { return nullptr; };
    auto interactor = KLVFavoritesWidgetInteractor::create(s, f);
    KLVSpotsWidgetEvents events;
    // Both logs are functions that do nothing, so an event logged during a publish has something
    // to call and adds next to no time.
    events.logOld = [](const std::string&, const nlohmann::json&) {};
    events.logNew = events.logOld;
    auto presenter = KLVFavoritesWidgetPresenter::create(interactor, std::make_shared<KLVFavoritesWidgetRouter>(), events);
    // The presenter, the host and the configuration are joined up before the query is set, so that
    // what the query brings in has a path to the list.
    interactor->output = presenter;
    presenter->setWidgetOutput(host);
    presenter->setConfiguration(KLVSpotsWidgetConfiguration::favoriteWidgetConfiguration());
    presenter->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    runPending();
    window->layoutIfNeeded();

    for (auto _ : state) {
        // The reload only starts the publish; draining the run loop lets its queued work reach the
        // list, and only then is there something to lay out. The forecasts stay equal from one
        // iteration to the next unless midnight UTC passes, while the stations' reading times move
        // with the clock.
        interactor->p_reloadData();
        runPending();
        window->layoutIfNeeded();
        if (draw) benchmark::DoNotOptimize(renderViewToImage(*window, 2));
    }
    state.counters["rows"] = static_cast<double>(presenter->viewModels()->size());
}

// Both runs rebuild, diff and lay out; only the second draws, so the difference between them is
// roughly the cost of drawing.
BENCHMARK(BM_PublishTwentyFavourites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The rows alone: the list builder over the same 20 favourites with their data (no list).
void BM_BuildTwentyFavouriteRows(benchmark::State& state) {
    // The state is put together once, outside the timing. Forecasts and station data are keyed by
    // the same IDs as the spots, here plain numbers: "0" to "15" have a forecast, "16" to "19" a
    // station reading of wind without a direction.
    KLVFavoritesWidgetState widgetState;
    KLVFavoritesWidgetState::Forecasts forecasts;
    KLVFavoritesWidgetState::StationData stations;
    for (int i = 0; i < 20; ++i) {
        KLVSpotViewModel item;
        item.ID = std::to_string(i);
        item.name = item.simplifiedName = "Favourite " + item.ID;
        item.type = i < 16 ? KLVSpotViewModelTypeSpot : KLVSpotViewModelTypeMeteostation;
        item.timeZoneName = "Europe/Madrid";
        if (i < 16) {
            forecasts[item.ID] = benchForecast(i);
        } else {
            stations[item.ID] = std::make_shared<KLVMeteostationData>(std::vector<KLVMeteosationMetering>{
                {Date::now() - 600, KLVForecastParameterTypeWindSpeed, 7.0}});
        }
        widgetState.spots.push_back(item);
    }
    widgetState.forecastsBySpotID = forecasts;
    widgetState.dataByMeteostationID = stations;
    auto builder = std::make_shared<KLVFavoritesWidgetViewModelsBuilder>();
    builder->title = "Favourites";
    // The bar type belongs to the inner builder of spot rows, so it is set there and not on the
    // list builder.
    builder->favoriteSpotBuilder()->barType = [] { return std::int64_t{1}; };
    for (auto _ : state) benchmark::DoNotOptimize(builder->viewModelsForState(widgetState));
}

BENCHMARK(BM_BuildTwentyFavouriteRows)->Unit(benchmark::kMillisecond);

// The rows of 20 favourite spots, each with a 10-day hourly forecast: main, colour-bar and days
// rows from the row builder, for the bar of wind (1), temperature (2) and pressure (3). Target:
// under 5 ms.
void BM_TwentyHourlySpotRows(benchmark::State& state) {
    // The forecasts are made before the loop and kept beside their spots, so only the building of
    // rows is timed: 20 spots of 240 hourly steps, 4800 steps in each iteration.
    std::vector<std::pair<KLVSpotViewModel, GFSDataStoragePtr>> spots;
    for (int i = 0; i < 20; ++i) {
        KLVSpotViewModel spot;
        spot.ID = std::to_string(100 + i);
        spot.name = spot.simplifiedName = "Spot " + spot.ID;
        spot.lat = 36 + i * 0.05;
        spot.lon = -5.6;
        spot.timeZoneName = "Europe/Madrid";
        spots.emplace_back(spot, benchForecast(i, 1));
    }
    KLVFavoriteSpotViewModelBuilder builder("bnch");
    const std::int64_t bar = state.range(0);
    builder.barType = [bar] { return bar; };
    std::size_t rows = 0;
    for (auto _ : state) {
        // Reset on each iteration, so the counter shows the rows of one pass and not a sum over
        // the run: three rows for each spot would be reported as 60.
        rows = 0;
        for (const auto& [spot, forecast] : spots) {
            auto built = builder.viewModelsForSpot(spot, forecast, false);
            rows += built.size();
            benchmark::DoNotOptimize(built);
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_TwentyHourlySpotRows)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
