#pragma once
// The routes out of the home screen: the side menu (toggled on the containing side-menu
// container), the map, the search screen (growing from the pressed row, or from the status bar's
// bottom edge for the bar button), the spot, station and place screens and the community feed.
// The destination screens are made by `screens`; a route whose screen is not set opens nothing.

#include <functional>
#include <memory>
#include <string>

#include "app/main_screen/klv_main_module.h"
#include "app/main_screen/klv_search_nav_push_pop_animator.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

class ViewController;

struct KLVMainRouterScreens {
    std::function<std::shared_ptr<ViewController>()> map;
    std::function<std::shared_ptr<ViewController>()> search;
    std::function<std::shared_ptr<ViewController>(const std::string& spotID)> spot;
    std::function<std::shared_ptr<ViewController>(const std::string& stationID)> station;
    std::function<std::shared_ptr<ViewController>(KLVCoordinate2D coordinate, const std::string& name)> place;
    std::function<std::shared_ptr<ViewController>()> community;
    // The screens this module makes itself: search, station and community; the spot, place and
    // map screens are the application's to set.
    static KLVMainRouterScreens ownScreens();
};

// Opening the search screen makes the router a listener of the navigation controller (it stays
// one); it then hands out its search animator for exactly the push from the home screen to that
// search screen and the pop back, and nothing (the default slide) for every other move.
class KLVMainRouter : public KLVMainRouterInput,
                      public NavigationControllerDelegate,
                      public std::enable_shared_from_this<KLVMainRouter> {
public:
    explicit KLVMainRouter(KLVMainRouterScreens screens = KLVMainRouterScreens::ownScreens());

    std::weak_ptr<ViewController> transitionHandler;
    // Where the search screen grows from: its window y and the row (null from the bar button).
    double animationYOffset() const { return animationYOffset_; }
    View* fromCell() const { return fromCell_.lock().get(); }
    // Made on the first move to or from the search screen.
    const std::shared_ptr<KLVSearchNavPushPopAnimator>& animator() const { return animator_; }

    void presentMenu() override;
    void presentMap() override;
    void presentMapAnimated(bool animated) override;
    void presentSearchFromView(View* fromView) override;
    void presentSpotDetailsForSpotID(const std::string& spotID) override;
    void presentMeteostationDetailsForMeteostationID(const std::string& stationID) override;
    void presentSpotDetailsForLocation(KLVCoordinate2D coordinate, const std::string& name) override;
    void presentKelvraCommunity() override;

    std::shared_ptr<AnimatedTransitioning> animationControllerForOperation(NavigationController& navigation,
                                                                           NavigationOperation operation,
                                                                           ViewController& from,
                                                                           ViewController& to) override;

private:
    void push(const std::shared_ptr<ViewController>& screen, bool animated);
    KLVMainRouterScreens screens_;
    double animationYOffset_ = 0;
    std::weak_ptr<View> fromCell_;
    std::weak_ptr<ViewController> searchScreen_;
    std::shared_ptr<KLVSearchNavPushPopAnimator> animator_;
    bool listening_ = false;
};

}  // namespace kelvra
