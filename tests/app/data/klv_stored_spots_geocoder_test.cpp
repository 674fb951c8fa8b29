/*
 * Checks how an address is put together from a spot's name and a time zone name, without any
 * geocoding request. The zone is chosen first, from the spot or from a lookup by coordinate, and
 * its city part then becomes the region line under the spot's name.
 */
#include <gtest/gtest.h>

#include "app/data/klv_stored_spots_geocoder.h"

namespace kelvra {
namespace {

TEST(KLVStoredSpotsGeocoder, AddressLinesFromSpotAndZone) {
    struct Case {
        const char* spot;
        const char* zone;
        std::vector<std::string> lines;
    };
    // The region is the part after the slash, with underscores as spaces. It is left out when it
    // equals the spot's name, and a zone without a slash or with nothing after it adds no line.
    const Case cases[] = {
        {"Guincho", "Europe/Lisbon", {"Guincho", "Lisbon"}},
        {"", "America/New_York", {"New York"}},
        {"Lisbon", "Europe/Lisbon", {"Lisbon"}},
        {"Tarifa", "GMT", {"Tarifa"}},
        {"", "GMT", {}},
        {"", "Europe/", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KLVStoredSpotsGeocoder::addressFor(c.spot, c.zone).lines, c.lines) << c.spot << " " << c.zone;
    }
}

TEST(KLVStoredSpotsGeocoder, TheSpotsOwnZoneNamesTheRegionBeforeTheNearestReferencePoint) {
    // Tarifa's nearest reference point in the zone table is Gibraltar's, across the border.
    const LocationCoordinate2D tarifa{36.0143, -5.6044};
    KLVSpotViewModel spot;
    spot.name = "Tarifa Los Lances";
    spot.lat = tarifa.latitude;
    spot.lon = tarifa.longitude;
    spot.timeZoneName = "Europe/Madrid";
    EXPECT_EQ(KLVStoredSpotsGeocoder::zoneNameFor(spot, tarifa), "Europe/Madrid");
    EXPECT_EQ(KLVStoredSpotsGeocoder::addressFor(spot.name, KLVStoredSpotsGeocoder::zoneNameFor(spot, tarifa)).lines,
              (std::vector<std::string>{"Tarifa Los Lances", "Madrid"}));
    // A spot without a zone, an unknown name, or no spot: the table's.
    const std::string table = KLVStoredSpotsGeocoder::zoneNameFor(std::nullopt, tarifa);
    // Makes sure the lookup found a zone, or the two comparisons below could agree on an empty
    // name.
    EXPECT_FALSE(table.empty());
    spot.timeZoneName = "";
    EXPECT_EQ(KLVStoredSpotsGeocoder::zoneNameFor(spot, tarifa), table);
    spot.timeZoneName = "Not/AZone";
    EXPECT_EQ(KLVStoredSpotsGeocoder::zoneNameFor(spot, tarifa), table);
}

}  // namespace
}  // namespace kelvra
