#include "app/stations/klv_meteostation_view_controller.h"

#include "platform/ui/navigation_controller.h"

namespace kelvra {

KLVMeteostationViewController::KLVMeteostationViewController(KLVSpotViewModel station) : station_(std::move(station)) {
    setTitle(station_.name.empty() ? station_.ID : station_.name);
}

std::shared_ptr<KLVMeteostationViewController> KLVMeteostationViewController::presentMeteostation(
    const KLVSpotViewModel& station, NavigationController& navigationController) {
    auto screen = std::make_shared<KLVMeteostationViewController>(station);
    navigationController.pushViewController(screen, true);
    return screen;
}

}  // namespace kelvra
