#pragma once
// Opens the account screens (registration, log-in, profile) over a given screen. So far it holds
// the authentication manager and the main navigation stack; the screens themselves come from a
// presenter the application installs (titled stand-ins until the account screens exist).
// Main thread only.

#include <functional>
#include <memory>

namespace kelvra {

class KLVAuthenticationManager;
class NavigationController;
class ViewController;

class KLVProfileRouter {
public:
    // Presents the registration screen over `from`.
    using RegistrationPresenter = std::function<void(ViewController* from)>;

    KLVProfileRouter(std::shared_ptr<KLVAuthenticationManager> authenticationManager,
                     std::weak_ptr<NavigationController> navigationController,
                     RegistrationPresenter registrationPresenter = {})
        : authenticationManager_(std::move(authenticationManager)),
          navigationController_(std::move(navigationController)),
          registrationPresenter_(std::move(registrationPresenter)) {}

    const std::shared_ptr<KLVAuthenticationManager>& authenticationManager() const { return authenticationManager_; }
    std::shared_ptr<NavigationController> navigationController() const { return navigationController_.lock(); }

    void showRegistrationFromVC(ViewController* from) {
        if (registrationPresenter_) registrationPresenter_(from);
    }

private:
    std::shared_ptr<KLVAuthenticationManager> authenticationManager_;
    std::weak_ptr<NavigationController> navigationController_;
    RegistrationPresenter registrationPresenter_;
};

}  // namespace kelvra
