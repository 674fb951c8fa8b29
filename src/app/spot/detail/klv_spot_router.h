#pragma once
// The routes of the spot screen's container: sharing (a progress HUD while the link is made,
// then the share sheet), the forecast history, the wind-alert editor, the business offers and the
// more menu's action sheet. Pushes go, animated, to the navigation controller of the container;
// modal screens are presented from it. A released container turns every route into a no-op.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/search/model/klv_spot_view_model.h"
#include "app/spot_info/klv_make_route_router.h"
#include "app/spot/detail/klv_spot_sharing_service.h"
#include "app/ui_foundation/cards/action_sheet.h"

namespace kelvra {

class ViewController;
class YQSession;

class KlvSpotRouterInput {
public:
    virtual ~KlvSpotRouterInput() = default;
    virtual void shareSpot(const KLVSpotViewModel& spot) = 0;
    virtual void showHistory(const KLVSpotViewModel& spot) = 0;
    virtual void showWindAlertSettings(const KLVSpotViewModel& spot) = 0;
    virtual void showOffers(const KLVSpotViewModel& spot) = 0;
    virtual void showActions(const std::vector<KlvActionSheetActionPtr>& actions,
                             std::function<void(const std::string& actionId)> completion) = 0;
    virtual std::shared_ptr<ViewController> viewController() const = 0;
    virtual KLVMakeRouteRouterInterface* makeRouteRouter() const = 0;
};

class KlvSpotRouter final : public KlvSpotRouterInput, public std::enable_shared_from_this<KlvSpotRouter> {
public:
    std::weak_ptr<ViewController> viewControllerRef;
    std::shared_ptr<KlvActionSheetRouter> actionSheetRouter;
    std::shared_ptr<KLVMakeRouteRouterInterface> makeRouteRouterRef;
    // The shared sharing service when null.
    std::shared_ptr<KLVSpotSharingService> sharingService;
    // The shared session when null (the user id of a wind alert).
    std::shared_ptr<YQSession> session;

    void shareSpot(const KLVSpotViewModel& spot) override;
    void showHistory(const KLVSpotViewModel& spot) override;
    void showWindAlertSettings(const KLVSpotViewModel& spot) override;
    void showOffers(const KLVSpotViewModel& spot) override;
    void showActions(const std::vector<KlvActionSheetActionPtr>& actions,
                     std::function<void(const std::string& actionId)> completion) override;
    std::shared_ptr<ViewController> viewController() const override { return viewControllerRef.lock(); }
    KLVMakeRouteRouterInterface* makeRouteRouter() const override { return makeRouteRouterRef.get(); }

    // The share sheet with the link as its only item, over the container.
    void presentShareSheet(const std::string& url);

private:
    void push(std::shared_ptr<ViewController> controller) const;
};

}  // namespace kelvra
