#pragma once
// The screens the application's root and home open, as the program assembles them: the spot screen for a
// spot the application asks to show, the forecast module's screen for an entity link to a spot,
// the map module for the map, the chat room and the in-app web page screen.

#include "app/main_screen/klv_main_router.h"
#include "app/root/ztm_reveal_view_controller.h"

namespace kelvra {

KLVRootScreens KLVApplicationRootScreens();
// The home screen's spot and place open the spot screen, its map button the map.
KLVMainRouterScreens KLVApplicationMainScreens();

// Every map screen that KLVNewMapAssembly makes gets the map module (presenter, interactor over
// the shared services, routers) wired around it. Start-up installs it once.
void KLVInstallMapModuleWiring();

}  // namespace kelvra
