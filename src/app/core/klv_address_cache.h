#pragma once
// Readable street addresses of coordinates: a process-wide table from coordinate to address, and
// an updater that asks a reverse geocoder for the coordinates not in it yet.
//
// Nothing is persisted. The cache takes no lock of its own: it is used on the main thread only
// (the updater moves every geocoder answer there).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/services/location_source.h"

namespace kelvra {

// What the updater uses of the map kit's reverse geocoder: one asynchronous answer per request,
// either the first result's address lines (none: the response had no result) or an error. The
// answer may come on any thread.
class ReverseGeocoder {
public:
    struct Address {
        std::vector<std::string> lines;
    };
    using Handler = std::function<void(std::optional<Address> firstResult, std::optional<Error> error)>;

    virtual ~ReverseGeocoder() = default;
    virtual void reverseGeocodeCoordinate(LocationCoordinate2D coordinate, Handler handler) = 0;
};

class KLVAddressCache {
public:
    static KLVAddressCache& sharedInstance();

    // With a text, stores it under the coordinate's key (replacing any earlier one); with none,
    // removes the key.
    void cacheAddress(std::optional<std::string> address, LocationCoordinate2D coordinate);
    std::optional<std::string> addressForCoordinate(LocationCoordinate2D coordinate) const;
    // "%lf-%lf" of latitude and longitude: coordinates equal to six decimals share a key.
    static std::string p_keyForCoordinate(LocationCoordinate2D coordinate);

    const std::unordered_map<std::string, std::string>& mAddresses() const { return addresses_; }

private:
    std::unordered_map<std::string, std::string> addresses_;
};

class KLVAddressCacheUpdater {
public:
    using Completion = std::function<void(std::vector<Error> errors)>;

    KLVAddressCacheUpdater(std::shared_ptr<ReverseGeocoder> geocoder, KLVAddressCache& addressCache)
        : geocoder_(std::move(geocoder)), addressCache_(addressCache) {}

    const std::shared_ptr<ReverseGeocoder>& geocoder() const { return geocoder_; }
    KLVAddressCache& addressCache() const { return addressCache_; }

    // Asks the geocoder, all at once, for every location whose coordinate has no cached address
    // (an empty one counts as cached), and stores each answer. The completion (may be empty) runs
    // once on the main queue after the last answer, with the errors of the failed lookups in the
    // order they arrived (empty when every lookup succeeded or none was needed). Main thread.
    void loadAddressesForLocations(const std::vector<Location>& locations, Completion completion);

    // The non-empty lines joined by ", ", every run of blanks collapsed to one.
    static std::string p_addressStringFromAddress(const ReverseGeocoder::Address& address);

private:
    std::shared_ptr<ReverseGeocoder> geocoder_;
    KLVAddressCache& addressCache_;
};

}  // namespace kelvra
