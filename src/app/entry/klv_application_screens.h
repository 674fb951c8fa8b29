#pragma once
// The screens the application's root and home open, as the program assembles them: the spot screen for a
// spot the application asks to show, the forecast module's screen for an entity link to a spot;
// features still to come keep their titled stand-ins.

#include "app/main_screen/klv_main_router.h"
#include "app/root/ztm_reveal_view_controller.h"

namespace kelvra {

KLVRootScreens KLVApplicationRootScreens();
// The home screen's spot and place open the spot screen.
KLVMainRouterScreens KLVApplicationMainScreens();

}  // namespace kelvra
