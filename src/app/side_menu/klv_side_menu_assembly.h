#pragma once
// The side menu module's entry point: builds the menu (view controller, presenter, interactor,
// router) and returns its view controller, to be the rear view of the side-menu container.
// Main thread only.

#include <memory>

#include "app/accounts/klv_authentication_manager.h"
#include "app/side_menu/klv_menu_module.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class KLVMenuViewController;

class KLVMenuAssembly {
public:
    // The user comes from `authManager` (may be null: no user); the badge memory is kept in
    // `defaults`, which must outlive the menu.
    KLVMenuAssembly(KLVMenuScreens screens, std::shared_ptr<KLVAuthenticationManager> authManager,
                    UserDefaults& defaults);
    std::shared_ptr<KLVMenuViewController> viewMenu() const;

private:
    KLVMenuScreens screens_;
    std::shared_ptr<KLVAuthenticationManager> authManager_;
    UserDefaults& defaults_;
};

class KLVSideMenuAssembly {
public:
    // The menu over the shared session (its user and its user defaults) with the application's own
    // destination screens (the program's own: KLVMenuScreens::programScreens()).
    static std::shared_ptr<ViewController> build();
    // The same with the destination screens that `screens` makes.
    static std::shared_ptr<ViewController> build(KLVMenuScreens screens);
};

}  // namespace kelvra
