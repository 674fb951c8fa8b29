#pragma once
// The log-in screen in one of three modes, fixed at creation: sign up (the entry point, with the
// social-network button and a link to sign in), sign in (with a link to the password reminder) and
// remind password. Each mode pushes the next as a new screen on the same stack; a log-in on any of
// them tells the profile router (`didSignIn`), which closes the stack. The screen checks the
// e-mail and password itself, runs the request through the authentication manager under a
// progress HUD and shows the failure in the HUD or on the fields. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/accounts/screens/klv_authentication_input_view.h"
#include "platform/foundation/error.h"
#include "platform/ui/image_view.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class KLVAuthenticationManager;
class KLVProfileRouter;
struct Notification;

// The metrics of the device classes.
struct KLVAuthenticationScreenMetrics {
    double sideMargin;
    double controlHeight;
    double gap;
    double titleFontSize;
    double descriptionFontSize;
    double agreementFontSize;
    static KLVAuthenticationScreenMetrics current();
};

class KLVAuthenticationViewController : public ViewController, public KLVAuthenticationInputProtocol {
public:
    static constexpr double kErrorHUDDuration = 1.5;
    static constexpr double kMinimumKeyboardAnimation = 0.25;

    explicit KLVAuthenticationViewController(KLVAuthenticationConfiguration configuration);
    ~KLVAuthenticationViewController() override;
    // A new screen observing the keyboard.
    static std::shared_ptr<KLVAuthenticationViewController> initWithConfiguration(
        KLVAuthenticationConfiguration configuration, std::shared_ptr<KLVAuthenticationManager> authManager,
        std::shared_ptr<KLVProfileRouter> router);

    KLVAuthenticationConfiguration configuration() const { return configuration_; }
    const std::shared_ptr<KLVAuthenticationManager>& authManager() const { return authManager_; }
    const std::shared_ptr<KLVProfileRouter>& router() const { return router_; }

    // The e-mail (already lower case) must match the address expression, then the password must
    // not be empty.
    static std::optional<Error> p_verifyCredentialsWithEmail(const std::string& email, const std::string& password);

    void handleEmail(const std::string& email, const std::string& password) override;
    void dismissKeyboardIfShown();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    InterfaceOrientationMask supportedInterfaceOrientations() const override;
    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }
    void touchesBegan(const TouchSet& touches, const Event* event) override;
    std::string debugName() const override { return "KLVAuthenticationViewController"; }

    // Views, for the tests and the catalogue.
    View& mainScrollView() { return *mainScrollView_; }
    KLVAuthenticationInputView& inputView() { return *inputView_; }
    Label& titleLabel() { return *titleLabel_; }
    Label& subtitleLabel() { return *subtitleLabel_; }
    Button* facebookSignInButton() { return facebookSignInButton_.get(); }
    Button* signInButton() { return signInButton_.get(); }
    Button* remindPasswordButton() { return remindPasswordButton_.get(); }
    Label& agreementLabel() { return *agreementLabel_; }

    // Button targets.
    void p_signInWithFaceBook();
    void p_presentSignIn();
    void p_presentForgotPassword();
    void p_dismiss();

    void p_keyboardWillChangeFrame(const Notification& notification);
    void p_showErrorInHud(const std::shared_ptr<ProgressHUD>& hud, const Error& error);

private:
    void p_subscribeToNotifications();
    void p_unsubscribeFromNotifications();
    void p_configureNavigationBar();
    void p_setupViews();
    void p_sendDisplayEvents();
    void p_signUpWithEmail(const std::string& email, const std::string& password);
    void p_signInWithEmail(const std::string& email, const std::string& password);
    void p_remindPasswordWithEmail(const std::string& email);
    // A HUD over the screen once the credentials passed the check (none after a failed check,
    // which the HUD shows).
    std::shared_ptr<ProgressHUD> p_checkedRequestHUD(const std::string& email, const std::string& password);
    // A log-in request's completion: a failure goes to the error presentation; a success hides the
    // HUD, tells the router and logs `event` and the reporter's event. `keepScreen` holds the screen
    // until it ran.
    std::function<void(const std::optional<Error>&)> p_logInCompletion(std::shared_ptr<ProgressHUD> hud, bool keepScreen,
                                                                       const char* event, const char* reporterEvent,
                                                                       const char* method);
    void p_pushScreen(KLVAuthenticationConfiguration configuration);

    std::shared_ptr<KLVAuthenticationManager> authManager_;
    std::shared_ptr<KLVProfileRouter> router_;
    const KLVAuthenticationConfiguration configuration_;
    std::shared_ptr<ImageView> bgImageView_;
    std::shared_ptr<View> mainScrollView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> subtitleLabel_;
    std::shared_ptr<KLVAuthenticationInputView> inputView_;
    std::shared_ptr<Button> facebookSignInButton_;
    std::shared_ptr<Button> signInButton_;
    std::shared_ptr<Button> remindPasswordButton_;
    std::shared_ptr<Label> agreementLabel_;
    bool subscribed_ = false;
};

// Shows the sign-up screen in its own stack, full screen over `from`; the router closes the stack
// after a log-in.
void KLVPresentAuthentication(ViewController* from, const std::shared_ptr<KLVProfileRouter>& router);

}  // namespace kelvra
