#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/zonara.h"

namespace kelvra::testing {
namespace {

nlohmann::json entry(double lat, double lon, const std::string& zone) {
    return {{"latitude", lat}, {"longitude", lon}, {"zone", zone}};
}

class ZonaraTest : public ::testing::Test {
protected:
    // A zone none of the reference points has, to tell the fallback apart.
    void SetUp() override { TimeZone::installSystem(*TimeZone::named("Pacific/Chatham")); }
    void TearDown() override { TimeZone::installSystem(std::nullopt); }

    static std::string zoneAt(Zonara& zonara, double lat, double lon) {
        return zonara.timeZoneWithLocation(Location(lat, lon)).name();
    }
};

TEST_F(ZonaraTest, TheFirstSquareWithAnyPointDecides) {
    // At latitude 60 a point 3 degrees of longitude away (about 167 km) loses to one 1.9 degrees
    // of latitude away (about 211 km): only the latter lies in the first square.
    Zonara zonara(nlohmann::json::array({entry(60, 3, "Europe/Oslo"), entry(61.9, 0, "Europe/Stockholm")}));
    EXPECT_EQ(zoneAt(zonara, 60, 0), "Europe/Stockholm");
    // In a square that holds both, the nearer in metres wins.
    Zonara both(nlohmann::json::array({entry(60, 1.5, "Europe/Oslo"), entry(61.9, 0, "Europe/Stockholm")}));
    EXPECT_EQ(zoneAt(both, 60, 0), "Europe/Oslo");
}

TEST_F(ZonaraTest, PointsEdgesAndFallbacks) {
    Zonara zonara(nlohmann::json::array({
        entry(10, 10, "Africa/Lagos"),
        entry(10.5, 10.5, "Not/AZone"),
        entry(11.5, 11.5, "Africa/Ndjamena"),
        entry(0, -179.9, "Pacific/Fiji"),
        {{"latitude", "20.5"}, {"longitude", "30"}, {"zone", "Africa/Khartoum"}},  // numeric texts
        {{"latitude", "north"}, {"longitude", 30}, {"zone", "Asia/Tokyo"}},      // left out
        entry(95, 0, "Asia/Tokyo"),                                               // out of range
        {{"latitude", 21}, {"longitude", 31}},                                   // no zone
    }));
    EXPECT_EQ(zonara.tree().size(), 5u);
    EXPECT_EQ(zoneAt(zonara, 10, 10), "Africa/Lagos");  // on the point
    EXPECT_EQ(zoneAt(zonara, 20.6, 30.1), "Africa/Khartoum");
    // The nearest point names a zone nobody knows: the system's, not the farther valid one.
    EXPECT_EQ(zoneAt(zonara, 10.6, 10.6), "Pacific/Chatham");
    // Mid-ocean, nothing within 18 degrees.
    EXPECT_EQ(zoneAt(zonara, -40, -120), "Pacific/Chatham");
    // No wrapping at the 180th meridian.
    EXPECT_EQ(zoneAt(zonara, 0, 179.5), "Pacific/Chatham");
}

TEST_F(ZonaraTest, TheSearchWidensUpToEighteenDegrees) {
    Zonara zonara(nlohmann::json::array({entry(10, 10, "Africa/Lagos")}));
    EXPECT_EQ(zoneAt(zonara, 10, 28), "Africa/Lagos");  // on the edge of the last square
    EXPECT_EQ(zoneAt(zonara, -7.9, 10), "Africa/Lagos");
    EXPECT_EQ(zoneAt(zonara, 10, 28.1), "Pacific/Chatham");
}

TEST_F(ZonaraTest, MalformedTablesGiveTheSystemZone) {
    for (const auto& table : {nlohmann::json::object(), nlohmann::json("x"), nlohmann::json::array({1, "a", nullptr})}) {
        Zonara zonara(table);
        EXPECT_EQ(zoneAt(zonara, 52.5, 13.4), "Pacific/Chatham") << table;
    }
    EXPECT_FALSE(Zonara::importDataBaseFromFile("no-such-table.json"));
    EXPECT_FALSE(Zonara::importDataBaseFromFile("../CMakeLists.txt"));
}

TEST_F(ZonaraTest, ThePlacemarkAnswersAsItsLocationWhateverTheCountry) {
    const Location berlin(52.52, 13.40);
    for (const auto& code : {nlohmann::json("DE"), nlohmann::json("US"), nlohmann::json(nullptr)}) {
        Placemark placemark{berlin, {{"CountryCode", code}}};
        EXPECT_EQ(timeZone(placemark), timeZone(berlin)) << code;
    }
    EXPECT_EQ(timeZone(Placemark{}).name(), "Pacific/Chatham");
}

struct City {
    const char* name;
    double lat, lon;
    const char* zone;
};

// Reference points of tzdata and cities far from zone borders, with the generated table.
TEST_F(ZonaraTest, KnownCitiesWithTheBuiltInTable) {
    ASSERT_TRUE(Zonara::importDataBaseFromFile("timezonesDB.json")) << "the generated table is missing";
    const std::vector<City> cities = {
        {"Berlin", 52.52, 13.40, "Europe/Berlin"},
        {"Hamburg", 53.55, 9.99, "Europe/Berlin"},
        {"Tokyo", 35.68, 139.69, "Asia/Tokyo"},
        {"New York", 40.71, -74.01, "America/New_York"},
        {"Sydney", -33.87, 151.21, "Australia/Sydney"},
        {"Moscow", 55.76, 37.62, "Europe/Moscow"},
        {"Sao Paulo", -23.55, -46.63, "America/Sao_Paulo"},
        {"Nairobi", -1.29, 36.82, "Africa/Nairobi"},
        {"Kolkata", 22.57, 88.36, "Asia/Kolkata"},
        {"Honolulu", 21.31, -157.86, "Pacific/Honolulu"},
        // a zone newer than ICU 72's data, known from the system's time zone database
        {"Ciudad Juarez", 31.73, -106.48, "America/Ciudad_Juarez"},
    };
    for (const auto& city : cities) {
        EXPECT_EQ(timeZone(Location(city.lat, city.lon)).name(), city.zone) << city.name;
    }
}

}  // namespace
}  // namespace kelvra::testing
