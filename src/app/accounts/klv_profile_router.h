#pragma once
// Opens the account screens (registration, log-in, profile) over a given screen. So far it holds
// the authentication manager, the main profile manager and the main navigation stack; the
// registration screen comes from a presenter the application installs.
// The registration screen tells the router of a log-in with `didSignIn`, which closes the screen's
// stack and runs what the caller asked to happen after the log-in. Main thread only.

#include <functional>
#include <memory>
#include <utility>

namespace kelvra {

class KLVAuthenticationManager;
class KLVProfileManager;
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
    // The main profile manager, kept for the life of the router.
    const std::shared_ptr<KLVProfileManager>& profileManager() const { return profileManager_; }
    void setProfileManager(std::shared_ptr<KLVProfileManager> manager) { profileManager_ = std::move(manager); }

    // `afterSignIn` runs once, after a log-in on the screen shown now.
    void showRegistrationFromVC(ViewController* from, std::function<void()> afterSignIn = {}) {
        afterSignIn_ = std::move(afterSignIn);
        if (registrationPresenter_) registrationPresenter_(from);
    }
    // Set by whoever shows the registration stack: closes it.
    void setRegistrationDismisser(std::function<void()> dismiss) { dismissRegistration_ = std::move(dismiss); }

    // A log-in happened on the registration screen: its stack closes, then the caller's follow-up.
    void didSignIn() {
        auto dismiss = std::exchange(dismissRegistration_, {});
        auto after = std::exchange(afterSignIn_, {});
        if (dismiss) dismiss();
        if (after) after();
    }

private:
    std::shared_ptr<KLVAuthenticationManager> authenticationManager_;
    std::weak_ptr<NavigationController> navigationController_;
    RegistrationPresenter registrationPresenter_;
    std::shared_ptr<KLVProfileManager> profileManager_;
    std::function<void()> dismissRegistration_;
    std::function<void()> afterSignIn_;
};

}  // namespace kelvra
