#pragma once
// The spot screen container's presenter: builds and configures the embedded forecast module,
// finds the spot, then fills the navigation bar (title, favourite button, hint or tip), and runs
// the favourite, share, title and more-menu actions. The favourite state always comes from the
// favourite store: a toggle reads it back after the change, and a change made elsewhere
// ("kEventFavoriteChanged" for this spot, or for the whole list after a synchronisation) updates
// the star too. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/spot/detail/klv_spot_environment.h"
#include "app/spot/detail/klv_spot_forecast_submodule.h"
#include "app/spot/detail/klv_spot_interactor.h"
#include "app/spot/detail/klv_spot_module_config.h"
#include "app/spot/detail/klv_spot_router.h"
#include "app/spot/detail/klv_spot_view_controller.h"

namespace kelvra {

class KlvSpotPresenter final : public KlvSpotViewDelegate,
                               public KlvSpotModuleInput,
                               public KlvSpotInteractorDelegate,
                               public std::enable_shared_from_this<KlvSpotPresenter> {
public:
    KlvSpotPresenter(std::shared_ptr<KlvSpotInteractorInput> interactor, std::shared_ptr<KlvSpotRouterInput> router,
                     std::weak_ptr<KlvSpotViewInput> view, KlvSpotModuleConfigPtr config);
    ~KlvSpotPresenter() override;

    std::shared_ptr<KlvSpotInteractorInput> interactor;
    std::shared_ptr<KlvSpotRouterInput> router;
    std::weak_ptr<KlvSpotViewInput> view;
    KlvSpotModuleConfigPtr config;
    // The forecast module, once built.
    std::optional<KlvSpotForecastSubmodule> forecastSubmodule;
    // Builds the forecast module (default: the application's, finding its spot by itself).
    std::function<KlvSpotForecastSubmodule()> makeForecastSubmodule;
    KlvSpotEnvironment environment;

    // --- View delegate.
    void setupForecastSubmodule() override;
    void loadSpot() override;
    void toggleFavorite() override;
    void shareSpot() override;
    void showMenu() override;
    void showSpotInfo() override;

    // --- Interactor delegate.
    void didLoadSpot(const KLVSpotViewModel& spot) override;

    // A chosen entry of the more menu, by its id; an unknown id does nothing.
    void didSelectMenuOption(const std::string& optionId);

private:
    KLVSpotViewModel currentSpot() const;
    void observeFavorites();
    // `changed`: the id and kind of the favourite that changed, none when any may have.
    void favoriteDidChange(const std::optional<std::pair<std::string, std::int32_t>>& changed);
    // Moves the star when it shows another state than `favorited`.
    void p_showFavorited(bool favorited);

    bool observing_ = false;
};

}  // namespace kelvra
