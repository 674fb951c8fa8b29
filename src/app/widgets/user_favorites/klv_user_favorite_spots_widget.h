#pragma once
// The favourite spots of another user: a spots-list widget that loads the user named by its query
// from the backend on every reload and shows one message row instead of the list when the user
// has none or the load fails. A selected row opens its spot or station through the router.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/spots_list/klv_spots_widget_presenter.h"
#include "platform/foundation/error.h"

namespace kelvra {

class ViewController;

// What the user favourites interactor adds to the spots-list interactor output.
class KLVUserFavoriteSpotsWidgetInteractorOutput {
public:
    virtual ~KLVUserFavoriteSpotsWidgetInteractorOutput() = default;
    virtual void didFailLoadingWithError(const Error& error) = 0;
    virtual void didLoadEmptySpotsList() = 0;
};

class KLVUserFavoriteSpotsWidgetInteractor : public KLVSpotsWidgetInteractor {
public:
    using FavoritesCompletion =
        std::function<void(const std::optional<std::vector<KLVSpotViewModel>>& spots, const std::optional<Error>& error)>;
    // The user's favourite spots from the backend, answered on the main queue; empty: the public
    // profile service's.
    using FavoritesLoader = std::function<void(const std::string& userID, FavoritesCompletion completion)>;

    KLVUserFavoriteSpotsWidgetInteractor(Services services, FavoritesLoader loadFavorites);

    std::weak_ptr<KLVUserFavoriteSpotsWidgetInteractorOutput> favoritesOutput;

    void reloadSpots() override;

private:
    FavoritesLoader loadFavorites_;
};

class KLVUserFavoriteSpotsWidgetPresenter : public KLVSpotsWidgetPresenter,
                                            public KLVUserFavoriteSpotsWidgetInteractorOutput {
public:
    static std::shared_ptr<KLVUserFavoriteSpotsWidgetPresenter> create(
        std::shared_ptr<KLVUserFavoriteSpotsWidgetInteractor> interactor, std::shared_ptr<KLVSpotsWidgetRouterInput> router);

    using KLVSpotsWidgetPresenter::KLVSpotsWidgetPresenter;

    void didFailLoadingWithError(const Error& error) override;
    void didLoadEmptySpotsList() override;
};

class KLVUserFavoriteSpotsWidgetAssembly {
public:
    // No reports and no wind-alert marks; the router's host is `parent`.
    std::shared_ptr<KLVUserFavoriteSpotsWidgetPresenter> userFavoriteSpotsWidgetWithParentViewController(
        ViewController* parent, KLVUserFavoriteSpotsWidgetInteractor::FavoritesLoader loadFavorites = {});
};

}  // namespace kelvra
