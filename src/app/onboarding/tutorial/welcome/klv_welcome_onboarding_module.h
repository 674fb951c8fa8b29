#pragma once
// The tutorial's welcome page: a full-screen picture with the title, a text and a continue button
// at the bottom. Continue logs "welcome_continue" (newer logger only) and moves the tutorial on;
// the container shows its navigation bar with a close button over this page and logs
// "welcome_close" when the page is left that way before the page sent its own event.
//
// The module: assembly, view controller, presenter, interactor and router (no operations),
// view-model builder. Main thread only.

#include <memory>
#include <vector>

#include "app/onboarding/tutorial/klv_tutorial_step_screen.h"

namespace kelvra {

class ImageView;
class KLVButtonCellStyle;

inline constexpr const char* KLVWelcomeOnboardingSpaceID = "KLVWelcomeOnboardingSpaceID";
inline constexpr const char* KLVWelcomeOnboardingHeaderID = "KLVWelcomeOnboardingHeaderID";
inline constexpr const char* KLVWelcomeOnboardingNextButtonID = "KLVWelcomeOnboardingNextButtonID";

// A form screen (virtually: the base form screen is its one implementation).
class KlvWelcomeOnboardingViewInput : public virtual KLVBaseFormViewInput {
public:
    virtual bool eventHasBeenSent() const = 0;
    virtual void setEventHasBeenSent(bool sent) = 0;
};

class KlvWelcomeOnboardingViewOutput {
public:
    virtual ~KlvWelcomeOnboardingViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
};

class KlvWelcomeOnboardingModuleInput : public KLVTutorialStepInput {};

class KlvWelcomeOnboardingInteractorInput {
public:
    virtual ~KlvWelcomeOnboardingInteractorInput() = default;
};

class KlvWelcomeOnboardingInteractorOutput {
public:
    virtual ~KlvWelcomeOnboardingInteractorOutput() = default;
};

class KlvWelcomeOnboardingRouterInput {
public:
    virtual ~KlvWelcomeOnboardingRouterInput() = default;
};

class KLVWelcomeOnboardingViewModelBuilder {
public:
    // The free space, the header, the continue button: one section each.
    std::vector<KLVBaseViewModelPtr> viewModels() const;

    // The continue button's look: 59 points high in the accent colour, dark medium title.
    static std::shared_ptr<KLVButtonCellStyle> welcomeButtonStyle();

private:
    KLVBaseViewModelPtr p_space() const;
    KLVBaseViewModelPtr p_headerViewModel() const;
    KLVBaseViewModelPtr p_nextButton() const;
};

class KlvWelcomeOnboardingViewController final : public KLVTutorialStepViewController,
                                                 public KlvWelcomeOnboardingViewInput,
                                                 public KLVTutorialWelcomePage {
public:
    std::shared_ptr<KlvWelcomeOnboardingViewOutput> output;

    bool eventHasBeenSent() const override { return eventHasBeenSent_; }
    void setEventHasBeenSent(bool sent) override { eventHasBeenSent_ = sent; }
    const std::shared_ptr<ImageView>& bgImageView() const { return bgImageView_; }

    // Only the top space (section 0, row 0) takes the free height.
    bool isFreeSpaceForIndexPath(CollectionView& collectionView, CollectionViewLayout& layout,
                                 const IndexPath& indexPath) override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    std::shared_ptr<void> tutorialStepOutput() const override { return output; }
    std::shared_ptr<KLVTutorialStepInput> tutorialStepInput() const override;
    std::string debugName() const override { return "KlvWelcomeOnboardingViewController"; }

private:
    void p_setupBackground() override;
    void p_didLoad() override;
    void p_setupBackgroundImageView();

    bool eventHasBeenSent_ = false;
    std::shared_ptr<ImageView> bgImageView_;
};

class KlvWelcomeOnboardingInteractor final : public KlvWelcomeOnboardingInteractorInput {
public:
    std::weak_ptr<KlvWelcomeOnboardingInteractorOutput> output;
};

class KlvWelcomeOnboardingRouter final : public KlvWelcomeOnboardingRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;
};

class KlvWelcomeOnboardingPresenter final : public KlvWelcomeOnboardingModuleInput,
                                            public KlvWelcomeOnboardingViewOutput,
                                            public KlvWelcomeOnboardingInteractorOutput,
                                            public std::enable_shared_from_this<KlvWelcomeOnboardingPresenter> {
public:
    std::weak_ptr<KlvWelcomeOnboardingViewInput> view;
    std::shared_ptr<KlvWelcomeOnboardingInteractorInput> interactor;
    std::shared_ptr<KlvWelcomeOnboardingRouterInput> router;
    std::shared_ptr<KLVWelcomeOnboardingViewModelBuilder> viewModelBuilder;

    void didTriggerViewReadyEvent() override;
};

class KlvWelcomeOnboardingAssembly {
public:
    static std::shared_ptr<KlvWelcomeOnboardingViewController> viewWelcomeOnboarding();
};

}  // namespace kelvra
