/*
 * Passes loaded states on to the spots-list presenter and turns timer ticks and taps into calls on
 * the interactor and router. A state comes in through didLoadState, which either parks it while
 * the view is hidden or shows it and restarts both timers; the update timer asks the interactor
 * for a new load, whose states come back the same way. Callbacks given to the builder, timers and
 * menu hold the presenter weakly and do nothing once it is gone. The assembly at the end wires
 * interactor, router and presenter together and supplies the makers and row registrations.
 */
#include "app/widgets/favorites/klv_favorites_widget_presenter.h"

#include "app/core/klv_run_on_main_thread.h"
#include "app/form/cells/charts/klv_color_bar_cell.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/timer.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

std::shared_ptr<KLVFavoritesWidgetPresenter> KLVFavoritesWidgetPresenter::create(
    std::shared_ptr<KLVFavoritesWidgetInteractor> interactor, std::shared_ptr<KLVFavoritesWidgetRouter> router,
    KLVSpotsWidgetEvents events) {
    auto presenter = std::make_shared<KLVFavoritesWidgetPresenter>(std::move(interactor), std::move(router),
                                                                   std::move(events));
    // Set-up has to wait until make_shared has returned: p_weakSelf needs an owning shared_ptr,
    // and shared_from_this throws inside a constructor.
    presenter->p_setUp();
    return presenter;
}

// The base is initialised first and takes copies, so the three arguments are still whole when the
// members move from them.
KLVFavoritesWidgetPresenter::KLVFavoritesWidgetPresenter(std::shared_ptr<KLVFavoritesWidgetInteractor> interactor,
                                                         std::shared_ptr<KLVFavoritesWidgetRouter> router,
                                                         KLVSpotsWidgetEvents events)
    : KLVSpotsWidgetPresenter(interactor, router, events, {}),
      favoritesInteractor_(std::move(interactor)),
      favoritesRouter_(std::move(router)),
      favoritesEvents_(std::move(events)) {
    // Each missing logger is filled in separately, so one passed by the caller stays. The tap
    // handlers call both without a check. Only this class's copy is completed; the base received
    // the events as they were passed.
    if (!favoritesEvents_.logOld || !favoritesEvents_.logNew) {
        const auto application = KLVSpotsWidgetEvents::application();
        if (!favoritesEvents_.logOld) favoritesEvents_.logOld = application.logOld;
        if (!favoritesEvents_.logNew) favoritesEvents_.logNew = application.logNew;
    }
}

KLVFavoritesWidgetPresenter::~KLVFavoritesWidgetPresenter() {
    p_cancelUpdateTimer();
    p_cancelReloadTimer();
}

// Must not be called from the constructor or destructor, where no shared_ptr owns the object.
std::weak_ptr<KLVFavoritesWidgetPresenter> KLVFavoritesWidgetPresenter::p_weakSelf() {
    return std::static_pointer_cast<KLVFavoritesWidgetPresenter>(shared_from_this());
}

// The builder is also kept under its concrete type, because p_reloadViewModels needs
// actualizedMeteostationViewModels. The presenter owns the builder, so a strong capture in these
// callbacks would form a cycle and neither would be freed.
std::shared_ptr<KLVSpotsViewModelBuilder> KLVFavoritesWidgetPresenter::setupViewModelsBuilder() {
    favoritesBuilder_ = std::make_shared<KLVFavoritesWidgetViewModelsBuilder>();
    const auto weak = p_weakSelf();
    favoritesBuilder_->onRefreshButtonDidPressed = [weak] {
        if (auto self = weak.lock()) self->p_onRefreshButtonDidPressed();
    };
    favoritesBuilder_->onEmptyFavHeaderPressed = [weak] {
        if (auto self = weak.lock()) self->p_onEmptyFavHeaderPressed();
    };
    favoritesBuilder_->onLongPressCallback = [weak](const std::string& itemID) {
        if (auto self = weak.lock()) self->p_onLongPressOnSpotWithID(itemID);
    };
    return favoritesBuilder_;
}

void KLVFavoritesWidgetPresenter::setModuleOutput(std::weak_ptr<KLVSpotsWidgetModuleOutput> output) {
    // Copied before the move below; this copy is what p_reloadViewModels reports to.
    favoritesModuleOutput_ = output;
    KLVSpotsWidgetPresenter::setModuleOutput(std::move(output));
}

void KLVFavoritesWidgetPresenter::didLoadState(const KLVSpotsWidgetStatePtr& state) {
    // A parked state starts no timer. An update timer that is already running may still fire while
    // hidden, but its result is parked too, so the next 600 s begin when a state is shown.
    if (usePendingState_) {
        pendingState_ = state;
        return;
    }
    KLVSpotsWidgetPresenter::didLoadState(state);
    // Every shown state restarts the wait: with states at 0 s and 5 s, the reload comes at 605 s,
    // not at 600 s.
    p_scheduleUpdateTimer();
    p_scheduleReloadTimer();
}

void KLVFavoritesWidgetPresenter::viewWillDisappear() { usePendingState_ = true; }

void KLVFavoritesWidgetPresenter::viewWillAppear() {
    // Cleared before the state is handed over, or didLoadState would park it again. If the view is
    // hidden once more before the step below runs, that is just what happens, and the state waits
    // for the next appearance.
    usePendingState_ = false;
    if (!pendingState_) return;
    auto state = std::move(pendingState_);
    pendingState_ = nullptr;
    const auto weak = p_weakSelf();
    KLVRunOnMainThread([weak, state] {
        if (auto self = weak.lock()) self->didLoadState(state);
    });
}

// --- Timers.

namespace {

// Replaces the one-shot timer in `slot` with a new one that runs `step` on a live presenter.
void rescheduleFavoritesTimer(std::weak_ptr<Timer>& slot, double interval,
                              std::weak_ptr<KLVFavoritesWidgetPresenter> weak,
                              void (KLVFavoritesWidgetPresenter::*step)()) {
    // The slot is weak, so overwriting it would not stop the old timer; without this call both
    // would fire.
    if (auto timer = slot.lock()) timer->invalidate();
    slot = Timer::scheduled(interval, false, MainQueue::shared(), [weak, step] {
        if (auto self = weak.lock()) ((*self).*step)();
    });
}

void cancelFavoritesTimer(std::weak_ptr<Timer>& slot) {
    if (auto timer = slot.lock()) timer->invalidate();
    slot.reset();
}

}  // namespace

void KLVFavoritesWidgetPresenter::p_scheduleUpdateTimer() {
    rescheduleFavoritesTimer(updateTimer_, kUpdateInterval, p_weakSelf(), &KLVFavoritesWidgetPresenter::p_reloadForecasts);
}

void KLVFavoritesWidgetPresenter::p_cancelUpdateTimer() { cancelFavoritesTimer(updateTimer_); }

void KLVFavoritesWidgetPresenter::p_scheduleReloadTimer() {
    rescheduleFavoritesTimer(reloadTimer_, kReloadInterval, p_weakSelf(), &KLVFavoritesWidgetPresenter::p_reloadViewModels);
}

void KLVFavoritesWidgetPresenter::p_cancelReloadTimer() { cancelFavoritesTimer(reloadTimer_); }

void KLVFavoritesWidgetPresenter::p_reloadForecasts() {
    // Only the main queue locks the interactor: a worker that held it while the widget went away
    // would drop the last reference there, and the interactor would end off the main thread
    // (unsubscribing from a notification center and releasing services that may already be gone).
    std::weak_ptr<KLVFavoritesWidgetInteractor> interactor = favoritesInteractor_;
    // The timer is not restarted here; the states this load sends do that through didLoadState.
    MainQueue::shared().async([interactor] {
        if (auto strong = interactor.lock()) strong->loadForecastsAnimated(false);
    });
}

// Builds renewed rows from those on show and hands them to the module output, without asking the
// interactor for data.
void KLVFavoritesWidgetPresenter::p_reloadViewModels() {
    const auto shown = viewModels();
    const std::vector<KLVBaseViewModelPtr> rows(shown->begin(), shown->end());
    const auto renewed = favoritesBuilder_->actualizedMeteostationViewModels(rows);
    if (auto output = favoritesModuleOutput_.lock()) output->spotsWidgetDidRefreshViewModels(*this, KLVMakeViewModelArray(renewed));
    // The timer is one-shot, so it is started again here, even when there is no output. Ticks come
    // at 60 s and 120 s after a state; a new state at 90 s moves the second to 150 s.
    p_scheduleReloadTimer();
}

// --- User actions.

void KLVFavoritesWidgetPresenter::p_onRefreshButtonDidPressed() { favoritesInteractor_->loadForecastsAnimated(true); }

void KLVFavoritesWidgetPresenter::p_onEmptyFavHeaderPressed() {
    favoritesEvents_.logOld("main_tap_on_favorites_placeholder", nullptr);
    favoritesEvents_.logNew("main_tap_on_favorites_placeholder", nullptr);
    // Without a router the tap is still logged, but nothing opens.
    if (favoritesRouter_) favoritesRouter_->presentSearchFromView(nullptr);
}

void KLVFavoritesWidgetPresenter::p_onLongPressOnSpotWithID(const std::string& itemID) {
    // Read once, when the menu opens, so that title and action agree: a pinned item gets
    // "favorites_unpin" and an action that sets false, even if the pin changes while the menu is
    // up. An item no longer on show counts as not pinned.
    const bool pinned = favoritesInteractor_->isPinnedSpotWithID(itemID);
    const auto weak = p_weakSelf();
    if (!favoritesRouter_) return;
    favoritesRouter_->showLongPressActionSheetWithActionTitle(
        localizedString(pinned ? "favorites_unpin" : "favorites_pin"),
        [weak, itemID, pinned] {
            if (auto self = weak.lock()) self->p_setSpotWithID(itemID, !pinned);
        },
        [weak, itemID] {
            if (auto self = weak.lock()) self->p_deleteFromFavoritesSpotWithID(itemID);
        });
}

void KLVFavoritesWidgetPresenter::p_setSpotWithID(const std::string& itemID, bool pinned) {
    // The event is named after the new value: true logs "main_pin_spot".
    const char* event = pinned ? "main_pin_spot" : "main_unpin_spot";
    favoritesEvents_.logOld(event, nullptr);
    favoritesEvents_.logNew(event, nullptr);
    favoritesInteractor_->setSpotWithID(itemID, pinned);
}

void KLVFavoritesWidgetPresenter::p_deleteFromFavoritesSpotWithID(const std::string& itemID) {
    favoritesInteractor_->deleteFromFavoritesSpotWithID(itemID);
}

// --- Assembly.

std::shared_ptr<KLVFavoritesWidgetPresenter> KLVFavoritesWidgetAssembly::favoritesWidgetWithParentViewController(
    ViewController* parent) {
    if (!spotsCache_) spotsCache_ = std::make_shared<KLVSpotsCache>();
    KLVSpotsWidgetInteractor::Services services;
    services.spotsCache = spotsCache_;
    auto interactor = KLVFavoritesWidgetInteractor::create(std::move(services));
    auto router = std::make_shared<KLVFavoritesWidgetRouter>();
    // Held weakly, so the router does not keep the controller alive; with a null parent the
    // handler stays unset.
    if (parent) router->transitionHandler = parent->weak_from_this();
    auto presenter = KLVFavoritesWidgetPresenter::create(interactor, router);
    // Set last, since the presenter needs the interactor to be built first. The makers below set
    // configuration and query after this, when the output is in place.
    interactor->output = presenter;
    return presenter;
}

namespace {

// Built on first use and shared by both makers, so their widgets use the same spots cache.
KLVFavoritesWidgetAssembly& applicationFavoritesAssembly() {
    static KLVFavoritesWidgetAssembly assembly;
    return assembly;
}

}  // namespace

KLVApplicationWidgetFactory::Maker KLVFavoritesWidgetAssembly::favoritesMaker() {
    return [](ViewController* parent) -> std::shared_ptr<KLVMainWidgetInput> {
        auto widget = applicationFavoritesAssembly().favoritesWidgetWithParentViewController(parent);
        widget->setConfiguration(KLVSpotsWidgetConfiguration::favoriteWidgetConfiguration());
        widget->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
        return widget;
    };
}

// Differs from favoritesMaker in configuration and query alone; presenter, timers and menu are the
// same.
KLVApplicationWidgetFactory::Maker KLVFavoritesWidgetAssembly::popularInsteadOfFavoritesMaker() {
    return [](ViewController* parent) -> std::shared_ptr<KLVMainWidgetInput> {
        auto widget = applicationFavoritesAssembly().favoritesWidgetWithParentViewController(parent);
        widget->setConfiguration(KLVSpotsWidgetConfiguration::popularInsteadOfFavoritesWidgetConfiguration());
        widget->setQuery(KLVSpotsWidgetSearchQuery::popularWithType(0, 5));
        return widget;
    };
}

void KLVFavoritesWidgetAssembly::registerDefaultRows() {
    // The lambda runs when a registry is built, not during this call. Calling this twice would add
    // the registration twice.
    KLVFormSectionControllerBuilder::addDefaultRegistration([](KLVFormSectionControllerBuilder& builder) {
        KLVFavoriteSpotCompactCell::registerRow(builder);
        KLVFavoritesWidgetDaysCell::registerRow(builder);
        builder.registerCellClass<KLVColorBarCell, KLVColorBarViewModel>("KLVColorBarCell");
    });
}

}  // namespace kelvra
