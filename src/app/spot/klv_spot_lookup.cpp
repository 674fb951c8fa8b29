/*
 * Looks a spot up by id in two steps: the stored spots are asked first, and a miss goes on to the
 * backend request. Both steps are plain functions held in a services struct, so the lookup itself
 * keeps no result between calls. A stored hit answers before the call returns, while a backend
 * answer arrives through the main queue.
 */
#include "app/spot/klv_spot_lookup.h"

#include "app/data/klv_spot_data_source.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {

// Both functions hold the data source by reference, so it must outlive these services and every
// lookup copied from them.
KLVSpotLookup::Services KLVSpotLookup::servicesOf(KLVSpotDataSource& dataSource) {
    Services services;
    services.storedSpot = [&dataSource](const std::string& spotID) { return dataSource.spotByID(spotID); };
    services.loadSpot = [&dataSource](const std::string& spotID, KLVSpotFoundBlock found,
                                      KLVSpotLookupFailedBlock failed) {
        dataSource.loadSpotWithSpotID(spotID, std::move(found), std::move(failed));
    };
    return services;
}

void KLVSpotLookup::spotWithID(const std::string& spotID, KLVSpotFoundBlock found,
                               KLVSpotLookupFailedBlock failed) const {
    if (services_.storedSpot) {
        if (auto stored = services_.storedSpot(spotID)) {
            if (found) found(*stored);
            return;
        }
    }
    // Without a backend function a miss fails at once, on the caller's thread and before the call
    // returns.
    if (!services_.loadSpot) {
        if (failed) failed(Error::make("KLVSpotLookup", 1, "No spot source for spot " + spotID));
        return;
    }
    services_.loadSpot(
        spotID,
        [found](const KLVSpotViewModel& spot) {
            // The spot is copied into the queued block, because the reference need not be valid
            // once the callback has returned.
            MainQueue::shared().async([found, spot] {
                if (found) found(spot);
            });
        },
        [failed](const Error& error) {
            MainQueue::shared().async([failed, error] {
                if (failed) failed(error);
            });
        });
}

KLVSpotLookupFunction KLVSpotLookup::function() const {
    // Captures a copy of the lookup, so the returned function stays usable after this object is
    // gone.
    return [lookup = *this](const std::string& spotID, KLVSpotFoundBlock found, KLVSpotLookupFailedBlock failed) {
        lookup.spotWithID(spotID, std::move(found), std::move(failed));
    };
}

}  // namespace kelvra
