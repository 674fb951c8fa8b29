#pragma once
// Turns offer searches into the next pages of one list with one filter: keeps the page counter,
// the page size of 20 and whether another page exists. A new filter means a new loader. It does
// not refuse a call while loading (a second call asks for the same page again); the list keeps its
// own loading flag. A pending request keeps the loader alive until its answer arrives. The shared
// service hands its answers on the main queue, where the loader updates its flags and calls its
// delegate. Main thread only.
//
// The paging ends at the page the server calls the last, at the last of its `totalPages`, and at a
// page that brings no offer id the loader has not seen yet (a server that answers every page
// number with the same offers, or with offers it cannot identify, would otherwise be asked without
// end). After a failure the next request waits `retryDelayAfterFailures` on the foundation's
// clock; a call meanwhile is sent when the wait is over (once, however often it is made).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/offers/klv_special_offer_service.h"

namespace kelvra {

class KLVSpecialOffersOffsetListLoader;

class KLVSpecialOffersOffsetListLoaderDelegate {
public:
    virtual ~KLVSpecialOffersOffsetListLoaderDelegate() = default;
    virtual void offersListLoaderDidLoadOffers(KLVSpecialOffersOffsetListLoader& loader,
                                               const std::vector<KLVSpecialOffer>& offers) {
        (void)loader;
        (void)offers;
    }
    virtual void offersListLoaderDidFailLoadingOffers(KLVSpecialOffersOffsetListLoader& loader, const Error& error) {
        (void)loader;
        (void)error;
    }
};

class Timer;

class KLVSpecialOffersOffsetListLoader : public std::enable_shared_from_this<KLVSpecialOffersOffsetListLoader> {
public:
    static constexpr std::uint64_t kPageSize = 20;
    // The wait before the next request after `failures` failures in a row: none without one, then
    // 1 s, doubling up to 60 s.
    static double retryDelayAfterFailures(unsigned failures);

    // `apiService` none: the shared offers service.
    static std::shared_ptr<KLVSpecialOffersOffsetListLoader> create(
        std::shared_ptr<KLVSpecialOfferServiceInterface> apiService = nullptr);

    ~KLVSpecialOffersOffsetListLoader();

    // Page `currentPage` of 20; on success `currentPage` moves on and `nextPageAvailable` is
    // whether another page may follow: not when the record says last or the page was the last of
    // its `totalPages` (0: not told), nor when the page brought no offer id not seen before (so an
    // empty or unreadable page ends it too). No paging record: another page is assumed.
    void loadNextOffersForFilter(const KLVSpecialOfferFilter& filter);
    // Every offer of the user in one request; the paging state stays as it is.
    void loadNextOffersByUserID(const std::string& userID);

    const std::shared_ptr<KLVSpecialOfferServiceInterface>& apiService() const { return apiService_; }
    std::weak_ptr<KLVSpecialOffersOffsetListLoaderDelegate> delegate;
    std::int64_t currentPage() const { return currentPage_; }
    bool nextPageAvailable() const { return nextPageAvailable_; }
    bool isLoading() const { return isLoading_; }
    std::int64_t offersCount = 0;

    struct Key {};
    KLVSpecialOffersOffsetListLoader(Key, std::shared_ptr<KLVSpecialOfferServiceInterface> apiService)
        : apiService_(std::move(apiService)) {}

private:
    using Request = std::function<void(const std::shared_ptr<KLVSpecialOffersOffsetListLoader>& self)>;
    // Sends at once, or when the wait after the last failure is over.
    void p_send(Request request);
    // Hands the offers to the delegate; true when there was one to hand them to.
    bool p_deliver(const KLVSpecialOfferServiceInterface::Offers& offers);
    void p_succeed();
    void p_fail(const Error& error);
    // Counts the ids of `offers` not seen before and remembers them.
    std::size_t p_addNewOfferIDs(const KLVSpecialOfferServiceInterface::Offers& offers);

    std::shared_ptr<KLVSpecialOfferServiceInterface> apiService_;
    std::int64_t currentPage_ = 0;
    bool nextPageAvailable_ = false;
    bool isLoading_ = false;
    std::unordered_set<std::string> seenOfferIDs_;
    unsigned failures_ = 0;
    double retryNotBefore_ = 0;  // monotonic seconds
    std::shared_ptr<Timer> retry_;
};

}  // namespace kelvra
