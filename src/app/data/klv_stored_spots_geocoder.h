#pragma once
// Reverse geocoding without a geocoding service: the nearest stored spot (within 1.5° of the
// point) names the place, and the time-zone table gives the region: the city of the point's
// zone ("Europe/Lisbon" → "Lisbon"). A point far from every spot and zone gets an error.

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

private:
    KLVSpotDataSource& source_;
};

}  // namespace kelvra
