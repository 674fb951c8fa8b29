#pragma once
// The screens the application's root opens, as the program assembles them: the spot screen for a
// spot the application asks to show, the forecast module's screen for an entity link to a spot;
// features still to come keep their titled stand-ins.

#include "app/root/ztm_reveal_view_controller.h"

namespace kelvra {

KLVRootScreens KLVApplicationRootScreens();

}  // namespace kelvra
