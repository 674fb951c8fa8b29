#pragma once
// The tutorial's push step: a title, a text, a full-screen screenshot picture and the buttons.
// While the push permission is undecided or not read yet (status 3 or 0) it offers close and
// allow, which asks the push centre for the permission; the answer (a status change) moves the
// tutorial on. When the platform shows no prompt the page waits, and a second press on allow moves
// on. A permission decided before leaves one close button in the main style. Every status change
// rebuilds the page 0.3 s later. The close button reads "alert_close" when the step is the
// tutorial's last page, else "skip".
//
// The module: assembly, view controller, presenter, interactor (the push centre), router (no
// operations), view-model builder. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/onboarding/tutorial/klv_tutorial_step_screen.h"

namespace kelvra {

class YQRemoteNotificationCenter;

inline constexpr const char* KLVTutorialPushStepHeaderID = "KLVTutorialPushStepHeaderID";
inline constexpr const char* KLVTutorialPushImagePrefixID = "KLVTutorialPushImagePrefixID";
inline constexpr const char* KLVTutorialPushStepSkipButtonID = "KLVTutorialPushStepSkipButtonID";
inline constexpr const char* KLVTutorialPushStepNextButtonID = "KLVTutorialPushStepNextButtonID";

using KLVTutorialPushStepViewInput = KLVBaseFormViewInput;

class KLVTutorialPushStepViewOutput {
public:
    virtual ~KLVTutorialPushStepViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
};

class KLVTutorialPushStepModuleInput : public KLVTutorialStepInput {};

class KLVTutorialPushStepInteractorInput {
public:
    virtual ~KLVTutorialPushStepInteractorInput() = default;
    // 0 not read yet, 1 allowed, 2 denied, 3 not decided.
    virtual std::int32_t currentPushNotificationStatus() const = 0;
    virtual void requestPushNotifications() = 0;
};

class KLVTutorialPushStepInteractorOutput {
public:
    virtual ~KLVTutorialPushStepInteractorOutput() = default;
    virtual void didChangePushNotificationStatus() = 0;
};

class KLVTutorialPushStepRouterInput {
public:
    virtual ~KLVTutorialPushStepRouterInput() = default;
};

class KLVTutorialPushStepViewModelsBuilder {
public:
    // Header, screenshot, buttons.
    std::vector<KLVBaseViewModelPtr> viewModelsForStatus(std::int32_t status, bool forLastPage) const;
};

class KLVTutorialPushStepViewController final : public KLVTutorialStepViewController {
public:
    std::shared_ptr<KLVTutorialPushStepViewOutput> output;

    std::shared_ptr<void> tutorialStepOutput() const override { return output; }
    std::shared_ptr<KLVTutorialStepInput> tutorialStepInput() const override;
    std::string debugName() const override { return "KLVTutorialPushStepViewController"; }

private:
    void p_didLoad() override;
};

class KLVTutorialPushStepInteractor final : public KLVTutorialPushStepInteractorInput,
                                            public std::enable_shared_from_this<KLVTutorialPushStepInteractor> {
public:
    // Observes the push centre's status changes for its whole life.
    static std::shared_ptr<KLVTutorialPushStepInteractor> create(YQRemoteNotificationCenter& pushCenter);
    ~KLVTutorialPushStepInteractor() override;

    std::weak_ptr<KLVTutorialPushStepInteractorOutput> output;
    YQRemoteNotificationCenter& pushCenter() const { return *pushCenter_; }

    std::int32_t currentPushNotificationStatus() const override;
    void requestPushNotifications() override;

    explicit KLVTutorialPushStepInteractor(YQRemoteNotificationCenter& pushCenter) : pushCenter_(&pushCenter) {}

private:
    void p_didChangeStatus();
    YQRemoteNotificationCenter* pushCenter_;
};

class KLVTutorialPushStepRouter final : public KLVTutorialPushStepRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;
};

class KLVTutorialPushStepPresenter final : public KLVTutorialPushStepModuleInput,
                                           public KLVTutorialPushStepViewOutput,
                                           public KLVTutorialPushStepInteractorOutput,
                                           public std::enable_shared_from_this<KLVTutorialPushStepPresenter> {
public:
    static constexpr double kReloadDelay = 0.3;

    std::weak_ptr<KLVTutorialPushStepViewInput> view;
    std::shared_ptr<KLVTutorialPushStepInteractorInput> interactor;
    std::shared_ptr<KLVTutorialPushStepRouterInput> router;
    bool isLastPage = false;
    std::shared_ptr<KLVTutorialPushStepViewModelsBuilder> viewModelsBuilder;
    bool waitingStatusChanging = false;

    void didTriggerViewReadyEvent() override;
    void didChangePushNotificationStatus() override;

private:
    void p_reloadData();
};

class KLVTutorialPushStepAssembly {
public:
    // With the shared push centre.
    static std::shared_ptr<KLVTutorialPushStepViewController> viewTutorialPushStepForLastPage(bool lastPage);
    static std::shared_ptr<KLVTutorialPushStepViewController> viewTutorialPushStepForLastPage(
        bool lastPage, YQRemoteNotificationCenter& pushCenter);
};

}  // namespace kelvra
