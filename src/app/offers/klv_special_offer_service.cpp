/*
 * Answers an offers search from memory when the same filter and page were fetched before, and
 * otherwise passes it to the offers client and stores the list that comes back. The key built from
 * filter and page ties the lookup to the later store. Callbacks for the client are wrapped so that
 * they reach the caller on the main queue, while the cache is updated first, on whatever thread
 * the client answers. The map, the key order and the running total of offers describe the same
 * pages and change together under one mutex.
 */
#include "app/offers/klv_special_offer_service.h"

#include <algorithm>

#include "app/data/klv_web_request.h"
#include "app/offers/klv_special_offer_api_service.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"

namespace kelvra {

namespace {

Error offersUnsupportedError() { return Error::make("KLVSpecialOfferService", 0, "not supported"); }

// The codes sorted and written out; none as a text of its own, apart from an empty list's "()".
std::string offersKeyCodes(const KLVSpecialOfferFilter::Codes& codes) {
    // Sorting a copy gives the same codes one text in whatever order they were picked: "b", "a"
    // and "a", "b" both become "(a,b)". Duplicates are kept, so "a", "a" becomes "(a,a)".
    if (!codes) return "(null)";
    std::vector<std::string> sorted = *codes;
    std::sort(sorted.begin(), sorted.end());
    std::string text = "(";
    for (std::size_t i = 0; i < sorted.size(); ++i) text += (i ? "," : "") + sorted[i];
    return text + ")";
}

// Runs the block on the main queue.
template <typename Block>
auto offersOnMain(Block block) {
    // The arguments arrive by reference and may be gone once the client's callback returns, so the
    // queued block takes copies. An empty block yields a wrapper that does nothing, which lets the
    // callbacks below call `success` without checking it.
    return [block = std::move(block)](const auto&... args) {
        if (!block) return;
        MainQueue::shared().async([block, args...] { block(args...); });
    };
}

}  // namespace

// --- Interface defaults ---------------------------------------------------------------------------

void KLVSpecialOfferServiceInterface::loadSpecialOffersForFilter(const KLVSpecialOfferFilter&,
                                                                 const std::optional<KLVPagination>&, ListSuccess,
                                                                 Failure failure) {
    // Runs on the calling thread before the call returns, with no hop to the main queue.
    if (failure) failure(offersUnsupportedError());
}
void KLVSpecialOfferServiceInterface::loadSpecialOffersByUserID(const std::string&, ListSuccess, Failure failure) {
    if (failure) failure(offersUnsupportedError());
}
void KLVSpecialOfferServiceInterface::loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter&, CountSuccess,
                                                                      Failure failure) {
    if (failure) failure(offersUnsupportedError());
}
void KLVSpecialOfferServiceInterface::uploadSpecialOffer(const KLVSpecialOffer&, OfferSuccess, Failure failure) {
    if (failure) failure(offersUnsupportedError());
}
void KLVSpecialOfferServiceInterface::incrementViewCountForOfferID(const std::string&, Success, Failure failure) {
    if (failure) failure(offersUnsupportedError());
}

// --- Service --------------------------------------------------------------------------------------

KLVSpecialOfferService::KLVSpecialOfferService(std::shared_ptr<KLVSpecialOfferAPIServiceInterface> apiService)
    : apiService_(apiService ? std::move(apiService) : std::make_shared<KLVSpecialOfferAPIService>()) {}

// The language makes the initialisation of a local static happen once, even when several threads
// arrive first together.
const std::shared_ptr<KLVSpecialOfferService>& KLVSpecialOfferService::sharedInstance() {
    static const auto instance = std::make_shared<KLVSpecialOfferService>();
    return instance;
}

// A key already present is taken out completely before it is added again. Its offers are then not
// counted twice, it stands once in `order`, and it moves to the back as the newest page.
void KLVSpecialOfferService::Cache::store(const std::string& key, CacheEntry entry) {
    if (auto it = entries.find(key); it != entries.end()) {
        offers -= it->second.offers.size();
        entries.erase(it);
        order.erase(std::find(order.begin(), order.end(), key));
    }
    // Counted before the move below, which leaves `entry` without its list.
    offers += entry.offers.size();
    entries.emplace(key, std::move(entry));
    order.push_back(key);
    // The page just stored stays, whatever its size.
    while (order.size() > 1 && (order.size() > kMaxCachedPages || offers > kMaxCachedOffers)) {
        auto oldest = entries.find(order.front());
        offers -= oldest->second.offers.size();
        entries.erase(oldest);
        order.pop_front();
    }
}

void KLVSpecialOfferService::Cache::clear() {
    entries.clear();
    order.clear();
    // Left at its old value, the total would make later stores drop pages too early.
    offers = 0;
}

std::string KLVSpecialOfferService::p_keyForFilter(const KLVSpecialOfferFilter& filter,
                                                   const std::optional<KLVPagination>& pagination) {
    // Latitude 52.5, longitude 13.4, radius 50, no sports, types "b" and "a", offset 0 and limit
    // 20 give "52.500000,13.400000-50.000000-(null)-(a,b)-0-20". Coordinates that round to the
    // same six decimals share a page.
    return stringWithFormat("%lf,%lf-%lf-%@-%@-%i-%i",
                            {filter.coordinate().latitude, filter.coordinate().longitude, filter.radiusKM(),
                             offersKeyCodes(filter.businessSports()), offersKeyCodes(filter.businessTypes()),
                             pagination ? pagination->offset : 0, pagination ? pagination->limit : 0});
}

void KLVSpecialOfferService::loadSpecialOffersForFilter(const KLVSpecialOfferFilter& filter,
                                                        const std::optional<KLVPagination>& pagination,
                                                        ListSuccess success, Failure failure) {
    const std::string key = p_keyForFilter(filter, pagination);
    // The entry is copied under the lock and handed on after its release. The mutex is not
    // recursive, so a success block that started another search under the lock would deadlock.
    std::optional<CacheEntry> hit;
    {
        std::lock_guard lock(apiCache_->mutex);
        if (auto it = apiCache_->entries.find(key); it != apiCache_->entries.end()) hit = it->second;
    }
    // A stored empty list is a hit as well and is answered without a request.
    if (hit) {
        if (success) success(hit->offers, hit->response);
        return;
    }
    // Two equal searches started before the first answer both go to the client; the later answer
    // replaces the earlier page.
    apiService_->loadSpecialOffersForFilter(
        filter, pagination,
        [cache = apiCache_, key, success = offersOnMain(std::move(success))](const Offers& offers,
                                                                             const Paging& response) {
            // A reply without a list is not stored, so the next equal search asks again, but the
            // caller still gets it.
            if (offers) {
                std::lock_guard lock(cache->mutex);
                cache->store(key, CacheEntry{*offers, response});
            }
            success(offers, response);
        },
        offersOnMain(std::move(failure)));
}

void KLVSpecialOfferService::loadSpecialOffersByUserID(const std::string& userID, ListSuccess success,
                                                       Failure failure) {
    apiService_->loadSpecialOffersByUserID(userID, offersOnMain(std::move(success)), offersOnMain(std::move(failure)));
}

void KLVSpecialOfferService::loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter& filter,
                                                             CountSuccess success, Failure failure) {
    apiService_->loadSpecialOffersCountForFilter(filter, offersOnMain(std::move(success)),
                                                 offersOnMain(std::move(failure)));
}

// Wraps the block version, so the promise is settled on the main queue.
Promise<std::int64_t> KLVSpecialOfferService::loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter& filter) {
    Promise<std::int64_t> promise;
    loadSpecialOffersCountForFilter(
        filter,
        [promise](std::uint64_t count) {
            // A count above the signed maximum is capped: 9223372036854775808 becomes
            // 9223372036854775807 instead of turning negative in the cast.
            promise.fulfill(count > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(count));
        },
        [promise](const Error& error) { promise.reject(error); });
    return promise;
}

void KLVSpecialOfferService::uploadSpecialOffer(const KLVSpecialOffer& offer, OfferSuccess success,
                                                Failure failure) {
    apiService_->uploadSpecialOffer(
        offer,
        [cache = apiCache_, success = offersOnMain(std::move(success))](const std::optional<KLVSpecialOffer>& stored) {
            {
                // Every page goes, whatever its filter; a failed upload leaves the cache as it
                // was. The inner scope frees the lock before the success block is queued.
                std::lock_guard lock(cache->mutex);
                cache->clear();
            }
            success(stored);
        },
        offersOnMain(std::move(failure)));
}

// Leaves the cache alone: pages already stored keep the view counts they came with.
void KLVSpecialOfferService::incrementViewCountForOfferID(const std::string& offerID, Success success,
                                                          Failure failure) {
    apiService_->incrementViewCountForOfferID(offerID, offersOnMain(std::move(success)),
                                              offersOnMain(std::move(failure)));
}

}  // namespace kelvra
