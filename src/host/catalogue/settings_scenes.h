#pragma once
// The side-menu page's settings scenes: the Settings and Legal rows pressed (through the menu's
// own router), the units settings pushed from the settings screen, and the consent screen, which
// nothing in the application opens yet.

#include <vector>

#include "host/catalogue/catalogue.h"

namespace kelvra::catalogue {

std::vector<Scene> sideMenuSettingsScenes();

}  // namespace kelvra::catalogue
