/*
 * Asks the offers service for offers and passes the answers to a delegate. Both load methods wrap
 * their service call in a closure and give it to p_send, which runs it at once or after the wait
 * left by earlier failures. The answer goes through p_succeed, which clears that wait, or p_fail,
 * which sets the next one. The filter search also keeps a page counter and a set of seen ids,
 * which help decide whether paging goes on.
 */
#include "app/offers/klv_special_offers_offset_list_loader.h"

#include <algorithm>

#include "app/data/klv_web_request.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/timer.h"

namespace kelvra {

namespace {
constexpr double kFirstRetryDelay = 1;
constexpr double kLongestRetryDelay = 60;
}  // namespace

double KLVSpecialOffersOffsetListLoader::retryDelayAfterFailures(unsigned failures) {
    if (failures == 0) return 0;
    double delay = kFirstRetryDelay;
    // Three failures double the delay twice, to 4 seconds; seven reach 64, which is cut to 60. The
    // loop stops once the limit is reached, so a large count neither runs long nor overflows.
    for (unsigned i = 1; i < failures && delay < kLongestRetryDelay; ++i) delay *= 2;
    return std::min(delay, kLongestRetryDelay);
}

std::shared_ptr<KLVSpecialOffersOffsetListLoader> KLVSpecialOffersOffsetListLoader::create(
    std::shared_ptr<KLVSpecialOfferServiceInterface> apiService) {
    if (!apiService) apiService = KLVSpecialOfferService::sharedInstance();
    return std::make_shared<KLVSpecialOffersOffsetListLoader>(Key{}, std::move(apiService));
}

KLVSpecialOffersOffsetListLoader::~KLVSpecialOffersOffsetListLoader() {
    if (retry_) retry_->invalidate();
}

void KLVSpecialOffersOffsetListLoader::p_send(Request request) {
    isLoading_ = true;
    const double wait = retryNotBefore_ - Clock::current().monotonic();
    if (wait <= 0) return request(shared_from_this());
    // One request waits; later calls meanwhile would only ask for the same page again. A loader
    // dropped meanwhile sends nothing.
    if (retry_ && retry_->isValid()) return;
    // The loader holds the timer, so a strong pointer in the closure would keep the loader alive
    // for the whole wait.
    std::weak_ptr<KLVSpecialOffersOffsetListLoader> weak = weak_from_this();
    retry_ = dispatchAfter(wait, MainQueue::shared(), [weak, request = std::move(request)] {
        if (auto self = weak.lock()) {
            // Cleared before sending, so that a later call can set up a new wait if this request
            // fails too.
            self->retry_.reset();
            request(self);
        }
    });
}

bool KLVSpecialOffersOffsetListLoader::p_deliver(const KLVSpecialOfferServiceInterface::Offers& offers) {
    auto target = delegate.lock();
    if (target) target->offersListLoaderDidLoadOffers(*this, offers.value_or(std::vector<KLVSpecialOffer>{}));
    return target != nullptr;
}

void KLVSpecialOffersOffsetListLoader::p_succeed() {
    failures_ = 0;
    retryNotBefore_ = 0;
}

void KLVSpecialOffersOffsetListLoader::p_fail(const Error& error) {
    ++failures_;
    // Set before the delegate hears of the failure, so a retry made inside its callback already
    // has to wait.
    retryNotBefore_ = Clock::current().monotonic() + retryDelayAfterFailures(failures_);
    if (auto target = delegate.lock()) target->offersListLoaderDidFailLoadingOffers(*this, error);
    isLoading_ = false;
}

std::size_t KLVSpecialOffersOffsetListLoader::p_addNewOfferIDs(const KLVSpecialOfferServiceInterface::Offers& offers) {
    if (!offers) return 0;
    std::size_t added = 0;
    for (const KLVSpecialOffer& offer : *offers) {
        // Offers with no id or an empty one do not count, and a repeated id counts once: a, b, b
        // with a already seen gives 1.
        if (offer.offerID && !offer.offerID->empty() && seenOfferIDs_.insert(*offer.offerID).second) ++added;
    }
    return added;
}

void KLVSpecialOffersOffsetListLoader::loadNextOffersForFilter(const KLVSpecialOfferFilter& filter) {
    p_send([filter](const std::shared_ptr<KLVSpecialOffersOffsetListLoader>& self) {
        // Read when the request is sent, not when it was asked for, so a delayed request takes the
        // counter as it stands then. The answer is judged by this same number: pages count from 0,
        // so with 3 pages in total page 2 is the last.
        const std::uint64_t asked = self->currentPage_ < 0 ? 0 : static_cast<std::uint64_t>(self->currentPage_);
        self->apiService_->loadSpecialOffersForFilter(
            filter, KLVPagination(asked, kPageSize),
            [self, asked](const KLVSpecialOfferServiceInterface::Offers& offers,
                          const KLVSpecialOfferServiceInterface::Paging& response) {
                self->p_succeed();
                const bool lastByRecord =
                    response && (response->isLastPage ||
                                 (response->totalPagesCount > 0 && asked + 1 >= response->totalPagesCount));
                const bool addsOffers = self->p_addNewOfferIDs(offers) > 0;
                self->nextPageAvailable_ = addsOffers && !lastByRecord;
                // During the callback the delegate already sees the new nextPageAvailable, while
                // the counter moves only afterwards, and only if there was a delegate to take the
                // page.
                if (self->p_deliver(offers)) ++self->currentPage_;
                self->isLoading_ = false;
            },
            [self](const Error& error) { self->p_fail(error); });
    });
}

// Goes through the same wait as the filter search, so failures of either kind delay both.
void KLVSpecialOffersOffsetListLoader::loadNextOffersByUserID(const std::string& userID) {
    p_send([userID](const std::shared_ptr<KLVSpecialOffersOffsetListLoader>& self) {
        self->apiService_->loadSpecialOffersByUserID(
            userID,
            [self](const KLVSpecialOfferServiceInterface::Offers& offers, const KLVSpecialOfferServiceInterface::Paging&) {
                self->p_succeed();
                self->p_deliver(offers);
                self->isLoading_ = false;
            },
            [self](const Error& error) { self->p_fail(error); });
    });
}

}  // namespace kelvra
