#pragma once
// Opens, from the host screen it is given (`transitionHandler`, held weakly), the screens that
// spot, station and report lists lead to. The search screen grows from the tapped view: the router
// listens to the host's navigation controller and hands out its one animator for exactly the push
// from the host to a search screen and the pop back; every other move gets the default slide. It
// is also the output of the search screen it opened. Without a host, or a host outside a
// navigation controller, every route does nothing. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/main_screen/klv_search_nav_push_pop_animator.h"
#include "app/search/klv_search_assembly.h"
#include "app/widgets/spots_list/klv_spot_widget_router_input.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

class ViewController;
class KLVViewReportViewController;

class KLVSpotWidgetRouter : public virtual KLVSpotWidgetRouterInput,
                            public NavigationControllerDelegate,
                            public KLVSearchModuleOutput,
                            public std::enable_shared_from_this<KLVSpotWidgetRouter> {
public:
    // How the destinations are made; every empty member takes the application's own.
    struct Screens {
        // SpotDetailWireframe's showSpot / showSpotID, animated.
        std::function<void(const KLVSpotViewModel& spot, NavigationController& navigation)> showSpot;
        std::function<void(const std::string& spotID, NavigationController& navigation)> showSpotID;
        std::function<std::shared_ptr<ViewController>(const KLVSpotViewModel& station)> station;
        // The spot data source's station.
        std::function<std::optional<KLVSpotViewModel>(const std::string& stationID)> stationByID;
        std::function<std::shared_ptr<ViewController>()> map;
        std::function<std::shared_ptr<KLVSearchViewController>()> search;
        std::function<std::shared_ptr<KLVViewReportViewController>()> report;
        std::function<void(const std::string& message)> logError;
    };

    KLVSpotWidgetRouter();
    explicit KLVSpotWidgetRouter(Screens screens);

    std::weak_ptr<ViewController> transitionHandler;
    double animationYOffset() const { return animationYOffset_; }
    View* fromCell() const { return fromCell_.lock().get(); }
    const std::shared_ptr<KLVSearchNavPushPopAnimator>& animator() const { return animator_; }

    void presentSpotDetails(const KLVSpotViewModel& spot) override;
    void presentSpotDetailsForSpotID(const std::string& spotID) override;
    void presentSpotDetailsForLocation(KLVCoordinate2D coordinate) override;
    void presentMeteostationDetails(const KLVSpotViewModel& station) override;
    // A station missing from the data source opens nothing and is logged.
    void presentMeteostationDetailsForMeteostationID(const std::string& stationID) override;
    void presentMap() override;
    // `view` null: the search screen grows from the status bar's bottom edge.
    void presentSearchFromView(View* view) override;
    void presentReport(const std::string& reportID) override;

    // --- Search module output.
    void searchModuleDidSelectSpotID(KLVSearchModuleInput& module, const std::string& spotID) override;
    void searchModuleDidSelectMeteostationID(KLVSearchModuleInput& module, const std::string& stationID) override;
    void searchModuleDidSelectLocation(KLVSearchModuleInput& module, double lat, double lon,
                                       const std::string& name) override;

    std::shared_ptr<AnimatedTransitioning> animationControllerForOperation(NavigationController& navigation,
                                                                           NavigationOperation operation,
                                                                           ViewController& from,
                                                                           ViewController& to) override;

protected:
    NavigationController* navigationController() const;

private:
    Screens screens_;
    double animationYOffset_ = 0;
    std::weak_ptr<View> fromCell_;
    std::shared_ptr<KLVSearchNavPushPopAnimator> animator_;
    bool listening_ = false;
};

class KLVSpotsWidgetRouter : public KLVSpotWidgetRouter, public KLVSpotsWidgetRouterInput {
public:
    using KLVSpotWidgetRouter::KLVSpotWidgetRouter;
};

}  // namespace kelvra
