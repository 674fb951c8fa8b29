/*
 * Each route takes a screen from the makers in screens_ and presents it from transitionHandler,
 * mostly through presentInStack, which wraps it in a navigation stack. Routes that leave the menu
 * finish with toggleReveal, which looks for the side-menu container among the handler's parents.
 * The handler is weak and is set after construction; without it nothing is presented and the menu
 * is not toggled. Makers may be empty, so each is tested before it is called, as calling an empty
 * std::function throws.
 */
#include "app/side_menu/klv_menu_router.h"

#include "app/accounts/klv_profile_router.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/core/yq_session.h"
#include "app/data/klv_services_config.h"
#include "app/main_screen/klv_main_module.h"
#include "app/offline/klv_offline_settings_assembly.h"
#include "app/onboarding/tutorial/klv_tutorial_module.h"
#include "app/settings/app_settings/klv_app_settings_assembly.h"
#include "app/settings/legal/klv_legal_assembly.h"
#include "app/side_menu/klv_menu_builder.h"
#include "app/ui_foundation/base_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "platform/ui/application.h"

namespace kelvra {
namespace {

void logBoth(const char* event) { KLVLogEventOnBothLoggers(event); }

// The side-menu container holding `controller`, as a toggle.
KLVSideMenuToggle* revealOf(ViewController& controller) {
    // The walk starts at the controller itself and the nearest match wins. Null means that no
    // container encloses it, and toggleReveal then does nothing.
    for (ViewController* p = &controller; p; p = p->parentViewController()) {
        if (auto* toggle = dynamic_cast<KLVSideMenuToggle*>(p)) return toggle;
    }
    return nullptr;
}

}  // namespace

// The lambdas run when a route is taken, so sessions and screens are looked up at that time.
// debugMenu is not set here, which makes presentDebugMenu return early with these screens.
KLVMenuScreens KLVMenuScreens::programScreens() {
    KLVMenuScreens s;
    s.settings = [] { return KLVAppSettingsAssembly::viewAppSettings(); };
    s.offline = [] { return KLVOfflineSettingsAssembly().viewOfflineSettingsFromSpot(std::nullopt); };
    s.legal = [] { return KLVLegalAssembly::viewLegal(); };
    s.tutorial = [] { return KLVMakeTutorialWithDefaultSteps(); };
    s.web = [](const std::string& url, const std::string& title) {
        return std::make_shared<WebViewViewController>(url, title);
    };
    // The own profile, pushed by the profile router on the main stack.
    s.showProfile = [](ViewController&) {
        if (auto router = YQSession::session()->profileRouter()) router->showProfile();
    };
    // The log-in screen, through the profile router, over the main stack.
    s.showRegistration = [](ViewController&, std::function<void()> success) {
        if (auto router = YQSession::session()->profileRouter()) {
            router->showRegistrationWithSuccessBlock(std::move(success), nullptr);
        }
    };
    return s;
}

// The email router is created here and kept, so presentFeedback can use it without a null test.
KLVMenuRouter::KLVMenuRouter(KLVMenuScreens screens, std::shared_ptr<KLVAuthenticationManager> authManager)
    : screens_(std::move(screens)), authManager_(std::move(authManager)), emailRouter_(std::make_shared<KLVEmailRouter>()) {}

void KLVMenuRouter::presentInStack(const std::shared_ptr<ViewController>& screen, ModalPresentationStyle style) {
    auto from = transitionHandler.lock();
    // Covers both a menu that is already gone and a maker that returned null.
    if (!from || !screen) return;
    auto nav = YQNavigationController::create(screen);
    nav->setModalPresentationStyle(style);
    from->presentViewController(nav, true);
}

void KLVMenuRouter::presentWebBrowser(const std::string& url, const std::string& title) {
    if (!screens_.web) return;
    presentInStack(screens_.web(url, title), ModalPresentationStyle::OverFullScreen);
}

void KLVMenuRouter::presentWebBrowser(const KlvWebLink& link) {
    if (!link.url) return;
    // A forced link leaves the program for the system's opener; the others open in the web screen,
    // with an empty title when the link has none.
    if (link.forceBrowser) {
        Application::shared().openExternalURL(*link.url);
    } else {
        presentWebBrowser(*link.url, link.title.value_or(""));
    }
}

void KLVMenuRouter::presentProfile() {
    auto from = transitionHandler.lock();
    if (from) {
        // Every state except StateNone leads to the profile. A missing manager counts as logged
        // out and leads to registration.
        if (authManager_ && authManager_->state() != KLVAuthenticationManager::StateNone) {
            if (screens_.showProfile) screens_.showProfile(*from);
        } else if (screens_.showRegistration) {
            // The log-in may finish long after this call, so the block holds the menu weakly and
            // its own copy of showProfile. It does not need the router to live on, and does
            // nothing if the menu is gone.
            std::weak_ptr<ViewController> weakMenu = from;
            auto showProfile = screens_.showProfile;
            screens_.showRegistration(*from, [weakMenu, showProfile] {
                if (auto menu = weakMenu.lock(); menu && showProfile) showProfile(*menu);
            });
        }
    }
    // Runs for both the profile and the registration path, even when the maker for that path is
    // empty.
    toggleReveal();
}

void KLVMenuRouter::presentLegalInfo() {
    if (screens_.legal) presentInStack(screens_.legal(), ModalPresentationStyle::OverFullScreen);
    toggleReveal();
}

void KLVMenuRouter::presentSettings() {
    if (screens_.settings) presentInStack(screens_.settings(), ModalPresentationStyle::FullScreen);
    toggleReveal();
    logBoth("menu_open_app_settings");
}

void KLVMenuRouter::presentFeedback() {
    // Handed over on every call, since transitionHandler is assigned after the email router was
    // made and may change.
    emailRouter_->viewController = transitionHandler;
    emailRouter_->presentEmailTo(KLVServicesConfig::value("feedbackEmail"), KLVMenuLocalizedString("feedback_subject"),
                                 KLVMenuLocalizedString("feedback_body"));
    toggleReveal();
}

void KLVMenuRouter::presentRateUs() {
    KLVRateUsRouter::presentRateUsShared();
    toggleReveal();
}

void KLVMenuRouter::presentOffline() {
    // Logged before the maker is tested, so the event counts presses, whether or not a screen
    // opens.
    logBoth("menu_open_offline");
    if (screens_.offline) presentInStack(screens_.offline(), ModalPresentationStyle::FullScreen);
}

void KLVMenuRouter::presentTestFeature() {
    if (screens_.tutorial) presentInStack(screens_.tutorial(), ModalPresentationStyle::FullScreen);
}

void KLVMenuRouter::presentDebugMenu() {
    auto from = transitionHandler.lock();
    if (!from || !screens_.debugMenu) return;
    // Presented directly, without the navigation stack that presentInStack would add.
    if (auto panel = screens_.debugMenu()) from->presentViewController(panel, true);
}

void KLVMenuRouter::toggleReveal() {
    auto from = transitionHandler.lock();
    if (!from) return;
    if (auto* reveal = revealOf(*from)) reveal->toggleSideMenu(true);
}

}  // namespace kelvra
