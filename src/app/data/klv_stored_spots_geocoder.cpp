/*
 * Answers a coordinate with up to two address lines made from local data. The data source finds
 * the nearest spot, zoneNameFor chooses a zone identifier, and addressFor turns spot name and zone
 * into lines. Both helpers are static, so the search callback holds no pointer to the geocoder.
 */
#include "app/data/klv_stored_spots_geocoder.h"

#include <algorithm>

#include "app/core/zonara.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {

KLVStoredSpotsGeocoder::KLVStoredSpotsGeocoder(KLVSpotDataSource& source) : source_(source) {}

ReverseGeocoder::Address KLVStoredSpotsGeocoder::addressFor(const std::string& spotName, const std::string& zoneName) {
    Address address;
    if (!spotName.empty()) address.lines.push_back(spotName);
    const auto slash = zoneName.rfind('/');
    // A zone without a slash, such as "UTC", gives no city. Searching from the end makes
    // "America/Argentina/Buenos_Aires" yield "Buenos Aires".
    if (slash != std::string::npos && slash + 1 < zoneName.size()) {
        std::string city = zoneName.substr(slash + 1);
        std::replace(city.begin(), city.end(), '_', ' ');
        // A spot named "Lisbon" in "Europe/Lisbon" gets one line, not the same word twice.
        if (city != spotName) address.lines.push_back(city);
    }
    return address;
}

std::string KLVStoredSpotsGeocoder::zoneNameFor(const std::optional<KLVSpotViewModel>& spot,
                                                LocationCoordinate2D coordinate) {
    // An identifier the platform does not know falls through to the table.
    if (spot && !spot->timeZoneName.empty() && TimeZone::named(spot->timeZoneName)) return spot->timeZoneName;
    return Zonara::sharedInstance().timeZoneWithLocation(Location(coordinate)).name();
}

void KLVStoredSpotsGeocoder::reverseGeocodeCoordinate(LocationCoordinate2D coordinate, Handler handler) {
    source_.findNearbySpot({coordinate.latitude, coordinate.longitude},
                           [coordinate, handler = std::move(handler)](const std::optional<KLVSpotViewModel>& spot) {
                               if (!handler) return;
                               auto address = addressFor(spot ? spot->name : std::string(), zoneNameFor(spot, coordinate));
                               if (address.lines.empty()) {
                                   handler(std::nullopt, Error::make("kCLErrorDomain", 8, "No place is known near this point"));
                                   return;
                               }
                               handler(std::move(address), std::nullopt);
                           });
}

}  // namespace kelvra
