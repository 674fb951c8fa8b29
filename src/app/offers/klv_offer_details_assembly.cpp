/*
 * Assembles and runs the offer details screen. The view's load event makes the presenter ask the
 * interactor for the offer; the interactor reports it back with any cached address, and the
 * presenter turns each report into rows on a later main queue turn. Opening or closing the
 * contacts, and an update from the edit form, go through the same load, so the rows are rebuilt in
 * one place. The view owns the presenter, which owns the interactor, router and callbacks handler;
 * references in the other direction are weak.
 */
#include "app/offers/klv_offer_details_assembly.h"

#include "app/analytics/klv_log.h"
#include "app/core/yq_session.h"
#include "app/data/klv_stored_spots_geocoder.h"
#include "app/form/cells/components/klv_link_cell.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/cells/images/klv_map_pins_cell.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/offers/klv_special_offer_service.h"
#include "app/offers/klv_tags_cell.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "platform/foundation/dispatch.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

// ---- Interactor

KLVAddressCache& KLVOfferDetailsInteractor::addressCache() const {
    // Reading through the updater's own cache lets a finished look-up be found by the same call
    // that missed before it.
    return addressCacheUpdater ? addressCacheUpdater->addressCache() : KLVAddressCache::sharedInstance();
}

bool KLVOfferDetailsInteractor::isEditable() const {
    // A verified offer, or one without an author, is not editable whoever is signed in.
    if (offer_.isVerified || !offer_.userID) return false;
    // An injected source replaces the session completely: if it returns none, the session is not
    // asked and the offer is not editable.
    const auto me = currentUserID ? currentUserID() : YQSession::session()->userID();
    return me && *me == *offer_.userID;
}

void KLVOfferDetailsInteractor::loadOffer() {
    if (!didIncrement_) {
        // Set before the request and not reset on failure, so a failed count is logged but not
        // repeated by later loads, such as those from toggling the contacts.
        didIncrement_ = true;
        if (offerService) {
            const std::string offerID = offer_.offerID.value_or("");
            // The failure block holds its own copy of the identifier, so it can log without the
            // interactor being alive.
            offerService->incrementViewCountForOfferID(offerID, nullptr, [offerID](const Error& error) {
                KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[ERROR] Increment view count for offer %@ %@", offerID,
                              error.description);
            });
        }
    }
    const LocationCoordinate2D business{offer_.businessLat, offer_.businessLon};
    address_ = addressCache().addressForCoordinate(business);
    // This first report goes out even without an address, so the screen need not wait for the
    // look-up.
    if (auto out = output.lock()) out->didLoadOffer(offer_, address_);
    if (address_ || !addressCacheUpdater) return;
    std::weak_ptr<KLVOfferDetailsInteractor> weak = weak_from_this();
    // The errors are ignored: the second report is sent either way, with no address if the cache
    // still lacks one. A later load then tries the look-up again.
    addressCacheUpdater->loadAddressesForLocations({Location(business)}, [weak, business](std::vector<Error>) {
        auto self = weak.lock();
        if (!self) return;
        self->address_ = self->addressCache().addressForCoordinate(business);
        if (auto out = self->output.lock()) out->didLoadOffer(self->offer_, self->address_);
    });
}

// ---- Router

void KLVOfferDetailsRouter::presentEditOffer(const KLVSpecialOffer& offer,
                                             std::weak_ptr<KLVAddOfferModuleDelegate> detailsModule) {
    auto handler = transitionHandler.lock();
    auto* navigation = handler ? handler->navigationController() : nullptr;
    // Without a live handler inside a navigation controller there is nowhere to push, so the form
    // is not even created.
    if (!navigation) return;
    auto screen = KLVAddOfferAssembly().viewAddOffer();
    // The form gets its offer and delegate before the push, so it is already filled in when it
    // goes on screen.
    if (auto input = screen->moduleInput.lock()) {
        input->configureWithOffer(offer, std::nullopt);
        input->setDelegate(std::move(detailsModule));
    }
    navigation->pushViewController(screen, true);
}

// ---- Presenter

void KLVOfferDetailsPresenter::reload() {
    // Setting the contacts state and the builder's blocks after this call still works, because the
    // report only queues the building of rows for a later turn.
    interactor->loadOffer();
    contactsIsOpen_ = true;
    std::weak_ptr<KLVOfferDetailsPresenter> weak = weak_from_this();
    // The builder is a member of the presenter, so a strong capture here would make the presenter
    // keep itself alive.
    viewModelsBuilder.open = [weak] {
        if (auto self = weak.lock()) self->displayContacts();
    };
    viewModelsBuilder.close = [weak] {
        if (auto self = weak.lock()) self->hideContacts();
    };
}

void KLVOfferDetailsPresenter::displayContacts() {
    contactsIsOpen_ = true;
    interactor->loadOffer();
}

void KLVOfferDetailsPresenter::hideContacts() {
    contactsIsOpen_ = false;
    interactor->loadOffer();
}

void KLVOfferDetailsPresenter::didLoadOffer(const KLVSpecialOffer& offer, const std::optional<std::string>& address) {
    // Always a later turn: the rows see the contacts state set after the load started.
    std::weak_ptr<KLVOfferDetailsPresenter> weak = weak_from_this();
    // The offer and address are captured by value because the references end with this call, while
    // the contacts state is read when the block runs.
    MainQueue::shared().async([weak, offer, address] {
        auto self = weak.lock();
        if (!self) return;
        auto rows = self->viewModelsBuilder.buildViewModelsForSpecialOffer(offer, address, self->contactsIsOpen_);
        // Handlers go in before the rows reach the view, so no row is shown without its callbacks.
        if (self->callbacksHandler) self->callbacksHandler->injectHandlersToViewModels(rows);
        auto screen = self->view.lock();
        if (!screen) return;
        screen->setViewModels(rows);
        screen->setEditButtonHidden(!self->interactor->isEditable());
    });
}

void KLVOfferDetailsPresenter::didPressOnEditButton() {
    if (router) router->presentEditOffer(interactor->offer(), weak_from_this());
}

void KLVOfferDetailsPresenter::addOfferModuleDidUpdateOffer(KLVAddOfferModuleInput&, const KLVSpecialOffer& offer) {
    // The new offer must be stored before the reload, which reads it from the interactor. The
    // interactor stays the same, so the view is not counted again, and the contacts return to
    // open.
    configureWithOffer(offer);
    reload();
}

// ---- View

KLVOfferDetailsViewController::KLVOfferDetailsViewController() { KLVBaseFormViewController::setTitle(""); }

void KLVOfferDetailsViewController::configureWithOffer(const KLVSpecialOffer& offer) {
    if (auto presenter = moduleInput.lock()) presenter->configureWithOffer(offer);
}

void KLVOfferDetailsViewController::setViewModels(const std::vector<KLVBaseViewModelPtr>& viewModels) {
    // The base gets its own copy of the list; the row objects themselves are shared with the
    // presenter.
    KLVBaseFormViewController::setViewModels(std::vector<KLVBaseViewModelPtr>(viewModels));
}

void KLVOfferDetailsViewController::setEditButtonHidden(bool hidden) {
    // Each rebuild of the rows calls this, so an unchanged state returns early and keeps the
    // existing button.
    if (hidden == editButtonHidden_) return;
    editButtonHidden_ = hidden;
    if (hidden) {
        navigationItem().setRightBarButtonItem(nullptr);
        return;
    }
    std::weak_ptr<KLVOfferDetailsPresenter> weak = output;
    navigationItem().setRightBarButtonItem(BarButtonItem::withTitle("Edit", BarButtonItem::Style::Plain, [weak](BarButtonItem&) {
        if (auto presenter = weak.lock()) presenter->didPressOnEditButton();
    }));
}

void KLVOfferDetailsViewController::viewDidLoad() {
    setAllowCollectionViewUnderNavBar(false);
    KLVBaseFormViewController::viewDidLoad();
    // Matches a bar without the button, so the first call with false installs it.
    editButtonHidden_ = true;
    view()->setBackgroundColor(Color::whiteColor());
    if (collectionView()) collectionView()->setBackgroundColor(Color::whiteColor());
    if (bgGradientLayer()) bgGradientLayer()->setHidden(true);
    // The row kinds are registered before the ready event below, so the builder knows them when
    // the first rows arrive. Another kind of builder skips the registration.
    if (auto builder = std::dynamic_pointer_cast<KLVFormSectionControllerBuilder>(ddm()->sectionControllerBuilder())) {
        builder->registerSectionControlerClass<KLVMapPinsSectionController, KLVMapPinsViewModel>();
        builder->registerSectionControlerClass<KLVLinkSectionController, KLVLinkViewModel>();
        builder->registerSectionControlerClass<KLVButtonSectionController, KLVButtonViewModel>();
        builder->registerCellClass<KLVTagsCell, KLVTagsViewModel>("KLVTagsCell");
        builder->registerSectionControlerClass<KLVTagsSectionController, KLVTagsViewModel>();
        builder->registerSectionControlerClass<KLVThrobberSectionController, KLVThrobberViewModel>();
    }
    if (output) output->didTriggerViewReadyEvent();
}

void KLVOfferDetailsViewController::viewWillAppear(bool animated) {
    KLVBaseFormViewController::viewWillAppear(animated);
    const auto theme = KLVAppTheme::colorTheme();
    // Only the main theme changes the bar type; with another theme, or none, it stays as the base
    // class left it.
    if (theme && theme->type == KLVColorThemeType::Main) setNavBarType(1);
}

// ---- Assembly

std::shared_ptr<KLVOfferDetailsViewController> KLVOfferDetailsAssembly::viewOfferDetails() const {
    auto view = std::make_shared<KLVOfferDetailsViewController>();
    auto interactor = std::make_shared<KLVOfferDetailsInteractor>();
    // The updater works on the shared address cache, so an address found for one details screen
    // can serve the next without a look-up.
    interactor->addressCacheUpdater = std::make_shared<KLVAddressCacheUpdater>(
        geocoder_ ? geocoder_ : std::make_shared<KLVStoredSpotsGeocoder>(), KLVAddressCache::sharedInstance());
    auto router = std::make_shared<KLVOfferDetailsRouter>();
    router->transitionHandler = view;
    auto presenter = std::make_shared<KLVOfferDetailsPresenter>();
    presenter->view = view;
    presenter->interactor = interactor;
    presenter->callbacksHandler = KLVOfferDetailsCallbacksHandler::initWithViewController(view);
    presenter->router = router;
    // Weak on the interactor's side, since the presenter already owns the interactor and a strong
    // link would form a cycle.
    interactor->output = presenter;
    interactor->offerService = service_ ? service_ : KLVSpecialOfferService::sharedInstance();
    // This is the strong link that keeps the whole module alive: whoever holds the returned view
    // holds the rest, and releasing it releases them.
    view->output = presenter;
    view->moduleInput = presenter;
    return view;
}

}  // namespace kelvra
