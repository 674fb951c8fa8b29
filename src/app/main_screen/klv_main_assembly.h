#pragma once
// Puts the home screen module together: view controller, presenter, interactor and router. The
// view owns the presenter; the presenter owns interactor and router; back references are weak.

#include <memory>

#include "app/main_screen/klv_main_router.h"
#include "app/main_screen/klv_main_view_controller.h"
#include "app/widgets/klv_main_widget.h"

namespace kelvra {

class KLVMainAssembly {
public:
    // `environment` null: the application's services; `factory` null: widgets with no rows.
    static std::shared_ptr<KLVMainViewController> viewMain(std::shared_ptr<KLVMainEnvironment> environment = nullptr,
                                                          std::shared_ptr<KLVMainWidgetFactory> factory = nullptr,
                                                          KLVMainRouterScreens screens = KLVMainRouterScreens::ownScreens());
};

}  // namespace kelvra
