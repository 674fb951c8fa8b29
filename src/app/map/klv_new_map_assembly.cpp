#include "app/map/klv_new_map_assembly.h"

namespace kelvra {

KLVNewMapViewController::KLVNewMapViewController() { setTitle("Map"); }

void KLVNewMapViewController::configureSelectedDate(std::optional<Date> date, std::uint64_t model) {
    selectedDate = date;
    forecastModel = model;
}

std::shared_ptr<KLVNewMapViewController> KLVNewMapAssembly::viewNewMap() {
    if (!view_) view_ = std::make_shared<KLVNewMapViewController>();
    return view_;
}

void KLVNewMapAssembly::setSpotViewModel(const KLVSpotViewModel& spot) { viewNewMap()->spot = spot; }

}  // namespace kelvra
