// The marker manager and its grid: rounding, cell keys, the bounds walk across the antimeridian,
// loading, filtering and thinning.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/map/klv_marker_manager_new.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/user_defaults.h"
#include "pump.h"
#include "recorder.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// The ID is built from the kind, the favourite count and the coordinates, so a second call with
// the same arguments gives an equal ID. Tests use this to name an expected spot without keeping
// the model. Two models that share all of these would be taken for one in a set of IDs.
KLVSpotViewModel spotAt(double lat, double lon, int favorites, int tags = 8, int type = KLVSpotViewModelTypeSpot) {
    KLVSpotViewModel model;
    model.ID = (type == KLVSpotViewModelTypeSpot ? "s" : "m") + std::to_string(favorites) + "@" +
               std::to_string(lat) + "," + std::to_string(lon);
    model.lat = lat;
    model.lon = lon;
    model.favoriteCount = favorites;
    model.tags = tags;
    model.type = type;
    return model;
}

KLVSpotViewModel stationAt(double lat, double lon, int favorites) {
    return spotAt(lat, lon, favorites, 0, KLVSpotViewModelTypeMeteostation);
}

// A manager over `models`, loaded.
std::shared_ptr<KLVMarkerManagerNew> loadedManager(std::vector<KLVSpotViewModel> models) {
    // The loader holds its own copy of the models, because it can run on another thread after
    // `create` has returned. The wait runs the main loop until loading ends; before that the
    // manager hands out no markers.
    auto manager = KLVMarkerManagerNew::create([models] { return models; });
    EXPECT_TRUE(RunLoop::runUntil([&] { return !manager->isLoading(); }));
    return manager;
}

// A set drops order and repeats, so tests that care about duplicates or the thinning limit also
// compare the size of the marker list.
std::set<std::string> idsOf(const std::vector<KLVMarker>& markers) {
    std::set<std::string> ids;
    for (const auto& marker : markers) ids.insert(marker.spotViewModel->ID);
    return ids;
}

// A view of 40° x 40° around the origin; zoom 10 thins it into cells of 8° (40 / 7 rounds to 8).
std::vector<KLVMarker> markersOfTestView(KLVMarkerManagerNew& manager, float zoom) {
    return manager.markersForUpperLeft({20, -20}, {-20, 20}, zoom);
}

TEST(KLVMarkerManagerGrid, RoundsToPowersOfTwo) {
    // 40 / 7 is about 5.71 and goes to 8, 0.1 goes to 0.125, and exact powers such as 2 and 1 stay
    // as they are. Powers of two are exact in a double, so plain equality is enough.
    const std::pair<double, double> cases[] = {{2, 2}, {3, 4}, {40.0 / 7, 8}, {0.1, 0.125}, {1, 1}, {0.75, 1}};
    for (const auto& [value, rounded] : cases) EXPECT_EQ(KLVMarkerManagerNew::round(value), rounded) << value;
}

TEST(KLVMarkerManagerGrid, AntimeridianSharesOneCellAndBoxesCrossIt) {
    KLVMarkerManagerGrid grid(2, 2);
    // −180° and 180° are the same meridian and must give one key, or spots on the line would be
    // split over two cells. 178° and −178° are 4° apart, two cell widths, and must stay separate.
    EXPECT_EQ(grid.keyForLat(0, -180), grid.keyForLat(0, 180));
    EXPECT_NE(grid.keyForLat(0, 178), grid.keyForLat(0, -178));
    for (const auto& [lat, lon] : {std::pair{10.0, 179.5}, {10.0, -179.5}, {10.0, 170.0}, {10.0, -170.0}, {30.0, 179.0}}) {
        grid.addObject(std::make_shared<const KLVSpotViewModel>(spotAt(lat, lon, 1)));
    }
    // West edge 175°, east edge −175°: the two points near the line, not those 10° away or north.
    std::vector<double> lons;
    // A west edge greater than the east edge (175 against −175) is what marks a box that crosses
    // the line. The result is sorted because the order in which cells are walked is not part of
    // the check.
    for (const auto& object : grid.objectsInBoundsLat1(0, 20, 175, -175)) lons.push_back(object->lon);
    std::sort(lons.begin(), lons.end());
    EXPECT_EQ(lons, (std::vector<double>{-179.5, 179.5}));
    // A box round the whole earth gives each object once.
    EXPECT_EQ(grid.objectsInBoundsLat1(-90, 90, -200, 200).size(), 5u);
}

TEST(KLVMarkerManagerNew, EmptyWhileLoadingThenTellsTheDelegateOnceOnTheMainThread) {
    struct Delegate : KLVMarkerManagerNewDelegate {
        void markerManagerReadyToWork(KLVMarkerManagerNew&) override {
            // Each call stores whether it came on the main queue, so comparing the list with a
            // single `true` checks both the thread and the number of calls.
            calls.add(MainQueue::shared().isCurrent());
        }
        testing::Recorder<bool> calls;
    };
    // The gate holds the loader back, which keeps the loading state open long enough to look at it
    // and to set the delegate before loading can finish. The loader refers to the gate by
    // reference, so the gate must outlive the load.
    testing::Gate gate;
    auto manager = KLVMarkerManagerNew::create([&gate] {
        gate.wait();
        return std::vector<KLVSpotViewModel>{spotAt(0, 0, 5)};
    });
    auto delegate = std::make_shared<Delegate>();
    manager->setDelegate(delegate);
    EXPECT_TRUE(manager->isLoading());
    EXPECT_TRUE(markersOfTestView(*manager, 14).empty());
    manager->loadAnnotations();  // already under way: no second load
    gate.open();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !manager->isLoading(); }));
    // Loading has ended, but a notification may still be queued; pumping lets it arrive, and lets
    // a wrong second one show up in the recorder.
    pump();
    EXPECT_EQ(delegate->calls.values(), std::vector<bool>{true});
    EXPECT_EQ(markersOfTestView(*manager, 14).size(), 1u);
}

TEST(KLVMarkerManagerNew, ThinsAtZoomTwelveAndBelowOnly) {
    // Sixteen spots in sixteen 8° cells, and two spots sharing one more cell.
    std::vector<KLVSpotViewModel> models;
    // Counting down from 100 gives every spot its own rank, and the last one pushed gets 85, so
    // which spot the limit of 15 drops is certain.
    int favorites = 100;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) models.push_back(spotAt(-16 + 8 * row, -16 + 8 * col, favorites--));
    }
    auto manager = loadedManager(models);
    const auto thinned = markersOfTestView(*manager, 10);
    ASSERT_EQ(thinned.size(), 15u);
    EXPECT_EQ(idsOf(thinned).count(models.back().ID), 0u);  // the least favoured is left out
    EXPECT_EQ(markersOfTestView(*manager, 12).size(), 15u);
    // Just above 12 the limit no longer applies and all sixteen come back, which pins the
    // boundary: 12 itself still thins.
    EXPECT_EQ(markersOfTestView(*manager, 12.01f).size(), 16u);

    // Both spots fall in one 8° cell, so only one survives at zoom 10: the one with 9 favourites,
    // though it was given second.
    auto pair = loadedManager({spotAt(1, 1, 3), spotAt(2, 2, 9)});
    const auto one = markersOfTestView(*pair, 10);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].spotViewModel->favoriteCount, 9);
    EXPECT_EQ(one[0].type, KLVMarkerTypeSpot);
}

TEST(KLVMarkerManagerNew, StationsAreThinnedToTenAndFollowTheirSwitch) {
    std::vector<KLVSpotViewModel> models;
    // Eleven stations 8° apart, one more than the limit. `i % 4` sets the latitude and `i / 4` the
    // longitude, so i = 10 stands at 0, 0.
    for (int i = 0; i < 11; ++i) models.push_back(stationAt(-16 + 8 * (i % 4), -16 + 8 * (i / 4), 10 + i));
    // This spot is half a degree from the station at 0, 0, and ten stations still come back: spots
    // do not use up the stations' limit.
    models.push_back(spotAt(0.5, 0.5, 1));
    auto manager = loadedManager(models);
    const auto markers = markersOfTestView(*manager, 10);
    EXPECT_EQ(std::count_if(markers.begin(), markers.end(), [](const KLVMarker& m) { return m.type == KLVMarkerTypeMet; }),
              10);

    manager->setShowsSpots(false);
    const auto stationsOnly = markersOfTestView(*manager, 10);
    EXPECT_EQ(stationsOnly.size(), 10u);
    // Above zoom 12 the filtered stations are marked like the spots.
    EXPECT_EQ(markersOfTestView(*manager, 14).size(), 11u);
    // With both switches off nothing is left on either path, the thinned one at zoom 10 and the
    // full one at zoom 14.
    manager->setShowsMeteostations(false);
    EXPECT_TRUE(markersOfTestView(*manager, 10).empty());
    EXPECT_TRUE(markersOfTestView(*manager, 14).empty());
}

TEST(KLVMarkerManagerNew, TagFilter) {
    auto manager = loadedManager({spotAt(0, 0, 1, 0), spotAt(5, 5, 2, 2), spotAt(-5, -5, 3, 8)});
    struct Case {
        std::int64_t mask;
        std::set<int> favorites;  // of the spots shown
    };
    // The spot without tags (one favourite) is not shown under every mask: 4 lets it through, and
    // so does 32 | 8, while 2 and 128 do not. The tagged spots need a bit in common with the mask,
    // so 32 | 8 shows the one tagged 8.
    const Case cases[] = {{254, {1, 2, 3}}, {2, {2}}, {4, {1}}, {32 | 8, {1, 3}}, {128, {}}};
    for (const Case& c : cases) {
        manager->setShowSpotWithTags(c.mask);
        std::set<int> shown;
        for (const auto& marker : markersOfTestView(*manager, 14)) shown.insert(marker.spotViewModel->favoriteCount);
        EXPECT_EQ(shown, c.favorites) << c.mask;
    }
}

TEST(KLVMarkerManagerNew, ViewAcrossTheAntimeridianAndViewsWithoutArea) {
    // The view is 20° wide, and 20 / 7 rounds to 4° cells. The spots at 179° and −179.5° share the
    // cell on the line, where 4 favourites beat 0. The spot at 150° lies outside the view.
    auto manager = loadedManager(
        {spotAt(0, 176, 1), spotAt(0, -176, 2), spotAt(0, 150, 3), spotAt(1, -179.5, 4), spotAt(0, 179, 0)});
    std::set<std::string> bothSides = {spotAt(0, 176, 1).ID, spotAt(0, -176, 2).ID, spotAt(1, -179.5, 4).ID};
    // Thinned into 4° cells: the cell on the line keeps its most favoured spot, from either side.
    const auto markers = manager->markersForUpperLeft({10, 170}, {-10, -170}, 10);
    EXPECT_EQ(idsOf(markers), bothSides);
    bothSides.insert(spotAt(0, 179, 0).ID);
    EXPECT_EQ(idsOf(manager->markersForUpperLeft({10, 170}, {-10, -170}, 14)), bothSides);
    // `rfind` from position 0 is a prefix test. No spot here has longitude 0, so the 0.00 is the
    // latitude.
    EXPECT_EQ(markers[0].description().rfind("Marker: 0.00x", 0), 0u);

    // A point, a view without width, a NaN and an infinite edge must each give an empty list. The
    // last case uses zoom 14 to cover the path without thinning.
    EXPECT_TRUE(manager->markersForUpperLeft({0, 0}, {0, 0}, 10).empty());
    EXPECT_TRUE(manager->markersForUpperLeft({10, 0}, {-10, 0}, 10).empty());
    EXPECT_TRUE(manager->markersForUpperLeft({std::nan(""), 0}, {-10, 10}, 10).empty());
    EXPECT_TRUE(manager->markersForUpperLeft({10, 0}, {-10, INFINITY}, 14).empty());
}

TEST(KLVMarkerManagerNew, LoadsSpotsThenEnabledStationsMostFavouredFirst) {
    testing::TempDir tmp{"kelvra-markers"};
    UserDefaults defaults{tmp / "user_defaults.json"};
    // The environment keeps a pointer to the local `defaults`, so it is replaced at the end of the
    // test, before that object is destroyed.
    KLVRealmManager::setEnvironment({tmp / "documents", "9.9.9", tmp / "no-seed.realm", &defaults});
    {
        auto db = KLVRealmManager::realm();
        ASSERT_TRUE(db) << db.error();
        ASSERT_TRUE(db->write([](store::WriteTransaction& tx) -> Result<void> {
            // The spot with fewer favourites is written first, so the expected order "2", "1"
            // cannot come from insertion order. Station "m2" is disabled and must be missing, and
            // "m1" follows the spots.
            for (const auto& [id, favorites] : {std::pair{1, 5}, {2, 50}}) {
                KLVSpot spot;
                spot.spotID = id;
                spot.name = "spot " + std::to_string(id);
                spot.favoriteCount = favorites;
                if (auto added = tx.addOrUpdate(spot); !added) return added.error();
            }
            for (const auto& [id, disabled] : {std::pair{"m1", 0}, {"m2", 1}}) {
                KLVMeteostation station;
                station.meteostationID = id;
                station.name = std::string("station ") + id;
                station.disabled = disabled;
                if (auto added = tx.addOrUpdate(station); !added) return added.error();
            }
            return {};
        }));
    }
    std::vector<std::string> ids;
    for (const auto& model : KLVMarkerManagerNew::loadAnnotationsFromDatabase()) ids.push_back(model.ID);
    EXPECT_EQ(ids, (std::vector<std::string>{"2", "1", "m1"}));
    KLVRealmManager::setEnvironment({});
}

}  // namespace
}  // namespace kelvra
