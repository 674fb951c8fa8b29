// One spot by its id: "getSpot" with "spotID" answers {"spots": [the spot]}, the spot object that
// the synchronisation also hands out.

#include "devbackend/backend.h"

namespace kelvra::devbackend {

namespace {

const Family kGetSpot("get_spot", [](Registry& r) {
    r.method("getSpot", [](const RpcCall& call) {
        const auto id = call.integer("spotID");
        if (!id || *id <= 0 || *id > 2147483647) return RpcReply::failure("Spot not found");
        const auto* spot = call.backend().fixtures().spot(static_cast<int>(*id));
        if (!spot) return RpcReply::failure("Spot not found");
        return RpcReply::success({{"spots", nlohmann::json::array({spot->toJson()})}});
    });
});

}  // namespace

}  // namespace kelvra::devbackend
