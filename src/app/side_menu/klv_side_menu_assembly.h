#pragma once
// The side menu module's entry point: builds the menu (view controller, presenter, interactor,
// router) and returns its view controller, to be the rear view of the side-menu container.
// Main thread only.

#include <memory>

#include "platform/ui/view_controller.h"

namespace kelvra {

struct KLVMenuScreens;

class KLVSideMenuAssembly {
public:
    // The menu with the application's own destination screens (titled stand-ins where a feature
    // is not built yet).
    static std::shared_ptr<ViewController> build();
    // The menu with the destination screens that `screens` makes.
    static std::shared_ptr<ViewController> build(KLVMenuScreens screens);
};

}  // namespace kelvra
