#pragma once
// Finding the spot that a spot screen shows, by its id: the spots database first, else the
// backend. The screen's container looks its spot up once and hands the same lookup to the
// forecast module it embeds, which then gets the container's spot.

#include <functional>
#include <optional>
#include <string>

#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/error.h"

namespace kelvra {

class KLVSpotDataSource;

using KLVSpotFoundBlock = std::function<void(const KLVSpotViewModel& spot)>;
using KLVSpotLookupFailedBlock = std::function<void(const Error& error)>;
// Calls exactly one of the blocks, on the main thread: at once for a stored spot, later for the
// backend's answer.
using KLVSpotLookupFunction =
    std::function<void(const std::string& spotID, KLVSpotFoundBlock found, KLVSpotLookupFailedBlock failed)>;

class KLVSpotLookup {
public:
    struct Services {
        // The stored spot with this id, or none.
        std::function<std::optional<KLVSpotViewModel>(const std::string& spotID)> storedSpot;
        // Asks the backend; calls one of the blocks, on any thread.
        std::function<void(const std::string& spotID, KLVSpotFoundBlock found, KLVSpotLookupFailedBlock failed)>
            loadSpot;
    };

    // Over the data source's stored spots and its backend request.
    static Services servicesOf(KLVSpotDataSource& dataSource);

    explicit KLVSpotLookup(Services services) : services_(std::move(services)) {}

    // A stored spot is found on the caller's thread; the backend's answer is brought to the main
    // queue.
    void spotWithID(const std::string& spotID, KLVSpotFoundBlock found, KLVSpotLookupFailedBlock failed) const;
    KLVSpotLookupFunction function() const;

private:
    Services services_;
};

}  // namespace kelvra
