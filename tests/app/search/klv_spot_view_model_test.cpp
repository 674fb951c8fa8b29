// The spot view model: the shared sort rules, the shortened country names, identity by id, and
// the time zone of a place found from its coordinate on first use.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unordered_set>

#include "app/core/zonara.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/services/crash_reporter.h"
#include "platform/services/location_source.h"

namespace kelvra {
namespace {

// Checks sorting, name shortening, equality, filtering and time zone lookup on hand-built view
// models. Small builders make places that differ in favourites, latitude or kind, with the
// longitude left at its default, and the results are compared as lists of ids. The time zone tests
// run on a fixture that installs a recording crash reporter, because a lookup shows both in the
// value returned and in what is reported. Reading an offset changes the model, so the order of the
// reads matters there.
KLVSpotViewModel place(std::string id, std::int32_t favorites, double lat, std::int32_t type = 0) {
    KLVSpotViewModel m;
    m.ID = std::move(id);
    m.favoriteCount = favorites;
    m.lat = lat;
    m.type = type;
    return m;
}

// Keeps the order and the duplicates but drops the kind, so a spot and a station both numbered "A"
// come out as {"A", "A"}.
std::vector<std::string> ids(const std::vector<KLVSpotViewModel>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.ID);
    return out;
}

// One degree of latitude spans about 111.195 km, so 5 * kDegreesPerKm is about 0.045 degrees, a
// place 5 km north of latitude 0.
constexpr double kDegreesPerKm = 1 / 111.195;

TEST(KLVSpotViewModelTest, SmartSortPutsPopularPlacesNearestFirstThenTheOthersOnce) {
    // The counts sit around the popularity limit: 60 and 50 pass, 49 and 10 do not. D at 49 is
    // nearer than A, so it would lead the list if it counted as popular.
    const auto a = place("A", 60, 5 * kDegreesPerKm), b = place("B", 10, 1 * kDegreesPerKm),
               c = place("C", 50, 9 * kDegreesPerKm), c49 = place("D", 49, 0.5 * kDegreesPerKm);
    // A (5 km) and C (9 km) come first as the popular ones; B is the nearest at 1 km, yet its 10
    // favourites put it last.
    EXPECT_EQ(ids(KLVSpotViewModel::sortSpotsBySmartWithDistanceFromLocation({a, b, c}, {})),
              (std::vector<std::string>{"A", "C", "B"}));
    // Duplicates of the others collapse and a copy of a popular place is not repeated.
    EXPECT_EQ(ids(KLVSpotViewModel::sortSpotsBySmartWithDistanceFromLocation({a, b, c49, b, place("A", 0, 0)}, {})),
              (std::vector<std::string>{"A", "D", "B"}));
    // A station numbered like a popular spot is another place: it stays among the others.
    EXPECT_EQ(ids(KLVSpotViewModel::sortSpotsBySmartWithDistanceFromLocation({a, place("A", 3, 0, 1)}, {})),
              (std::vector<std::string>{"A", "A"}));
    // Without popular places: the distance sort, duplicates kept.
    EXPECT_EQ(ids(KLVSpotViewModel::sortSpotsBySmartWithDistanceFromLocation({b, c49, b}, {})),
              (std::vector<std::string>{"D", "B", "B"}));
    // The sorted places are const, so copies get the timestamps. A keeps its default and is
    // expected last, after 30 and 20.
    auto changed = std::vector<KLVSpotViewModel>{a, b, c};
    changed[1].modificationTimestamp = 30;
    changed[2].modificationTimestamp = 20;
    EXPECT_EQ(ids(KLVSpotViewModel::sortSpotsByModificationTimestamp(changed)), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(ids(KLVSpotViewModel::sortSpotsByFavCount({b, a, c})), (std::vector<std::string>{"A", "C", "B"}));
}

TEST(KLVSpotViewModelTest, OnlyALeadingCountryNameIsShortened) {
    // The match ignores case and replaces just the matched words: what follows keeps its own
    // spelling, as in " Of America". The name in mid-text and the empty name come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"UNITED STATES Of America", "USA Of America"},
        {"United States, Hawaii", "USA, Hawaii"},
        {"Russian Federation", "Russia"},
        {"North Russian Federation", "North Russian Federation"},
        {"", ""},
    };
    for (const auto& [name, simplified] : cases) EXPECT_EQ(KLVSpotViewModel::simplifyName(name), simplified) << name;
}

TEST(KLVSpotViewModelTest, EqualByIdAcrossKindsAndNeverWithoutOne) {
    // Same id, but different favourites, latitude and kind, so nothing except the id can make the
    // two equal.
    auto spot = place("7", 1, 10), station = place("7", 2, 20, 1);
    station.name = "Other";
    EXPECT_EQ(spot, station);
    // Unordered containers need equal objects to hash alike; otherwise the set below could hold
    // both.
    EXPECT_EQ(std::hash<KLVSpotViewModel>{}(spot), std::hash<KLVSpotViewModel>{}(station));
    // Two models without an id are different places, though each still equals itself, so comparing
    // the id strings alone would not be enough.
    const KLVSpotViewModel free1, free2;
    EXPECT_FALSE(free1 == free2);
    EXPECT_TRUE(free1 == free1);
    EXPECT_EQ(std::unordered_set<KLVSpotViewModel>({spot, station}).size(), 1u);

    // Filter 1 keeps the kind 0 entries and 2 the kind 1 entry. Filter 3 yields an empty result
    // instead of a list, so a caller has to test it before dereferencing.
    const std::vector<KLVSpotViewModel> list{spot, station, place("8", 0, 0)};
    EXPECT_EQ(ids(*KLVSpotViewModel::filterSpots(list, 1)), (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(ids(*KLVSpotViewModel::filterSpots(list, 2)), std::vector<std::string>{"7"});
    EXPECT_FALSE(KLVSpotViewModel::filterSpots(list, 3));
}

class SpotViewModelTimeZoneTest : public ::testing::Test {
protected:
    struct Reporter : CrashReporter {
        std::vector<Error> errors;
        void recordError(const Error& error) override { errors.push_back(error); }
        void logCustomEvent(const std::string&, const nlohmann::json&) override {}
    };
    // The member initializer of reporter has run by the time this body does, so a live object is
    // installed although it is declared further down.
    SpotViewModelTimeZoneTest() { CrashReporter::install(reporter); }
    // The installed reporter is global state; clearing it keeps later tests from reporting into
    // this one.
    ~SpotViewModelTimeZoneTest() override { CrashReporter::install(nullptr); }
    std::shared_ptr<Reporter> reporter = std::make_shared<Reporter>();
};

TEST_F(SpotViewModelTimeZoneTest, AFreePointResolvesItsZoneFromItsCoordinateOnFirstRead) {
    KLVSpotViewModel point;  // Tokyo: never GMT, no daylight saving
    point.lat = 35.68;
    point.lon = 139.69;
    // The held value is read without starting a lookup; the read of timezoneOffset() is what
    // resolves it and stores 9 * 3600 = 32400 seconds.
    EXPECT_EQ(point.heldTimezoneOffset(), KLVSpotViewModel::kTimezoneOffsetUnset);
    EXPECT_EQ(point.timezoneOffset(), 9 * 3600);
    EXPECT_EQ(point.heldTimezoneOffset(), 9 * 3600);
    EXPECT_TRUE(reporter->errors.empty());  // the offset alone reports nothing

    // Asking for the zone object of a place without a zone name does report, once, with the
    // coordinate attached. The offset check therefore has to come before this call.
    const auto zone = point.timeZone();
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->secondsFromGMT(), 9 * 3600);
    ASSERT_EQ(reporter->errors.size(), 1u);
    EXPECT_EQ(reporter->errors[0].domain, "kelvra.error.forecast");
    EXPECT_EQ(reporter->errors[0].code, -1001);
    EXPECT_EQ(reporter->errors[0].userInfo["lat"], 35.68);
    (void)point.timeZone();  // held now
    EXPECT_EQ(reporter->errors.size(), 1u);
}

TEST_F(SpotViewModelTimeZoneTest, AStoredZoneNameWinsAndAnUnknownOneFallsBackToTheCoordinate) {
    KLVSpotViewModel named = place("1", 0, 35.68);
    named.lon = 139.69;
    // Copied before either name is set, so both models share the Tokyo coordinate and differ in
    // the zone name alone.
    KLVSpotViewModel unknown = named;
    unknown.timeZoneName = "Nowhere/Atlantis";
    named.timeZoneName = "UTC";
    // The coordinate would give 32400, so 0 shows that the stored name was used.
    EXPECT_EQ(named.timezoneOffset(), 0);
    EXPECT_TRUE(named.timeZone());
    EXPECT_EQ(unknown.timezoneOffset(), 9 * 3600);
    EXPECT_TRUE(reporter->errors.empty());
}

}  // namespace
}  // namespace kelvra
