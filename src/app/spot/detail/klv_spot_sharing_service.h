#pragma once
// Makes the link that shares a spot: the application link that opens the spot's screen,
// "kelvraapp://open?action=openSpot&spotID=<id>" (the id percent-encoded). A free point without
// an id has no link: the promise is rejected.

#include <memory>
#include <string>

#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/promise.h"

namespace kelvra {

class KLVSpotSharingService {
public:
    static constexpr const char* kErrorDomain = "kelvra.spot.sharing";

    virtual ~KLVSpotSharingService() = default;
    static std::shared_ptr<KLVSpotSharingService> sharedInstance();

    virtual Promise<std::string> shareSpot(const KLVSpotViewModel& spot);
    // The link of a spot id.
    static std::string linkForSpotID(const std::string& spotID);
};

}  // namespace kelvra
