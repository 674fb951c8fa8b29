#pragma once
// Opens every screen the spot forecast screen leads to. Pushes go, animated, to the navigation
// controller of the transition handler (the spot forecast screen); modal screens are presented
// from it, animated and without completion. A released transition handler turns every operation
// into a no-op. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/klv_chat_room_ref.h"
#include "app/root/klv_root_router.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/date.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class YQSession;

class KLVSpotForecastRouterInput {
public:
    virtual ~KLVSpotForecastRouterInput() = default;
    virtual void presentMapFromSpot(const KLVSpotViewModel& spot, std::optional<Date> selectedDate,
                                    std::uint64_t forecastModel) = 0;
    virtual void presentOfflineFromSpot(const KLVSpotViewModel& spot) = 0;
    virtual void presentWindAlertForSpot(const KLVSpotViewModel& spot) = 0;
    virtual void presentHistoryForSpot(const KLVSpotViewModel& spot) = 0;
    virtual void presentSpotInfoForSpot(const KLVSpotViewModel& spot) = 0;
    virtual void presentWebSpotInfoForSpotId(const std::string& spotID) = 0;
    virtual void presentSpecialOffersForSpot(const KLVSpotViewModel& spot) = 0;
    virtual void showChatForRoom(const std::shared_ptr<const KLVChatRoomRef>& room) = 0;
    virtual void presentModelsHelp() = 0;
    virtual void showDetailsWithAppLink(const KLVAppLink& link) = 0;
    virtual void presentCommunityForSpotWithId(const std::string& spotID) = 0;
    virtual void presentAddKelvraCommunityPostForSpotWithId(const std::string& spotID) = 0;
};

// The wind-alert editor for a spot, shown over the full screen: the stored alert of the spot, or a
// new default one at the spot's position for the session's user (the shared session when null).
// Asks for push registration first, since an alert is delivered by push.
std::shared_ptr<ViewController> KLVWindAlertEditorForSpot(const KLVSpotViewModel& spot,
                                                          const std::shared_ptr<YQSession>& session);

class KLVSpotForecastRouter final : public KLVSpotForecastRouterInput {
public:
    static constexpr const char* kOfflineModeClickEvent = "spot_offline_mode_click";

    std::weak_ptr<ViewController> transitionHandler;
    // The application delegate's root router, which opens a linked spot or station.
    std::function<void(const KLVAppLink& link)> pushEntityDetails;
    // Analytics: by default both event loggers get each event.
    std::function<void(const std::string& name)> logEvent;
    // The shared session when none (the user id of a new wind alert).
    std::shared_ptr<YQSession> session;

    void presentMapFromSpot(const KLVSpotViewModel& spot, std::optional<Date> selectedDate,
                            std::uint64_t forecastModel) override;
    void presentOfflineFromSpot(const KLVSpotViewModel& spot) override;
    void presentWindAlertForSpot(const KLVSpotViewModel& spot) override;
    void presentHistoryForSpot(const KLVSpotViewModel& spot) override;
    void presentSpotInfoForSpot(const KLVSpotViewModel& spot) override;
    void presentWebSpotInfoForSpotId(const std::string& spotID) override;
    void presentSpecialOffersForSpot(const KLVSpotViewModel& spot) override;
    void showChatForRoom(const std::shared_ptr<const KLVChatRoomRef>& room) override;
    void presentModelsHelp() override;
    void showDetailsWithAppLink(const KLVAppLink& link) override;
    void presentCommunityForSpotWithId(const std::string& spotID) override;
    void presentAddKelvraCommunityPostForSpotWithId(const std::string& spotID) override;

private:
    void push(std::shared_ptr<ViewController> controller) const;
    void present(std::shared_ptr<ViewController> controller) const;
    void p_logEvent(const std::string& name) const;
};

}  // namespace kelvra
