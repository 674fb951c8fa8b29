#pragma once
// Turns offer searches into the next pages of one list with one filter: keeps the page counter,
// the page size of 20 and whether another page exists. A new filter means a new loader. It does
// not refuse a call while loading (a second call asks for the same page again); the list keeps its
// own loading flag. A pending request keeps the loader alive until its answer arrives. The shared
// service hands its answers on the main queue, where the loader updates its flags and calls its
// delegate. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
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

class KLVSpecialOffersOffsetListLoader : public std::enable_shared_from_this<KLVSpecialOffersOffsetListLoader> {
public:
    static constexpr std::uint64_t kPageSize = 20;

    // `apiService` none: the shared offers service.
    static std::shared_ptr<KLVSpecialOffersOffsetListLoader> create(
        std::shared_ptr<KLVSpecialOfferServiceInterface> apiService = nullptr);

    // Page `currentPage` of 20; on success `currentPage` moves on and `nextPageAvailable` is
    // whether the answer was not the last page (no paging record: another page is assumed); a page
    // without offers (empty or unreadable) is always the last.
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
    // Hands the offers to the delegate; true when there was one to hand them to.
    bool p_deliver(const KLVSpecialOfferServiceInterface::Offers& offers);
    void p_fail(const Error& error);

    std::shared_ptr<KLVSpecialOfferServiceInterface> apiService_;
    std::int64_t currentPage_ = 0;
    bool nextPageAvailable_ = false;
    bool isLoading_ = false;
};

}  // namespace kelvra
