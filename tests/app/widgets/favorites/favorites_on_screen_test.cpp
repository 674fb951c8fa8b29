// The favourites widget in a real list on a phone-sized window in the light theme: four spots
// (one pinned) with forecasts and two stations with readings; every row kind is drawn by its own
// cell, and the picture is kept for people to look at (docs/screens/home-favorites.png).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/form/cells/charts/klv_color_bar_cell.h"
#include "app/form/klv_form_ddm.h"
#include "app/styles/app_theme.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/styles/color_theme.h"
#include "app/widgets/favorites/klv_favorites_widget_presenter.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "screens.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// The single instant the picture hangs on: the virtual clock starts here, and the forecast start
// and the ages of the station readings are worked out from it, so the drawing does not change with
// the day the test is run.
constexpr double kScreenNow = 1'700'000'000;

GFSDataStoragePtr sampleForecast(int seed) {
    // Rounds down to a whole day and steps back one more. The remainder of 1,700,000,000 by 86,400
    // is 80,000, so the start is 1,699,833,600. The 240 hourly items then begin about 46 hours
    // before the screen's now and end about eight days after it.
    const double start = kScreenNow - std::fmod(kScreenNow, 86400) - 86400;
    std::vector<GFSDataItemPtr> items;
    for (int h = 0; h < 10 * 24; ++h) {
        // The sine term stays between 0 and 8 before the seed is added, so the wind is never
        // negative for seeds from 0 up. The seed also shifts the wave by seven hours, which keeps
        // the spots from showing the same curve.
        const double wind = 4 + 4 * std::sin((h + seed * 7) / 9.0) + seed;
        // Direction wraps at 360: hour 30 with seed 1 gives 390 + 40 = 430, hence 70. Rain comes
        // in whole days because h / 24 is an integer division: seed 0 is wet on days 0, 3, 6 and
        // 9, seed 1 on days 2, 5 and 8.
        std::vector<KLVForecastParameter> values{
            {KLVForecastModelTypeGFS27, KLVForecastParameterTypeTemperature, 284 + seed + 4 * std::sin(h / 3.8)},
            {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindSpeed, wind},
            {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindDirection, double((h * 13 + seed * 40) % 360)},
            {KLVForecastModelTypeGFS27, KLVForecastParameterTypePressure, 101000 + 800 * std::sin(h / 20.0)},
            {KLVForecastModelTypeGFS27, KLVForecastParameterTypePrecipitation, (h / 24 + seed) % 3 == 0 ? 0.6 : 0.0}};
        items.push_back(std::make_shared<GFSDataItem>(Date(start + h * 3600.0), values));
    }
    return std::make_shared<GFSDataStorage>(Date(start), items);
}

// Both loads return promises that are already resolved, and both give the same data, so it makes
// no difference to the picture which of them the interactor uses.
struct SampleForecasts : KLVForecastOnlineServiceInterface {
    Promise<KLVMultispotForecasts> forecastsFromCacheForMultispots(
        std::shared_ptr<const KLVForecastMultispotQuery> query) override {
        std::map<std::string, GFSDataStoragePtr> map;
        int seed = 0;
        // The seed follows the place of an id in the query, not the id itself, so asking in
        // another order would give the spots different curves.
        for (const auto& id : query->spotIDs()) map[id] = sampleForecast(seed++);
        return Promise<KLVMultispotForecasts>::resolved(map);
    }
    Promise<KLVMultispotForecasts> forecastsForMultispots(std::shared_ptr<const KLVForecastMultispotQuery> query,
                                                          bool) override {
        return forecastsFromCacheForMultispots(query);
    }
};

struct SampleStations : KLVMeteostationsServiceInterface {
    Promise<KLVMeteostationDataRef> loadMeteostationDataForID(const std::string&) override { return {}; }
    Promise<KlvMeteostationDataAndRatePackRef> loadDataForMeteostationIDs(const std::vector<std::string>& ids, bool,
                                                                          bool) override {
        KlvMeteostationDataAndRatePack::DataById data;
        // Readings get older station by station: the first asked for is 300 seconds old, the
        // second 1800. Speed and direction share one date, so they belong to the same reading.
        double age = 300;
        for (const auto& id : ids) {
            data[id] = std::make_shared<KLVMeteostationData>(std::vector<KLVMeteosationMetering>{
                {Date(kScreenNow - age), KLVForecastParameterTypeWindSpeed, 6.5},
                {Date(kScreenNow - age), KLVForecastParameterTypeWindDirection, 225.0}});
            age += 1500;
        }
        return Promise<KlvMeteostationDataAndRatePackRef>::resolved(
            std::make_shared<KlvMeteostationDataAndRatePack>(data, KlvMeteostationDataAndRatePack::RatesById{}));
    }
};

// Longitude is the same for every item and equals that of the position used in the test, so
// distance depends on latitude alone.
KLVSpotViewModel sampleItem(const std::string& id, const std::string& name, std::int32_t type, double lat) {
    KLVSpotViewModel spot;
    spot.ID = id;
    spot.name = spot.simplifiedName = name;
    spot.type = type;
    spot.lat = lat;
    spot.lon = -5.6;
    spot.timeZoneName = "Europe/Madrid";
    spot.favorited = true;
    return spot;
}

TEST(FavoritesOnScreen, EveryRowKindIsDrawnByItsCell) {
    testing::ScopedVirtualClock clock{kScreenNow};
    // Read before the switch to light, as the earlier choice could not be told afterwards; the
    // test's last line puts it back.
    const bool wasLight = KLVAppTheme::colorTheme()->type == KLVColorThemeType::Light;
    KLVAppTheme::setLightColorThemeEnabled(true);
    KLVFavoritesWidgetAssembly::registerDefaultRows();
    KLVColorProfileManager::installForecastColorSources();

    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    auto collectionView = View::create<CollectionView>(Rect(0, 0, 375, 812), std::make_shared<CollectionViewFlowLayout>());
    window->addSubview(collectionView);
    window->setBackgroundColor(colorOf(KLVAppTheme::colorTheme()->mainBgColor));
    window->makeKeyAndVisible();
    auto ddm = KLVFormDDM::defaultDDMWithCollectionView(collectionView);

    NotificationCenter center;
    KLVSpotsWidgetInteractor::Services s;
    // With a position the unpinned items are ordered by distance. Here that gives m1 at 36.0, then
    // 1 at 36.01, 2 at 36.03, m2 at 36.06 and 3 at 36.09.
    s.position = [] { return std::optional<KLVCoordinate2D>(KLVCoordinate2D{36.0, -5.6}); };
    s.locationAuthorized = [] { return true; };
    // The pinned spot stands fourth and the stations last, so the order checked below has to come
    // from the widget and not from this list.
    s.favorites = [](std::int32_t) {
        auto pinned = sampleItem("4", "Valdevaqueros", KLVSpotViewModelTypeSpot, 36.07);
        pinned.pinned = true;
        return std::vector<KLVSpotViewModel>{
            sampleItem("1", "Tarifa, Balneario", KLVSpotViewModelTypeSpot, 36.01),
            sampleItem("2", "Los Lances", KLVSpotViewModelTypeSpot, 36.03),
            sampleItem("3", "Bolonia", KLVSpotViewModelTypeSpot, 36.09), pinned,
            sampleItem("m1", "Tarifa harbour station", KLVSpotViewModelTypeMeteostation, 36.0),
            sampleItem("m2", "Punta Paloma", KLVSpotViewModelTypeMeteostation, 36.06)};
    };
    s.windAlertSpotIDs = [] { return std::set<std::string>{}; };
    s.center = &center;
    KLVFavoritesWidgetInteractor::FavoritesServices f;
    f.forecastService = std::make_shared<SampleForecasts>();
    f.meteostationsService = std::make_shared<SampleStations>();
    // Must not be 0: with that bar type the interactor requests neither forecasts nor readings.
    f.barType = [] { return std::int64_t{1}; };
    f.makeReachability = [] { return nullptr; };
    auto interactor = KLVFavoritesWidgetInteractor::create(s, f);
    auto router = std::make_shared<KLVFavoritesWidgetRouter>();
    KLVSpotsWidgetEvents events;
    events.logOld = [](const std::string&, const nlohmann::json&) {};
    events.logNew = events.logOld;
    auto presenter = KLVFavoritesWidgetPresenter::create(interactor, router, events);
    // The presenter is created from the interactor, so the way back can only be joined afterwards.
    // It has to be in place before setQuery starts the load, or the states would have no receiver.
    interactor->output = presenter;
    presenter->setConfiguration(KLVSpotsWidgetConfiguration::favoriteWidgetConfiguration());
    presenter->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    // Lets the load reach the presenter, so that its view models are there to hand to the list.
    pump();
    ddm->setViewModels(presenter->viewModels());
    // Thirty steps of a sixtieth make half a second of virtual time. Pumping after each step runs
    // what has fallen due before the clock moves on.
    for (int i = 0; i < 30; ++i) {
        clock.advance(1.0 / 60);
        pump();
    }
    window->layoutIfNeeded();

    const auto& rows = *presenter->viewModels();
    ASSERT_EQ(rows.size(), 1 + 4 * 3 + 2u) << "header, four spot cards of three rows, two stations";
    EXPECT_NE(rows[1]->identifier().find("spot=4"), std::string::npos) << "the pinned spot comes first";
    std::vector<std::string> cells;
    // Seven of the fifteen rows are looked at: the header, three of the pinned card, one station
    // and the first two of the next card. The assertion stops the test before a missing cell is
    // dereferenced.
    for (long i = 0; i < 7; ++i) {
        const auto cell = collectionView->cellForItemAtIndexPath({i, 0});
        ASSERT_TRUE(cell) << i;
        cells.push_back(cell->debugName());
    }
    // The pinned spot's card, then the nearest station alone, then the next spot's card.
    EXPECT_EQ(cells, (std::vector<std::string>{"KLVDetailedLabelCell", "KLVFavoriteSpotCompactCell", "KLVColorBarCell",
                                               "KLVFavoritesWidgetDaysCell", "KLVFavoriteSpotCompactCell",
                                               "KLVFavoriteSpotCompactCell", "KLVColorBarCell"}));
    // Only the saving is checked; nothing here compares the pixels.
    EXPECT_TRUE(testing::saveScreen("home-favorites.png", renderViewToImage(*window, 2).pngData()));
    KLVAppTheme::setLightColorThemeEnabled(wasLight);
}

}  // namespace
}  // namespace kelvra
