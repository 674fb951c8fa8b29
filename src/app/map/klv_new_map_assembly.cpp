/*
 * Makes the map screen on first request and returns that same instance afterwards. The hook is
 * shared by all assemblies and runs once per screen, as it is made, so one installed later does
 * not reach an existing screen.
 */
#include "app/map/klv_new_map_assembly.h"

#include "app/map/klv_map_view_controller.h"

namespace kelvra {

namespace {
KLVNewMapAssembly::ModuleWiring& moduleWiring() {
    static KLVNewMapAssembly::ModuleWiring wiring;
    return wiring;
}
}  // namespace

void KLVNewMapAssembly::setModuleWiring(ModuleWiring wiring) { moduleWiring() = std::move(wiring); }

std::shared_ptr<KLVMapViewController> KLVNewMapAssembly::viewNewMap() {
    if (!view_) {
        view_ = std::make_shared<KLVMapViewController>();
        if (const auto& wiring = moduleWiring()) wiring(view_);
    }
    return view_;
}

void KLVNewMapAssembly::setSpotViewModel(const KLVSpotViewModel& spot) { viewNewMap()->spot = spot; }

// The pointer does not own the screen: it is valid only while this assembly or another holder
// keeps it.
KLVNewMapModuleInput* KLVNewMapAssembly::moduleInput() { return viewNewMap().get(); }

}  // namespace kelvra
