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

}  // namespace
}  // namespace kelvra
