// The log-in screen and its input block in a window, against the development backend.

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_router.h"
#include "app/accounts/screens/klv_authentication_view_controller.h"
#include "app/accounts/service/klv_api_authentication_backend.h"
#include "app/core/yq_session.h"
#include "devbackend_fixture.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/app_sdks.h"
#include "platform/ui/application.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/responder.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra::testing {
namespace {

using Json = nlohmann::json;
using Screen_ = KLVAuthenticationViewController;

// The variable exists for its initialiser, which runs with the other static initialisation; the
// pointer itself is not read again.
[[maybe_unused]] auto* const kKlvAuthenticationScreenNetBackend = programDevBackend();

// Makes a new client for each use, with the host and port the backend has at that moment.
httplib::Client backendClient() {
    auto& backend = DevBackendEnvironment::backend();
    return httplib::Client(backend.host(), backend.port());
}

// The "params" of the requests of one RPC method the backend received.
std::vector<Json> paramsOf(const std::string& method) { return DevBackendEnvironment::backend().receivedParams(method); }

// The application's account requests, with the spot synchronisation after a log-in left out: run
// for real it would outlive the test.
class AccountRequestsOnly final : public KLVAuthenticationBackend {
public:
    // The account calls are passed on unchanged with both callbacks, so answers and errors are the
    // real backend's.
    void signIn(const std::string& e, const std::string& p, ResponseBlock s, ErrorBlock f) override {
        api.signIn(e, p, std::move(s), std::move(f));
    }
    void signUp(const std::string& e, const std::string& p, ResponseBlock s, ErrorBlock f) override {
        api.signUp(e, p, std::move(s), std::move(f));
    }
    void remindPassword(const std::string& e, ResponseBlock s, ErrorBlock f) override {
        api.remindPassword(e, std::move(s), std::move(f));
    }
    void loginViaFacebook(const Json& d, ResponseBlock s, ErrorBlock f) override {
        api.loginViaFacebook(d, std::move(s), std::move(f));
    }
    // These three do nothing, so a successful log-in starts no background work.
    void synchronizeFavorites() override {}
    void clearAndSynchronizeFavorites() override {}
    void synchronizeNewSpots() override {}

    KLVAPIAuthenticationBackend api;
};

// Runs the screen with a real authentication manager and router. Closing the registration is
// replaced by a counter, so a test can tell that the screen wanted to go without anything being
// dismissed.
class AuthenticationScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend outlives the single test. Clearing its request log first is what lets the
        // tests expect exactly one "signIn" or "remindPassword".
        backendClient().Delete("/_devbackend/requests");
        // The manager gets its own defaults file in a temporary directory, so no saved account is
        // picked up from elsewhere.
        auth = std::make_shared<KLVAuthenticationManager>(KLVAuthenticationManager::Environment{
            defaults.get(), std::make_shared<AccountRequestsOnly>(), std::make_shared<RecordingSocialNetworkSDK>(),
            [](const std::string&) {}});
        // The session is shared by the process, so TearDown has to take this manager out again.
        YQSession::session()->setAuthManager(auth);
        // The router is given no navigation controller, as these tests only need its registration
        // flow.
        router = std::make_shared<KLVProfileRouter>(auth, std::weak_ptr<NavigationController>());
        router->setRegistrationDismisser([this] { ++dismissals; });
    }
    void TearDown() override {
        YQSession::session()->setAuthManager(nullptr);
        DeviceProfile::install(std::nullopt);
        Screen::mainScreen().reset();
    }

    // A screen of the mode in its own stack in a window of the device's size.
    std::shared_ptr<Screen_> show(KLVAuthenticationConfiguration mode, double width = 375, double height = 812) {
        // The device profile, the main screen and the window must agree on the size, and all are
        // set before the screen is created, because its layout depends on the class of device.
        auto profile = DeviceProfile::defaultProfile();
        profile.screenWidth = width;
        profile.screenHeight = height;
        DeviceProfile::install(profile);
        Screen::mainScreen().setBounds(Size(width, height));
        // The top inset of 20 is the status bar height that the keyboard test adds to its expected
        // offsets.
        Screen::mainScreen().setSafeAreaInsets(EdgeInsets(kStatusBar, 0, 0, 0));
        window = View::create<Window>(Rect(0, 0, width, height));
        auto screen = Screen_::initWithConfiguration(mode, auth, router);
        // Replaces the stack of an earlier call, so one test can show several screens in turn.
        nav = std::make_shared<NavigationController>(screen);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // Frames are valid from here on; the keyboard test reads the input block's height right
        // after this call.
        window->layoutIfNeeded();
        pump();
        return screen;
    }

    // Types both texts and presses the input block's button.
    static void submit(Screen_& screen, const std::string& email, const std::string& password) {
        // The texts are set directly and the button's action is sent without a touch, so neither
        // keyboard nor hit testing plays a part.
        screen.inputView().emailTextField().setText(email);
        screen.inputView().passwordTextField().setText(password);
        screen.inputView().actionButton().sendActionsForControlEvents(ControlEvent::TouchUpInside);
    }

    // Runs the main queue until the screen's HUD is hiding or gone.
    static bool awaitHUDSettled(Screen_& screen) {
        // A HUD in the CustomView mode is one with a message; in another mode it is still waiting
        // for the answer. Returns false if that has not changed after 20 seconds.
        return RunLoop::runUntil(
            [&] {
                auto huds = ProgressHUD::HUDsForView(*screen.view());
                return huds.empty() || huds.back()->mode() == ProgressHUD::Mode::CustomView;
            },
            20);
    }
    static std::shared_ptr<ProgressHUD> errorHUD(Screen_& screen) {
        // Null covers two cases, no HUD at all and a HUD that is still showing progress. When
        // there are several, the last one counts.
        auto huds = ProgressHUD::HUDsForView(*screen.view());
        return huds.empty() || huds.back()->mode() != ProgressHUD::Mode::CustomView ? nullptr : huds.back();
    }

    static constexpr double kStatusBar = 20;
    TempDir dir{"kelvra-auth-screen"};
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir / "defaults.json");
    std::shared_ptr<KLVAuthenticationManager> auth;
    std::shared_ptr<KLVProfileRouter> router;
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> nav;
    int dismissals = 0;
};

// The check is static, so no screen is shown. The address is examined before the password: "bad"
// with no password reports the address alone.
TEST_F(AuthenticationScreenTest, CredentialCheck) {
    struct Case {
        const char* email;
        const char* password;
        const char* error;  // "" passes
    };
    for (const auto& row : std::vector<Case>{{"ann@example.com", "x", ""},
                                             {"bad", "", "not_valid_email"},
                                             {"ann@example.com", "", "pass_less_than_1"},
                                             {"Ann@Example.com", "x", "not_valid_email"},  // checked already lowered
                                             {" ann@example.com", "x", "not_valid_email"},  // nothing is trimmed
                                             {"ann@example.com trailing", "x", "not_valid_email"},
                                             {"a.b+c@sub.example.org", "secret", ""}}) {
        // An error carries the key of its message under "descriptionForUser", which is compared
        // here in place of the translated text. No error counts as "".
        const auto error = Screen_::p_verifyCredentialsWithEmail(row.email, row.password);
        EXPECT_EQ(error ? error->userInfo->value("descriptionForUser", "") : "", row.error) << row.email;
        if (error) {
            EXPECT_EQ(error->code, 1);
        }
    }
}

// The address is typed in mixed case and must arrive in lower case. The router must also run the
// waiting follow-up once and ask for the registration to be closed.
TEST_F(AuthenticationScreenTest, SignInSendsTheLowerCasedAddressAndClosesTheStack) {
    ScopedVirtualClock clock;
    int followUps = 0;
    // The follow-up has to be registered before signing in, since the router runs it on success.
    router->showRegistrationFromVC(nullptr, [&] { ++followUps; });  // as the side menu asks
    auto screen = show(KLVAuthenticationConfigurationSignIn);
    submit(*screen, "Rider@Kelvra.EXAMPLE", "secret");
    // The dismissal is the last visible effect waited for, so the checks below need no waiting of
    // their own.
    ASSERT_TRUE(RunLoop::runUntil([&] { return dismissals > 0; }, 20));
    EXPECT_EQ(followUps, 1);
    EXPECT_EQ(auth->state(), KLVAuthenticationManager::StateRegistered);
    const auto sent = paramsOf("signIn");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["email"], "rider@kelvra.example");
}

// Two kinds of failure are told apart. A failed local check or a broken connection shows a message
// in the HUD and marks no field; a refusal by the server marks the fields concerned and shows the
// line under them, without a HUD message.
TEST_F(AuthenticationScreenTest, FailuresShowInTheHUDOrOnTheirFields) {
    ScopedVirtualClock clock;
    struct Case {
        const char* name;
        KLVAuthenticationConfiguration mode;
        const char* email;
        const char* password;
        bool resetConnection;
        const char* hudMessageKey;  // "" no HUD message
        bool emailMarked;
        bool passwordMarked;
        const char* errorLine;  // "" hidden
    };
    // A wrong password marks both fields, as the message names both, while an address already in
    // use marks the e-mail field alone.
    for (const auto& row : std::vector<Case>{
             {"local check first", KLVAuthenticationConfigurationSignIn, "nope", "", false, "not_valid_email", false,
              false, ""},
             {"wrong password", KLVAuthenticationConfigurationSignIn, "rider@kelvra.example", "wrong", false, "", true,
              true, "wrong_email_password"},
             {"used e-mail", KLVAuthenticationConfigurationSignUp, "school@kelvra.example", "x", false, "", true, false,
              "email_hasBeen_used_before_error"},
             {"connection reset", KLVAuthenticationConfigurationSignIn, "rider@kelvra.example", "secret", true,
              "server_error_for_user", false, false, ""},
         }) {
        SCOPED_TRACE(row.name);
        // Makes the backend drop the connection for account requests. It has to be set before
        // submitting and is switched off again once the outcome is in.
        if (row.resetConnection) backendClient().Put("/_devbackend/accounts/next", R"({"reset": true})", "application/json");
        auto screen = show(row.mode);
        submit(*screen, row.email, row.password);
        // Waits for either outcome, a message in the HUD or the HUD going away, so the same loop
        // serves all cases.
        ASSERT_TRUE(awaitHUDSettled(*screen));
        if (row.resetConnection) backendClient().Put("/_devbackend/accounts/next", R"({"reset": false})", "application/json");

        auto hud = errorHUD(*screen);
        // Tests the first character, so an empty key means that no message is expected.
        if (*row.hudMessageKey) {
            ASSERT_TRUE(hud);
            EXPECT_EQ(hud->label().text(), localizedString(row.hudMessageKey));
            // The message stays for about 1.5 seconds: it still stands at 1.4 and is on its way
            // out at 1.6. The virtual clock makes these steps exact.
            clock.advance(1.4);
            pump();
            EXPECT_FALSE(hud->isHiding());
            clock.advance(0.2);
            pump();
            // By now the HUD may be fading or already finished, depending on how far the pump got.
            EXPECT_TRUE(hud->isHiding() || hud->isFinished());
        } else {
            EXPECT_FALSE(hud);
        }
        auto& input = screen->inputView();
        // Compared for equality, so a field that is marked without reason fails just like one left
        // unmarked.
        EXPECT_EQ(input.emailTextField().state() == IndicatableTextField::kStateError, row.emailMarked);
        EXPECT_EQ(input.passwordTextField().state() == IndicatableTextField::kStateError, row.passwordMarked);
        EXPECT_EQ(input.errorLabel().isHidden(), !*row.errorLine);
        if (*row.errorLine) {
            EXPECT_EQ(input.errorLabel().text(), localizedString(row.errorLine));
        }
        EXPECT_EQ(input.emailTextField().text(), row.email);  // the fields keep their contents
        // No failure may close the registration.
        EXPECT_EQ(dismissals, 0);
    }
}

TEST_F(AuthenticationScreenTest, ReminderSendsTheAddressAsTypedAndReturns) {
    // The real clock: the request's time-out and the stack's animations both read it.
    auto signIn = show(KLVAuthenticationConfigurationSignIn);
    // Pushes the reminder on the same stack, which is why success can be seen as a return to the
    // sign-in screen.
    signIn->p_presentForgotPassword();
    window->layoutIfNeeded();
    pump();
    auto reminder = std::dynamic_pointer_cast<Screen_>(nav->topViewController());
    ASSERT_TRUE(reminder);
    EXPECT_EQ(reminder->configuration(), KLVAuthenticationConfigurationRemindPassword);
    // The reminder uses the same input block with the password field hidden.
    EXPECT_TRUE(reminder->inputView().passwordTextField().isHidden());
    submit(*reminder, "Rider@Kelvra.example", "");
    // Ends on an error as well as on success, so a failure is reported with its message instead of
    // running into the time-out.
    ASSERT_TRUE(RunLoop::runUntil([&] { return nav->topViewController() == signIn || errorHUD(*reminder); }, 20));
    // The streamed text is evaluated only if the assertion fails, and then there is a HUD to read
    // from.
    ASSERT_FALSE(errorHUD(*reminder)) << errorHUD(*reminder)->label().text();
    EXPECT_EQ(nav->topViewController(), signIn);
    const auto sent = paramsOf("remindPassword");
    ASSERT_EQ(sent.size(), 1u);
    // Unlike the sign-in, the reminder does not lower the case of the address.
    EXPECT_EQ(sent[0]["email"], "Rider@Kelvra.example");
}

// The keyboard raises the container by device class, and the navigation bar with "Not now" stays
// on screen and takes taps, so the screen can be left with the keyboard up; a title that the rise
// would put under the bar gives way while the keyboard is up.
TEST_F(AuthenticationScreenTest, KeyboardMovesTheContainerByDeviceClassAndKeepsTheWayOut) {
    struct Case {
        double height;
        int statusBars;  // added to minus half the input block's height
        bool titleShown;
    };
    // The container moves up by half the input block's height, less one or two status bars. A
    // block 187 high with one bar gives -93.5 + 20 = -73.5; one of 145.5 with two bars gives
    // -72.75 + 40 = -32.75. On the 568 screen the titles no longer fit below the bar and are
    // hidden.
    for (const auto& row : std::vector<Case>{{812, 1, true}, {667, 2, true}, {568, 2, false}, {896, 1, true}}) {
        SCOPED_TRACE(row.height);
        auto screen = show(KLVAuthenticationConfigurationSignIn, 375, row.height);
        // Measured before the keyboard comes up, as the offset is worked out from this height.
        const double inputHeight = screen->inputView().frame().height();
        // Posts the keyboard's frame change by hand, so duration, origin and position can be
        // varied one at a time. The keyboard is 291 high and `top` is its upper edge.
        auto post = [&](double duration, bool local, double top) {
            NotificationCenter::defaultCenter().post(
                KeyboardNotification::WillChangeFrame,
                Json{{KeyboardNotification::FrameEndKey, rectToJson(Rect(0, top, 375, 291))},
                     {KeyboardNotification::AnimationDurationKey, duration},
                     {KeyboardNotification::IsLocalKey, local}});
        };
        post(0.2, true, row.height - 291);  // too quick
        post(0.25, false, row.height - 291);  // another application's
        // Neither notification may move the container: the first lasts less than 0.25 seconds, the
        // second is not local.
        EXPECT_EQ(screen->mainScrollView().frame().minY(), 0);
        post(0.25, true, row.height - 291);
        pump();
        window->layoutIfNeeded();
        // The offset is negative because the container rises. The double comparison allows for
        // rounding in the halved height.
        EXPECT_DOUBLE_EQ(screen->mainScrollView().frame().minY(), -inputHeight / 2 + row.statusBars * kStatusBar);
        EXPECT_FALSE(nav->isNavigationBarHidden());
        NavigationBar& bar = nav->navigationBar();
        EXPECT_FALSE(bar.isHidden());
        // "Not now" is the bar's single right-hand view; it is fetched by position below.
        ASSERT_EQ(bar.rightViews().size(), 1u);
        const View& notNow = *bar.rightViews().front();
        const Rect notNowFrame = notNow.convertRectToView(notNow.bounds(), window.get());
        EXPECT_GT(notNowFrame.minY(), 0);
        // The screen height less 291 is the keyboard's upper edge.
        EXPECT_LT(notNowFrame.maxY(), row.height - 291) << "above the keyboard";
        // The hit test may return a view inside the button, so the loop climbs through the parents
        // until it meets the button. If something else covers it, the climb ends at null and the
        // check fails.
        View* hit = window->hitTest(notNowFrame.center(), nullptr);
        while (hit && hit != &notNow) hit = hit->superview();
        EXPECT_EQ(hit, &notNow) << "\"Not now\" takes the tap";
        // Bar and title live in different views, so both are converted to window coordinates
        // before they are compared.
        const double barBottom = bar.convertRectToView(bar.bounds(), window.get()).maxY();
        const Rect title = screen->titleLabel().convertRectToView(screen->titleLabel().bounds(), window.get());
        // The titles are faded by alpha and not by the hidden flag, so alpha is what tells whether
        // they show.
        EXPECT_EQ(screen->titleLabel().alpha() > 0, row.titleShown);
        EXPECT_EQ(screen->subtitleLabel().alpha() > 0, row.titleShown);
        if (screen->titleLabel().alpha() > 0) {
            EXPECT_GE(title.minY(), barBottom) << "the title stays clear of the bar";
        }

        // A keyboard whose upper edge lies at the screen's height is below the screen, that is,
        // gone. The container and both titles must then return to where they began.
        post(0.25, true, row.height);
        EXPECT_EQ(screen->mainScrollView().frame().minY(), 0);
        EXPECT_FALSE(nav->isNavigationBarHidden());
        EXPECT_EQ(screen->titleLabel().alpha(), 1);
        EXPECT_EQ(screen->subtitleLabel().alpha(), 1);
    }
}

TEST_F(AuthenticationScreenTest, InputBlockHeightAndEditingClearsErrors) {
    // The two lower screens share the compact block of 145.5, and the tall one gets 187. The width
    // offered is taken as it is, while the offered height of 1000 has no influence.
    for (const auto& [height, expected] : std::vector<std::pair<double, double>>{{568, 145.5}, {667, 145.5}, {812, 187}}) {
        auto screen = show(KLVAuthenticationConfigurationSignIn, 320, height);
        EXPECT_EQ(screen->inputView().sizeThatFits(Size(300, 1000)), Size(300, expected)) << height;
    }
    auto screen = show(KLVAuthenticationConfigurationSignIn);
    auto& input = screen->inputView();
    // Marks the fields as a refused log-in would, so there is something to clear.
    input.indicateWrongCridentialsError(true);
    EXPECT_FALSE(input.errorLabel().isHidden());
    // Starting to edit one field clears the error from both: the other field turns neutral, and
    // this one goes straight to editing.
    input.textFieldShouldBeginEditing(input.passwordTextField());
    EXPECT_TRUE(input.errorLabel().isHidden());
    EXPECT_EQ(input.emailTextField().state(), IndicatableTextField::kStateNeutral);
    EXPECT_EQ(input.passwordTextField().state(), IndicatableTextField::kStateEditing);
}

// On a desktop keyboard Tab and Shift+Tab move between the fields (round the ends), a hidden field
// is passed over, and Return in the last field sends the form.
TEST_F(AuthenticationScreenTest, TabMovesBetweenTheFieldsAndReturnInTheLastSends) {
    ScopedVirtualClock clock;
    router->showRegistrationFromVC(nullptr, [] {});  // as the side menu asks
    auto screen = show(KLVAuthenticationConfigurationSignIn);
    auto& input = screen->inputView();
    auto& email = input.emailTextField();
    auto& password = input.passwordTextField();
    // Returns whether the window used the key. The pump lets queued work from a focus change
    // finish before the next check.
    auto key = [&](const KeyPress& press) {
        const bool used = sendKeyPress(*window, press);
        pump();
        return used;
    };
    // Typed characters go to the first responder, so a field needs the focus before the first key.
    ASSERT_TRUE(email.becomeFirstResponder());
    EXPECT_TRUE(key(KeyPress::characters("Rider@Kelvra.EXAMPLE")));
    EXPECT_TRUE(key(KeyPress::press(Key::Tab)));
    EXPECT_TRUE(password.isFirstResponder());
    // The appearance must follow the focus: the field that was left turns neutral at the same
    // moment.
    EXPECT_EQ(password.state(), IndicatableTextField::kStateEditing);
    EXPECT_EQ(email.state(), IndicatableTextField::kStateNeutral);
    EXPECT_TRUE(key(KeyPress::press(Key::Tab, KeyModifier::Shift)));
    EXPECT_TRUE(email.isFirstResponder());
    // Shift+Tab in the first field goes on to the last one, so with two fields both directions
    // lead to the other.
    EXPECT_TRUE(key(KeyPress::press(Key::Tab, KeyModifier::Shift)));  // round to the last field
    EXPECT_TRUE(password.isFirstResponder());
    EXPECT_TRUE(key(KeyPress::characters("secret")));
    // The address is still as typed, which shows that the password's characters went to the
    // focused field alone and that lowering the case does not alter the field.
    EXPECT_EQ(email.text(), "Rider@Kelvra.EXAMPLE");
    EXPECT_EQ(password.text(), "secret");

    EXPECT_TRUE(key(KeyPress::press(Key::Return)));
    ASSERT_TRUE(RunLoop::runUntil([&] { return dismissals > 0; }, 20));
    // Sending the form also gives up the focus, and with it the keyboard.
    EXPECT_FALSE(password.isFirstResponder());
    const auto sent = paramsOf("signIn");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["email"], "rider@kelvra.example");

    // The reminder has one field: Tab stays in it, and Return sends it.
    auto remind = show(KLVAuthenticationConfigurationRemindPassword);
    auto& only = remind->inputView().emailTextField();
    ASSERT_TRUE(only.becomeFirstResponder());
    // With the password field hidden there is nowhere to go, so Tab is reported as unused and the
    // focus stays.
    EXPECT_FALSE(key(KeyPress::press(Key::Tab)));
    EXPECT_TRUE(only.isFirstResponder());
    EXPECT_TRUE(key(KeyPress::characters("rider@kelvra.example")));
    EXPECT_TRUE(key(KeyPress::press(Key::Return)));
    // The arrival of the request at the backend is the proof that Return sent the form.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !paramsOf("remindPassword").empty(); }, 20));
}

// Typing on a phone: whichever field is being edited, it and the log-in button stay on screen above
// the keyboard, and a tap on the button with the keyboard up signs in.
TEST_F(AuthenticationScreenTest, TheEditedFieldAndTheButtonStayAboveTheKeyboard) {
    ScopedVirtualClock clock;
    for (const double height : {812.0, 667.0, 896.0}) {
        SCOPED_TRACE(height);
        auto screen = show(KLVAuthenticationConfigurationSignIn, 375, height);
        auto& input = screen->inputView();
        // A null target converts to window coordinates, the same space in which the keyboard's
        // frame is compared.
        auto inWindow = [](const View& view) { return view.convertRectToView(view.bounds(), nullptr); };
        // Both fields are tried in turn on the same screen, so the second round moves the focus
        // with the keyboard already up.
        for (IndicatableTextField* field : {&input.emailTextField(), &input.passwordTextField()}) {
            ASSERT_TRUE(field->becomeFirstResponder());
            pump();
            // Half a second of virtual time lets the keyboard and the container finish moving;
            // measured earlier, the frames could be those of the old layout.
            clock.advance(0.5);
            pump();
            window->layoutIfNeeded();
            // Read after the movement from the shared keyboard, so the test does not assume a
            // height for it.
            const double keyboardTop = Keyboard::shared().frame().minY();
            EXPECT_GE(inWindow(*field).minY(), 0);
            EXPECT_LE(inWindow(*field).maxY(), keyboardTop);
            EXPECT_GE(inWindow(input.actionButton()).minY(), 0);
            EXPECT_LE(inWindow(input.actionButton()).maxY(), keyboardTop);
        }
        // The keyboard is shared between screens, so it is put away before the next height is
        // shown; otherwise that screen would start with it up.
        input.dismissKeyboard();
        pump();
    }
}

}  // namespace
}  // namespace kelvra::testing
