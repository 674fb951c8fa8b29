/*
 * Connects the spot screen with its data, its router and the forecast module embedded in it. The
 * configuration feeds two paths: one sets up the forecast, the other has the interactor load or
 * receive the spot, which comes back through the load callback and fills the title and the star.
 * From then on, favourite notifications keep the star current, and menu choices are passed to the
 * router, the interactor or the forecast module.
 */
#include "app/spot/detail/klv_spot_presenter.h"

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_analytic_events.h"
#include "app/offline/klv_offline_settings_assembly.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/search/klv_favorite_manager.h"
#include "app/spot/detail/menu/klv_spot_menu_view_model.h"
#include "app/spot/detail/menu/klv_spot_title_view_model.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

KlvSpotPresenter::KlvSpotPresenter(std::shared_ptr<KlvSpotInteractorInput> interactor_,
                                   std::shared_ptr<KlvSpotRouterInput> router_, std::weak_ptr<KlvSpotViewInput> view_,
                                   KlvSpotModuleConfigPtr config_)
    : interactor(std::move(interactor_)), router(std::move(router_)), view(std::move(view_)), config(std::move(config_)) {}

KlvSpotPresenter::~KlvSpotPresenter() {
    // The observer block holds a bare pointer to this object, so it must not outlive it.
    if (observing_) environment.center().removeObserver(this);
}

// Returns a copy, or a blank spot with an empty id while nothing is loaded; callers test the id to
// tell the two apart.
KLVSpotViewModel KlvSpotPresenter::currentSpot() const {
    if (interactor && interactor->spot()) return *interactor->spot();
    return KLVSpotViewModel();
}

void KlvSpotPresenter::setupForecastSubmodule() {
    // Without a maker the forecast module gets empty services, and so does not use the container's
    // spot lookup.
    forecastSubmodule = makeForecastSubmodule ? makeForecastSubmodule() : KlvSpotForecastSubmodule::make({});
    if (config) {
        if (config->spotId()) {
            if (forecastSubmodule->configureWithSpotID) forecastSubmodule->configureWithSpotID(*config->spotId());
        } else if (config->coordinate()) {
            if (forecastSubmodule->configureWithCoordinate)
                forecastSubmodule->configureWithCoordinate(*config->coordinate(), config->name().value_or(""));
        }
    }
    // The module is configured before its screen is embedded, so it already knows what to show
    // when the view receives it.
    if (auto v = view.lock()) v->setFullsizeSubmodule(forecastSubmodule->viewController);
}

void KlvSpotPresenter::loadSpot() {
    if (!config || !interactor) return;
    if (config->spotId()) {
        interactor->loadSpot(*config->spotId());
    } else if (config->coordinate()) {
        // A point of the map needs no lookup. It is built here without an id, which later hides
        // the favourite button and leaves the menu without a wind alert. Setting it on the
        // interactor leads to the same load callback as a spot that was looked up.
        KLVSpotViewModel point;
        point.lat = config->coordinate()->latitude;
        point.lon = config->coordinate()->longitude;
        point.name = config->name().value_or("");
        point.simplifiedName = KLVSpotViewModel::simplifyName(point.name);
        point.type = KLVSpotViewModelTypeSpot;
        interactor->setSpot(point);
    }
}

// Runs for every spot the interactor stores, so it may run more than once; apart from starting the
// observer, each step is repeated with the new spot.
void KlvSpotPresenter::didLoadSpot(const KLVSpotViewModel& spot) {
    auto v = view.lock();
    if (!v) return;
    v->setTitleViewModel(std::make_shared<KlvSpotTitleViewModelFromSpot>(spot, environment.abTesting));
    // Only a spot with an id can be a favourite, so a free point of the map gets no star and no
    // tip.
    v->setIsShowFavoriteButton(!spot.ID.empty());
    v->setupNavigationBar();
    v->setIsFavorited(environment.favorited(spot));
    v->updateFavoriteButton();
    if (!spot.ID.empty()) {
        v->setFavoriteTip(KLVSpotTip::klv_favButtonTipForSpotWithId(spot.ID));
        v->showFavoriteTipIfNeeded();
    }
    const auto& ab = environment.ab();
    const std::pair<const char*, bool> flags[] = {{"ab_spot_fav_button_animation", ab.favButtonAnimation()},
                                                  {"ab_fave_hint_on_2nd_launch", ab.abSpotFavHintSecondLaunchEnabled()},
                                                  {"ab_fave_to_sharing", ab.abFaveToSharing()}};
    // The flags are sent as the texts 1 and 0, so an experiment that is off is still recorded
    // rather than left out.
    for (const auto& [name, on] : flags) environment.identity(name, on ? "1" : "0");
    observeFavorites();
}

void KlvSpotPresenter::observeFavorites() {
    // A second load must not register a second observer, or each change would be handled twice.
    if (observing_) return;
    observing_ = true;
    environment.center().addObserver(this, KLVFavoriteManager::kEventFavoriteChanged, [this](const Notification& n) {
        // A toggle names its favourite; a synchronisation's reply or a pin names none: anything may
        // have changed.
        std::optional<std::pair<std::string, std::int32_t>> changed;
        const auto& info = n.userInfo;
        if (info.is_object() && info.contains("itemID") && info["itemID"].is_string()) {
            const auto type = info.find("type");
            // A type that is missing or not an integer is read as the ordinary spot type, so a
            // notification carrying only an id still matches a spot.
            changed.emplace(info["itemID"].get<std::string>(),
                            type != info.end() && type->is_number_integer() ? type->get<std::int32_t>()
                                                                            : KLVSpotViewModelTypeSpot);
        } else if (auto model = n.objectAs<const KLVSpotViewModel>()) {
            changed.emplace(model->ID, model->type);
        }
        favoriteDidChange(changed);
    });
}

void KlvSpotPresenter::favoriteDidChange(const std::optional<std::pair<std::string, std::int32_t>>& changed) {
    const auto spot = currentSpot();
    if (spot.ID.empty()) return;
    // Types are compared only as spot or not spot. With spot A on screen, a change of A as a spot
    // passes, while a change of B, or of a non-spot that also has the id A, is ignored. A change
    // that names nothing always goes on to read the store.
    if (changed && (changed->first != spot.ID || (changed->second == KLVSpotViewModelTypeSpot) !=
                                                     (spot.type == KLVSpotViewModelTypeSpot))) {
        return;  // another favourite
    }
    p_showFavorited(environment.favorited(spot));
}

void KlvSpotPresenter::p_showFavorited(bool favorited) {
    auto v = view.lock();
    // Does nothing when the star already shows this state, so the notification and the direct call
    // after a toggle can both end here and the button is updated once.
    if (!v || v->isFavorited() == favorited) return;
    v->setIsFavorited(favorited);
    v->updateFavoriteButton();
}

void KlvSpotPresenter::toggleFavorite() {
    const auto spot = currentSpot();
    // The store announces the change as it makes it, and that already moved the star.
    const bool favorited = environment.toggle(spot);
    p_showFavorited(favorited);
    environment.log(favorited ? KLVAnalyticEventsSpotDetails::tapAddToFavorites()
                              : KLVAnalyticEventsSpotDetails::tapRemoveFromFavorites());
}

void KlvSpotPresenter::shareSpot() {
    if (router) router->shareSpot(currentSpot());
}

void KlvSpotPresenter::showSpotInfo() {
    environment.log(KLVAnalyticEventsSpotDetails::tapOnTitle());
    if (forecastSubmodule && forecastSubmodule->routeToSpotInfo) forecastSubmodule->routeToSpotInfo();
}

void KlvSpotPresenter::showMenu() {
    if (!router) return;
    // Stays null when there is no forecast module or it has no profile yet; the menu is built all
    // the same.
    KLVForecastTableProfile::Profile profile;
    if (forecastSubmodule && forecastSubmodule->currentProfile) profile = forecastSubmodule->currentProfile();
    // The favourites decide whether the menu offers removing the spot, not the spot's own copy.
    auto spot = currentSpot();
    // Changes the local copy only; the spot held by the interactor keeps its own flag.
    spot.favorited = environment.favorited(spot);
    KlvSpotMenuViewModelFromSpot menu(std::move(spot), interactor ? interactor->windAlert() : std::nullopt, profile,
                                      environment.abTesting);
    // The action sheet may answer after the screen has closed, so its handler must not keep the
    // presenter alive or assume it still exists.
    std::weak_ptr<KlvSpotPresenter> weak = weak_from_this();
    router->showActions(menu.actions(), [weak](const std::string& actionId) {
        if (auto self = weak.lock()) self->didSelectMenuOption(actionId);
    });
}

void KlvSpotPresenter::didSelectMenuOption(const std::string& optionId) {
    // An id that matches no option ends here, before anything is logged.
    const auto option = KlvSpotMenuOptionFromRawValue(optionId);
    if (!option) return;
    environment.log(KlvSpotMenuOptionEventName(*option));
    // The spot is read again at the time of the choice, so the action applies to what is loaded
    // now, not to the copy the menu was built from.
    const auto spot = currentSpot();
    const bool hasForecast = forecastSubmodule.has_value();
    switch (*option) {
        case KlvSpotMenuOption::share:
            if (router) router->shareSpot(spot);
            break;
        case KlvSpotMenuOption::unfavorite:
            // Goes through the same path as the star, so a second event for the favourite change
            // follows the menu event logged above.
            toggleFavorite();
            break;
        case KlvSpotMenuOption::map:
            if (hasForecast && forecastSubmodule->routeToMap) forecastSubmodule->routeToMap();
            break;
        case KlvSpotMenuOption::route:
            if (router && router->makeRouteRouter()) router->makeRouteRouter()->makeRouteToLocation(spot.coordinate());
            break;
        case KlvSpotMenuOption::offline: {
            auto container = router ? router->viewController() : nullptr;
            // The settings are pushed onto the stack of the screen, so outside a navigation
            // controller the choice has no effect.
            if (container && container->navigationController()) {
                container->navigationController()->pushViewController(
                    KLVOfflineSettingsAssembly().viewOfflineSettingsFromSpot(spot), true);
            }
            break;
        }
        case KlvSpotMenuOption::changeProfile:
            if (hasForecast && forecastSubmodule->routeToChangeProfile) forecastSubmodule->routeToChangeProfile();
            break;
        case KlvSpotMenuOption::history:
            if (router) router->showHistory(spot);
            break;
        case KlvSpotMenuOption::enableWindAlert:
            if (router) router->showWindAlertSettings(spot);
            break;
        case KlvSpotMenuOption::disableWindAlert:
            // The interactor switches off a stored alert only; with none stored for this spot,
            // nothing changes.
            if (interactor) interactor->disableWindAlert();
            break;
        case KlvSpotMenuOption::specialOffers:
            if (router) router->showOffers(spot);
            break;
    }
}

}  // namespace kelvra
