#include "app/spot_info/klv_spot_info_assemblies.h"

namespace kelvra {

std::shared_ptr<KLVSpotHistoryViewController> KLVSpotHistoryAssembly::viewSpotHistory() {
    if (!view_) view_ = std::make_shared<KLVSpotHistoryViewController>();
    return view_;
}

std::shared_ptr<KLVSpotHistoryViewController> KLVSpotHistoryAssembly::viewSpotHistoryForSpot(const KLVSpotViewModel& spot) {
    auto view = viewSpotHistory();
    if (!spot.ID.empty()) {
        view->configureWithSpotID(spot.ID);
    } else {
        view->configureWithCoordinate(spot.coordinate());
    }
    return view;
}

std::shared_ptr<KLVSpotInfoViewController> KLVSpotInfoAssembly::viewSpotInfo() {
    if (!view_) view_ = std::make_shared<KLVSpotInfoViewController>();
    return view_;
}

}  // namespace kelvra
