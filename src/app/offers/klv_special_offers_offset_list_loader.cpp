#include "app/offers/klv_special_offers_offset_list_loader.h"

#include "app/data/klv_web_request.h"

namespace kelvra {

std::shared_ptr<KLVSpecialOffersOffsetListLoader> KLVSpecialOffersOffsetListLoader::create(
    std::shared_ptr<KLVSpecialOfferServiceInterface> apiService) {
    if (!apiService) apiService = KLVSpecialOfferService::sharedInstance();
    return std::make_shared<KLVSpecialOffersOffsetListLoader>(Key{}, std::move(apiService));
}

bool KLVSpecialOffersOffsetListLoader::p_deliver(const KLVSpecialOfferServiceInterface::Offers& offers) {
    auto target = delegate.lock();
    if (target) target->offersListLoaderDidLoadOffers(*this, offers.value_or(std::vector<KLVSpecialOffer>{}));
    return target != nullptr;
}

void KLVSpecialOffersOffsetListLoader::p_fail(const Error& error) {
    if (auto target = delegate.lock()) target->offersListLoaderDidFailLoadingOffers(*this, error);
    isLoading_ = false;
}

void KLVSpecialOffersOffsetListLoader::loadNextOffersForFilter(const KLVSpecialOfferFilter& filter) {
    isLoading_ = true;
    auto self = shared_from_this();
    const KLVPagination page(currentPage_ < 0 ? 0 : static_cast<std::uint64_t>(currentPage_), kPageSize);
    apiService_->loadSpecialOffersForFilter(
        filter, page,
        [self](const KLVSpecialOfferServiceInterface::Offers& offers, const KLVSpecialOfferServiceInterface::Paging& response) {
            // A page that adds no rows ends the paging whatever its record says: asking on would
            // only bring the same nothing again.
            const bool addsRows = offers && !offers->empty();
            self->nextPageAvailable_ = addsRows && !(response && response->isLastPage);
            if (self->p_deliver(offers)) ++self->currentPage_;
            self->isLoading_ = false;
        },
        [self](const Error& error) { self->p_fail(error); });
}

void KLVSpecialOffersOffsetListLoader::loadNextOffersByUserID(const std::string& userID) {
    isLoading_ = true;
    auto self = shared_from_this();
    apiService_->loadSpecialOffersByUserID(
        userID,
        [self](const KLVSpecialOfferServiceInterface::Offers& offers, const KLVSpecialOfferServiceInterface::Paging&) {
            self->p_deliver(offers);
            self->isLoading_ = false;
        },
        [self](const Error& error) { self->p_fail(error); });
}

}  // namespace kelvra
