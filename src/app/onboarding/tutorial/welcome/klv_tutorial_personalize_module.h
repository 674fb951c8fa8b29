#pragma once
// The tutorial's personalisation page: a ring fills over 1.5 s around "Personalising..." and the
// tutorial then moves on by itself. Shown again (a swipe back), the ring is full and the page
// waits. A fill stopped before its end (the page left by a swipe) does not move on; the ring fills
// again the next time the page is shown.
//
// The module: assembly, view controller, presenter (the ring's animation delegate), interactor
// and router (no operations). The page's view input is its ring only: the presenter puts no rows
// in the list. Main thread only.
//
// `KLVTutorialStepsWithWelcomePages` puts the welcome page first and the personalisation page
// last when their A/B flags are on; no screen of the application uses it yet.

#include <memory>

#include "app/onboarding/tutorial/klv_tutorial_module.h"
#include "app/onboarding/tutorial/klv_tutorial_step_screen.h"
#include "app/onboarding/tutorial/welcome/klv_circular_progress_view.h"

namespace kelvra {

class KlvTutorialPersonalizeViewInput {
public:
    virtual ~KlvTutorialPersonalizeViewInput() = default;
    virtual std::shared_ptr<CircularProgressView> progressView() const = 0;
};

class KlvTutorialPersonalizeViewOutput {
public:
    virtual ~KlvTutorialPersonalizeViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
    virtual void viewDidAppear() = 0;
};

class KlvTutorialPersonalizeModuleInput : public KLVTutorialStepInput {};

class KlvTutorialPersonalizeInteractorInput {
public:
    virtual ~KlvTutorialPersonalizeInteractorInput() = default;
};

class KlvTutorialPersonalizeInteractorOutput {
public:
    virtual ~KlvTutorialPersonalizeInteractorOutput() = default;
};

class KlvTutorialPersonalizeRouterInput {
public:
    virtual ~KlvTutorialPersonalizeRouterInput() = default;
};

class KlvTutorialPersonalizeViewController final : public KLVTutorialStepViewController,
                                                   public KlvTutorialPersonalizeViewInput {
public:
    static constexpr double kLineWidth = 30;

    std::shared_ptr<KlvTutorialPersonalizeViewOutput> output;

    std::shared_ptr<CircularProgressView> progressView() const override { return progressView_; }

    void viewDidAppear(bool animated) override;
    // A page swiped away stops its fill, which then does not move the tutorial on.
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    std::shared_ptr<void> tutorialStepOutput() const override { return output; }
    std::shared_ptr<KLVTutorialStepInput> tutorialStepInput() const override;
    std::string debugName() const override { return "KlvTutorialPersonalizeViewController"; }

private:
    void p_didLoad() override;

    std::shared_ptr<CircularProgressView> progressView_;
};

class KlvTutorialPersonalizeInteractor final : public KlvTutorialPersonalizeInteractorInput {
public:
    std::weak_ptr<KlvTutorialPersonalizeInteractorOutput> output;
};

class KlvTutorialPersonalizeRouter final : public KlvTutorialPersonalizeRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;
};

class KlvTutorialPersonalizePresenter final : public KlvTutorialPersonalizeModuleInput,
                                              public KlvTutorialPersonalizeViewOutput,
                                              public KlvTutorialPersonalizeInteractorOutput,
                                              public KLVAnimationDelegate {
public:
    std::weak_ptr<KlvTutorialPersonalizeViewInput> view;
    std::shared_ptr<KlvTutorialPersonalizeInteractorInput> interactor;
    std::shared_ptr<KlvTutorialPersonalizeRouterInput> router;
    bool animationPlayed = false;

    void didTriggerViewReadyEvent() override {}
    void viewDidAppear() override;
    void animationDidStop(bool finished) override;
};

class KlvTutorialPersonalizeAssembly {
public:
    static std::shared_ptr<KlvTutorialPersonalizeViewController> viewTutorialPersonalize();
};

// `steps` with a new welcome page before them when "ab_onboarding_welcome_screen" is on and a new
// personalisation page after them when "ab_personalisation_screen" is on.
KLVTutorialPages KLVTutorialStepsWithWelcomePages(const KLVABTestingServiceInterface& ab, KLVTutorialPages steps);

}  // namespace kelvra
