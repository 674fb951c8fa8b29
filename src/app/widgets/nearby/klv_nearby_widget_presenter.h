#pragma once
// The nearby widget: a spots-list widget whose interactor loads the spots around the user, whose
// builder shows a permission or settings banner instead of the list while the position may not be
// used, and whose router opens the application's page in the system settings. The banners' button
// asks for permission while the user was never asked, and opens the settings page otherwise.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/widgets/nearby/klv_nearby_widget_interactor.h"
#include "app/widgets/spots_list/klv_spot_widget_router.h"
#include "app/widgets/spots_list/klv_spots_view_model_builder.h"
#include "app/widgets/spots_list/klv_spots_widget_assembly.h"
#include "app/widgets/spots_list/klv_spots_widget_presenter.h"

namespace kelvra {

class KLVNearbyWidgetViewModelsBuilder : public KLVSpotsViewModelBuilder {
public:
    static constexpr const char* kTurnOnGPSID = "nearby-turn-gps";
    static constexpr const char* kGPSDisabledID = "nearby-gps-disabled";

    std::function<void()> onTurnOnGPS;

    std::vector<KLVBaseViewModelPtr> viewModelsForState(const KLVSpotsWidgetState& state) override;

private:
    KLVBaseViewModelPtr p_banner(const char* identifier, const char* titleKey, const char* buttonKey);
};

class KLVNearbyWidgetRouterInput : public virtual KLVSpotWidgetRouterInput {
public:
    virtual void presentGPSSettings() = 0;
};

class KLVNearbyWidgetRouter : public KLVSpotsWidgetRouter, public KLVNearbyWidgetRouterInput {
public:
    using KLVSpotsWidgetRouter::KLVSpotsWidgetRouter;
    // Opens the application's page in the system settings when its URL can be opened.
    void presentGPSSettings() override;
};

class KLVNearbyWidgetPresenter : public KLVSpotsWidgetPresenter {
public:
    static std::shared_ptr<KLVNearbyWidgetPresenter> create(std::shared_ptr<KLVNearbyWidgetInteractor> interactor,
                                                            std::shared_ptr<KLVNearbyWidgetRouter> router,
                                                            KLVSpotsWidgetEvents events = {});

    KLVNearbyWidgetPresenter(std::shared_ptr<KLVNearbyWidgetInteractor> interactor,
                             std::shared_ptr<KLVNearbyWidgetRouter> router, KLVSpotsWidgetEvents events);

    // Subscribes as the base does, then loads the nearby spots and stations of all types.
    void start() override;
    // The banners' button.
    void didPressTurnOnGPS();

protected:
    std::shared_ptr<KLVSpotsViewModelBuilder> setupViewModelsBuilder() override;

private:
    std::shared_ptr<KLVNearbyWidgetInteractorInput> nearbyInteractor_;
    std::shared_ptr<KLVNearbyWidgetRouterInput> nearbyRouter_;
};

class ViewController;

class KLVNearbyWidgetAssembly {
public:
    // A presenter over a nearby interactor (shared location manager, data source and spots cache;
    // no reports, no alert marks) and a nearby router whose host is `parent`.
    std::shared_ptr<KLVNearbyWidgetPresenter> nearbyWidgetWithParentViewController(ViewController* parent);
    // The home screen's nearby widget: the nearby configuration; it loads when started.
    static KLVApplicationWidgetFactory::Maker homeWidgetMaker();
};

}  // namespace kelvra
