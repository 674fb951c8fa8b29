/*
 * Checks how spot and station records are built from backend objects, how their names become
 * search tokens, and how they behave once stored. The plain tests call static functions on JSON or
 * text and compare the results, with no database involved. The tests on the storage fixture write
 * through a transaction or a helper and then read back, so they also cover what the store drops,
 * refuses or orders. The last-update timestamps and the nearby-station search work on the same
 * spots database that the fixture prepares.
 */
#include "app/data/klv_spot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/store/store_error.h"
#include "spots_fixture.h"

namespace kelvra {
namespace {

using ::testing::UnorderedElementsAreArray;
using testing::SpotsDatabaseTest;

// The space at both ends lets a search for " bay" or "bay " match a whole token. The text must not
// be empty, since front() and back() need a character. Reading with >> skips runs of spaces, so an
// empty token would not show up in the result.
std::vector<std::string> tokensOf(const std::string& searchName) {
    EXPECT_EQ(searchName.front(), ' ');
    EXPECT_EQ(searchName.back(), ' ');
    std::vector<std::string> out;
    std::istringstream in(searchName);
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

TEST(KLVSpotTags, TypeStringsSetTheirBits) {
    struct Case {
        nlohmann::json types;
        std::int32_t tags;
    };
    // Matching ignores case and the bits add up: "kite" alone gives 8, so "SURF" and "yoga" add
    // the other 48 of 56. Entries that are not texts are passed over without spoiling the rest of
    // the list.
    const Case cases[] = {
        {{"Kite", "SURF", "yoga"}, 56},
        {{"ski-resort", "brand-spot", "fish", "MARINA"}, 2 + 4 + 64 + 128},
        {{"windsurf", "sup"}, 32},
        {{"kite", 7, nullptr}, 8},  // only texts name a sport
        {nlohmann::json::array(), 0},
        {"kite", 0},                // not a list
        {nullptr, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KLVSpot::tagsFromBackendObject({{"types", c.types}}), c.tags) << c.types;
    }
    // A missing "types" member gives the same 0 as a null one.
    EXPECT_EQ(KLVSpot::tagsFromBackendObject({{"id", 1}}), 0);
}

TEST(KLVSpotSearchName, TokensWithDiacriticFreeForms) {
    struct Case {
        std::string name;
        std::vector<std::string> tokens;
    };
    // A compound such as "Snowkite" yields its parts and the whole word. An accented token is kept
    // beside its plain form, so either spelling finds the spot. In "Ærø" just the æ is folded, to
    // "aerø", and the ø stays. Order is free in this comparison, but a repeated token would fail
    // it.
    const Case cases[] = {
        {"Snowkite Spot", {"snow", "kite", "snowkite", "spot"}},
        {"Lac d'Été", {"lac", "d", "ete", "été"}},
        {"Ærø Bay", {"aerø", "ærø", "bay"}},
        {"Port-Grimaud", {"port", "grimaud"}},
    };
    for (const auto& c : cases) {
        auto name = KLVSpot::getNameForSearchFromName(c.name);
        // Stops here when there is no name, because the next line dereferences the optional.
        ASSERT_TRUE(name);
        EXPECT_THAT(tokensOf(*name), UnorderedElementsAreArray(c.tokens)) << c.name << " -> '" << *name << "'";
    }
    EXPECT_FALSE(KLVSpot::getNameForSearchFromName(std::nullopt));
    // Neighbouring separators leave an empty token; the line break is no separator.
    EXPECT_EQ(KLVSpot::getTokensFromString("A, b\nc"), (std::vector<std::string>{"a", "", "b\nc"}));
    // Plain forms are appended after the given tokens. "bay" has no different plain form, so it is
    // not added twice.
    EXPECT_EQ(KLVSpot::extendTokensWithDiactricIntensitiveTokens({"москва", "bay"}),
              (std::vector<std::string>{"москва", "bay", "moskva"}));
}

TEST(KLVSpotMapping, BackendObjects) {
    // The id and the longitude arrive as texts and are converted to numbers, while the latitude is
    // already one.
    auto spot = KLVSpot::spotByDict({{"id", "42"}, {"name", "Snowkite Spot"}, {"lat", 10.5}, {"lon", "-3.25"},
                                     {"favoriteCount", 7}, {"deleted", true}, {"types", {"kite"}},
                                     {"aliases", "sk"}, {"tz_name", "Europe/Oslo"}});
    EXPECT_EQ(spot.spotID, 42);
    EXPECT_EQ(spot.ID(), "42");
    EXPECT_EQ(spot.name, "Snowkite Spot");
    EXPECT_FLOAT_EQ(spot.lon, -3.25f);
    EXPECT_TRUE(spot.deleted);
    EXPECT_EQ(spot.tags, 8);
    EXPECT_EQ(spot.searchAliases, "sk");
    EXPECT_EQ(spot.timeZoneName, "Europe/Oslo");
    EXPECT_EQ(spot.description(), "Snowkite Spot (10.500000, -3.250000)");
    auto vm = spot.spotViewModel();
    EXPECT_EQ(vm.ID, "42");
    EXPECT_EQ(vm.type, 0);
    EXPECT_EQ(vm.tags, 8);

    // The name is shortened for display, but the search tokens come from the full name, so a
    // search for "united" still finds the station.
    auto station = KLVMeteostation::meteostationByDict(
        {{"meteostationID", "st-7"}, {"name", "United States Buoy 7"}, {"disabled", true}, {"lat", 1}, {"lon", 2}});
    EXPECT_EQ(station.name, "USA Buoy 7");
    EXPECT_EQ(station.disabled, 1);
    ASSERT_TRUE(station.searchName);
    auto tokens = tokensOf(*station.searchName);
    EXPECT_THAT(tokens, UnorderedElementsAreArray({"united", "states", "buoy", "7"}));
    EXPECT_TRUE(station.spotViewModel().disabled);
    EXPECT_EQ(KLVSpotViewModel::simplifyName("RUSSIAN FEDERATION, Sochi"), "Russia, Sochi");
    // The replacement applies at the start of the name, so a country further in is left as it is.
    EXPECT_EQ(KLVSpotViewModel::simplifyName("The United States"), "The United States");
}

class KLVSpotStorage : public SpotsDatabaseTest {};

TEST_F(KLVSpotStorage, DeletedFlagIsNotStoredAndANamelessSpotIsRefused) {
    auto db = spotsDB();
    auto deleted = KLVSpot::spotByDict({{"id", 5}, {"name", "Gone Bay"}, {"deleted", true}});
    ASSERT_TRUE(db.write([&](store::WriteTransaction& tx) { return tx.addOrUpdate(deleted); }));
    auto back = db.object<KLVSpot>(5);
    // Two checks: the outer one for a read that succeeded, the inner one for a record that was
    // found.
    ASSERT_TRUE(back && *back);
    EXPECT_FALSE((*back)->deleted);

    auto nameless = KLVSpot::spotByDict({{"id", 6}});
    EXPECT_FALSE(nameless.name);
    auto r = db.write([&](store::WriteTransaction& tx) { return tx.addOrUpdate(nameless); });
    ASSERT_FALSE(r);
    EXPECT_TRUE(store::isStoreError(r.error(), store::StoreErrc::constraint));
}

TEST_F(KLVSpotStorage, LastUpdateTimestampsStartAtZero) {
    // A spots file without the seed's records.
    useVersion("9.9.9", "/nonexistent/seed.realm");
    EXPECT_EQ(KLVSpotLastUpdateTimestamp::lastSpotUpdateTimestamp(), 0);
    ASSERT_TRUE(KLVSpotLastUpdateTimestamp::setLastSpotUpdateTimestamp(1700000000));
    // The second write replaces the first instead of adding a record, which the count of 1 below
    // confirms. The station timestamp is kept apart and stays 0.
    ASSERT_TRUE(KLVSpotLastUpdateTimestamp::setLastSpotUpdateTimestamp(1700000100));
    EXPECT_EQ(KLVSpotLastUpdateTimestamp::lastSpotUpdateTimestamp(), 1700000100);
    EXPECT_EQ(KLVMeteostationLastUpdateTimestamp::lastSpotUpdateTimestamp(), 0);
    EXPECT_EQ(*spotsDB().objects<KLVSpotLastUpdateTimestamp>().count(), 1u);
}

TEST_F(KLVSpotStorage, StationsNearACoordinateNearestFirstWithoutDisabled) {
    // Added out of distance order, so the result has to be sorted. "off" is the closest but
    // disabled. "out" lies half a degree away and is left out although the limit of 10 is not
    // reached, so distance is bounded too.
    addStation("far", "Far", 10.25f, 20.0f, 0);
    addStation("near", "Near", 10.05f, 20.0f, 0);
    addStation("off", "Off", 10.01f, 20.0f, 0, /*disabled=*/true);
    addStation("out", "Out", 10.5f, 20.0f, 0);
    addStation("mid", "Mid", 10.0f, 20.15f, 0);
    auto ids = [](const std::vector<KLVSpotViewModel>& list) {
        std::vector<std::string> out;
        for (const auto& m : list) out.push_back(m.ID);
        return out;
    };
    EXPECT_EQ(ids(KLVMeteostation::meteostationsNearCoord({10.0, 20.0}, 10)),
              (std::vector<std::string>{"near", "mid", "far"}));
    // The limit cuts the sorted list: "far" was added first, yet it is the one dropped.
    EXPECT_EQ(ids(KLVMeteostation::meteostationsNearCoord({10.0, 20.0}, 2)), (std::vector<std::string>{"near", "mid"}));
}

}  // namespace
}  // namespace kelvra
