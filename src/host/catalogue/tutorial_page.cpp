// The first-run tutorial with its default steps (location, push, sports), as a first launch shows
// it; scenes move it to the push and sport pages. The sport page's list comes from the built-in
// sports and then from the development backend.
#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_manager.h"
#include "app/core/yq_session.h"
#include "app/onboarding/tutorial/klv_tutorial_module.h"
#include "app/onboarding/tutorial/welcome/klv_tutorial_personalize_module.h"
#include "app/onboarding/tutorial/welcome/klv_welcome_onboarding_module.h"
#include "host/catalogue/catalogue.h"
#include "platform/foundation/run_loop.h"

namespace kelvra::catalogue {

Page tutorialPage();

namespace {

// The catalogue runs no start-up: the sport step needs the session's user and sports.
void tutorialPageSession() {
    auto session = YQSession::session();
    if (session->authManager()) return;
    auto auth = std::make_shared<KLVAuthenticationManager>();
    static auto profiles = KLVProfileManager::initWithAuthManager(auth);
    auth->setProfileManager(profiles);
    session->setAuthManager(auth);
}

Scene tutorialPageScene(const char* name, const char* description, int pages) {
    return {name, description, [pages](ViewController& page) {
                auto* tutorial = dynamic_cast<KLVTutorialViewController*>(&page);
                if (!tutorial) return;
                auto settled = [tutorial] { return tutorial->currentPage() && !tutorial->isAnimation(); };
                tutorial->loadViewIfNeeded();
                RunLoop::runUntil(settled, 2);
                for (int i = 0; i < pages; ++i) {
                    tutorial->moveNextPage();
                    RunLoop::runUntil(settled, 2);
                }
                // The sports' icons come from the backend.
                RunLoop::runUntil([] { return false; }, 1);
            }};
}

// The welcome page first and the personalisation page last, as their A/B flags put them; then
// `pages` pages on. With `ringFill` the ring is stopped and held at that fraction, as a screenshot
// waits for the animations to end.
Scene tutorialWelcomeScene(const char* name, const char* description, int pages, double ringFill = -1) {
    return {name, description, [pages, ringFill](ViewController& page) {
                auto* tutorial = dynamic_cast<KLVTutorialViewController*>(&page);
                if (!tutorial) return;
                auto settled = [tutorial] { return tutorial->currentPage() && !tutorial->isAnimation(); };
                tutorial->loadViewIfNeeded();
                RunLoop::runUntil(settled, 2);
                KLVTutorialPages steps = KLVTutorialStepsHelper::defaultSteps();
                steps.insert(steps.begin(), KlvWelcomeOnboardingAssembly::viewWelcomeOnboarding());
                steps.push_back(KlvTutorialPersonalizeAssembly::viewTutorialPersonalize());
                tutorial->moduleInput->configureWithStepsViewControllers(steps);
                tutorial->setViewControllers(steps);
                RunLoop::runUntil(settled, 2);
                for (int i = 0; i < pages; ++i) {
                    tutorial->moveNextPage();
                    RunLoop::runUntil(settled, 2);
                }
                auto personalise = std::dynamic_pointer_cast<KlvTutorialPersonalizeViewController>(tutorial->currentPage());
                auto ring = personalise ? personalise->progressView() : nullptr;
                if (ringFill < 0 || !ring || !ring->fgProgressViewLayer()) return;
                ring->fgProgressViewLayer()->removeAllAnimations();
                RunLoop::runUntil([] { return false; }, 0.05);
                ring->fgProgressViewLayer()->setStrokeEnd(ringFill);
            }};
}

}  // namespace

Page tutorialPage() {
    Page page;
    page.name = "tutorial";
    page.title = "Tutorial";
    page.description = "the first-run tutorial with its default steps: location, push, sports";
    page.usesBackend = true;
    page.make = []() -> std::shared_ptr<ViewController> {
        tutorialPageSession();
        return KLVMakeTutorialWithDefaultSteps();
    };
    page.scenes.push_back(tutorialPageScene("push", "the push step, permission not asked yet", 1));
    page.scenes.push_back(tutorialPageScene("sport", "the sport step over the built-in and the backend's sports", 2));
    page.scenes.push_back(tutorialWelcomeScene("welcome", "the welcome page before the default steps", 0));
    page.scenes.push_back(tutorialWelcomeScene("personalise", "the personalisation page, its ring held half filled", 4, 0.5));
    return page;
}

}  // namespace kelvra::catalogue
