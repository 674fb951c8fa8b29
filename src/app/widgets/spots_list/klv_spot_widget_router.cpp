/*
 * Carries out the routes by resolving the host's navigation controller anew on each call and then
 * using the functions in `screens_`, whose gaps are filled once at construction. Spot screens are
 * given the navigation controller to show themselves; station, map and search screens are pushed,
 * and a report is presented modally. What the user picks in the search screen comes back through
 * the module output methods into the same routes. Opening the search also stores the tapped view
 * and its offset, which `animationControllerForOperation` reads when the navigation controller
 * asks for a transition.
 */
#include "app/widgets/spots_list/klv_spot_widget_router.h"

#include "app/analytics/klv_log.h"
#include "app/data/klv_spot_data_source.h"
#include "app/map/klv_map_view_controller.h"
#include "app/map/klv_new_map_assembly.h"
#include "app/reports/klv_view_report_assembly.h"
#include "app/spot/detail/spot_detail_wireframe.h"
#include "app/stations/klv_meteostation_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace kelvra {
namespace {

// After this every member is callable, so the routes invoke them without checking. A caller can
// replace a single destination and leave the others empty.
KLVSpotWidgetRouter::Screens withApplicationScreens(KLVSpotWidgetRouter::Screens s) {
    if (!s.showSpot) {
        s.showSpot = [](const KLVSpotViewModel& spot, NavigationController& navigation) {
            SpotDetailWireframe().showSpot(spot, navigation, true);
        };
    }
    if (!s.showSpotID) {
        s.showSpotID = [](const std::string& spotID, NavigationController& navigation) {
            SpotDetailWireframe().showSpotID(spotID, navigation, true);
        };
    }
    if (!s.station) {
        s.station = [](const KLVSpotViewModel& station) -> std::shared_ptr<ViewController> {
            return std::make_shared<KLVMeteostationViewController>(station);
        };
    }
    if (!s.stationByID) {
        s.stationByID = [](const std::string& id) { return KLVSpotDataSource::sharedDataSource().meteostationByID(id); };
    }
    if (!s.map) s.map = []() -> std::shared_ptr<ViewController> { return KLVNewMapAssembly().viewNewMap(); };
    if (!s.search) s.search = [] { return KLVSearchAssembly().viewSearch(); };
    if (!s.report) s.report = [] { return KLVViewReportAssembly().viewViewReport(); };
    if (!s.logError) s.logError = [](const std::string& message) { KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "%@", message); };
    return s;
}

}  // namespace

KLVSpotWidgetRouter::KLVSpotWidgetRouter() : KLVSpotWidgetRouter(Screens{}) {}

KLVSpotWidgetRouter::KLVSpotWidgetRouter(Screens screens) : screens_(withApplicationScreens(std::move(screens))) {}

// The result is a raw pointer and the lock on the host ends with this call, so look it up for each
// route and do not store it.
NavigationController* KLVSpotWidgetRouter::navigationController() const {
    const auto handler = transitionHandler.lock();
    return handler ? handler->navigationController() : nullptr;
}

void KLVSpotWidgetRouter::presentSpotDetails(const KLVSpotViewModel& spot) {
    if (auto* nav = navigationController()) screens_.showSpot(spot, *nav);
}

void KLVSpotWidgetRouter::presentSpotDetailsForSpotID(const std::string& spotID) {
    if (auto* nav = navigationController()) screens_.showSpotID(spotID, *nav);
}

// Only the coordinate is filled in; the other fields keep their defaults, and the point takes the
// same route as a full view model.
void KLVSpotWidgetRouter::presentSpotDetailsForLocation(KLVCoordinate2D coordinate) {
    KLVSpotViewModel point;
    point.lat = coordinate.latitude;
    point.lon = coordinate.longitude;
    presentSpotDetails(point);
}

void KLVSpotWidgetRouter::presentMeteostationDetails(const KLVSpotViewModel& station) {
    if (auto* nav = navigationController()) nav->pushViewController(screens_.station(station), true);
}

void KLVSpotWidgetRouter::presentMeteostationDetailsForMeteostationID(const std::string& stationID) {
    // Checked before the lookup, so that without a host a missing station is not logged either.
    if (!navigationController()) return;
    const auto station = screens_.stationByID(stationID);
    if (!station) {
        screens_.logError("No meteostation " + stationID + " to open");
        return;
    }
    presentMeteostationDetails(*station);
}

void KLVSpotWidgetRouter::presentMap() {
    if (auto* nav = navigationController()) nav->pushViewController(screens_.map(), true);
}

void KLVSpotWidgetRouter::presentSearchFromView(View* view) {
    double y = 0;
    // A frame is expressed in the superview's coordinates, so the superview does the conversion; a
    // null target means window coordinates. A detached view leaves `y` at 0.
    if (view && view->superview()) y = view->superview()->convertRectToView(view->frame(), nullptr).origin.y;
    // With the view at 300 and the status bar ending at 44 the offset is 344; with no view it is
    // 44.
    animationYOffset_ = y + Screen::mainScreen().statusBarFrame().maxY();
    fromCell_ = view ? std::weak_ptr<View>(view->sharedFromThis()) : std::weak_ptr<View>();
    auto* nav = navigationController();
    if (!nav) return;
    auto search = screens_.search();
    if (!search) return;
    // `shared_from_this` requires the router to be owned by a `shared_ptr`; otherwise it throws
    // here.
    search->moduleInput()->setModuleOutput(std::static_pointer_cast<KLVSearchModuleOutput>(shared_from_this()));
    // Registration happens once per router, however often the search is opened, and before the
    // push below, so that this push can already ask for the animator.
    if (!listening_) {
        listening_ = true;
        nav->addDelegateListener(std::static_pointer_cast<NavigationControllerDelegate>(shared_from_this()));
    }
    nav->pushViewController(search, true);
}

void KLVSpotWidgetRouter::presentReport(const std::string& reportID) {
    // The host itself is needed here, not just its navigation controller, because it presents the
    // report modally.
    const auto handler = transitionHandler.lock();
    if (!handler || !handler->navigationController()) return;
    auto report = screens_.report();
    if (!report) return;
    // The module is configured completely before it goes on screen, inside a navigation controller
    // of its own.
    report->moduleInput()->setSharingEnabled(true);
    report->moduleInput()->setProfileViewDisabled(true);
    report->moduleInput()->configureForReportID(reportID);
    handler->presentViewController(YQNavigationController::create(report), true);
}

// The spot opens from the host, just as when it is tapped in a list; the search module passed in
// is not used.
void KLVSpotWidgetRouter::searchModuleDidSelectSpotID(KLVSearchModuleInput&, const std::string& spotID) {
    presentSpotDetailsForSpotID(spotID);
}

void KLVSpotWidgetRouter::searchModuleDidSelectMeteostationID(KLVSearchModuleInput&, const std::string& stationID) {
    presentMeteostationDetailsForMeteostationID(stationID);
}

void KLVSpotWidgetRouter::searchModuleDidSelectLocation(KLVSearchModuleInput&, double lat, double lon,
                                                        const std::string&) {
    presentSpotDetailsForLocation({lat, lon});
}

std::shared_ptr<AnimatedTransitioning> KLVSpotWidgetRouter::animationControllerForOperation(
    NavigationController&, NavigationOperation operation, ViewController& from, ViewController& to) {
    const auto handler = transitionHandler.lock();
    if (!handler) return nullptr;
    // The other end of the move must be this router's host, compared by address, so a search
    // screen opened from elsewhere is left alone.
    const bool toSearch = dynamic_cast<KLVSearchViewController*>(&to) && &from == handler.get();
    const bool fromSearch = dynamic_cast<KLVSearchViewController*>(&from) && &to == handler.get();
    if (!toSearch && !fromSearch) return nullptr;
    // The animator is created on first use and then reused, so its offset, source view and
    // direction are set again for every transition.
    if (!animator_) animator_ = std::make_shared<KLVSearchNavPushPopAnimator>();
    animator_->windowYOffset = animationYOffset_;
    animator_->fromView = fromCell_;
    animator_->appearing = operation == NavigationOperation::Push;
    return animator_;
}

}  // namespace kelvra
