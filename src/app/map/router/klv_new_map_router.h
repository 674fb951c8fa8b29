#pragma once
// The map screen's router: opens the screens the full-screen map leads to, from its transition
// handler (the map view controller, held weakly). It is also the transitioning delegate of the
// settings sheet, which slides up with the animator kept from its last presentation.
// Main thread only.

#include <memory>
#include <optional>

#include "app/map/klv_new_map_protocols.h"
#include "app/map/settings/klv_map_settings.h"
#include "app/map/settings/klv_map_settings_layers_selection.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class KLVSearchModuleOutput;
class KLVSlideupAnimator;

class KLVNewMapRouterInput {
public:
    virtual ~KLVNewMapRouterInput() = default;
    virtual void showForecastForSpot(const KLVSpotViewModel& spot) = 0;
    virtual void showMeteostaion(const KLVSpotViewModel& station) = 0;
    virtual void showColorProfileEdit() = 0;
    virtual void showOfflineSettingsFromSpot(const std::optional<KLVSpotViewModel>& spot) = 0;
    virtual void presentSearchWithModuleOutput(std::shared_ptr<KLVSearchModuleOutput> output) = 0;
    virtual void showMapSettings() = 0;
    virtual void showMapLayersSettings() = 0;
};

class KLVNewMapRouter : public KLVNewMapRouterInput, public ViewControllerTransitioningDelegate,
                        public std::enable_shared_from_this<KLVNewMapRouter> {
public:
    std::weak_ptr<KLVNewMapTransitionHandler> transitionHandler;
    // The settings sheet's animator; replaced by each new sheet.
    std::shared_ptr<KLVSlideupAnimator> animator;

    void showForecastForSpot(const KLVSpotViewModel& spot) override;
    void showMeteostaion(const KLVSpotViewModel& station) override;
    void showColorProfileEdit() override;
    void showOfflineSettingsFromSpot(const std::optional<KLVSpotViewModel>& spot) override;
    void presentSearchWithModuleOutput(std::shared_ptr<KLVSearchModuleOutput> output) override;
    void showMapSettings() override;
    void showMapLayersSettings() override;

    std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(
        const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
        const std::shared_ptr<ViewController>& source) override;
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(
        const std::shared_ptr<ViewController>& dismissed) override;
};

}  // namespace kelvra
