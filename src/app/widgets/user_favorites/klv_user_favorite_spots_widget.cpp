/*
 * Turns one user's favourite spots into the rows of a spots list. A reload takes the user from the
 * current query and asks the loader; a non-empty answer goes to the inherited spot handling, while
 * an error or an empty answer goes to the presenter, which replaces the rows with one message. The
 * interactor therefore has two links to the same presenter, the inherited output and the
 * favourites one, and both are set at creation.
 */
#include "app/widgets/user_favorites/klv_user_favorite_spots_widget.h"

#include <set>

#include "app/accounts/service/klv_public_user_profile_service.h"
#include "app/widgets/spots_list/klv_spot_widget_router.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

KLVUserFavoriteSpotsWidgetInteractor::KLVUserFavoriteSpotsWidgetInteractor(Services services,
                                                                           FavoritesLoader loadFavorites)
    : KLVSpotsWidgetInteractor(std::move(services)), loadFavorites_(std::move(loadFavorites)) {
    if (!loadFavorites_) {
        loadFavorites_ = [](const std::string& userID, FavoritesCompletion completion) {
            KLVPublicUserProfileService::sharedInstance()->loadUserFavoriteSpotsForUserID(userID, std::move(completion));
        };
    }
}

// Does nothing unless the current query is of the favourites kind, since another kind carries no
// user to load. The callback holds the interactor weakly, so a pending request doesn't keep a
// closed widget alive.
void KLVUserFavoriteSpotsWidgetInteractor::reloadSpots() {
    const auto query = std::dynamic_pointer_cast<const KLVUserFavoriteSpotsWidgetQuery>(lastQuery());
    if (!query) return;
    std::weak_ptr<KLVUserFavoriteSpotsWidgetInteractor> weak =
        std::static_pointer_cast<KLVUserFavoriteSpotsWidgetInteractor>(shared_from_this());
    loadFavorites_(query->userID, [weak, query](const std::optional<std::vector<KLVSpotViewModel>>& spots,
                                                const std::optional<Error>& error) {
        // Queries are compared by pointer, not by content: a new query object for the same user
        // also makes the older answer stale.
        auto self = weak.lock();
        // An answer for a query the host has replaced since shows nothing.
        if (!self || self->lastQuery() != query) return;
        auto out = self->favoritesOutput.lock();
        // An error wins even if spots came with it, and a missing list without an error counts as
        // an empty one.
        if (error) {
            if (out) out->didFailLoadingWithError(*error);
        } else if (spots && !spots->empty()) {
            self->handleSpots(*spots, query->sortType());
        } else if (out) {
            out->didLoadEmptySpotsList();
        }
    });
}

std::shared_ptr<KLVUserFavoriteSpotsWidgetPresenter> KLVUserFavoriteSpotsWidgetPresenter::create(
    std::shared_ptr<KLVUserFavoriteSpotsWidgetInteractor> interactor, std::shared_ptr<KLVSpotsWidgetRouterInput> router) {
    auto presenter = std::make_shared<KLVUserFavoriteSpotsWidgetPresenter>(interactor, router, KLVSpotsWidgetEvents{},
                                                                           PlaceResolver{});
    // Set-up and linking wait until make_shared has returned, because the weak outputs need a
    // presenter that already has an owner.
    presenter->p_setUp();
    interactor->output = presenter;
    interactor->favoritesOutput = presenter;
    return presenter;
}

void KLVUserFavoriteSpotsWidgetPresenter::didFailLoadingWithError(const Error& error) {
    showViewModels(viewModelBuilder()->messageViewModelWithDescription(error.description));
}

void KLVUserFavoriteSpotsWidgetPresenter::didLoadEmptySpotsList() {
    showViewModels(viewModelBuilder()->messageViewModelWithDescription(localizedString("no_user_favorites")));
}

std::shared_ptr<KLVUserFavoriteSpotsWidgetPresenter>
KLVUserFavoriteSpotsWidgetAssembly::userFavoriteSpotsWidgetWithParentViewController(
    ViewController* parent, KLVUserFavoriteSpotsWidgetInteractor::FavoritesLoader loadFavorites) {
    KLVSpotsWidgetInteractor::Services services;
    // This loader calls neither callback, so no report answer ever reaches the rows.
    services.loadReports = [](const std::vector<std::string>&, KLVSpotsWidgetInteractor::ReportsSuccess,
                              KLVSpotsWidgetInteractor::ReportsFailure) {};
    services.windAlertSpotIDs = [] { return std::set<std::string>{}; };
    auto interactor = std::make_shared<KLVUserFavoriteSpotsWidgetInteractor>(std::move(services), std::move(loadFavorites));
    auto router = std::make_shared<KLVSpotsWidgetRouter>();
    // The parent must already be owned by a shared_ptr, or the weak link is empty.
    if (parent) router->transitionHandler = parent->weak_from_this();
    return KLVUserFavoriteSpotsWidgetPresenter::create(interactor, router);
}

}  // namespace kelvra
