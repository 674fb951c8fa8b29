#pragma once
// The spots-list widget as its host sees it: configured, given a query, started; it turns every
// state of its interactor into rows (KLVSpotsViewModelBuilder) and tells its widget output. A
// selected row goes, with the spot id and kind it carries, to the module output when there is one,
// else straight to the router; a place suggestion is resolved to its coordinate first. The more/less button toggles the rows in place
// (remembered across launches when the configuration says so); the empty banner's button opens
// the map.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/klv_main_widget.h"
#include "app/widgets/spots_list/klv_spot_widget_router_input.h"
#include "app/widgets/spots_list/klv_spots_view_model_builder.h"
#include "app/widgets/spots_list/klv_spots_widget_configuration.h"
#include "app/widgets/spots_list/klv_spots_widget_interactor.h"

namespace kelvra {

class KLVSpotsWidgetPresenter : public KLVSpotsWidgetModuleInput,
                                public KLVSpotsWidgetInteractorOutput,
                                public std::enable_shared_from_this<KLVSpotsWidgetPresenter> {
public:
    // Resolves a place suggestion by its name (the places search service by default).
    using PlaceResolver =
        std::function<void(const std::string& name, std::function<void(const std::optional<KLVSpotViewModel>&)> block)>;

    // Wires the builder's callbacks; call once the presenter is owned by a shared pointer.
    static std::shared_ptr<KLVSpotsWidgetPresenter> create(std::shared_ptr<KLVSpotsWidgetInteractorInput> interactor,
                                                           std::shared_ptr<KLVSpotsWidgetRouterInput> router,
                                                           KLVSpotsWidgetEvents events = {},
                                                           PlaceResolver resolvePlace = {});

    KLVSpotsWidgetPresenter(std::shared_ptr<KLVSpotsWidgetInteractorInput> interactor,
                            std::shared_ptr<KLVSpotsWidgetRouterInput> router, KLVSpotsWidgetEvents events,
                            PlaceResolver resolvePlace);

    // --- Module input.
    KLVViewModelArray viewModels() const override { return viewModels_; }
    void start() override;
    void stop() override;
    void setWidgetOutput(std::weak_ptr<KLVMainWidgetOutput> output) override { widgetOutput_ = std::move(output); }
    void setModuleOutput(std::weak_ptr<KLVSpotsWidgetModuleOutput> output) override { moduleOutput_ = std::move(output); }
    void setConfiguration(KLVSpotsWidgetConfigurationPtr configuration);
    void setQuery(KLVSpotsWidgetQueryPtr query);

    // --- Interactor output.
    void didLoadState(const KLVSpotsWidgetStatePtr& state) override;

    const std::shared_ptr<KLVSpotsWidgetInteractorInput>& interactor() const { return interactor_; }
    const std::shared_ptr<KLVSpotsWidgetRouterInput>& router() const { return router_; }
    const std::shared_ptr<KLVSpotsViewModelBuilder>& viewModelBuilder() const { return viewModelBuilder_; }
    const KLVSpotsWidgetConfigurationPtr& cfg() const { return cfg_; }
    const KLVSpotsWidgetStatePtr& lastState() const { return lastState_; }

    // The steps the rows' actions run (the options carry the row).
    void didSelectViewModel(const KLVBaseViewModelPtr& viewModel);
    void didLongPressViewModel(const KLVBaseViewModelPtr& viewModel);
    void didPressMoreButton();
    void didPressEmptyBannerButton();

protected:
    // The list builder (subclasses substitute their own).
    virtual std::shared_ptr<KLVSpotsViewModelBuilder> setupViewModelsBuilder();
    void reloadViewModels();
    // Shows `rows` as they are (no handlers) and tells the widget output.
    void showViewModels(std::vector<KLVBaseViewModelPtr> rows);
    // Makes the builder and wires its callbacks; once, after the presenter is owned.
    void p_setUp();

private:
    // The one route of a selected spot or station.
    void p_didSelectSpotID(const std::string& spotID, bool isMeteostation);

    std::shared_ptr<KLVSpotsWidgetInteractorInput> interactor_;
    std::shared_ptr<KLVSpotsWidgetRouterInput> router_;
    std::weak_ptr<KLVSpotsWidgetModuleOutput> moduleOutput_;
    std::weak_ptr<KLVMainWidgetOutput> widgetOutput_;
    std::shared_ptr<KLVSpotsViewModelBuilder> viewModelBuilder_;
    KLVViewModelArray viewModels_;
    KLVSpotsWidgetConfigurationPtr cfg_;
    KLVSpotsWidgetStatePtr lastState_;
    KLVSpotsWidgetEvents events_;
    PlaceResolver resolvePlace_;
};

}  // namespace kelvra
