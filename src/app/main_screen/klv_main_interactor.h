#pragma once
// The home screen's interactor: passes on the side menu's badge changes ("kMenuBadgesDidChange",
// a boolean) and the account's sign-in changes ("didLogout", "auth_state_changed").

#include <memory>

#include "app/main_screen/klv_main_module.h"

namespace kelvra {

class KLVMainInteractor : public KLVMainInteractorInput {
public:
    KLVMainInteractor();
    ~KLVMainInteractor() override;
    std::weak_ptr<KLVMainInteractorOutput> output;
};

}  // namespace kelvra
