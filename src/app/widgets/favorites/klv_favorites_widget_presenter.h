#pragma once
// The favourites widget as the home screen sees it: a spots-list widget whose rows come from
// KLVFavoritesWidgetViewModelsBuilder. States that arrive while the home screen is hidden wait
// (only the newest) until it shows again. After each shown state two one-shot timers start: 600 s
// later the data are reloaded in the background, 60 s later the station rows get their time-ago
// text renewed in place (and that timer starts again). The timers hold the presenter weakly. The
// header's refresh arrow reloads with spinners, the empty banner opens the search, a long press
// opens the pin / unpin / delete menu.
//
// Main thread only.

#include <memory>
#include <string>

#include "app/widgets/favorites/klv_favorites_widget_interactor.h"
#include "app/widgets/favorites/klv_favorites_widget_router.h"
#include "app/widgets/favorites/klv_favorites_widget_view_models_builder.h"
#include "app/widgets/spots_list/klv_spots_widget_assembly.h"
#include "app/widgets/spots_list/klv_spots_widget_presenter.h"

namespace kelvra {

class Timer;

// The host also uses the members of the spots-list module input.
class KLVFavoritesWidgetModuleInput : public virtual KLVMainWidgetInput {};

class KLVFavoritesWidgetPresenter : public KLVSpotsWidgetPresenter, public KLVFavoritesWidgetModuleInput {
public:
    static constexpr double kUpdateInterval = 600;
    static constexpr double kReloadInterval = 60;

    static std::shared_ptr<KLVFavoritesWidgetPresenter> create(
        std::shared_ptr<KLVFavoritesWidgetInteractor> interactor, std::shared_ptr<KLVFavoritesWidgetRouter> router,
        KLVSpotsWidgetEvents events = {});

    KLVFavoritesWidgetPresenter(std::shared_ptr<KLVFavoritesWidgetInteractor> interactor,
                                std::shared_ptr<KLVFavoritesWidgetRouter> router, KLVSpotsWidgetEvents events);
    ~KLVFavoritesWidgetPresenter() override;

    void setModuleOutput(std::weak_ptr<KLVSpotsWidgetModuleOutput> output) override;
    void didLoadState(const KLVSpotsWidgetStatePtr& state) override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

    const std::shared_ptr<KLVFavoritesWidgetViewModelsBuilder>& favoritesBuilder() const { return favoritesBuilder_; }
    const KLVSpotsWidgetStatePtr& pendingState() const { return pendingState_; }
    bool usePendingState() const { return usePendingState_; }
    std::shared_ptr<Timer> updateTimer() const { return updateTimer_.lock(); }
    std::shared_ptr<Timer> reloadTimer() const { return reloadTimer_.lock(); }

    void p_reloadViewModels();
    void p_reloadForecasts();
    void p_onRefreshButtonDidPressed();
    void p_onEmptyFavHeaderPressed();
    void p_onLongPressOnSpotWithID(const std::string& itemID);
    void p_setSpotWithID(const std::string& itemID, bool pinned);
    void p_deleteFromFavoritesSpotWithID(const std::string& itemID);
    void p_scheduleUpdateTimer();
    void p_cancelUpdateTimer();
    void p_scheduleReloadTimer();
    void p_cancelReloadTimer();

protected:
    std::shared_ptr<KLVSpotsViewModelBuilder> setupViewModelsBuilder() override;

private:
    std::weak_ptr<KLVFavoritesWidgetPresenter> p_weakSelf();

    std::shared_ptr<KLVFavoritesWidgetInteractor> favoritesInteractor_;
    std::shared_ptr<KLVFavoritesWidgetRouter> favoritesRouter_;
    std::shared_ptr<KLVFavoritesWidgetViewModelsBuilder> favoritesBuilder_;
    KLVSpotsWidgetEvents favoritesEvents_;
    std::weak_ptr<KLVSpotsWidgetModuleOutput> favoritesModuleOutput_;
    std::weak_ptr<Timer> updateTimer_;
    std::weak_ptr<Timer> reloadTimer_;
    KLVSpotsWidgetStatePtr pendingState_;
    bool usePendingState_ = false;
};

// Builds favourites widgets over the application's services; the popular lists of every widget it
// builds share one cache of their own.
class KLVFavoritesWidgetAssembly {
public:
    std::shared_ptr<KLVFavoritesWidgetPresenter> favoritesWidgetWithParentViewController(ViewController* parent);

    // The home screen's favourites widget (favourites, spots and stations, by distance) and its
    // popular stand-in (5 popular spots by favourite count), for the widget factory.
    static KLVApplicationWidgetFactory::Maker favoritesMaker();
    static KLVApplicationWidgetFactory::Maker popularInsteadOfFavoritesMaker();
    // Enters the widget's rows (compact, colour bar, days) in every default cell registry made
    // afterwards; once, at start-up.
    static void registerDefaultRows();

private:
    std::shared_ptr<KLVSpotsCache> spotsCache_;
};

}  // namespace kelvra
