#pragma once
// Combines a station's meterings into time buckets: one metering per parameter type and bucket.
//
// Buckets are `interval` seconds long and counted from the earliest metering (not from the
// clock): bucket k holds the meterings from t0 + k·interval up to, not including,
// t0 + (k + 1)·interval. A combined metering is dated at the latest metering of its group and
// carries the least of the present minima, the greatest of the present maxima and the mean of the
// present averages; for wind direction the circular mean, in degrees between −180 and 180 (not
// brought back into 0 … 360). A group without any average gets none.
//
// Stateless; any thread.

#include <vector>

#include "app/data/klv_meteostation_data.h"

namespace kelvra {

class KLVMeteostationDataAggregator {
public:
    // The combined meterings, bucket by bucket and by date within a bucket, so in date order.
    // `interval` must be above 0.
    std::vector<KLVMeteosationMetering> aggregateMeterings(const std::vector<KLVMeteosationMetering>& meterings,
                                                           double interval) const;

    // Splits one bucket (in date order) by parameter type and combines each group.
    std::vector<KLVMeteosationMetering> p_aggregateMeteringsWithDifferentTypes(
        const KLVMeteosationMetering* begin, const KLVMeteosationMetering* end) const;
    // Combines the meterings of one type (in date order, at least one).
    KLVMeteosationMetering p_aggregateMeterings(const std::vector<const KLVMeteosationMetering*>& group) const;
};

}  // namespace kelvra
