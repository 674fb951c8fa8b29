/*
 * Shows the location page and turns the user's answer into a move to the next step. When the view
 * has loaded, the presenter reads the authorization status, has the builder choose the rows and
 * attaches the button handlers. Skip reports to the container directly; allow goes through the
 * interactor, which waits for one location-manager notification and then calls the presenter back
 * on the main thread. The view owns the presenter, which owns the interactor and router; the links
 * back are weak.
 */
#include "app/onboarding/tutorial/location/klv_tutorial_location_module.h"
#include "app/onboarding/tutorial/klv_tutorial_module_wiring.h"

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/core/yq_location_manager.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/styles/button_style.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/line_cell_style.h"
#include "app/styles/style_values.h"
#include "app/ui_foundation/gradient_views.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/image_view.h"

namespace kelvra {

// ---- Builder

std::vector<KLVBaseViewModelPtr> KLVTutorialLocationViewModelBuilder::viewModelsForAuthorizationStatus(
    std::int32_t status) const {
    auto header = KLVTutorialHeader(KLVTutorialLocationHeaderID, "allow_geolocation", "allow_geolocation_description",
                                    KLVDetailedLabelCellStyle::tutorialHeaderStyle());
    auto space = std::make_shared<KLVLineViewModel>();
    space->setIdentifier(KLVTutorialLocationSpaceID);
    space->style = KLVLineCellStyle::defaultEmptyStyle();
    std::vector<std::shared_ptr<KLVButtonViewModel>> buttons;
    // Status 0 gives skip and allow; a decided status, such as 2, gives skip alone. Both branches
    // use the same skip identifier, so one handler serves either layout.
    if (status == 0) {
        buttons = {KLVTutorialButton(KLVTutorialLocationSkipButtonID, "skip", KLVButtonCellStyle::tutorialSkipBorderStyle()),
                   KLVTutorialButton(KLVTutorialLocationNextButtonID, "allow_geolocation",
                                     KLVButtonCellStyle::tutorialNextStyle())};
    } else {
        buttons = {KLVTutorialButton(KLVTutorialLocationSkipButtonID, "skip", KLVButtonCellStyle::tutorialNextStyle())};
    }
    // The empty row must stay second: that is the position the layout stretches, which pushes the
    // buttons to the bottom.
    return {header, space, KLVButtonPairViewModel::buttonPairForButtons(buttons)};
}

// ---- View

std::shared_ptr<KLVTutorialStepInput> KLVTutorialLocationViewController::tutorialStepInput() const {
    return std::dynamic_pointer_cast<KLVTutorialStepInput>(output);
}

void KLVTutorialLocationViewController::p_setupBackground() {
    // Replaces the base painting instead of adding to it, because the map picture is the
    // background here.
    if (bgGradientLayer()) bgGradientLayer()->setHidden(true);
}

void KLVTutorialLocationViewController::p_didLoad() {
    // The picture must exist before the gradient, which is added as its subview. The ready event
    // comes last, so the presenter fills a screen whose background is in place.
    p_setupMap();
    p_setupGradientLayer();
    if (output) output->didTriggerViewReadyEvent();
}

void KLVTutorialLocationViewController::p_setupMap() {
    const KLVABTestingServiceInterface& ab = abTesting ? *abTesting : KLVABTestingService::sharedInstance();
    // Read once, so that the recorded property and the picture shown agree.
    const bool alternative = ab.abValueGeolock();
    KLVSetIdentityOnBothLoggers("ab_value_geolock", alternative ? "1" : "0");
    mapImageView_ = std::make_shared<ImageView>(imageNamed(alternative ? "tutorial_map_image_alt" : "tutorial_map_image"));
    mapImageView_->setContentMode(View::ContentMode::ScaleAspectFill);
    // Below the list's container, so the picture does not cover the rows.
    view()->insertSubviewBelow(mapImageView_, collectionViewContainerView().get());
}

void KLVTutorialLocationViewController::p_setupGradientLayer() {
    gradientShadowLayer_ = std::make_shared<GradientLayer>();
    gradientShadowLayer_->setStartPoint(Point(0.5, 0));
    gradientShadowLayer_->setEndPoint(Point(0.5, 1));
    // The three stops pair with the three colours below: black fades from 0.7 alpha at the top to
    // 0.2 at 30% of the height, then stays at 0.2. On a view 800 high the fade ends at 240.
    gradientShadowLayer_->setLocations({0, 0.3, 1});
    const Color black = Color::blackColor();
    gradientShadowLayer_->setColors({black.withAlpha(0.7), black.withAlpha(0.2), black.withAlpha(0.2)});
    gradientShadowLayer_->setBackgroundColor(Color::clearColor());
    gradientShadowLayer_->setAlpha(1);
    mapImageView_->addSubview(gradientShadowLayer_);
}

void KLVTutorialLocationViewController::viewDidLayoutSubviews() {
    KLVTutorialStepViewController::viewDidLayoutSubviews();
    // A layout pass may come before `p_didLoad` has made the picture. This one test covers the
    // gradient too, since both are made in the same step.
    if (!mapImageView_) return;
    mapImageView_->setFrame(view()->bounds());
    gradientShadowLayer_->setFrame(view()->bounds());
    mapImageView_->setClipsToBounds(true);
}

// ---- Interactor

KLVTutorialLocationInteractor::~KLVTutorialLocationInteractor() {
    // The registration is keyed by this object's address, so one still waiting for an answer must
    // be removed here.
    if (observing_) NotificationCenter::defaultCenter().removeObserver(this);
}

std::int32_t KLVTutorialLocationInteractor::locationAuthorizationStatus() const {
    // Without a manager the status counts as not determined, so the page offers both buttons.
    return locationManager ? locationManager->status() : 0;
}

void KLVTutorialLocationInteractor::requestLocationAuthorization() {
    // Registers before asking, so that an answer given at once is not missed. The flag allows one
    // registration at a time: two presses before an answer send two requests but add one observer.
    if (!observing_) {
        observing_ = true;
        std::weak_ptr<KLVTutorialLocationInteractor> weak = weak_from_this();
        NotificationCenter::defaultCenter().addObserver(this, kEventLocationManagerDidUpdateLocation,
                                                        [weak](const Notification&) {
                                                            if (auto self = weak.lock()) self->p_didChangeAuthStatus();
                                                        });
    }
    if (locationManager) locationManager->requestLocationAuthorization();
}

void KLVTutorialLocationInteractor::p_didChangeAuthStatus() {
    // One answer per registration: the flag is cleared before anything else happens, so a further
    // notification ends here and cannot move the tutorial twice.
    if (!observing_) return;
    observing_ = false;
    NotificationCenter::defaultCenter().removeObserver(this, kEventLocationManagerDidUpdateLocation);
    // The task takes the weak output rather than this object, so it does not depend on the
    // interactor living until the main thread runs it.
    std::weak_ptr<KLVTutorialLocationInteractorOutput> weakOutput = output;
    KLVRunOnMainThread([weakOutput] {
        if (auto out = weakOutput.lock()) out->didChangeAuthorizationStatus();
    });
}

// ---- Presenter

void KLVTutorialLocationPresenter::didTriggerViewReadyEvent() {
    // Must precede the reload, which returns early without a builder.
    viewModelBuilder = std::make_shared<KLVTutorialLocationViewModelBuilder>();
    p_reloadData();
}

void KLVTutorialLocationPresenter::p_reloadData() {
    auto shown = view.lock();
    if (!shown || !viewModelBuilder) return;
    const std::int32_t status = interactor ? interactor->locationAuthorizationStatus() : 0;
    shown->setViewModels(KLVMakeViewModelArray(viewModelBuilder->viewModelsForAuthorizationStatus(status)));
    // Handlers hold the presenter weakly: they do not keep it alive, and a press after it is gone
    // does nothing. Both are attached whatever the status; with one button shown, the allow
    // handler has no row to fire it.
    std::weak_ptr<KLVTutorialLocationPresenter> weak = weak_from_this();
    shown->on(KLVFormActionEnum::buttonDidPress(), KLVTutorialLocationSkipButtonID, [weak](const KLVFormActionOptionsPtr&) {
        auto self = weak.lock();
        if (!self) return;
        KLVLogEventOnBothLoggers(KLVAnalyticsEventsTutorial::skipLocation());
        KLVTutorialStepGoNext(*self);
    });
    shown->on(KLVFormActionEnum::buttonDidPress(), KLVTutorialLocationNextButtonID, [weak](const KLVFormActionOptionsPtr&) {
        auto self = weak.lock();
        if (!self) return;
        KLVLogEventOnBothLoggers(KLVAnalyticsEventsTutorial::allowLocations());
        // Does not move on here; the step ends when the interactor reports the change.
        if (self->interactor) self->interactor->requestLocationAuthorization();
    });
}

// The new status is not looked at: granting and refusing lead to the same next page.
void KLVTutorialLocationPresenter::didChangeAuthorizationStatus() { KLVTutorialStepGoNext(*this); }

// ---- Assembly

std::shared_ptr<KLVTutorialLocationViewController> KLVTutorialLocationAssembly::viewTutorialLocation() {
    return viewTutorialLocation(YQLocationManager::manager());
}

std::shared_ptr<KLVTutorialLocationViewController> KLVTutorialLocationAssembly::viewTutorialLocation(
    std::shared_ptr<YQLocationManager> locationManager) {
    auto view = std::make_shared<KLVTutorialLocationViewController>();
    auto interactor = std::make_shared<KLVTutorialLocationInteractor>();
    interactor->locationManager = std::move(locationManager);
    // The returned presenter can be dropped because the view's `output` now owns it; holding the
    // view keeps the whole module alive.
    KLVWirePageModule<KLVTutorialLocationViewInput, KLVTutorialLocationRouter, KLVTutorialLocationPresenter>(view, interactor);
    return view;
}

}  // namespace kelvra
