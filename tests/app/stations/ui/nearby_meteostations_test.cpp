// The nearby-stations widget's state: which stations' data are loaded and how a data pack is
// merged (fresh data only, rates following their data).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/stations/klv_nearby_meteostations.h"

namespace kelvra {
namespace {

// Checks two parts of the nearby-stations logic with plain values and no services: the choice of
// station IDs from a nearest-first list, and the merge of a data pack into a state. Stations are
// numbered by nearness, so s0 is the nearest, and readings are placed relative to one fixed time.
// The merge hands back a new state, which is compared with the one it was called on.
std::vector<KLVSpotViewModel> stationsNearestFirst(int count) {
    std::vector<KLVSpotViewModel> out;
    for (int i = 0; i < count; ++i) {
        KLVSpotViewModel s;
        s.ID = "s" + std::to_string(i);
        out.push_back(s);
    }
    return out;
}

TEST(NearbyMeteostationsChoice, FavouritesFirstThenTheNearestUpToThree) {
    // With five stations and favourite s3 the choice is s3, then s0 and s1. Four favourites all
    // stay, so three limits the filling up, not the favourites.
    const struct {
        int stations;
        std::set<std::string> favourites, chosen;
    } cases[] = {
        {5, {}, {"s0", "s1", "s2"}},
        {7, {"s1", "s3", "s5", "s6"}, {"s1", "s3", "s5", "s6"}},
        {5, {"s3"}, {"s3", "s0", "s1"}},
        {6, {"s0", "s4"}, {"s0", "s4", "s1"}},
        {2, {}, {"s0", "s1"}},
        {0, {}, {}},
    };
    for (const auto& c : cases) {
        const auto ids = KLVChosenNearbyMeteostationIDs(
            stationsNearestFirst(c.stations), [&](const KLVSpotViewModel& s) { return c.favourites.count(s.ID) > 0; });
        // A set hides both order and repeats, so the size check below is what catches a station
        // chosen twice.
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), c.chosen) << c.stations;
        EXPECT_EQ(ids.size(), c.chosen.size()) << "no station twice";
    }
}

// The later reading is at the given time and decides the age: at 35999 s it still counts as fresh,
// though the first one is 36599 s old.
std::shared_ptr<const KLVMeteostationData> readingAt(double seconds) {
    return std::make_shared<const KLVMeteostationData>(std::vector<KLVMeteosationMetering>{
        KLVMeteosationMetering(Date(seconds - 600), KLVForecastParameterTypeWindSpeed, 3.0),
        KLVMeteosationMetering(Date(seconds), KLVForecastParameterTypeWindSpeed, 4.0)});
}

struct NoRates : KlvForecastModelRates {
    std::optional<std::int64_t> rateForModel(KLVForecastModelType) const override { return std::nullopt; }
    std::vector<KlvForecastTopModels> topModelsForCount(std::int64_t) const override { return {}; }
};

TEST(NearbyMeteostationsState, KeepsOnlyFreshDataAndRatesFollowTheirData) {
    const double now = 1797206400;
    const auto oldRates = std::make_shared<const NoRates>();
    KLVNearbyMeteostationsState state;
    state.dataByID["stale"] = readingAt(now - 40000);
    state.ratesByID["stale"] = oldRates;
    state.ratesByID["fresh"] = oldRates;

    // The limit lies between 35999 s and 36000 s. The stale entry brings a rates object of its
    // own, so the pointer comparison shows that it was dropped with its data.
    const KlvMeteostationDataAndRatePack pack(
        {{"fresh", readingAt(now - 60)}, {"stale", readingAt(now - 36000)}, {"rated", readingAt(now - 35999)}},
        {{"stale", std::make_shared<const NoRates>()}, {"rated", oldRates}});
    const auto next = state.mutateWithAddingDataAndRatePack(pack, Date(now));

    EXPECT_EQ(next.dataByID.count("fresh"), 1u);
    EXPECT_EQ(next.ratesByID.count("fresh"), 0u) << "fresh data without rates drop the old rates";
    EXPECT_EQ(next.dataByID.at("stale"), state.dataByID.at("stale")) << "10 hours old: the earlier entry stays";
    EXPECT_EQ(next.ratesByID.at("stale"), oldRates);
    EXPECT_EQ(next.ratesByID.at("rated"), oldRates);
    EXPECT_EQ(state.dataByID.size(), 1u) << "the state itself is not changed";
}

}  // namespace
}  // namespace kelvra
