#pragma once
// The first-run tutorial: a full-screen pager of step screens (the location, push and sport
// steps by default; further pages such as a welcome page can be put in the list). Each step tells
// the container when it is done; the step that was configured last closes the tutorial, any other
// moves to the next page. The user can also swipe between pages, with no wrap-around; leaving the
// sport page by a swipe saves its choice.
//
// Reaching the last page (by button or swipe) sets "KLVTutorialDidCloseKey", after which the
// application never shows the tutorial at launch again. Closing applies the light-theme and
// map-after-onboarding flags, records them as user properties and logs "tutorial_complete".
//
// The module: assembly, view controller (the pager's container), presenter, interactor (no
// operations), router, and the default list of steps. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/onboarding/tutorial/klv_tutorial_step.h"
#include "app/ui_foundation/base_view_controller.h"
#include "platform/ui/page_view_controller.h"

namespace kelvra {

class Button;
class KLVABTestingServiceInterface;

// Set when the last page is reached; the application then never shows the tutorial at launch.
inline constexpr const char* kKLVTutorialDidCloseKey = "KLVTutorialDidCloseKey";

using KLVTutorialPages = std::vector<std::shared_ptr<ViewController>>;

class KLVTutorialViewInput {
public:
    virtual ~KLVTutorialViewInput() = default;
    virtual void setViewControllers(const KLVTutorialPages& viewControllers) = 0;
    virtual void moveNextPage() = 0;
};

class KLVTutorialViewOutput {
public:
    virtual ~KLVTutorialViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
    virtual void dismiss() = 0;
};

class KLVTutorialModuleInput {
public:
    virtual ~KLVTutorialModuleInput() = default;
    // Before the view loads: the pages in order.
    virtual void configureWithStepsViewControllers(const KLVTutorialPages& viewControllers) = 0;
};

class KLVTutorialInteractorInput {
public:
    virtual ~KLVTutorialInteractorInput() = default;
};

class KLVTutorialInteractorOutput {
public:
    virtual ~KLVTutorialInteractorOutput() = default;
};

class KLVTutorialRouterInput {
public:
    virtual ~KLVTutorialRouterInput() = default;
    virtual void dismiss() = 0;
};

class KLVTutorialViewController : public KLVBaseViewController,
                                  public KLVTutorialViewInput,
                                  public PageViewControllerDataSource,
                                  public PageViewControllerDelegate {
public:
    static constexpr double kCloseButtonSide = 35;
    static constexpr double kCloseButtonBackgroundAlpha = 0.2;

    std::shared_ptr<KLVTutorialViewOutput> output;
    std::shared_ptr<KLVTutorialModuleInput> moduleInput;

    const KLVTutorialPages& viewControllers() const { return viewControllers_; }
    const std::shared_ptr<ViewController>& currentPage() const { return currentPage_; }
    const std::shared_ptr<PageViewController>& pageVC() const { return pageVC_; }
    bool isAnimation() const { return isAnimation_; }

    // --- KLVTutorialViewInput.
    void setViewControllers(const KLVTutorialPages& viewControllers) override;
    void moveNextPage() override;

    // --- The pager's data source and delegate.
    std::shared_ptr<ViewController> viewControllerBefore(PageViewController& pager,
                                                         const std::shared_ptr<ViewController>& page) override;
    std::shared_ptr<ViewController> viewControllerAfter(PageViewController& pager,
                                                        const std::shared_ptr<ViewController>& page) override;
    void didFinishAnimating(PageViewController& pager, bool finished, const KLVTutorialPages& previousViewControllers,
                            bool completed) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    std::string debugName() const override { return "KLVTutorialViewController"; }

    // The close button shown over a welcome page.
    std::shared_ptr<Button> p_skipNavBarButton();
    void p_showNavBarIfNeeded();

private:
    void p_setupPageViewController();
    void p_addChildVC(const std::shared_ptr<ViewController>& child);
    long p_indexOfPage(const std::shared_ptr<ViewController>& page) const;

    KLVTutorialPages viewControllers_;
    std::shared_ptr<ViewController> currentPage_;
    std::shared_ptr<PageViewController> pageVC_;
    bool isAnimation_ = false;
};

class KLVTutorialInteractor final : public KLVTutorialInteractorInput {
public:
    std::weak_ptr<KLVTutorialInteractorOutput> output;
};

class KLVTutorialRouter final : public KLVTutorialRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;
    // The A/B flags read on closing; null: the shared service.
    KLVABTestingServiceInterface* abTesting = nullptr;

    void dismiss() override;
};

class KLVTutorialPresenter final : public KLVTutorialViewOutput,
                                   public KLVTutorialModuleInput,
                                   public KLVTutorialInteractorOutput,
                                   public KLVTutorialStepDelegate,
                                   public std::enable_shared_from_this<KLVTutorialPresenter> {
public:
    std::weak_ptr<KLVTutorialViewInput> view;
    std::shared_ptr<KLVTutorialInteractorInput> interactor;
    std::shared_ptr<KLVTutorialRouterInput> router;
    KLVTutorialPages stepsViewControllers;
    // Each page's module output, in page order (null for a page without one).
    std::vector<std::shared_ptr<void>> stepModules;

    void configureWithStepsViewControllers(const KLVTutorialPages& viewControllers) override;
    void didTriggerViewReadyEvent() override;
    void dismiss() override;
    void stepNavigateToNext(const KLVTutorialStepInput& step) override;
    void stepNavigateToPrev(const KLVTutorialStepInput& step) override;
};

class KLVTutorialAssembly {
public:
    static std::shared_ptr<KLVTutorialViewController> viewTutorial();
};

class KLVTutorialStepsHelper {
public:
    // The location step, the push step (not the last page) and the sport step, each new.
    static KLVTutorialPages defaultSteps();
};

// A new tutorial configured with the default steps (the side menu's test entry).
std::shared_ptr<KLVTutorialViewController> KLVMakeTutorialWithDefaultSteps();

}  // namespace kelvra
