#pragma once
// Reverse geocoding without a geocoding service: the nearest stored spot (within 1.5° of the
// point) names the place, and its time zone gives the region: the city of the zone ("Europe/Lisbon"
// → "Lisbon"). The spot's own zone counts first; the time-zone table's nearest reference point
// only stands in for a spot without one, or no spot, since near a border it can name the wrong
// country (Tarifa's nearest point is Gibraltar's). A point far from every spot and zone gets an
// error.

#include "app/core/klv_address_cache.h"
#include "app/data/klv_spot_data_source.h"

namespace kelvra {

class KLVStoredSpotsGeocoder final : public ReverseGeocoder {
public:
    explicit KLVStoredSpotsGeocoder(KLVSpotDataSource& source = KLVSpotDataSource::sharedDataSource());

    // The handler runs once, on the data source's search queue.
    void reverseGeocodeCoordinate(LocationCoordinate2D coordinate, Handler handler) override;

    // The address lines for a spot name and a zone identifier: the name, then the zone's city
    // ("America/New_York" → "New York"); empty parts are left out.
    static ReverseGeocoder::Address addressFor(const std::string& spotName, const std::string& zoneName);
    // The zone that names the region: the spot's own when it names a known zone, else the
    // coordinate's in the time-zone table.
    static std::string zoneNameFor(const std::optional<KLVSpotViewModel>& spot, LocationCoordinate2D coordinate);

private:
    KLVSpotDataSource& source_;
};

}  // namespace kelvra
