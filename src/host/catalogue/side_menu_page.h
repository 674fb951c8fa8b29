#pragma once
// The catalogue's side-menu page: the window's side-menu container, open, with the real menu
// behind a plain front screen. The sample adds two remote items, one of them with a badge.

#include <memory>

#include "app/root/ztm_reveal_view_controller.h"

namespace kelvra::catalogue {

std::shared_ptr<ZTMRevealViewController> makeSideMenuDemo();

}  // namespace kelvra::catalogue
