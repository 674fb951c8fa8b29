// What the map reads of a spot view model beyond its stored fields: the location and the offset
// of the place's time zone.

#include <gtest/gtest.h>

#include "app/search/model/klv_spot_view_model.h"
#include "platform/services/location_source.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

TEST(KLVSpotViewModelMapFields, LocationAndTimeZoneOffset) {
    testing::ScopedVirtualClock clock(1718000000);  // June: summer time in Europe
    KLVSpotViewModel spot;
    spot.lat = 43.5;
    spot.lon = 5.25;
    EXPECT_EQ(spot.location().coordinate(), (LocationCoordinate2D{43.5, 5.25}));
    // Without a known zone name, the zone of the coordinate (Provence).
    const std::pair<const char*, int> zones[] = {
        {"Europe/Berlin", 7200}, {"America/New_York", -14400}, {"Asia/Kolkata", 19800}, {"", 7200}, {"Not/AZone", 7200}};
    for (const auto& [name, offset] : zones) {
        KLVSpotViewModel place = spot;  // the offset is held after its first read
        place.timeZoneName = name;
        EXPECT_EQ(place.timezoneOffset(), offset) << name;
    }
}

}  // namespace
}  // namespace kelvra
