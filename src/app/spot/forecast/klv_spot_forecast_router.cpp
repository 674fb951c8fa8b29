/*
 * Builds each destination screen through its assembly or controller class, hands it the spot's
 * data, and passes it to `push` or `present`. Screens are configured before they are shown. The
 * transition handler is held weakly, so the methods that build a screen check it first and do no
 * work or side effects once it is gone. Chat and app links take other ways out: a wireframe given
 * the handler's navigation controller, and a callback. The router keeps nothing between calls
 * except its public fields.
 */
#include "app/spot/forecast/klv_spot_forecast_router.h"

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/alerts/wind_alert_settings_view_controller.h"
#include "app/alerts/yq_remote_notification_center.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/chat/klv_chat_room_wireframe.h"
#include "app/core/yq_session.h"
#include "app/map/klv_map_view_controller.h"
#include "app/map/klv_new_map_assembly.h"
#include "app/offers/klv_offer_list_assembly.h"
#include "app/offline/klv_offline_settings_assembly.h"
#include "app/posts/kbk_posts_assemblies.h"
#include "app/spot/forecast/klv_models_helper_view_controller.h"
#include "app/spot_info/klv_spot_info_assemblies.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

// The locked pointer keeps the handler alive for the whole call. A handler outside a navigation
// stack drops the controller silently; callers get no result telling them so.
void KLVSpotForecastRouter::push(std::shared_ptr<ViewController> controller) const {
    auto handler = transitionHandler.lock();
    if (!handler || !handler->navigationController()) return;
    handler->navigationController()->pushViewController(std::move(controller), true);
}

// Needs only a live handler, not a navigation controller, so modal screens also open where `push`
// would do nothing.
void KLVSpotForecastRouter::present(std::shared_ptr<ViewController> controller) const {
    if (auto handler = transitionHandler.lock()) handler->presentViewController(std::move(controller), true);
}

// A set `logEvent` replaces the default loggers and does not add to them, so an event is sent one
// way or the other.
void KLVSpotForecastRouter::p_logEvent(const std::string& name) const {
    if (logEvent) {
        logEvent(name);
        return;
    }
    KLVLogEventOnBothLoggers(name);
}

// The spot, date and model are set after the view is made and before the push. An absent date is
// passed on as it is.
void KLVSpotForecastRouter::presentMapFromSpot(const KLVSpotViewModel& spot, std::optional<Date> selectedDate,
                                               std::uint64_t forecastModel) {
    if (transitionHandler.expired()) return;
    KLVNewMapAssembly assembly;
    auto view = assembly.viewNewMap();
    assembly.setSpotViewModel(spot);
    assembly.moduleInput()->configureSelectedDate(selectedDate, forecastModel);
    push(view);
}

void KLVSpotForecastRouter::presentOfflineFromSpot(const KLVSpotViewModel& spot) {
    if (transitionHandler.expired()) return;
    push(KLVOfflineSettingsAssembly().viewOfflineSettingsFromSpot(spot));
    // Logged whenever the handler is alive, even if `push` found no navigation controller.
    p_logEvent(kOfflineModeClickEvent);
}

std::shared_ptr<ViewController> KLVWindAlertEditorForSpot(const KLVSpotViewModel& spot,
                                                          const std::shared_ptr<YQSession>& session) {
    YQRemoteNotificationCenter::sharedCenter().registerForRemoteNotificationForce(true);
    auto& manager = KLVWindAlertsManager::sharedInstance();
    auto alert = manager.windAlertForSpotID(spot.ID);
    // Only a new alert takes the spot's ID and position; a stored one keeps its own. The casts
    // round to single precision: between 128 and 180 degrees neighbouring floats are 2^-16, about
    // 0.000015 degrees apart, so the shift stays under a metre.
    if (!alert) {
        alert = manager.defaultWindAlert();
        alert->spotID = spot.ID;
        alert->lat = static_cast<float>(spot.lat);
        alert->lon = static_cast<float>(spot.lon);
    }
    const auto activeSession = session ? session : YQSession::session();
    // Runs for stored alerts too, so the editor always opens with the active session's user; a
    // session without a user ID gives an empty string.
    alert->userID = activeSession->userID().value_or("");
    auto editor = std::make_shared<WindAlertSettingsViewController>();
    editor->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    editor->setWindAlertSettings(*alert);
    editor->setSettingsDelegate({});
    return editor;
}

void KLVSpotForecastRouter::presentWindAlertForSpot(const KLVSpotViewModel& spot) {
    // Must come before the editor is built, because building it already asks for push
    // registration.
    if (transitionHandler.expired()) return;
    auto editor = KLVWindAlertEditorForSpot(spot, session);
    present(editor);
}

void KLVSpotForecastRouter::presentHistoryForSpot(const KLVSpotViewModel& spot) {
    if (transitionHandler.expired()) return;
    push(KLVSpotHistoryAssembly().viewSpotHistoryForSpot(spot));
}

void KLVSpotForecastRouter::presentSpotInfoForSpot(const KLVSpotViewModel& spot) {
    if (transitionHandler.expired()) return;
    KLVSpotInfoAssembly assembly;
    auto view = assembly.viewSpotInfo();
    assembly.moduleInput()->configureWithSpotID(spot.ID, spot.coordinate());
    auto navigation = std::make_shared<NavigationController>(view);
    navigation->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    present(navigation);
}

void KLVSpotForecastRouter::presentWebSpotInfoForSpotId(const std::string& spotID) {
    if (transitionHandler.expired()) return;
    auto navigation = std::make_shared<NavigationController>(KlvSpotInfoWebAssembly().moduleWithSpotId(spotID));
    navigation->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    present(navigation);
}

void KLVSpotForecastRouter::presentSpecialOffersForSpot(const KLVSpotViewModel& spot) {
    if (transitionHandler.expired()) return;
    KLVOfferListAssembly assembly;
    auto view = assembly.viewOfferList();
    assembly.moduleInput()->configureWithSpot(spot);
    push(view);
}

// Locks the handler itself instead of calling `push`, since the wireframe takes the navigation
// controller. A null room is ignored, as it is dereferenced below.
void KLVSpotForecastRouter::showChatForRoom(const std::shared_ptr<const KLVChatRoomRef>& room) {
    auto handler = transitionHandler.lock();
    if (!room || !handler) return;
    KLVChatRoomWireframe::showChatFromNavigationController(handler->navigationController(), *room);
}

void KLVSpotForecastRouter::presentModelsHelp() {
    if (transitionHandler.expired()) return;
    present(YQNavigationController::create(std::make_shared<KlvModelsHelperViewController>()));
}

// Depends on the callback alone, not on the transition handler; without a callback the link is
// dropped.
void KLVSpotForecastRouter::showDetailsWithAppLink(const KLVAppLink& link) {
    if (pushEntityDetails) pushEntityDetails(link);
}

void KLVSpotForecastRouter::presentCommunityForSpotWithId(const std::string& spotID) {
    if (transitionHandler.expired()) return;
    push(KbkPostsFeedAssembly().moduleWithConfig(KbkPostsFeedModuleConfig(spotID)));
}

void KLVSpotForecastRouter::presentAddKelvraCommunityPostForSpotWithId(const std::string& spotID) {
    if (transitionHandler.expired()) return;
    auto navigation = YQNavigationController::create(KbkAddPostAssembly().moduleWithConfig(KbkAddPostModuleConfig(spotID)));
    navigation->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    present(navigation);
}

}  // namespace kelvra
