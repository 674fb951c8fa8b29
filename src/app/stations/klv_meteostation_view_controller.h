#pragma once
// The station screen, so far its frame: it opens for a station's view model, titled with the
// station's name, and is pushed onto the navigation stack it is shown from. Main thread only.

#include <memory>
#include <string>

#include "app/search/model/klv_spot_view_model.h"
#include "app/ui_foundation/base_view_controller.h"

namespace kelvra {

class NavigationController;

class KLVMeteostationViewController : public KLVBaseViewController {
public:
    explicit KLVMeteostationViewController(KLVSpotViewModel station);

    // Pushes a new station screen for `station`, animated.
    static std::shared_ptr<KLVMeteostationViewController> presentMeteostation(
        const KLVSpotViewModel& station, NavigationController& navigationController);

    const KLVSpotViewModel& station() const { return station_; }
    std::string debugName() const override { return "KLVMeteostationViewController"; }

private:
    KLVSpotViewModel station_;
};

}  // namespace kelvra
