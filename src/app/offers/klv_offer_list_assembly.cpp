/*
 * Builds and runs a screen that lists special offers, either by a filter around a spot or those of
 * the session's user. The view passes its events to the presenter, the presenter asks the
 * interactor for pages, and the interactor reports them back with the address cache. The presenter
 * then rebuilds the rows and binds their taps, while the router pushes further screens. The view
 * owns the presenter, and the references back to it are weak. Configuring stores the mode without
 * loading, so it belongs before the view-ready event that starts the first load.
 */
#include "app/offers/klv_offer_list_assembly.h"

#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/core/yq_session.h"
#include "app/data/klv_stored_spots_geocoder.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/images/klv_map_pins_cell.h"
#include "app/offers/klv_add_offer_module.h"
#include "app/offers/klv_offer_details_assembly.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/style_values.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {
namespace {
// Each event goes to both loggers, and a logger that does not exist is skipped.
void logOfferListEvent(const std::string& name) {
    if (auto logger = KLVEventLoggerNew::logger()) logger->logEvent(name);
    if (auto logger = KLVEventLogger::logger()) logger->logEvent(name);
}
}  // namespace

// ---- Interactor

KLVOfferListInteractor::KLVOfferListInteractor(std::shared_ptr<KLVSpecialOfferServiceInterface> service,
                                               std::shared_ptr<KLVAddressCacheUpdater> addressUpdater)
    : service_(std::move(service)), addressUpdater_(std::move(addressUpdater)) {}

KLVAddressCache& KLVOfferListInteractor::addressCache() const {
    return addressUpdater_ ? addressUpdater_->addressCache() : KLVAddressCache::sharedInstance();
}

// The loader is created on first use and again after each reset, and it is kept between pages so
// that it can continue where it stopped. Without a filter the offers are those of the session's
// user, with an empty ID when the session has none.
void KLVOfferListInteractor::loadNextOffers() {
    if (!loader_) {
        loader_ = KLVSpecialOffersOffsetListLoader::create(service_);
        loader_->delegate = weak_from_this();
    }
    if (filter_) {
        loader_->loadNextOffersForFilter(*filter_);
    } else {
        loader_->loadNextOffersByUserID(YQSession::session()->userID().value_or(""));
    }
}

// Pages of the old filter must not mix with the new ones, so the loader and the cached offers go
// too. Nothing is loaded until loadNextOffers is called.
void KLVOfferListInteractor::setFilter(const std::optional<KLVSpecialOfferFilter>& filter) {
    filter_ = filter;
    resetLoader();
}

void KLVOfferListInteractor::resetLoader() {
    // Someone else may still hold the old loader during a request; without its delegate it can no
    // longer report here.
    if (loader_) loader_->delegate.reset();
    loader_.reset();
    offersCache_.clear();
}

std::optional<KLVSpecialOffer> KLVOfferListInteractor::offerForId(const std::string& offerID) const {
    auto found = offersCache_.find(offerID);
    if (found == offersCache_.end()) return std::nullopt;
    return found->second;
}

void KLVOfferListInteractor::offersListLoaderDidLoadOffers(KLVSpecialOffersOffsetListLoader& loader,
                                                           const std::vector<KLVSpecialOffer>& offers) {
    // A report from a loader that has since been replaced is ignored, otherwise its offers would
    // land in the new list.
    if (&loader != loader_.get()) return;
    if (addressUpdater_) {
        std::vector<Location> locations;
        for (const KLVSpecialOffer& offer : offers) {
            locations.emplace_back(LocationCoordinate2D{offer.businessLat, offer.businessLon});
        }
        std::weak_ptr<KLVOfferListInteractor> weak = weak_from_this();
        std::weak_ptr<KLVSpecialOffersOffsetListLoader> reporting = loader_;
        // The offers are copied because the addresses may arrive after the caller's vector is
        // gone, and the weak pointers keep neither the interactor nor the loader alive. The errors
        // are not looked at: offers whose address failed are reported like the others.
        addressUpdater_->loadAddressesForLocations(locations, [weak, reporting, offers](std::vector<Error>) {
            auto self = weak.lock();
            // If another loader has taken over while the addresses were being looked up, the
            // comparison differs and the page is not reported again.
            if (!self || self->loader_ != reporting.lock()) return;
            if (auto out = self->output.lock()) out->didLoadOffers(offers, self->addressCache());
        });
    }
    // The cache gathers the offers of every page since the last reset, so a tap on a row from an
    // earlier page still finds its offer. Offers without an ID share the empty key, where the last
    // one stays.
    for (const KLVSpecialOffer& offer : offers) offersCache_[offer.offerID.value_or("")] = offer;
    // The page is reported at once with the addresses already cached, without waiting for the
    // lookup. The lookup's callback reports the same page again, so the receiver must cope with
    // seeing it twice.
    if (auto out = output.lock()) out->didLoadOffers(offers, addressCache());
}

void KLVOfferListInteractor::offersListLoaderDidFailLoadingOffers(KLVSpecialOffersOffsetListLoader& loader,
                                                                  const Error& error) {
    if (&loader != loader_.get()) return;
    if (auto out = output.lock()) out->didFailWithError(error);
}

// ---- Router

void KLVOfferListRouter::push(const std::shared_ptr<ViewController>& screen) const {
    // Without a living source screen, a navigation controller or a target screen the push does
    // nothing, and the caller is not told.
    auto handler = transitionHandler.lock();
    if (!handler || !screen) return;
    if (auto* navigation = handler->navigationController()) navigation->pushViewController(screen, true);
}

void KLVOfferListRouter::presentOfferDetails(const KLVSpecialOffer& offer) {
    auto screen = KLVOfferDetailsAssembly().viewOfferDetails();
    screen->configureWithOffer(offer);
    push(screen);
    logOfferListEvent("special_offer");
}

void KLVOfferListRouter::presentFilter(const KLVSpecialOfferFilter& filter,
                                       std::weak_ptr<KLVOffersFilterModuleOutput> delegate) {
    auto screen = KLVOffersFilterAssembly().viewOffersFilter();
    // The screen gets its filter and its output before it is pushed, so both are in place when it
    // appears. The output is passed on as a weak pointer, so the filter screen does not keep the
    // presenter alive through it.
    if (auto input = screen->moduleInput.lock()) {
        input->configureWithFilter(filter);
        input->setModuleOutput(std::move(delegate));
    }
    push(screen);
    logOfferListEvent("special_offers_filter");
}

void KLVOfferListRouter::presentAddOfferForSpotViewModel(const std::optional<KLVSpotViewModel>& spot) {
    auto screen = KLVAddOfferAssembly().viewAddOffer();
    if (auto input = screen->moduleInput.lock()) input->configureWithOffer(std::nullopt, spot);
    push(screen);
    logOfferListEvent("special_plus");
}

void KLVOfferListRouter::presentMyOfferList() {
    // A new assembly is needed for a second screen, because viewOfferList returns the same view on
    // repeated calls. The mode is set before the push, so the first load already asks for the
    // user's own offers.
    KLVOfferListAssembly assembly;
    auto screen = assembly.viewOfferList();
    screen->configureWithMyOffersList();
    push(screen);
}

// ---- Presenter

KLVOfferListPresenter::~KLVOfferListPresenter() {
    // The notification center outlives this presenter, so its observer is taken out here.
    if (offerUpdatedToken_) NotificationCenter::defaultCenter().removeObserver(offerUpdatedToken_);
}

// The spot is kept for later use: its coordinate goes to the row builder, and the spot itself to
// the add-offer screen. The filter is set even when there is no view to update.
void KLVOfferListPresenter::configureWithSpot(const KLVSpotViewModel& spot) {
    spot_ = spot;
    const KLVCoordinate2D c = spot.coordinate();
    interactor->setFilter(KLVSpecialOfferFilter::defaultFilterForCoordinate(c));
    if (!view) return;
    view->setTitle(localizedString("special_offers_title"));
    view->setFilterButtonsHidden(false);
    view->setMyOffersButtonHidden(false);
}

void KLVOfferListPresenter::configureWithMyOffersList() {
    spot_.reset();
    interactor->setFilter(std::nullopt);
    if (!view) return;
    view->setTitle(localizedString("flea_menu_my_offers"));
    view->setFilterButtonsHidden(true);
    view->setMyOffersButtonHidden(true);
}

std::optional<KLVCoordinate2D> KLVOfferListPresenter::spotCoordinate() const {
    if (!spot_) return std::nullopt;
    return spot_->coordinate();
}

void KLVOfferListPresenter::didTriggerViewReadyEvent() {
    std::weak_ptr<KLVOfferListPresenter> weak = weak_from_this();
    // The token check keeps a repeated ready event from registering a second observer, which would
    // reload the list twice per notification. The observer holds the presenter weakly, so the
    // destructor can still run and remove it.
    if (!offerUpdatedToken_) {
        offerUpdatedToken_ = NotificationCenter::defaultCenter().addObserverForName(
            KLVOfferUpdatedNotification, nullptr, nullptr, [weak](const Notification&) {
                if (auto self = weak.lock()) self->startOver();
            });
    }
    startOver();
}

// The order matters: the old rows and loader go first, then loadNextPage raises the loading flag,
// and the rebuild after it therefore shows the loading rows instead of an old page or error.
void KLVOfferListPresenter::startOver() {
    shownViewModels_.clear();
    interactor->resetLoader();
    loadNextPage();
    rebuildList();
}

void KLVOfferListPresenter::loadNextPage() {
    loading_ = true;
    lastError_.reset();
    interactor->loadNextOffers();
}

void KLVOfferListPresenter::didLoadOffers(const std::vector<KLVSpecialOffer>& offers, const KLVAddressCache& addressCache) {
    // Pages come on the main queue (the loader's contract), so the state is touched right here.
    loading_ = false;
    page_ = offers;
    // The cache is kept by address, not copied, so it must outlive the presenter's use of it;
    // later rebuilds see the addresses added meanwhile.
    addressCache_ = &addressCache;
    rebuildList();
}

void KLVOfferListPresenter::didFailWithError(const Error& error) {
    loading_ = false;
    lastError_ = error;
    rebuildList();
}

void KLVOfferListPresenter::didReachEndOfList() {
    // The loading flag stops a second request while a page is on its way, since the loading row
    // can be displayed more than once. The list is not rebuilt here, so the rows already shown
    // stay until the page or an error arrives.
    if (!loading_ && interactor->nextPageAvailable()) loadNextPage();
}

void KLVOfferListPresenter::viewDidAppear() {
    // The flag is set when the add-offer screen is opened, so the list reloads once on the way
    // back and not on every appearance.
    if (!reloadAfterDidAppear_) return;
    reloadAfterDidAppear_ = false;
    startOver();
}

void KLVOfferListPresenter::didPressOnFilterButton() {
    // The user's own list has no filter, so the button does nothing there.
    if (router && interactor->filter()) router->presentFilter(*interactor->filter(), weak_from_this());
}

void KLVOfferListPresenter::offersFilterModuleDidChangeFilter(KLVOffersFilterModuleInput&, const KLVSpecialOfferFilter& filter) {
    interactor->setFilter(filter);
    startOver();
    if (view) view->scrollToTop();
}

void KLVOfferListPresenter::didPressOnAddButton() {
    reloadAfterDidAppear_ = true;
    if (router) router->presentAddOfferForSpotViewModel(spot_);
}

void KLVOfferListPresenter::didPressOnMyOffersButton() {
    if (router) router->presentMyOfferList();
}

// The row hands over just an ID; the offer comes from the interactor's cache. An ID that is no
// longer cached, for instance after a reset, opens nothing.
void KLVOfferListPresenter::openOffer(const std::string& offerID) {
    const auto offer = interactor->offerForId(offerID);
    if (offer && router) router->presentOfferDetails(*offer);
}

void KLVOfferListPresenter::rebuildList() {
    std::vector<KLVBaseViewModelPtr> rows;
    // Loading wins over an error, and an error over the page. The first two branches leave
    // shownViewModels_ alone, so the rows of earlier pages are still there to be passed in when
    // the next page is built.
    if (loading_) {
        rows = builder.buildViewModelForLoadingWithSpotCoordinate(spotCoordinate());
    } else if (lastError_) {
        rows = builder.buildViewModelsForError(*lastError_, spotCoordinate());
    } else {
        rows = builder.buildViewModelsForSpecialOffers(page_, addressCache_ ? *addressCache_ : KLVAddressCache::sharedInstance(),
                                                       shownViewModels_, interactor->nextPageAvailable(), spotCoordinate());
        shownViewModels_ = rows;
    }
    // The presenter holds the callbacks handler, so a strong capture in these closures would form
    // a cycle and keep both alive for good.
    std::weak_ptr<KLVOfferListPresenter> weak = weak_from_this();
    callbacksHandler->didSelectPinCallback = [weak](const std::shared_ptr<KLVMapPinsViewModel>&,
                                                    const std::shared_ptr<KLVMapPinViewModel>& pin) {
        auto self = weak.lock();
        if (!self || !pin) return;
        // The spot's pin carries no offer and opens nothing.
        if (const auto* offer = std::any_cast<KLVSpecialOffer>(&pin->userData)) {
            if (self->router) self->router->presentOfferDetails(*offer);
        }
    };
    callbacksHandler->didPressOnActionInInfoBanner = [weak](const std::shared_ptr<KLVInfoBannerViewModel>& banner) {
        auto self = weak.lock();
        if (self && banner && banner->identifier() == KLVSpecialOfferListEmptyInfoBannerIdentifier) {
            self->didPressOnAddButton();
        }
    };
    callbacksHandler->injectHandlersToViewModels(rows);
    std::vector<std::string> offerIDs;
    for (const auto& row : rows) {
        // Offer rows alone become selectable, and their identifier must be the offer's ID, because
        // openOffer looks the offer up by it.
        if (std::dynamic_pointer_cast<KLVSpecialOfferCompactViewModel>(row)) offerIDs.push_back(row->identifier());
    }
    if (!view) return;
    view->setViewModels(rows);
    view->bindActions(
        offerIDs,
        [weak](const std::string& offerID) {
            if (auto self = weak.lock()) self->openOffer(offerID);
        },
        [weak] {
            if (auto self = weak.lock()) self->didReachEndOfList();
        });
}

// ---- View

KLVOfferListViewController::KLVOfferListViewController() { KLVBaseFormViewController::setTitle("Offers"); }

void KLVOfferListViewController::setFilterButtonsHidden(bool hidden) {
    // An unchanged value returns early, so the bar buttons are not recreated for nothing.
    if (hidden == filterButtonsHidden_) return;
    filterButtonsHidden_ = hidden;
    rebuildNavigationButtons();
}

void KLVOfferListViewController::setMyOffersButtonHidden(bool hidden) {
    if (hidden == myOffersButtonHidden_) return;
    myOffersButtonHidden_ = hidden;
    rebuildNavigationButtons();
}

void KLVOfferListViewController::rebuildNavigationButtons() {
    const auto theme = KLVAppTheme::colorTheme();
    const ColorRef tint = theme ? theme->mainTintColor : nullptr;
    auto makeButton = [&](const char* image, std::function<void()> action) {
        auto button = Button::withType(Button::Type::Custom);
        button->setFrame(Rect(0, 0, 30, 25));
        button->setImage(imageNamed(image, tint), ControlState::Normal);
        button->addAction([action = std::move(action)](Control&, unsigned) { action(); }, ControlEvent::TouchUpInside);
        return button;
    };
    navigationButtons_.clear();
    // With the my-offers entry hidden the menu would be left with adding alone, so a direct add
    // button takes its place.
    if (myOffersButtonHidden_) {
        navigationButtons_.push_back(makeButton("add_button_icon", [this] {
            if (output) output->didPressOnAddButton();
        }));
    } else {
        navigationButtons_.push_back(makeButton("more_button_icon", [this] { showMenu(); }));
    }
    if (!filterButtonsHidden_) {
        navigationButtons_.push_back(makeButton("offer_filter_icon", [this] {
            if (output) output->didPressOnFilterButton();
        }));
    }
    std::vector<std::shared_ptr<BarButtonItem>> items;
    for (const auto& button : navigationButtons_) items.push_back(BarButtonItem::withCustomView(button));
    navigationItem().setRightBarButtonItems(items);
}

void KLVOfferListViewController::showMenu() {
    // An action sheet on an iPad calls for a popover anchor, and none is set here, so the menu is
    // shown as an alert there.
    const bool pad = DeviceProfile::current().isPad();
    auto alert = AlertController::create(std::nullopt, std::nullopt,
                                         pad ? AlertController::Style::Alert : AlertController::Style::ActionSheet);
    std::weak_ptr<KLVOfferListPresenter> weak = output;
    alert->addAction(AlertAction::create(localizedString("flea_menu_add_offer"), AlertAction::Style::Default,
                                         [weak](AlertAction&) {
                                             if (auto p = weak.lock()) p->didPressOnAddButton();
                                         }));
    alert->addAction(AlertAction::create(localizedString("flea_menu_my_offers"), AlertAction::Style::Default,
                                         [weak](AlertAction&) {
                                             if (auto p = weak.lock()) p->didPressOnMyOffersButton();
                                         }));
    alert->addAction(AlertAction::create(localizedString("cancel"), AlertAction::Style::Cancel, nullptr));
    presentViewController(alert, true);
}

void KLVOfferListViewController::setViewModels(const std::vector<KLVBaseViewModelPtr>& viewModels) {
    KLVBaseFormViewController::setViewModels(std::vector<KLVBaseViewModelPtr>(viewModels));
}

void KLVOfferListViewController::bindActions(const std::vector<std::string>& selectableIDs,
                                             std::function<void(const std::string&)> select,
                                             std::function<void()> reachedEnd) {
    // If the view is not loaded yet, this runs viewDidLoad, whose ready event can rebuild and bind
    // the list from within. The loop below then drops those inner bindings before the new ones are
    // made.
    loadViewIfNeeded();
    const auto& bus = ddm()->actionBus();
    // Every rebuild binds again: drop the earlier bindings so that a tap opens one screen.
    for (const std::string& id : boundIDs_) bus->removeAllActionsForSenderID(id);
    boundIDs_ = selectableIDs;
    // The loading row is not selectable but has a binding too; listing it here lets the next call
    // remove it, or reachedEnd would run once per past rebuild.
    boundIDs_.push_back("loading");
    for (const std::string& id : selectableIDs) {
        on(KLVFormActionEnum::select(), id, [select, id](const KLVFormActionOptionsPtr&) { select(id); });
    }
    on(KLVFormActionEnum::willDisplay(), "loading", [reachedEnd](const KLVFormActionOptionsPtr&) { reachedEnd(); });
}

void KLVOfferListViewController::scrollToTop() {
    // An empty list has no item 0, so there is nothing to scroll to.
    if (collectionView() && !viewModels()->empty()) collectionView()->scrollToItemAtIndexPath(IndexPath::forItem(0, 0), 0, true);
}

void KLVOfferListViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    if (collectionView()) collectionView()->setBackgroundColor(Color::whiteColor());
    rebuildNavigationButtons();
    // This comes last because it starts the first load and puts rows into the view prepared above.
    if (output) output->didTriggerViewReadyEvent();
}

void KLVOfferListViewController::viewWillAppear(bool animated) {
    KLVBaseFormViewController::viewWillAppear(animated);
    // The bar belongs to the navigation controller and is shared with the other screens on its
    // stack, so its look is set again on each appearance.
    if (auto* navigation = navigationController()) {
        navigation->navigationBar().setTranslucent(false);
        const auto theme = KLVAppTheme::colorTheme();
        if (theme && theme->mainBgColor) navigation->navigationBar().setBarTintColor(*theme->mainBgColor);
    }
}

void KLVOfferListViewController::viewDidAppear(bool animated) {
    KLVBaseFormViewController::viewDidAppear(animated);
    if (output) output->viewDidAppear();
}

// ---- Assembly

std::shared_ptr<KLVOfferListViewController> KLVOfferListAssembly::viewOfferList() {
    // The assembly keeps the screen it built, so repeated calls return the same one with its
    // presenter and state.
    if (view_) return view_;
    view_ = std::make_shared<KLVOfferListViewController>();
    auto presenter = std::make_shared<KLVOfferListPresenter>();
    auto interactor = std::make_shared<KLVOfferListInteractor>(
        service_, std::make_shared<KLVAddressCacheUpdater>(geocoder_ ? geocoder_ : std::make_shared<KLVStoredSpotsGeocoder>(),
                                                           KLVAddressCache::sharedInstance()));
    auto router = std::make_shared<KLVOfferListRouter>();
    interactor->output = presenter;
    router->transitionHandler = view_;
    presenter->interactor = interactor;
    presenter->router = router;
    // The presenter gets a plain pointer because the view already owns it through output; a shared
    // pointer back would keep both alive. The interactor and the router live through the
    // presenter.
    presenter->view = view_.get();
    presenter->callbacksHandler = KLVOfferDetailsCallbacksHandler::initWithViewController(view_);
    view_->output = presenter;
    return view_;
}

}  // namespace kelvra
