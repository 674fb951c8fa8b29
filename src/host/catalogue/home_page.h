#pragma once
// The catalogue's home page: the window's side-menu container with the home screen in front,
// fed by sample widgets (one titled row each).

#include <memory>

#include "app/root/ztm_reveal_view_controller.h"

namespace kelvra::catalogue {

std::shared_ptr<ZTMRevealViewController> makeHomeDemo();

}  // namespace kelvra::catalogue
