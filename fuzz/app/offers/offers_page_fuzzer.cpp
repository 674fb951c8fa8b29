// Any bytes as a page of the offers search, as the transport hands it (the body unread), read by
// the offers client with its lists bounded and handed through the service to the paged loader: no
// crash, and a page that brings no offers never leaves another page to ask for (a list that asked
// on would ask forever).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/data/klv_api.h"
#include "app/data/klv_web_request.h"
#include "app/offers/klv_special_offer_api_service.h"
#include "app/offers/klv_special_offers_offset_list_loader.h"
#include "platform/foundation/dispatch.h"

namespace {

class PageCounter final : public kelvra::KLVSpecialOffersOffsetListLoaderDelegate {
public:
    void offersListLoaderDidLoadOffers(kelvra::KLVSpecialOffersOffsetListLoader&,
                                       const std::vector<kelvra::KLVSpecialOffer>& offers) override {
        lastCount = offers.size();
        ++pages;
    }
    std::size_t lastCount = 0;
    int pages = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelvra::KLVAPIReply reply;
    reply.data.assign(data, data + size);
    reply.statusCode = 200;
    auto client = std::make_shared<kelvra::KLVSpecialOfferAPIService>(
        std::make_shared<kelvra::KLVSpecialOfferAPIRequestBuilder>("https://offers.test", [] { return std::nullopt; }),
        [reply](const kelvra::net::URLRequest&, kelvra::KLVSpecialOfferAPIService::ReplyBlock answer,
                kelvra::KLVSpecialOfferAPIService::Failure) { answer(reply); });
    auto loader = kelvra::KLVSpecialOffersOffsetListLoader::create(std::make_shared<kelvra::KLVSpecialOfferService>(client));
    auto counter = std::make_shared<PageCounter>();
    loader->delegate = counter;
    loader->loadNextOffersForFilter(kelvra::KLVSpecialOfferFilter::defaultFilterForCoordinate({52.52, 13.405}));
    (void)kelvra::MainQueue::shared().drain();
    if (counter->pages == 1 && counter->lastCount == 0 && loader->nextPageAvailable()) __builtin_trap();
    return 0;
}
