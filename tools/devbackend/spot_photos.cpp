// The photos of a spot:
//
//   getSpotPhotos  "spot_id"  {"images": [{"preview_url", "original_url"}, ...]}
//
// Made up from the spot id, the same on every call: one spot in five has no photos, the others
// two to six of the seascape cards (/images/cards/N.png on this server; the original is the same
// picture, and every third photo has none). A call without a spot id answers an error envelope.

#include <string>

#include "devbackend/backend.h"
#include "devbackend/random.h"

namespace kelvra::devbackend {
namespace {

constexpr int kSpotPhotoCards = 12;  // /images/cards/0.png .. 11.png

nlohmann::json spotPhotos(const std::string& spotID, const std::string& host) {
    nlohmann::json images = nlohmann::json::array();
    Random random(hashText(spotID, 0x70686f746f73ull));  // "photos"
    if (random.between(0, 4) == 4) return {{"images", images}};
    const int count = random.between(2, 6);
    const int first = random.between(0, kSpotPhotoCards - 1);
    for (int i = 0; i < count; ++i) {
        const std::string card = "http://" + host + "/images/cards/" + std::to_string((first + i) % kSpotPhotoCards) + ".png";
        nlohmann::json image = {{"preview_url", card}};
        if (i % 3 != 2) image["original_url"] = card;
        images.push_back(std::move(image));
    }
    return {{"images", images}};
}

const Family kSpotPhotos("spot_photos", [](Registry& r) {
    r.method("getSpotPhotos", [](const RpcCall& call) {
        const std::string spotID = call.param("spot_id");
        if (spotID.empty()) return RpcReply::failure("No spot_id");
        return RpcReply::success(spotPhotos(spotID, call.request().get_header_value("Host")));
    });
});

}  // namespace
}  // namespace kelvra::devbackend
