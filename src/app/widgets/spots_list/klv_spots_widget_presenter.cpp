/*
 * Stands between the interactor that loads spots and the host that shows rows. Each state that
 * arrives is stored and turned into rows by the view model builder, and the widget output is then
 * told to read them. Taps come back through handlers on the rows and leave through the module
 * output or the router. The last state and the builder's expanded flag are all a rebuild needs, so
 * toggling the list loads nothing. The builder exists only after `p_setUp`, which therefore has to
 * run before a configuration or a state is handed in.
 */
#include "app/widgets/spots_list/klv_spots_widget_presenter.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_analytic_events.h"
#include "app/form/klv_form_action.h"
#include "app/root/klv_app_link.h"
#include "app/search/klv_apple_places_search_service.h"
#include "app/search/klv_spot_compact_cell.h"

namespace kelvra {

std::shared_ptr<KLVSpotsWidgetPresenter> KLVSpotsWidgetPresenter::create(
    std::shared_ptr<KLVSpotsWidgetInteractorInput> interactor, std::shared_ptr<KLVSpotsWidgetRouterInput> router,
    KLVSpotsWidgetEvents events, PlaceResolver resolvePlace) {
    auto presenter = std::make_shared<KLVSpotsWidgetPresenter>(std::move(interactor), std::move(router),
                                                               std::move(events), std::move(resolvePlace));
    // Setup can't move into the constructor: `weak_from_this` is still empty there, so the
    // callbacks would never reach the presenter, and the virtual `setupViewModelsBuilder` would
    // not reach a subclass's override. `create` makes this exact class, so a subclass has to call
    // `p_setUp` itself once it is owned.
    presenter->p_setUp();
    return presenter;
}

KLVSpotsWidgetPresenter::KLVSpotsWidgetPresenter(std::shared_ptr<KLVSpotsWidgetInteractorInput> interactor,
                                                 std::shared_ptr<KLVSpotsWidgetRouterInput> router,
                                                 KLVSpotsWidgetEvents events, PlaceResolver resolvePlace)
    : interactor_(std::move(interactor)),
      router_(std::move(router)),
      events_(std::move(events)),
      resolvePlace_(std::move(resolvePlace)) {
    // Each logger is filled in separately, so a caller may replace just one. Later code calls both
    // without checking them.
    if (!events_.logOld || !events_.logNew) {
        const auto application = KLVSpotsWidgetEvents::application();
        if (!events_.logOld) events_.logOld = application.logOld;
        if (!events_.logNew) events_.logNew = application.logNew;
    }
    if (!resolvePlace_) {
        // The default resolver drops the service's error, so the block has only the optional place
        // to go by.
        resolvePlace_ = [](const std::string& name, std::function<void(const std::optional<KLVSpotViewModel>&)> block) {
            KLVApplePlacesSearchService::sharedInstance().spotForSuggestion(
                name, [block = std::move(block)](const std::optional<KLVSpotViewModel>& spot,
                                                 const std::optional<Error>&) { block(spot); });
        };
    }
}

std::shared_ptr<KLVSpotsViewModelBuilder> KLVSpotsWidgetPresenter::setupViewModelsBuilder() {
    return std::make_shared<KLVSpotsViewModelBuilder>();
}

void KLVSpotsWidgetPresenter::p_setUp() {
    viewModelBuilder_ = setupViewModelsBuilder();
    // The builder belongs to the presenter and holds these callbacks; a strong capture would make
    // a cycle and neither would be freed.
    std::weak_ptr<KLVSpotsWidgetPresenter> weak = weak_from_this();
    viewModelBuilder_->onMoreButtonCallback = [weak] {
        if (auto self = weak.lock()) self->didPressMoreButton();
    };
    viewModelBuilder_->onEmptyButtonClick = [weak] {
        if (auto self = weak.lock()) self->didPressEmptyBannerButton();
    };
}

void KLVSpotsWidgetPresenter::start() { interactor_->subscribeToUpdates(); }

void KLVSpotsWidgetPresenter::stop() { interactor_->unsubscribeFromUpdates(); }

void KLVSpotsWidgetPresenter::setConfiguration(KLVSpotsWidgetConfigurationPtr configuration) {
    // A null configuration is ignored and the previous one stays in force. Nothing is rebuilt
    // here: the new title, banner flag and limit show at the next `reloadViewModels`.
    if (!configuration) return;
    cfg_ = std::move(configuration);
    interactor_->setWidgetID(cfg_->cfgID());
    interactor_->setCanShowReports(cfg_->canShowReports());
    interactor_->setForbidMapKitSpots(cfg_->forbidMapKitSpots());
    viewModelBuilder_->title = cfg_->title();
    viewModelBuilder_->showEmptyBanner = cfg_->showEmptyPlaceholder();
    viewModelBuilder_->limit = cfg_->spotsLimit();
    // The identifier must be set on the interactor before this read, because the remembered flag
    // is stored under a key made from it. When the configuration doesn't save the flag, the
    // builder keeps the value it has.
    if (cfg_->saveCollapsedStatus()) viewModelBuilder_->showAll = interactor_->showAll();
}

void KLVSpotsWidgetPresenter::setQuery(KLVSpotsWidgetQueryPtr query) { interactor_->setQuery(std::move(query)); }

void KLVSpotsWidgetPresenter::didLoadState(const KLVSpotsWidgetStatePtr& state) {
    // Kept so that `didPressMoreButton` can rebuild the rows from the same data.
    lastState_ = state;
    reloadViewModels();
}

void KLVSpotsWidgetPresenter::reloadViewModels() {
    // Before the first state the list is simply empty, and the output is told all the same.
    auto rows = lastState_ ? viewModelBuilder_->viewModelsForState(*lastState_) : std::vector<KLVBaseViewModelPtr>{};
    std::weak_ptr<KLVSpotsWidgetPresenter> weak = weak_from_this();
    // Headers and buttons get the handlers too; `didSelectViewModel` sorts out which rows lead
    // anywhere. The captures are weak because the presenter keeps the rows in `viewModels_`.
    for (const auto& row : rows) {
        row->on(KLVFormActionEnum::select(), [weak](const KLVFormActionOptionsPtr& options) {
            if (auto self = weak.lock(); self && options) self->didSelectViewModel(options->viewModel());
        });
        row->on(KLVFormActionEnum::longPress(), [weak](const KLVFormActionOptionsPtr& options) {
            if (auto self = weak.lock(); self && options) self->didLongPressViewModel(options->viewModel());
        });
    }
    // The new array has to be in place before the output is told, since the output receives this
    // presenter and may read `viewModels()` at once.
    viewModels_ = KLVMakeViewModelArray(std::move(rows));
    if (auto output = widgetOutput_.lock()) output->widgetDidReloadViewModels(*this);
}

void KLVSpotsWidgetPresenter::showViewModels(std::vector<KLVBaseViewModelPtr> rows) {
    // `lastState_` is left alone, so the next `reloadViewModels` replaces these rows with ones
    // built from the state.
    viewModels_ = KLVMakeViewModelArray(std::move(rows));
    if (auto output = widgetOutput_.lock()) output->widgetDidReloadViewModels(*this);
}

void KLVSpotsWidgetPresenter::didSelectViewModel(const KLVBaseViewModelPtr& viewModel) {
    if (!viewModel) return;
    if (cfg_ && cfg_->cfgID() == KLVSpotsWidgetConfiguration::kPopularInsteadOfFavoritesID) {
        events_.logOld("popular_spot_activated", nullptr);
        events_.logNew("popular_spot_activated", nullptr);
    }
    const auto row = std::dynamic_pointer_cast<KLVSpotCompactViewModel>(viewModel);
    if (!row) {
        // The favourites widget built on this one names the spot in its rows' links; the header,
        // the button and the separators name nothing.
        const auto link = KLVAppLink::fromURLString(viewModel->identifier());
        if (link.meteostationID && !link.meteostationID->empty()) {
            p_didSelectSpotID(*link.meteostationID, true);
        } else if (link.spotID && !link.spotID->empty()) {
            p_didSelectSpotID(*link.spotID, false);
        }
        return;
    }
    // A spot row carries what it opens.
    if (!row->spotID.empty()) {
        // An identifier wins over a place name; the name is resolved only for rows without an
        // identifier.
        p_didSelectSpotID(row->spotID, row->isMeteostation);
    } else if (row->placeName && !row->placeName->empty()) {
        std::weak_ptr<KLVSpotsWidgetPresenter> weak = weak_from_this();
        // The answer may come after the presenter is gone, hence the weak capture. The module
        // output is looked up when the answer arrives, not at the tap. A place goes to that output
        // alone, with no router fallback, and an unresolved place does nothing.
        resolvePlace_(*row->placeName, [weak](const std::optional<KLVSpotViewModel>& place) {
            auto self = weak.lock();
            if (!self || !place) return;
            if (auto out = self->moduleOutput_.lock()) {
                out->spotsWidgetDidSelectLocation(*self, place->coordinate(), place->name);
            }
        });
    }
}

void KLVSpotsWidgetPresenter::p_didSelectSpotID(const std::string& spotID, bool isMeteostation) {
    // The router is used only when no module output is alive, so one tap never opens two screens.
    if (auto output = moduleOutput_.lock()) {
        if (isMeteostation) {
            output->spotsWidgetDidSelectMeteostationID(*this, spotID);
        } else {
            output->spotsWidgetDidSelectSpotID(*this, spotID);
        }
    } else if (router_) {
        if (isMeteostation) {
            router_->presentMeteostationDetailsForMeteostationID(spotID);
        } else {
            router_->presentSpotDetailsForSpotID(spotID);
        }
    }
}

void KLVSpotsWidgetPresenter::didLongPressViewModel(const KLVBaseViewModelPtr& viewModel) {
    // This class doesn't set the callback, so a long press does nothing until someone sets it on
    // the builder.
    if (!viewModel || !viewModelBuilder_->onLongPressCallback) return;
    const auto link = KLVAppLink::fromURLString(viewModel->identifier());
    if (link.meteostationID && !link.meteostationID->empty()) {
        // Stations are passed under their marked key and spots under the bare identifier, as in
        // `keyForSpot`: station 7 gives "meteostation:7", spot 7 gives "7".
        viewModelBuilder_->onLongPressCallback(KLVSpotsWidgetState::keyForMeteostationID(*link.meteostationID));
    } else if (link.spotID) {
        viewModelBuilder_->onLongPressCallback(*link.spotID);
    }
}

void KLVSpotsWidgetPresenter::didPressMoreButton() {
    // The builder's flag is the working value; the interactor receives a copy to remember only if
    // the configuration asks for it.
    viewModelBuilder_->showAll = !viewModelBuilder_->showAll;
    if (cfg_ && cfg_->saveCollapsedStatus()) interactor_->setShowAll(viewModelBuilder_->showAll);
    reloadViewModels();
}

void KLVSpotsWidgetPresenter::didPressEmptyBannerButton() {
    const std::string event = KLVAnalyticEventsSearch::tapOnSearchOnMap();
    events_.logOld(event, nullptr);
    events_.logNew(event, nullptr);
    if (router_) router_->presentMap();
}

}  // namespace kelvra
