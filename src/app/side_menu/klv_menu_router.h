#pragma once
// The side menu's routes. Every route presents from the menu's view controller; a stack means the
// screen becomes the root of a new navigation stack. Settings (full screen), legal information
// (over full screen) and the profile close the menu; the offline settings, web pages, the tutorial
// and the panel of adjustable values leave it open beneath. Addresses handed to the system go
// through the application's opener (http, https, mailto and tel only). Main thread only.

#include <memory>

#include "app/accounts/klv_authentication_manager.h"
#include "app/side_menu/klv_menu_module.h"
#include "app/ui_foundation/screens/klv_routers.h"

namespace kelvra {

class KLVMenuRouter : public KLVMenuRouterInput, public std::enable_shared_from_this<KLVMenuRouter> {
public:
    KLVMenuRouter(KLVMenuScreens screens, std::shared_ptr<KLVAuthenticationManager> authManager);

    std::weak_ptr<ViewController> transitionHandler;

    void presentWebBrowser(const std::string& url, const std::string& title) override;
    void presentWebBrowser(const KlvWebLink& link) override;
    void presentProfile() override;
    void presentLegalInfo() override;
    void presentSettings() override;
    void presentFeedback() override;
    void presentRateUs() override;
    void presentOffline() override;
    void presentTestFeature() override;
    void presentDebugMenu() override;
    void toggleReveal() override;

    const std::shared_ptr<KLVEmailRouter>& emailRouter() const { return emailRouter_; }

private:
    // `screen` as the root of a new stack, presented modally with `style`.
    void presentInStack(const std::shared_ptr<ViewController>& screen, ModalPresentationStyle style);

    KLVMenuScreens screens_;
    std::shared_ptr<KLVAuthenticationManager> authManager_;
    std::shared_ptr<KLVEmailRouter> emailRouter_;
};

}  // namespace kelvra
