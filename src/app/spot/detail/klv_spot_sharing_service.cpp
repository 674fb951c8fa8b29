#include "app/spot/detail/klv_spot_sharing_service.h"

namespace kelvra {
namespace {

std::string percentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace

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
