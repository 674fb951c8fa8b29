/*
 * Remembers address texts by coordinate and fills the gaps from a reverse geocoder. The updater
 * skips cached coordinates, sends the remaining requests together and counts them in a dispatch
 * group. Each answer hops to the main queue, where it changes the cache or the error list before
 * leaving the group, so the completion sees the finished state.
 */
#include "app/core/klv_address_cache.h"

#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/thread_check.h"

namespace kelvra {

KLVAddressCache& KLVAddressCache::sharedInstance() {
    static auto* shared = new KLVAddressCache;
    return *shared;
}

std::string KLVAddressCache::p_keyForCoordinate(LocationCoordinate2D c) {
    // Latitude 12.5 and longitude -3.25 give "12.500000--3.250000"; the second dash is the minus
    // sign.
    return stringWithFormat("%lf-%lf", {c.latitude, c.longitude});
}

void KLVAddressCache::cacheAddress(std::optional<std::string> address, LocationCoordinate2D coordinate) {
    checkMainThread("KLVAddressCache");
    const auto key = p_keyForCoordinate(coordinate);
    if (address) {
        addresses_[key] = std::move(*address);
    } else {
        addresses_.erase(key);
    }
}

std::optional<std::string> KLVAddressCache::addressForCoordinate(LocationCoordinate2D coordinate) const {
    checkMainThread("KLVAddressCache");
    auto it = addresses_.find(p_keyForCoordinate(coordinate));
    if (it == addresses_.end()) return std::nullopt;
    return it->second;
}

std::string KLVAddressCacheUpdater::p_addressStringFromAddress(const ReverseGeocoder::Address& address) {
    std::string joined;
    for (const auto& line : address.lines) {
        if (line.empty()) continue;
        if (!joined.empty()) joined += ", ";
        joined += line;
    }
    // Runs of blanks become one blank, so that words never run together.
    std::string text;
    text.reserve(joined.size());
    for (char c : joined) {
        // The check looks at the output so far, so "Main  St" becomes "Main St"; a single leading
        // or trailing blank stays.
        if (c == ' ' && !text.empty() && text.back() == ' ') continue;
        text += c;
    }
    return text;
}

void KLVAddressCacheUpdater::loadAddressesForLocations(const std::vector<Location>& locations, Completion completion) {
    checkMainThread("KLVAddressCacheUpdater");
    // Every answer is handled on the main thread, so the error list needs no lock.
    auto errors = std::make_shared<std::vector<Error>>();
    DispatchGroup group;
    for (const auto& location : locations) {
        const auto coordinate = location.coordinate();
        // Answers are stored only in later main-queue work, so a coordinate listed twice and not
        // yet cached is requested twice.
        if (addressCache_.addressForCoordinate(coordinate)) continue;
        // Entering before the request keeps the count right even if the geocoder answers at once;
        // each enter is paired with the leave after the answer is handled.
        group.enter();
        // The handler holds this plain pointer, so the cache must outlive pending answers.
        KLVAddressCache* cache = &addressCache_;
        geocoder_->reverseGeocodeCoordinate(
            coordinate, [group, errors, cache, coordinate](std::optional<ReverseGeocoder::Address> address,
                                                          std::optional<Error> error) mutable {
                MainQueue::shared().async([group, errors, cache, coordinate, address = std::move(address),
                                           error = std::move(error)]() mutable {
                    if (error) {
                        errors->push_back(std::move(*error));
                    } else {
                        // No result is stored as an empty text, which stops further requests for
                        // the coordinate; an error stores nothing, so a later call asks again.
                        cache->cacheAddress(address ? p_addressStringFromAddress(*address) : std::string(), coordinate);
                    }
                    group.leave();
                });
            });
    }
    group.notify(MainQueue::shared(), [errors, completion = std::move(completion)] {
        if (completion) completion(*errors);
    });
}

}  // namespace kelvra
