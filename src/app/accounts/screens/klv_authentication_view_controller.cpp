/*
 * Drives one authentication screen whose configuration picks sign up, sign in or password
 * reminder, and with it the texts, the buttons and the request sent. The input view's button calls
 * handleEmail, which chooses the request; the answer comes back through a completion that either
 * tells the router the user has signed in, leaves the screen, or passes the error to
 * p_showErrorInHud. Each further mode is a new instance pushed on the same navigation stack,
 * sharing one manager and one router. Subviews are built once on load and placed afterwards on
 * every layout pass, while keyboard notifications, listened to from creation until destruction,
 * shift only the scroll view. KLVPresentAuthentication is the entry point and gives the router the
 * means to close the stack.
 */
#include "app/accounts/screens/klv_authentication_view_controller.h"

#include <limits>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_router.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_event_logger.h"
#include "app/core/yq_session.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"
#include "platform/graphics/attributed_string.h"
#include "platform/services/crash_reporter.h"
#include "platform/ui/application.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/responder.h"
#include "platform/ui/screen.h"

namespace kelvra {

namespace {

constexpr const char* kEmailExpression =
    "[a-z0-9!#$%&'*+\\/=?^_`{|}~-]+(?:\\.[a-z0-9!#$%&'*+\\/=?^_`{|}~-]+)*@(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\\.)+"
    "[a-z0-9](?:[a-z0-9-]*[a-z0-9])?";
constexpr Color kFacebookBlue = Color::fromHex(0x3A5BA0);
// Both tables are indexed by the configuration value, so their order must stay sign up, sign in,
// remind password.
constexpr const char* kScreenTitleKeys[] = {"auth_sign_up_title", "auth_sign_in_title", "auth_remember_password_title"};
constexpr const char* kScreenDescriptionKeys[] = {"auth_sign_up_description", "auth_sign_in_description",
                                                  "auth_remember_password_description"};

// The error carries a localization key, not a text; p_showErrorInHud translates it. Code 1 keeps
// these local errors out of the branch for code 1000, so their text is shown in the HUD.
Error screenError(const char* descriptionKey) {
    auto error = Error::make(KLVAuthenticationManager::kErrorDomain, 1, descriptionKey);
    error.userInfo[KLVAuthenticationManager::kDescriptionForUserKey] = descriptionKey;
    return error;
}

// Answers true only if the whole address fits the expression; any ICU failure counts as no match.
bool matchesEmailExpression(const std::string& email) {
    UErrorCode status = U_ZERO_ERROR;
    // Compiled on the first call and then shared, since a matcher is made for each call but the
    // pattern never changes. A failed compilation is kept as null, and every address is then
    // refused.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode compileStatus = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(kEmailExpression), 0, compileStatus));
        return U_SUCCESS(compileStatus) ? std::move(compiled) : nullptr;
    }();
    if (!pattern) return false;
    const auto input = icu::UnicodeString::fromUTF8(email);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status)) return false;
    const bool whole = matcher->matches(status);
    return U_SUCCESS(status) && whole;
}

// Returns an empty string if the user info is no object, lacks the key or holds something other
// than a string, so callers need to test only for emptiness.
std::string descriptionKeyOf(const Error& error) {
    const auto* value = error.userInfo->is_object() && error.userInfo->contains(KLVAuthenticationManager::kDescriptionForUserKey)
                            ? &error.userInfo[KLVAuthenticationManager::kDescriptionForUserKey]
                            : nullptr;
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// The reporter's sign-up or log-in event.
void reportAccountEvent(const char* name, const char* method) {
    // There may be no session; the launch count is then reported as 0.
    const auto session = YQSession::session();
    CrashReporter::shared()->logCustomEvent(
        name, {{"method", method}, {"success", true}, {"number_of_launches", session ? session->numberOfLaunches() : 0}});
}

Label& styleLinkButton(Button& button, const char* key) {
    button.setTitle(localizedString(key), ControlState::Normal);
    button.titleLabel().setFont(Font::systemFont(14));
    button.setTitleColor(Color::whiteColor(), ControlState::Normal);
    button.setBackgroundColor(Color::clearColor());
    return button.titleLabel();
}

// Sets the last eight UTF-16 units in bold and the rest in regular type. For "Sign in with
// Facebook", 21 units long, the first 13 are regular and the last 8 bold. The cut goes by
// position, so a translation has to end with that word.
AttributedString facebookTitle() {
    const std::string title = localizedString("sign_in_with_facebook");
    constexpr std::size_t kBoldTail = 8;  // the word "facebook"
    TextAttributes regular;
    regular.font = Font::systemFont(14);
    regular.foregroundColor = Color::whiteColor();
    const auto units = text::toUtf16(title);
    // A shorter title would make the unsigned subtraction below wrap round, so it stays regular
    // throughout.
    if (units.size() < kBoldTail) return AttributedString(title, regular);
    TextAttributes bold = regular;
    bold.font = Font::boldSystemFont(14);
    AttributedString result(text::fromUtf16(units.substr(0, units.size() - kBoldTail)), regular);
    result.append(AttributedString(text::fromUtf16(units.substr(units.size() - kBoldTail)), bold));
    return result;
}

// Gives centred white text of the given opacity, in the app's font if it can be had and otherwise
// in the system font of the same size.
AttributedString paragraphText(const std::string& text, double fontSize, double alpha, double lineSpacing) {
    TextAttributes attributes;
    attributes.font = ztmFontOfSize(fontSize).value_or(Font::systemFont(fontSize));
    attributes.foregroundColor = Color::withWhite(1, alpha);
    ParagraphStyle paragraph;
    paragraph.lineSpacing = lineSpacing;
    paragraph.alignment = TextAlignment::Center;
    attributes.paragraphStyle = paragraph;
    return AttributedString(text, attributes);
}

}  // namespace

// The values fill the struct by position, so a reordered field would silently take another's
// number. The tests run from the narrowest case to the widest: a 568 pt phone also satisfies the
// 667 test and must be caught before it, and an iPad would otherwise end up in the last row.
KLVAuthenticationScreenMetrics KLVAuthenticationScreenMetrics::current() {
    const auto device = DeviceProfile::current();
    const double padding = KLVAppTheme::defaultTheme()->screenLeftPadding();
    if (device.isPad()) return {200, 50, 25, 26, 16, 14};
    if (device.longSide() <= 568) return {4 * padding, 42.5, padding, 24, 14, 12};
    if (device.longSide() <= 667) return {5 * padding, 42.5, padding, 24, 14, 12};
    return {5 * padding, 50, 25, 26, 16, 14};
}

// --- Creation ------------------------------------------------------------------------------------

KLVAuthenticationViewController::KLVAuthenticationViewController(KLVAuthenticationConfiguration configuration)
    : configuration_(configuration) {}

// The keyboard observer captures a bare this, so it has to be removed before the object goes.
KLVAuthenticationViewController::~KLVAuthenticationViewController() { p_unsubscribeFromNotifications(); }

// Use this rather than bare creation: it also hands over the manager and the router and starts the
// keyboard observer. Since observing starts before the view needs to exist, the keyboard handler
// checks for a loaded view itself.
std::shared_ptr<KLVAuthenticationViewController> KLVAuthenticationViewController::initWithConfiguration(
    KLVAuthenticationConfiguration configuration, std::shared_ptr<KLVAuthenticationManager> authManager,
    std::shared_ptr<KLVProfileRouter> router) {
    auto screen = ViewController::create<KLVAuthenticationViewController>(configuration);
    screen->authManager_ = std::move(authManager);
    screen->router_ = std::move(router);
    screen->p_subscribeToNotifications();
    return screen;
}

// The flag makes a second call harmless; otherwise one keyboard change could be handled twice. The
// object's address is the key under which the observer is later removed.
void KLVAuthenticationViewController::p_subscribeToNotifications() {
    if (subscribed_) return;
    subscribed_ = true;
    NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(this), KeyboardNotification::WillChangeFrame,
        [this](const Notification& notification) { p_keyboardWillChangeFrame(notification); });
}

void KLVAuthenticationViewController::p_unsubscribeFromNotifications() {
    if (!subscribed_) return;
    subscribed_ = false;
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

// --- View ----------------------------------------------------------------------------------------

void KLVAuthenticationViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    p_configureNavigationBar();
    p_setupViews();
    p_sendDisplayEvents();
}

void KLVAuthenticationViewController::p_configureNavigationBar() {
    // The screen holds the bar item through its navigation item, so the item's action holds the
    // screen weakly; a strong pointer would form a cycle and keep the screen alive.
    std::weak_ptr<KLVAuthenticationViewController> weakSelf =
        std::static_pointer_cast<KLVAuthenticationViewController>(shared_from_this());
    // The bar belongs to the navigation controller, so its look also applies to the screens pushed
    // later. Without a controller the step is skipped.
    if (auto* nav = navigationController()) {
        auto& bar = nav->navigationBar();
        bar.setBackgroundImage(Image());
        bar.setShadowImage(Image());
        bar.setTintColor(Color::whiteColor());
    }
    auto item = BarButtonItem::withTitle(localizedString("cmn_button_title_not_now"), BarButtonItem::Style::Plain,
                                         [weakSelf](BarButtonItem&) {
                                             if (auto self = weakSelf.lock()) self->p_dismiss();
                                         });
    item->setTintColor(Color::whiteColor());
    navigationItem().setRightBarButtonItem(item);
}

// Creates the subviews without placing them; viewDidLayoutSubviews sets their frames. The Facebook
// and sign-in buttons exist only in sign-up mode and the reminder button only in sign-in mode, so
// those pointers stay null elsewhere and must be tested before use.
void KLVAuthenticationViewController::p_setupViews() {
    const auto metrics = KLVAuthenticationScreenMetrics::current();
    auto root = view();
    root->setClipsToBounds(true);
    std::weak_ptr<KLVAuthenticationViewController> weakSelf =
        std::static_pointer_cast<KLVAuthenticationViewController>(shared_from_this());
    // Turns a parameterless member function into a control action. It captures the screen weakly,
    // because the buttons storing the action are themselves owned by the screen.
    auto target = [weakSelf](void (KLVAuthenticationViewController::*action)()) {
        return [weakSelf, action](Control&, unsigned) {
            if (auto self = weakSelf.lock()) ((*self).*action)();
        };
    };

    // Added first so that it lies beneath everything else. It hangs on the root and not on the
    // scroll view, so it stays still when the keyboard moves the content.
    bgImageView_ = View::create<ImageView>(Image::named("auth_bg_image"));
    bgImageView_->setContentMode(View::ContentMode::ScaleAspectFill);
    root->addSubview(bgImageView_);

    mainScrollView_ = View::create(root->bounds());
    mainScrollView_->setBackgroundColor(Color::clearColor());
    root->addSubview(mainScrollView_);

    titleLabel_ = View::create<Label>();
    titleLabel_->setFont(ztmSemiboldFontOfSize(metrics.titleFontSize).value_or(Font::boldSystemFont(metrics.titleFontSize)));
    titleLabel_->setTextColor(Color::whiteColor());
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setBaselineAdjustment(BaselineAdjustment::AlignCenters);
    // The index is capped at 2, so an unknown configuration such as 7 reads the last entry instead
    // of running past the array.
    titleLabel_->setText(text::uppercase(localizedString(kScreenTitleKeys[std::min<std::uint64_t>(configuration_, 2)])));
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    // A long translation may shrink to 30 percent of the font size to stay on one line.
    titleLabel_->setMinimumScaleFactor(0.3);
    mainScrollView_->addSubview(titleLabel_);

    subtitleLabel_ = View::create<Label>();
    subtitleLabel_->setNumberOfLines(0);
    subtitleLabel_->setAttributedText(paragraphText(
        localizedString(kScreenDescriptionKeys[std::min<std::uint64_t>(configuration_, 2)]), metrics.descriptionFontSize, 0.8, 6));
    mainScrollView_->addSubview(subtitleLabel_);

    inputView_ = KLVAuthenticationInputView::initWithConfiguration(configuration_);
    inputView_->setBackgroundColor(Color::clearColor());
    // The input view gets a weak delegate, as the screen already owns that view.
    inputView_->setDelegate(weakSelf);
    mainScrollView_->addSubview(inputView_);

    if (configuration_ == KLVAuthenticationConfigurationSignUp) {
        facebookSignInButton_ = Button::withType(Button::Type::Custom);
        facebookSignInButton_->setAttributedTitle(facebookTitle(), ControlState::Normal);
        // If the picture is missing, the button simply keeps its title.
        if (auto icon = Image::named("menu_fb_icon")) {
            facebookSignInButton_->setImage(icon->tinted(Color::whiteColor()), ControlState::Normal);
        }
        facebookSignInButton_->imageView().setContentMode(View::ContentMode::ScaleAspectFit);
        facebookSignInButton_->setImageEdgeInsets(EdgeInsets(14, 0, 14, 8));
        facebookSignInButton_->setTitleEdgeInsets(EdgeInsets(0, 8, 0, 0));
        facebookSignInButton_->setBackgroundImage(Image::withColor(kFacebookBlue), ControlState::Normal);
        facebookSignInButton_->setBackgroundImage(Image::withColor(Color::withWhite(0, 0.25)), ControlState::Highlighted);
        // The pressed look comes from the dark background set for the highlighted state, so the
        // icon's own dimming is switched off.
        facebookSignInButton_->setAdjustsImageWhenHighlighted(false);
        facebookSignInButton_->layer().setCornerRadius(10);
        facebookSignInButton_->setClipsToBounds(true);
        facebookSignInButton_->addAction(target(&KLVAuthenticationViewController::p_signInWithFaceBook),
                                         ControlEvent::TouchUpInside);
        mainScrollView_->addSubview(facebookSignInButton_);

        signInButton_ = Button::withType(Button::Type::Custom);
        styleLinkButton(*signInButton_, "auth_have_account_title");
        signInButton_->addAction(target(&KLVAuthenticationViewController::p_presentSignIn), ControlEvent::TouchUpInside);
        mainScrollView_->addSubview(signInButton_);
    }
    if (configuration_ == KLVAuthenticationConfigurationSignIn) {
        remindPasswordButton_ = Button::withType(Button::Type::Custom);
        styleLinkButton(*remindPasswordButton_, "forgot_password");
        remindPasswordButton_->addAction(target(&KLVAuthenticationViewController::p_presentForgotPassword),
                                         ControlEvent::TouchUpInside);
        mainScrollView_->addSubview(remindPasswordButton_);
    }

    // Attached to the root, so it does not rise with the scroll view. It is created in every mode,
    // but only the sign-up layout gives it a frame.
    agreementLabel_ = View::create<Label>();
    agreementLabel_->setNumberOfLines(0);
    agreementLabel_->setAttributedText(
        paragraphText(localizedString("auth_privacy_agreement_description"), metrics.agreementFontSize, 0.5, 3));
    root->addSubview(agreementLabel_);
}

void KLVAuthenticationViewController::p_sendDisplayEvents() {
    // Called from viewDidLoad, so the event is logged when the view loads and not each time the
    // user comes back to it.
    if (configuration_ != KLVAuthenticationConfigurationSignUp) return;
    KLVLogEventOnBothLoggers("screen_register");
}

void KLVAuthenticationViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    Application::shared().setStatusBarStyle(StatusBarStyle::LightContent, animated);
}

// Hands the status bar back to the colour theme's style, undoing the light style set in
// viewWillAppear.
void KLVAuthenticationViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    Application::shared().setStatusBarStyle(static_cast<StatusBarStyle>(KLVAppTheme::colorTheme()->statusBarStyle),
                                            animated);
}

InterfaceOrientationMask KLVAuthenticationViewController::supportedInterfaceOrientations() const {
    return static_cast<InterfaceOrientationMask>(static_cast<unsigned>(InterfaceOrientationMask::Portrait) |
                                                 static_cast<unsigned>(InterfaceOrientationMask::PortraitUpsideDown));
}

// The order matters: the input view is centred first, the title and description are then fitted
// into the space above it, and the buttons hang below its lower edge.
void KLVAuthenticationViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    // A layout pass may come before p_setupViews has built anything.
    if (!inputView_) return;
    const auto metrics = KLVAuthenticationScreenMetrics::current();
    const double padding = KLVAppTheme::defaultTheme()->screenLeftPadding();
    auto root = view();
    const double width = root->bounds().width();
    const double height = root->bounds().height();
    const double m = metrics.sideMargin;

    const Rect screen = Screen::mainScreen().bounds();
    // The picture reaches 35 pt past the screen on each side: for 390 by 844 it measures 460 by
    // 914, starting at -35. The root clips whatever overhangs.
    bgImageView_->setFrame(Rect(-35, -35, screen.width() + 70, screen.height() + 70));

    const double inputWidth = width - 2 * m;
    // The input view answers with the width it was given and its own preferred height, so the
    // unlimited height never reaches the frame.
    const Size inputSize = inputView_->sizeThatFits(Size(inputWidth, std::numeric_limits<double>::max()));
    inputView_->setFrame(Rect((width - inputWidth) / 2, (height - inputSize.height) / 2, inputWidth, inputSize.height));

    // The free space starts under the navigation bar if it is visible, otherwise under the status
    // bar.
    double barBottom = Application::shared().statusBarFrame().height();
    if (auto* nav = navigationController(); nav && !nav->isNavigationBarHidden()) {
        barBottom = nav->navigationBar().frame().maxY();
    }
    const double space = inputView_->frame().minY() - barBottom;
    const double titleHeight = titleLabel_->sizeThatFits(Size(inputWidth, space)).height;
    const double descriptionHeight = subtitleLabel_->sizeThatFits(Size(inputWidth, space)).height;
    // Centres title, padding and description as one block, raised by 3 pt. With the bar ending at
    // 88, the input at 300, padding 16 and heights 31 and 45, the space is 212 and the block 92,
    // so the title starts at 88 + 60 - 3 = 145 and the description at 192.
    titleLabel_->setFrame(
        Rect(m, barBottom + (space - (padding + titleHeight + descriptionHeight)) / 2 - 3, inputWidth, titleHeight));
    subtitleLabel_->setFrame(Rect(m, titleLabel_->frame().maxY() + padding, inputWidth, descriptionHeight));

    const Rect input = inputView_->frame();
    if (remindPasswordButton_) {
        remindPasswordButton_->setFrame(Rect(input.minX(), input.maxY() + metrics.gap, input.width(), metrics.controlHeight));
    }
    // The sign-in button is created together with the Facebook one, so this test covers both.
    if (facebookSignInButton_) {
        facebookSignInButton_->setFrame(Rect(input.minX(), input.maxY() + 35, input.width(), metrics.controlHeight));
        signInButton_->setFrame(Rect(input.minX(), facebookSignInButton_->frame().maxY() + metrics.gap, input.width(),
                                     metrics.controlHeight));
        const Size fit = agreementLabel_->sizeThatFits(Size(width - 4 * padding, height - 4 * padding));
        const double x = 2 * padding + (width - 4 * padding - fit.width) / 2;
        // The label's side margin is reused as its distance from the bottom safe area. For a 375
        // by 667 view, padding 16 and a fitted size of 291 by 36, x is 32 + 10 = 42 and y is 667 -
        // 42 - 36 = 589 without an inset.
        const double y = height - (x + root->safeAreaInsets().bottom) - fit.height;
        agreementLabel_->setFrame(Rect(x, y, fit.width, fit.height));
    }
}

void KLVAuthenticationViewController::touchesBegan(const TouchSet& touches, const Event* event) {
    // A touch that reaches the screen closes the keyboard. viewIfLoaded avoids loading the view
    // just for this.
    if (auto root = viewIfLoaded()) endEditing(*root, true);
    ViewController::touchesBegan(touches, event);
}

// --- Input ---------------------------------------------------------------------------------------

std::optional<Error> KLVAuthenticationViewController::p_verifyCredentialsWithEmail(const std::string& email,
                                                                                   const std::string& password) {
    // The address is checked first, so if both entries are bad the user sees the address message.
    // The password only has to be non-empty.
    if (!matchesEmailExpression(email)) return screenError("not_valid_email");
    if (password.empty()) return screenError("pass_less_than_1");
    return std::nullopt;
}

void KLVAuthenticationViewController::handleEmail(const std::string& email, const std::string& password) {
    // Entered from the input view's button. The reminder ignores the password, and an unknown
    // configuration does nothing.
    switch (configuration_) {
        case KLVAuthenticationConfigurationSignUp: return p_signUpWithEmail(email, password);
        case KLVAuthenticationConfigurationSignIn: return p_signInWithEmail(email, password);
        case KLVAuthenticationConfigurationRemindPassword: return p_remindPasswordWithEmail(email);
        default: return;
    }
}

void KLVAuthenticationViewController::dismissKeyboardIfShown() {
    if (inputView_) inputView_->dismissKeyboard();
}

std::shared_ptr<ProgressHUD> KLVAuthenticationViewController::p_checkedRequestHUD(const std::string& email,
                                                                               const std::string& password) {
    // The HUD goes up before the check because a refusal is shown in it too. A null result means
    // the error is already on display and the caller must send nothing; the keyboard then stays up
    // so the entry can be corrected.
    auto hud = ProgressHUD::showHUDAddedTo(*view(), true);
    if (auto error = p_verifyCredentialsWithEmail(email, password)) {
        p_showErrorInHud(hud, *error);
        return nullptr;
    }
    dismissKeyboardIfShown();
    hud->showAnimated(true);
    return hud;
}

std::function<void(const std::optional<Error>&)> KLVAuthenticationViewController::p_logInCompletion(
    std::shared_ptr<ProgressHUD> hud, bool keepScreen, const char* event, const char* reporterEvent, const char* method) {
    // With keepScreen the closure owns the screen until the answer arrives, so the router is told
    // even if the user has closed it. Without it only the weak pointer remains, and a closed
    // screen is skipped. The three names are stored as bare pointers and must outlive the request,
    // as string literals do.
    auto self = std::static_pointer_cast<KLVAuthenticationViewController>(shared_from_this());
    std::weak_ptr<KLVAuthenticationViewController> weakSelf = self;
    if (!keepScreen) self.reset();
    return [weakSelf, self, hud, event, reporterEvent, method](const std::optional<Error>& error) {
        auto screen = weakSelf.lock();
        // A failure ends here, so neither the analytics event nor the reporter's event is sent for
        // it.
        if (error) {
            if (screen) screen->p_showErrorInHud(hud, *error);
            return;
        }
        hud->hideAnimated(true);
        if (screen && screen->router_) screen->router_->didSignIn();
        KLVEventLogger::logger()->logEvent(event);
        reportAccountEvent(reporterEvent, method);
    };
}

void KLVAuthenticationViewController::p_signUpWithEmail(const std::string& email, const std::string& password) {
    // Lowered before the check, since the expression knows only lower-case letters; the same
    // lowered address goes to the manager.
    const auto lowered = text::lowercase(email);
    auto hud = p_checkedRequestHUD(lowered, password);
    if (!hud) return;
    // A screen closed meanwhile only hides the HUD and logs a success.
    authManager_->signUpWithEmail(lowered, password, p_logInCompletion(hud, false, "signup_email", "Sign Up", "Email"));
}

void KLVAuthenticationViewController::p_signInWithEmail(const std::string& email, const std::string& password) {
    const auto lowered = text::lowercase(email);
    auto hud = p_checkedRequestHUD(lowered, password);
    if (!hud) return;
    authManager_->signInWithEmail(lowered, password, p_logInCompletion(hud, true, "signin_email", "Login", "Email"));
}

void KLVAuthenticationViewController::p_signInWithFaceBook() {
    // No entry is checked here, as the fields play no part in this login; the HUD goes up
    // directly.
    dismissKeyboardIfShown();
    auto hud = ProgressHUD::showHUDAddedTo(*view(), false);
    hud->showAnimated(true);
    authManager_->loginWithFacebookFromController(this, p_logInCompletion(hud, false, "signin_fb", "Login", "FB"));
}

// The HUD is not kept, because the completion clears the view of all its HUDs. The address is
// passed on as typed.
void KLVAuthenticationViewController::p_remindPasswordWithEmail(const std::string& email) {
    ProgressHUD::showHUDAddedTo(*view(), true);
    std::weak_ptr<KLVAuthenticationViewController> weakSelf =
        std::static_pointer_cast<KLVAuthenticationViewController>(shared_from_this());
    authManager_->remindPassword(email, [weakSelf](const std::optional<Error>& error) {
        auto self = weakSelf.lock();
        if (!self) return;
        // Must run before the error HUD is added, or it would remove that one as well.
        ProgressHUD::hideAllHUDsForView(*self->view(), true);
        if (error) {
            auto hud = ProgressHUD::showHUDAddedTo(*self->view(), true);
            self->p_showErrorInHud(hud, *error);
            return;
        }
        // Success returns to the screen from which the reminder was opened.
        if (auto* nav = self->navigationController()) nav->popViewControllerAnimated(true);
    });
}

// An error ends in one of two ways: the HUD closes and the fields may be marked, or the HUD turns
// into a message that hides itself after kErrorHUDDuration. Only code 1000 can take the first way.
void KLVAuthenticationViewController::p_showErrorInHud(const std::shared_ptr<ProgressHUD>& hud, const Error& error) {
    const std::string key = descriptionKeyOf(error);
    const std::string message = key.empty() ? std::string() : localizedString(key);
    if (error.code == 1000) {
        // A refusal marks the fields only for its own cause; other refusals show their text.
        const bool wrongCredentials = configuration_ == KLVAuthenticationConfigurationSignIn && key == "wrong_email_password";
        const bool emailInUse = configuration_ == KLVAuthenticationConfigurationSignUp && key == "email_already_in_use";
        if (wrongCredentials || emailInUse || configuration_ == KLVAuthenticationConfigurationRemindPassword) {
            hud->hideAnimated(true);
            if (wrongCredentials) inputView_->indicateWrongCridentialsError(true);
            if (emailInUse) inputView_->indicateEmailError();
            return;
        }
    }
    // Without the picture an empty image is used, and the message still appears.
    auto image = View::create<ImageView>(Image::named("error").value_or(Image()).tinted(Color::whiteColor()));
    image->setFrame(Rect(0, 0, 18, 24));
    image->setContentMode(View::ContentMode::ScaleAspectFit);
    hud->setMode(ProgressHUD::Mode::CustomView);
    hud->setCustomView(image);
    hud->label().setText(message);
    hud->hideAnimated(true, kErrorHUDDuration);
}

// --- Navigation ----------------------------------------------------------------------------------

void KLVAuthenticationViewController::p_pushScreen(KLVAuthenticationConfiguration configuration) {
    // Pushing needs a navigation controller; without one the button has no effect. The new screen
    // receives this one's manager and router, so a login there reports to the same place.
    auto* nav = navigationController();
    if (!nav) return;
    nav->pushViewController(initWithConfiguration(configuration, authManager_, router_), true);
}

void KLVAuthenticationViewController::p_presentSignIn() { p_pushScreen(KLVAuthenticationConfigurationSignIn); }

void KLVAuthenticationViewController::p_presentForgotPassword() {
    p_pushScreen(KLVAuthenticationConfigurationRemindPassword);
}

void KLVAuthenticationViewController::p_dismiss() {
    // Closes the whole stack rather than its top screen, so "Not now" leaves authentication from
    // any mode. A screen outside a stack dismisses itself.
    ViewController* stack = navigationController();
    (stack ? stack : this)->dismissViewControllerAnimated(true);
}

// --- Keyboard ------------------------------------------------------------------------------------

void KLVAuthenticationViewController::p_keyboardWillChangeFrame(const Notification& notification) {
    const auto& info = notification.userInfo;
    // The observer lives longer than the loaded view, so a notification may arrive before there is
    // anything to move.
    if (!info.is_object() || !isViewLoaded() || !inputView_) return;
    const auto isLocal = info.find(KeyboardNotification::IsLocalKey);
    // A missing or non-boolean flag counts as local; only an explicit false marks the keyboard as
    // another app's.
    const bool local = isLocal == info.end() || !isLocal->is_boolean() || isLocal->get<bool>();
    const auto durationValue = info.find(KeyboardNotification::AnimationDurationKey);
    const double duration =
        durationValue != info.end() && durationValue->is_number() ? durationValue->get<double>() : 0.0;
    // Changes from elsewhere, and those with no duration or one below the minimum, leave the
    // layout alone.
    if (!local || duration < kMinimumKeyboardAnimation) return;
    const auto end = keyboardFrameFromUserInfo(info, KeyboardNotification::FrameEndKey);
    if (!end) return;
    // The keyboard counts as hidden when its final top edge equals the view's height: in a 667 pt
    // view, 667 means hidden and 409 shown.
    const bool shown = end->minY() != view()->bounds().height();
    const auto device = DeviceProfile::current();
    const double statusBar = Application::shared().statusBarFrame().height();
    double y = 0;
    if (shown) {
        // Raises the content by half the input view's height, less the status bar, which counts
        // twice except on phones of 812 pt and longer. With an input height of 200, a 20 pt status
        // bar gives -100 + 20 + 20 = -60, and a 44 pt one on a long phone gives -56.
        y = -inputView_->frame().height() / 2 + statusBar;
        if (!(device.isPhone() && device.longSide() >= 812)) y += statusBar;
    }
    Rect frame = mainScrollView_->frame();
    // The offset is set, not added, so repeated notifications do not push the content further up,
    // and hiding the keyboard restores 0.
    frame.origin.y = y;
    mainScrollView_->setFrame(frame);
    // The navigation bar stays with its back and "Not now", so the screen can be left while the
    // keyboard is up; where the raised title would run under the bar, the title and its
    // description give way until the keyboard goes.
    double barBottom = Application::shared().statusBarFrame().height();
    if (auto* nav = navigationController(); nav && !nav->isNavigationBarHidden()) {
        barBottom = nav->navigationBar().frame().maxY();
    }
    // The title's frame is relative to the scroll view, so the offset is added before comparing: a
    // title at 100 moved by -60 stands at 40, under a bar that ends at 64.
    const bool underBar = shown && titleLabel_->frame().minY() + y < barBottom;
    titleLabel_->setAlpha(underBar ? 0 : 1);
    subtitleLabel_->setAlpha(underBar ? 0 : 1);
}

// --- Presentation --------------------------------------------------------------------------------

void KLVPresentAuthentication(ViewController* from, const std::shared_ptr<KLVProfileRouter>& router) {
    // Does nothing without a presenting controller or a router, since the screen takes its manager
    // from the router.
    if (!from || !router) return;
    auto screen = KLVAuthenticationViewController::initWithConfiguration(KLVAuthenticationConfigurationSignUp,
                                                                         router->authenticationManager(), router);
    auto stack = YQNavigationController::create(screen);
    stack->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    // The router stores the closure below while the screens in the stack hold the router, so a
    // strong pointer here would close a cycle.
    std::weak_ptr<ViewController> weakStack = stack;
    router->setRegistrationDismisser([weakStack](std::function<void()> closed) {
        if (auto presented = weakStack.lock()) {
            presented->dismissViewControllerAnimated(true, std::move(closed));
        } else if (closed) {
            // The stack is already gone, so the continuation runs at once; otherwise the router's
            // caller would wait for a dismissal that never comes.
            closed();
        }
    });
    // Presented last, so the dismisser is in place before the user can complete a login.
    from->presentViewController(stack, true);
}

}  // namespace kelvra
