// The application launched in this process against the development backend, driven through the
// side menu's profile entry: the registration screen for a guest, after the sign-in the own
// profile pushed without animation and "sign_in_any" logged once; the profile pushed at once when
// signed in; a later log-in from the second-day prompt runs no follow-up; a name edit sent once
// when the profile is left. A public profile loads with a GET of "syncUserData" for its id alone.

#include <algorithm>

#include <gtest/gtest.h>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_router.h"
#include "app/accounts/profile/klv_user_profile_assembly.h"
#include "app/accounts/screens/klv_user_profile_view_models_builder.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/core/yq_session.h"
#include "app/data/klv_spot_sync.h"
#include "app/entry/app_delegate.h"
#include "app/form/cells/accounts/klv_profile_compact_cell.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/klv_form_action.h"
#include "app/root/ztm_reveal_view_controller.h"
#include "app/side_menu/klv_menu_view_controller.h"
#include "devbackend_fixture.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "ui/screenshot.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

[[maybe_unused]] auto* const kProfileSideMenuNetBackend = testing::programDevBackend();

std::vector<Json> paramsOf(const std::string& method) {
    return testing::DevBackendEnvironment::backend().receivedParams(method);
}

class ProfileInTheApplication : public ::testing::Test {
protected:
    void TearDown() override {
        KLVSpotSyncService::sharedInstance().removeSucceededRunObserver(syncObserver_);
        if (auto router = YQSession::session()->profileRouter()) router->setEventLogger({});
        Application::shared().reset();
        delegate.reset();
    }
    void launch() {
        auto& defaults = UserDefaults::standard();
        (void)defaults.setBool(AppDelegate::kTutorialDidCloseKey, true);
        AppDelegateEnvironment environment;
        environment.freeDiskSpace = [] { return std::uint64_t(1) << 40; };
        environment.showSignUpOnSecondDayEnabled = [] { return false; };
        Application::shared().reset();
        delegate = std::make_shared<AppDelegate>(std::move(environment));
        Application::shared().setDelegate(delegate);
        Application::shared().launch();
        // The first spot synchronisation runs on worker threads: it must end inside the test.
        auto& sync = KLVSpotSyncService::sharedInstance();
        sync.removeSucceededRunObserver(syncObserver_);
        syncObserver_ = sync.addSucceededRunObserver([this] { MainQueue::shared().async([this] { ++syncs_; }); });
        settle(1.0);  // the deferred synchronisation starts 0.5 s after launch
        ASSERT_TRUE(RunLoop::runUntil([&] { return syncs_ > 0; }, 60)) << "the synchronisation did not succeed";
        auth = YQSession::session()->authManager();
        reveal = delegate->revealViewController();
        ASSERT_TRUE(auth && reveal);
        front = dynamic_cast<NavigationController*>(reveal->frontViewController());
        ASSERT_TRUE(front);
        // The router's events, still handed on to the loggers.
        YQSession::session()->profileRouter()->setEventLogger([this](const std::string& event) {
            events.push_back(event);
            KLVLogEventOnBothLoggers(event);
        });
    }
    void settle(double seconds = 0.5) {
        for (int i = 0; i < 30; ++i) {
            clock.advance(seconds / 30);
            pump();
        }
    }
    // Opens the side menu and taps its profile row, as the user does (the menu closes).
    void tapMenuProfile() {
        reveal->revealToggleAnimated(false);
        settle();
        auto* menu = dynamic_cast<KLVMenuViewController*>(reveal->rearViewController());
        ASSERT_TRUE(menu);
        const auto rows = menu->viewModels();
        ASSERT_TRUE(rows && !rows->empty());
        auto profile = std::dynamic_pointer_cast<KLVProfileCompactViewModel>(rows->front());
        ASSERT_TRUE(profile && profile->onSelect());
        profile->onSelect()(profile);
    }
    std::shared_ptr<KLVUserProfileViewController> topProfile() const {
        return std::dynamic_pointer_cast<KLVUserProfileViewController>(front->topViewController());
    }
    void signInAsRider() {
        bool done = false;
        auth->signInWithEmail("rider@kelvra.example", "secret", [&](const std::optional<Error>& error) {
            ASSERT_FALSE(error) << error->description;
            done = true;
            // What the log-in screen does after a successful sign-in.
            YQSession::session()->profileRouter()->didSignIn();
        });
        ASSERT_TRUE(RunLoop::runUntil([&] { return done; }, 30));
    }
    long count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<KLVAuthenticationManager> auth;
    std::shared_ptr<ZTMRevealViewController> reveal;
    NavigationController* front = nullptr;
    std::vector<std::string> events;
    std::uint64_t syncObserver_ = 0;
    int syncs_ = 0;  // main queue only
};

TEST_F(ProfileInTheApplication, TheMenuEntrySignsInThenPushesTheOwnProfile) {
    launch();
    ASSERT_EQ(auth->state(), KLVAuthenticationManager::StateNone);
    const auto stackDepth = front->viewControllers().size();

    tapMenuProfile();
    settle();
    ASSERT_TRUE(front->presentedViewController()) << "a guest gets the registration screen";
    EXPECT_EQ(front->viewControllers().size(), stackDepth);

    signInAsRider();
    settle(1.0);
    EXPECT_FALSE(front->presentedViewController());
    auto profile = topProfile();
    ASSERT_TRUE(profile) << "the own profile follows the sign-in";
    EXPECT_EQ(count("sign_in_any"), 1);
    settle(1.0);
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Closed) << "the menu closed";
    if (auto* window = profile->view()->window()) testing::saveScreenshot(*window, "profile");

    // A name edit goes out once, when the profile is left.
    const auto syncsBefore = paramsOf("syncUserData").size();
    profile->ddm()->sendAction(KLVFormActionEnum::textFieldDidChanged(), nullptr, [&] {
        for (const auto& row : *profile->viewModels()) {
            if (row->identifier() == KLVUserProfileRowID::kNameInput) return row;
        }
        return KLVBaseViewModelPtr();
    }(), std::string("Ann the Kiter"));
    settle();
    EXPECT_EQ(paramsOf("syncUserData").size(), syncsBefore);
    front->popViewControllerAnimated(false);
    ASSERT_TRUE(RunLoop::runUntil([&] { return paramsOf("syncUserData").size() > syncsBefore; }, 20));
    settle(1.0);
    const auto syncs = paramsOf("syncUserData");
    ASSERT_EQ(syncs.size(), syncsBefore + 1);
    EXPECT_NE(syncs.back().dump().find("Ann the Kiter"), std::string::npos);

    // Signed in: the entry pushes the profile at once.
    tapMenuProfile();
    EXPECT_TRUE(topProfile()) << "pushed without animation";
    settle();
    front->popViewControllerAnimated(false);
    settle();

    // The second-day prompt's log-in runs no follow-up.
    YQSession::session()->profileRouter()->showRegistrationFromVC(reveal.get());
    settle();
    signInAsRider();
    settle(1.0);
    EXPECT_FALSE(topProfile());
    EXPECT_EQ(count("sign_in_any"), 2);
}

TEST_F(ProfileInTheApplication, APublicProfileShowsTheLoadingRowThenLoadsItsUserAlone) {
    launch();
    auto screen = KLVUserProfileAssembly::viewUserProfileForUserID("1002");
    front->pushViewController(screen, false);
    if (auto* shown = screen->view()->window()) shown->layoutIfNeeded();
    ASSERT_TRUE(screen->viewModels() && screen->viewModels()->size() == 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVThrobberViewModel>(screen->viewModels()->front()));
    ASSERT_TRUE(RunLoop::runUntil([&] { return screen->viewModels()->size() > 1; }, 20));
    // Among what the application sent meanwhile: a GET for that user, without user data.
    const auto syncs = paramsOf("syncUserData");
    const auto load = std::find_if(syncs.begin(), syncs.end(),
                                   [](const Json& params) { return params.value("userID", "") == "1002"; });
    ASSERT_NE(load, syncs.end()) << Json(syncs).dump();
    EXPECT_FALSE(load->contains("userData"));
    EXPECT_EQ(screen->titleText(), "Tarifa Kite School");
}

}  // namespace
}  // namespace kelvra
