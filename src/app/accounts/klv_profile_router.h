#pragma once
// Opens the account screens from anywhere in the application: the registration (log-in) screen,
// presented over a given screen or over the main navigation stack, and the device user's own
// profile, pushed on the main navigation stack without animation. It holds the authentication
// manager, the main profile manager and the main navigation stack; the registration screen and the
// profile screen come from makers the application installs at start-up (they live in libraries
// above this one).
//
// The registration screen tells the router of a log-in with `didSignIn`, which closes the screen's
// stack and, once it has closed, runs the follow-up that came with that presentation. A follow-up
// runs at most once: a presentation without one runs none. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kelvra {

class KLVAuthenticationManager;
class KLVProfileManager;
class NavigationController;
class ViewController;

class KLVProfileRouter {
public:
    static constexpr const char* kSignInEvent = "sign_in_any";

    // Presents the registration screen over `from`.
    using RegistrationPresenter = std::function<void(ViewController* from)>;
    // Closes the registration stack; `closed` runs once it has gone.
    using RegistrationDismisser = std::function<void(std::function<void()> closed)>;
    // The profile screen of a user id.
    using ProfileScreenMaker = std::function<std::shared_ptr<ViewController>(const std::string& userID)>;
    // The signed-in user's id (none before the backend assigned one).
    using UserIDProvider = std::function<std::optional<std::string>()>;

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

    void setProfileScreenMaker(ProfileScreenMaker maker) { profileScreenMaker_ = std::move(maker); }
    // Empty: the signed-in record's id of the authentication manager.
    void setUserIDProvider(UserIDProvider provider) { userIDProvider_ = std::move(provider); }
    // Analytics events; empty: both event loggers.
    void setEventLogger(std::function<void(const std::string& event)> logger) { logEvent_ = std::move(logger); }

    // The registration screen over `from` (none: the main navigation stack). `afterSignIn` runs
    // once, after a log-in on this presentation; without one nothing runs after the log-in.
    void showRegistrationFromVC(ViewController* from, std::function<void()> afterSignIn = {});
    void showRegistrationWithSuccessBlock(std::function<void()> successBlock, ViewController* from) {
        showRegistrationFromVC(from, std::move(successBlock));
    }
    // Set by whoever shows the registration stack: closes it.
    void setRegistrationDismisser(RegistrationDismisser dismiss) { dismissRegistration_ = std::move(dismiss); }
    // A dismisser that cannot report the end of the closing: the follow-up runs right after it.
    void setRegistrationDismisser(std::function<void()> dismiss);

    // A log-in happened on the registration screen: its stack closes, then the follow-up runs;
    // "sign_in_any" is logged.
    void didSignIn();

    // The own profile, pushed on the main navigation stack without animation. No check of the
    // authentication state: callers make it.
    void showProfile();
    // The profile screen last pushed, while it lives (the stack owns it).
    std::shared_ptr<ViewController> profileViewController() const { return profileVC_.lock(); }
    // A registration screen is on screen (presented and not yet signed in).
    bool isShowingRegistration() const { return static_cast<bool>(dismissRegistration_); }
    bool hasSuccessBlock() const { return static_cast<bool>(successBlock_); }

private:
    void p_logEvent(const std::string& event) const;
    std::optional<std::string> p_userID() const;

    std::shared_ptr<KLVAuthenticationManager> authenticationManager_;
    std::weak_ptr<NavigationController> navigationController_;
    RegistrationPresenter registrationPresenter_;
    std::shared_ptr<KLVProfileManager> profileManager_;
    RegistrationDismisser dismissRegistration_;
    std::function<void()> successBlock_;
    ProfileScreenMaker profileScreenMaker_;
    UserIDProvider userIDProvider_;
    std::function<void(const std::string&)> logEvent_;
    std::weak_ptr<ViewController> profileVC_;
};

}  // namespace kelvra
