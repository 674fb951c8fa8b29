#pragma once
// The side-menu page's offline scenes: the Offline row pressed (the offline settings screen over
// the menu), the screen in its downloading and done states, and the region selection pushed from
// its map download button.

#include <vector>

#include "host/catalogue/catalogue.h"

namespace kelvra::catalogue {

std::vector<Scene> sideMenuOfflineScenes();

}  // namespace kelvra::catalogue
