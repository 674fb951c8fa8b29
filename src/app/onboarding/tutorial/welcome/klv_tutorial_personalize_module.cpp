/*
 * Runs the personalisation page and adds the two flagged pages to the tutorial. On load the view
 * controller builds the ring and hands it the presenter as animation delegate. An appearance is
 * passed to the presenter, which starts the ring through its weak view reference unless an earlier
 * fill has ended. The end of the fill comes back to the presenter, which then asks for the next
 * step.
 */
#include "app/onboarding/tutorial/welcome/klv_tutorial_personalize_module.h"

#include "app/analytics/klv_ab_testing_service.h"
#include "app/onboarding/tutorial/klv_tutorial_module_wiring.h"
#include "app/onboarding/tutorial/welcome/klv_welcome_onboarding_module.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {

// ---- View

std::shared_ptr<KLVTutorialStepInput> KlvTutorialPersonalizeViewController::tutorialStepInput() const {
    return std::dynamic_pointer_cast<KLVTutorialStepInput>(output);
}

void KlvTutorialPersonalizeViewController::p_didLoad() {
    if (output) output->didTriggerViewReadyEvent();
    // The presenter implements both the output and the delegate interface, so the cast reaches it;
    // an output that is no delegate gives null.
    progressView_ = std::make_shared<CircularProgressView>(
        view()->frame(), kLineWidth, Color::fromHex(0x00FFB8), Color::fromHex(0x1C394A),
        localizedString("onboarding_personalizing_label"), std::dynamic_pointer_cast<KLVAnimationDelegate>(output));
    view()->addSubview(progressView_);
}

void KlvTutorialPersonalizeViewController::viewDidLayoutSubviews() {
    KLVTutorialStepViewController::viewDidLayoutSubviews();
    // The pager sizes the page after it loaded: the ring follows.
    if (progressView_) progressView_->setFrame(view()->bounds());
}

void KlvTutorialPersonalizeViewController::viewDidAppear(bool animated) {
    KLVTutorialStepViewController::viewDidAppear(animated);
    if (output) output->viewDidAppear();
}

void KlvTutorialPersonalizeViewController::viewDidDisappear(bool animated) {
    KLVTutorialStepViewController::viewDidDisappear(animated);
    if (progressView_) progressView_->stopAnimation();
}

// ---- Presenter

void KlvTutorialPersonalizePresenter::viewDidAppear() {
    if (animationPlayed) return;
    // The view controller owns the presenter through `output`, so the way back is weak and may be
    // gone.
    auto shown = view.lock();
    if (auto ring = shown ? shown->progressView() : nullptr) ring->runAnimation();
}

void KlvTutorialPersonalizePresenter::animationDidStop(bool finished) {
    if (!finished) return;
    // Set before the move, so that a return to this page does not start the ring again.
    animationPlayed = true;
    KLVTutorialStepGoNext(*this);
}

// ---- Assembly

std::shared_ptr<KlvTutorialPersonalizeViewController> KlvTutorialPersonalizeAssembly::viewTutorialPersonalize() {
    return KLVWirePageModule<KlvTutorialPersonalizeViewController, KlvTutorialPersonalizeViewInput,
                             KlvTutorialPersonalizeInteractor, KlvTutorialPersonalizeRouter,
                             KlvTutorialPersonalizePresenter>();
}

KLVTutorialPages KLVTutorialStepsWithWelcomePages(const KLVABTestingServiceInterface& ab, KLVTutorialPages steps) {
    // With steps {A, B} and both flags on, the result is {welcome, A, B, personalisation}. A page
    // whose flag is off is not built.
    if (ab.abOnboardingWelcomeScreen()) steps.insert(steps.begin(), KlvWelcomeOnboardingAssembly::viewWelcomeOnboarding());
    if (ab.abPersonalizationScreen()) steps.push_back(KlvTutorialPersonalizeAssembly::viewTutorialPersonalize());
    return steps;
}

}  // namespace kelvra
