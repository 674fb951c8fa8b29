/*
 * Sets up the forecast list when the view loads and passes the user's actions on. Loading installs
 * the pinning layout, the refresh control and, if the experiment flags and the visit count allow
 * it, a floating button, and then tells the presenter that the view is ready. A pull on the list
 * asks the presenter for new data, and didEndLoading ends the animation; a tap on the button is
 * handled here by scrolling. The layout asks back which row to pin and which row ends the pinning,
 * and the view model's identifier gives the answer.
 */
#include "app/spot/forecast/klv_spot_forecast_view_controller.h"

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/core/yq_session.h"
#include "app/spot/forecast/klv_spot_forecast_identifiers.h"
#include "app/styles/app_theme.h"
#include "app/styles/images.h"
#include "platform/ui/application.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

void KLVSpotForecastViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();

    layout_ = std::make_shared<KLVPinnedCollectionViewLayout>();
    layout_->disableOverscrollingForFirstItem = true;
    // The lock succeeds only while a shared owner holds the screen; without one the layout gets no
    // delegate to ask about pinning.
    if (auto self = std::dynamic_pointer_cast<KLVSpotForecastViewController>(weak_from_this().lock()))
        layout_->setLayoutDelegate(std::shared_ptr<KLVPinnedCollectionViewLayoutDelegate>(self));
    if (const auto& list = collectionView()) {
        list->setCollectionViewLayout(layout_);
        list->setShowsVerticalScrollIndicator(false);
    }

    setUpRefreshControl();

    const KLVABTestingServiceInterface& ab =
        abTestingService ? *abTestingService : KLVABTestingService::sharedInstance();
    const bool scrollOnSpot = ab.abScrollOnSpot();
    p_setIdentity(kScrollOnSpotProperty, scrollOnSpot ? "1" : "0");

    auto yq = session ? session : YQSession::session();
    // Counted before it is read below, so the number passed to isEnabled includes this screen. It
    // grows when a view loads, not when the same screen comes back into sight.
    yq->incrementNumberOfSpotViewControllerAppears();
    floatingButtonEnabled_ = KLVSpotForecastFloatingButton::isEnabled({scrollOnSpot, ab.abScrollOnSpotForced()},
                                                                      yq->numberOfSpotViewControllerAppears());
    if (floatingButtonEnabled_) setUpFloatingButton();

    // Comes last, so that the layout, the refresh control and the button are in place if the
    // presenter answers at once.
    if (output) output->didTriggerViewReadyEvent();
}

void KLVSpotForecastViewController::setUpRefreshControl() {
    refreshControl_ = View::create<RefreshControl>();
    const auto tint = KLVAppTheme::colorTheme()->mainTintColor;
    if (tint) {
        const Color color = tint->withAlpha(0.5);
        refreshControl_->setTintColor(color);
        refreshControl_->setSpinnerColor(color);
    }
    refreshControl_->setBackgroundColor(Color::clearColor());
    // The screen owns the control that keeps this action, so a strong capture would form a cycle
    // and hold the screen, and with it the presenter, in memory.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    refreshControl_->addAction(
        [weakSelf](Control&, unsigned) {
            auto self = std::dynamic_pointer_cast<KLVSpotForecastViewController>(weakSelf.lock());
            if (self && self->output) self->output->didRequestUpdateData();
        },
        ControlEvent::ValueChanged);
    if (const auto& list = collectionView()) list->setRefreshControl(refreshControl_);
}

void KLVSpotForecastViewController::setUpFloatingButton() {
    floatingButton_ = Button::withType(Button::Type::Custom);
    const auto theme = KLVAppTheme::colorTheme();
    floatingButton_->setImage(
        imageNamed(KLVSpotForecastFloatingButton::imageName(theme ? static_cast<std::int64_t>(theme->type) : 0),
                   std::nullopt),
        ControlState::Normal);
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    floatingButton_->addAction(
        [weakSelf](Control&, unsigned) {
            if (auto self = std::dynamic_pointer_cast<KLVSpotForecastViewController>(weakSelf.lock()))
                self->didPressOnFloatingButton();
        },
        ControlEvent::TouchUpInside);
    // A child of the screen's view rather than of the list, so it stays in place while the rows
    // scroll.
    view()->addSubview(floatingButton_);
}

void KLVSpotForecastViewController::viewWillLayoutSubviews() {
    KLVBaseFormViewController::viewWillLayoutSubviews();
    if (!floatingButtonEnabled_ || !floatingButton_) return;
    // Sized first, because the centre is worked out from the resulting size. Both are redone at
    // each layout pass, so the button follows a change of the view's frame.
    floatingButton_->sizeToFit();
    floatingButton_->setCenter(
        KLVSpotForecastFloatingButton::centerIn(view()->frame(), floatingButton_->frame().size));
}

void KLVSpotForecastViewController::viewWillAppear(bool animated) {
    KLVBaseFormViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
    Application::shared().setStatusBarHidden(false, false);
}

void KLVSpotForecastViewController::didPressOnFloatingButton() {
    p_logEvent(KLVSpotForecastFloatingButton::kTapEvent);
    const auto& list = collectionView();
    if (!list) return;
    const long sections = list->numberOfSections();
    // Without sections, or with an empty last one, there is no item to scroll to. With 3 sections
    // the target is item 0 of section 2.
    if (sections <= 0 || list->numberOfItemsInSection(sections - 1) <= 0) return;
    list->scrollToItemAtIndexPath(IndexPath::forItem(0, sections - 1), ScrollPosition::Bottom, true);
}

void KLVSpotForecastViewController::didEndLoading() {
    // The control is null until the view has loaded; a call before that does nothing.
    if (refreshControl_) refreshControl_->endRefreshing();
}

std::string KLVSpotForecastViewController::identifierAt(const IndexPath& indexPath) const {
    const auto& manager = ddm();
    if (!manager) return {};
    const auto viewModel = manager->viewModelForIndexPath(indexPath);
    return viewModel ? viewModel->identifier() : std::string();
}

bool KLVSpotForecastViewController::pinItemAtIndexPath(CollectionView&, CollectionViewLayout&,
                                                       const IndexPath& indexPath) {
    // Matched by identifier rather than by position, so rows may be added or removed above the bar
    // without a change here.
    return identifierAt(indexPath) == KLVSpotForecastIdentifiersEnum::kelvraBar();
}

bool KLVSpotForecastViewController::stopPinOnItemAtIndexPath(CollectionView&, CollectionViewLayout&,
                                                             const IndexPath& indexPath) {
    return identifierAt(indexPath) == KLVSpotForecastIdentifiersEnum::forecastUpdateTime();
}

void KLVSpotForecastViewController::p_logEvent(const std::string& name) {
    // A function set from outside replaces both loggers; the event is not sent twice.
    if (logEvent) {
        logEvent(name);
        return;
    }
    KLVLogEventOnBothLoggers(name);
}

void KLVSpotForecastViewController::p_setIdentity(const std::string& name, const std::string& value) {
    if (setIdentity) {
        setIdentity(name, value);
        return;
    }
    KLVSetIdentityOnBothLoggers(name, value);
}

}  // namespace kelvra
