/*
 * Turns requests to leave the home screen into pushes on the navigation controller reached through
 * the weakly held transitionHandler. Destinations come from factories, and a push is dropped when
 * the handler is gone, the factory gives null or there is no navigation controller. The search
 * route also stores its start offset, the pressed row and the new screen, which
 * animationControllerForOperation later reads to recognise the search moves and set up their
 * animator. The menu route pushes nothing: it looks for a side-menu container among the handler's
 * parents.
 */
#include "app/main_screen/klv_main_router.h"

#include "app/form/klv_base_form_view_controller.h"
#include "app/posts/kbk_posts_assemblies.h"
#include "app/search/klv_search_assembly.h"
#include "app/stations/klv_meteostation_view_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"

namespace kelvra {

KLVMainRouterScreens KLVMainRouterScreens::ownScreens() {
    KLVMainRouterScreens s;
    s.search = []() -> std::shared_ptr<ViewController> { return KLVSearchAssembly().viewSearch(); };
    s.station = [](const std::string& id) -> std::shared_ptr<ViewController> {
        KLVSpotViewModel viewModel;
        viewModel.ID = id;
        viewModel.type = KLVSpotViewModelTypeMeteostation;
        return std::make_shared<KLVMeteostationViewController>(viewModel);
    };
    s.community = []() -> std::shared_ptr<ViewController> {
        return KbkPostsFeedAssembly().moduleWithConfig(KbkPostsFeedModuleConfig::initWithSpotId(std::nullopt));
    };
    return s;
}

KLVMainRouter::KLVMainRouter(KLVMainRouterScreens screens) : screens_(std::move(screens)) {}

void KLVMainRouter::push(const std::shared_ptr<ViewController>& screen, bool animated) {
    auto handler = transitionHandler.lock();
    if (!handler || !screen) return;
    if (auto* nav = handler->navigationController()) nav->pushViewController(screen, animated);
}

void KLVMainRouter::presentMenu() {
    auto handler = transitionHandler.lock();
    if (!handler) return;
    // The search starts at the handler's parent, so the handler itself is not tested. The nearest
    // match gets the toggle; with no match the call has no effect.
    for (ViewController* p = handler->parentViewController(); p; p = p->parentViewController()) {
        if (auto* reveal = dynamic_cast<KLVSideMenuToggle*>(p)) {
            reveal->toggleSideMenu(true);
            return;
        }
    }
}

void KLVMainRouter::presentMap() { presentMapAnimated(true); }

void KLVMainRouter::presentMapAnimated(bool animated) {
    if (screens_.map) push(screens_.map(), animated);
}

void KLVMainRouter::presentSearchFromView(View* fromView) {
    double y = 0;
    if (fromView) y = fromView->convertRectToView(fromView->bounds(), nullptr).origin.y;
    // A row whose top is at window y 120, under a status bar ending at 44, gives 164; without a
    // row the offset is 44.
    animationYOffset_ = y + Screen::mainScreen().statusBarFrame().maxY();
    fromCell_ = fromView ? std::weak_ptr<View>(fromView->sharedFromThis()) : std::weak_ptr<View>();
    auto search = screens_.search ? screens_.search() : nullptr;
    // Stored before the push, because the animator lookup compares against it. It is weak, so once
    // the search screen is destroyed the lookup returns null for later moves.
    searchScreen_ = search;
    auto handler = transitionHandler.lock();
    if (!handler || !search) return;
    auto* nav = handler->navigationController();
    if (!nav) return;
    // The flag is never cleared, so opening search again adds no second listener. shared_from_this
    // needs the router to be owned by a shared_ptr.
    if (!listening_) {
        listening_ = true;
        nav->addDelegateListener(std::static_pointer_cast<NavigationControllerDelegate>(shared_from_this()));
    }
    nav->pushViewController(search, true);
}

std::shared_ptr<AnimatedTransitioning> KLVMainRouter::animationControllerForOperation(NavigationController&,
                                                                                      NavigationOperation operation,
                                                                                      ViewController& from,
                                                                                      ViewController& to) {
    const auto handler = transitionHandler.lock();
    const auto search = searchScreen_.lock();
    if (!handler || !search) return nullptr;
    // Both ends are compared by address, so a push from the search screen to a spot screen matches
    // neither case and gets no animator.
    const bool toSearch = &to == search.get() && &from == handler.get();
    const bool fromSearch = &from == search.get() && &to == handler.get();
    if (!toSearch && !fromSearch) return nullptr;
    if (!animator_) animator_ = std::make_shared<KLVSearchNavPushPopAnimator>();
    // On the pop these are still the offset and row stored when search was opened, so the way back
    // matches the way in.
    animator_->windowYOffset = animationYOffset_;
    animator_->fromView = fromCell_;
    animator_->appearing = operation == NavigationOperation::Push;
    return animator_;
}

void KLVMainRouter::presentSpotDetailsForSpotID(const std::string& spotID) {
    if (screens_.spot) push(screens_.spot(spotID), true);
}

void KLVMainRouter::presentMeteostationDetailsForMeteostationID(const std::string& stationID) {
    if (screens_.station) push(screens_.station(stationID), true);
}

void KLVMainRouter::presentSpotDetailsForLocation(KLVCoordinate2D coordinate, const std::string& name) {
    if (screens_.place) push(screens_.place(coordinate, name), true);
}

void KLVMainRouter::presentKelvraCommunity() {
    if (screens_.community) push(screens_.community(), true);
}

}  // namespace kelvra
