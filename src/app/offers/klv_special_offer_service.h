#pragma once
// The business-offers service, as the spot screen uses it: the number of offers near a place.

#include <cstdint>
#include <vector>

#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/promise.h"

namespace kelvra {

struct KLVSpecialOfferFilter {
    KLVCoordinate2D coordinate;
    double radius = 50;  // km
    std::vector<std::int64_t> businessTypes;
    std::vector<std::int64_t> sports;

    // Radius 50 km, no business types, no sports.
    static KLVSpecialOfferFilter defaultFilterForCoordinate(KLVCoordinate2D coordinate) { return {coordinate}; }
};

class KLVSpecialOfferServiceInterface {
public:
    virtual ~KLVSpecialOfferServiceInterface() = default;
    virtual Promise<std::int64_t> loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter& filter) = 0;
};

}  // namespace kelvra
