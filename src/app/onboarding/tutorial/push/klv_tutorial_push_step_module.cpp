/*
 * Builds the tutorial page that asks for the push permission and decides when the tutorial moves
 * on. The view's load event reaches the presenter, which reads the permission status through the
 * interactor, has the builder make the rows and registers the button handlers. Pressing allow
 * sends a request down to the push centre; the answer comes back as a notification, which the
 * interactor passes to the presenter on the main thread. The presenter's waitingStatusChanging
 * flag links the two, telling an answer to this page's request from a status change that came from
 * elsewhere.
 */
#include "app/onboarding/tutorial/push/klv_tutorial_push_step_module.h"
#include "app/onboarding/tutorial/klv_tutorial_module_wiring.h"

#include "app/alerts/yq_remote_notification_center.h"
#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/form/cells/images/klv_photo_stack_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/styles/button_style.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/images_cell_styles.h"
#include "app/styles/style_values.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/timer.h"

namespace kelvra {

// ---- Builder

std::vector<KLVBaseViewModelPtr> KLVTutorialPushStepViewModelsBuilder::viewModelsForStatus(std::int32_t status,
                                                                                        bool forLastPage) const {
    auto header = KLVTutorialHeader(KLVTutorialPushStepHeaderID, "onboarding_push_step_title__ab1",
                                    "onboarding_push_step_details__ab1",
                                    KLVDetailedLabelCellStyle::tutorialHeaderStyleAdScreenshot());
    auto screenshot = std::make_shared<KLVImageStackViewModel>();
    screenshot->setIdentifier(KLVTutorialPushImagePrefixID);
    screenshot->images = {imageNamed("tutorial_push_ab_screenshot")};
    screenshot->style = KLVImageStackCellStyle::tutorialFullscreenStyle();

    const char* closeTitle = forLastPage ? "alert_close" : "skip";
    // Both values count as undecided, so a status that has not been read yet still offers the
    // allow button. For example, status 3 on the last page gives "alert_close" and allow, while
    // status 1 on an earlier page gives a single "skip".
    const bool undecided = status == YQRemoteNotificationCenter::kStatusNotAsked ||
                           status == YQRemoteNotificationCenter::kStatusNotDetermined;
    std::vector<std::shared_ptr<KLVButtonViewModel>> buttons;
    if (undecided) {
        buttons = {KLVTutorialButton(KLVTutorialPushStepSkipButtonID, closeTitle,
                                     KLVButtonCellStyle::tutorialSkipBorderStyle()),
                   KLVTutorialButton(KLVTutorialPushStepNextButtonID, "onboarding_push_step_allow_button",
                                     KLVButtonCellStyle::tutorialNextInMainStyle())};
    } else {
        // The lone button keeps the skip identifier, so the skip handler serves it too and its
        // press is logged as a skip, even when the permission was granted.
        buttons = {KLVTutorialButton(KLVTutorialPushStepSkipButtonID, closeTitle, KLVButtonCellStyle::tutorialNextStyle())};
    }
    // The buttons sit close under the picture.
    for (const auto& button : buttons) button->style->contentInsets.top = 0;
    return {header, screenshot, KLVButtonPairViewModel::buttonPairForButtons(buttons)};
}

// ---- View

std::shared_ptr<KLVTutorialStepInput> KLVTutorialPushStepViewController::tutorialStepInput() const {
    // The view output and the step input are unrelated interfaces which the presenter both
    // implements, so only a dynamic cast can cross between them. The result is null when output is
    // unset or its class is no step input.
    return std::dynamic_pointer_cast<KLVTutorialStepInput>(output);
}

void KLVTutorialPushStepViewController::p_didLoad() {
    if (output) output->didTriggerViewReadyEvent();
}

// ---- Interactor

std::shared_ptr<KLVTutorialPushStepInteractor> KLVTutorialPushStepInteractor::create(
    YQRemoteNotificationCenter& pushCenter) {
    auto interactor = std::make_shared<KLVTutorialPushStepInteractor>(pushCenter);
    // The observer holds the interactor weakly; a strong capture would let the notification centre
    // keep it alive, and the destructor that removes the observer would never run.
    std::weak_ptr<KLVTutorialPushStepInteractor> weak = interactor;
    NotificationCenter::defaultCenter().addObserver(interactor.get(), kYQRemoteNotificationCenterDidChangeAuthStatusNotification,
                                                    [weak](const Notification&) {
                                                        if (auto self = weak.lock()) self->p_didChangeStatus();
                                                    });
    return interactor;
}

KLVTutorialPushStepInteractor::~KLVTutorialPushStepInteractor() { NotificationCenter::defaultCenter().removeObserver(this); }

std::int32_t KLVTutorialPushStepInteractor::currentPushNotificationStatus() const { return pushCenter_->status(); }

void KLVTutorialPushStepInteractor::requestPushNotifications() { pushCenter_->registerForRemoteNotificationForce(true); }

void KLVTutorialPushStepInteractor::p_didChangeStatus() {
    std::weak_ptr<KLVTutorialPushStepInteractorOutput> weakOutput = output;
    // The block captures the weak output instead of the interactor, so it can still run, or
    // quietly do nothing, after either object is gone.
    KLVRunOnMainThread([weakOutput] {
        if (auto out = weakOutput.lock()) out->didChangePushNotificationStatus();
    });
}

// ---- Presenter

void KLVTutorialPushStepPresenter::didTriggerViewReadyEvent() {
    // Until the builder exists p_reloadData returns early, so a status change that arrives before
    // the page has loaded builds nothing.
    viewModelsBuilder = std::make_shared<KLVTutorialPushStepViewModelsBuilder>();
    p_reloadData();
}

void KLVTutorialPushStepPresenter::p_reloadData() {
    auto shown = view.lock();
    if (!shown || !viewModelsBuilder) return;
    // Without an interactor the status falls back to 0, not read yet, which shows the page with
    // both buttons.
    const std::int32_t status = interactor ? interactor->currentPushNotificationStatus() : 0;
    shown->setViewModels(KLVMakeViewModelArray(viewModelsBuilder->viewModelsForStatus(status, isLastPage)));
    // The handlers hold the presenter weakly, because the view owns the presenter through its
    // output and a strong capture would close a cycle.
    std::weak_ptr<KLVTutorialPushStepPresenter> weak = weak_from_this();
    shown->on(KLVFormActionEnum::buttonDidPress(), KLVTutorialPushStepSkipButtonID, [weak](const KLVFormActionOptionsPtr&) {
        auto self = weak.lock();
        if (!self) return;
        KLVLogEventOnBothLoggers(KLVAnalyticsEventsTutorial::skipPushNotifications());
        KLVTutorialStepGoNext(*self);
    });
    shown->on(KLVFormActionEnum::buttonDidPress(), KLVTutorialPushStepNextButtonID, [weak](const KLVFormActionOptionsPtr&) {
        auto self = weak.lock();
        if (!self) return;
        // A set flag here means an earlier press asked and no status change has moved the page on
        // since. This press then clears the flag, logs the second click and goes on without asking
        // again.
        if (self->waitingStatusChanging) {
            self->waitingStatusChanging = false;
            KLVLogEventOnBothLoggers(KLVAnalyticsEventsTutorial::allowPushNotificationsSecondClick());
            KLVTutorialStepGoNext(*self);
            return;
        }
        KLVLogEventOnBothLoggers(KLVAnalyticsEventsTutorial::allowPushNotifications());
        // Set before the request, so a status change that arrives while the call is still running
        // already counts as the answer.
        self->waitingStatusChanging = true;
        if (self->interactor) self->interactor->requestPushNotifications();
    });
}

void KLVTutorialPushStepPresenter::didChangePushNotificationStatus() {
    // Any status change counts as the answer while waiting, a denial as much as a permission.
    // Without a pending request, for example when the status is first read, the page stays and is
    // only rebuilt.
    if (waitingStatusChanging) KLVTutorialStepGoNext(*this);
    std::weak_ptr<KLVTutorialPushStepPresenter> weak = weak_from_this();
    // The rebuild is scheduled whether or not the tutorial moved on, and the weak capture drops it
    // when the presenter is gone by then.
    dispatchAfter(kReloadDelay, MainQueue::shared(), [weak] {
        if (auto self = weak.lock()) self->p_reloadData();
    });
}

// ---- Assembly

std::shared_ptr<KLVTutorialPushStepViewController> KLVTutorialPushStepAssembly::viewTutorialPushStepForLastPage(
    bool lastPage) {
    return viewTutorialPushStepForLastPage(lastPage, YQRemoteNotificationCenter::sharedCenter());
}

std::shared_ptr<KLVTutorialPushStepViewController> KLVTutorialPushStepAssembly::viewTutorialPushStepForLastPage(
    bool lastPage, YQRemoteNotificationCenter& pushCenter) {
    auto view = std::make_shared<KLVTutorialPushStepViewController>();
    auto interactor = KLVTutorialPushStepInteractor::create(pushCenter);
    auto presenter =
        KLVWirePageModule<KLVTutorialPushStepViewInput, KLVTutorialPushStepRouter, KLVTutorialPushStepPresenter>(view, interactor);
    // Must be set before the view loads, since loading builds the rows and the close title depends
    // on it.
    presenter->isLastPage = lastPage;
    return view;
}

}  // namespace kelvra
