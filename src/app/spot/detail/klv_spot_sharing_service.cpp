#include "app/spot/detail/klv_spot_sharing_service.h"

#include "platform/foundation/percent_decoding.h"

namespace kelvra {

std::shared_ptr<KLVSpotSharingService> KLVSpotSharingService::sharedInstance() {
    static auto service = std::make_shared<KLVSpotSharingService>();
    return service;
}

std::string KLVSpotSharingService::linkForSpotID(const std::string& spotID) {
    return "kelvraapp://open?action=openSpot&spotID=" + percentEncoded(spotID);
}

Promise<std::string> KLVSpotSharingService::shareSpot(const KLVSpotViewModel& spot) {
    if (spot.ID.empty()) return Promise<std::string>::rejected(Error::make(kErrorDomain, 1, "A free point has no link"));
    return Promise<std::string>::resolved(linkForSpotID(spot.ID));
}

}  // namespace kelvra
