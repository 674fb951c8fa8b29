#include "app/stations/klv_nearby_meteostations.h"

namespace kelvra {

void KLVNearbyMeteostationsPresenter::configureWithCenter(KLVCoordinate2D center) {
    center_ = center;
    if (isActive()) p_load();
}

void KLVNearbyMeteostationsPresenter::start() {
    if (isActive()) return;
    KLVBaseFormWidget::start();
    if (center_) p_load();
}

void KLVNearbyMeteostationsPresenter::p_load() { ++loads_; }

std::shared_ptr<KLVNearbyMeteostationsPresenter> KLVNearbyMeteostationsAssembly::viewNearbyMeteostations() {
    return std::make_shared<KLVNearbyMeteostationsPresenter>();
}

}  // namespace kelvra
