#pragma once
// The business offers list module. So far its screen is a titled page that keeps the spot it was
// configured with; the list itself is still to come. Main thread only.

#include <memory>
#include <optional>

#include "app/search/model/klv_spot_view_model.h"
#include "app/ui_foundation/base_view_controller.h"

namespace kelvra {

class KLVOfferListViewController : public KLVBaseViewController {
public:
    KLVOfferListViewController() { setTitle("Offers"); }
    void configureWithSpot(const KLVSpotViewModel& spot) { spot_ = spot; }
    const std::optional<KLVSpotViewModel>& spot() const { return spot_; }
    std::string debugName() const override { return "KLVOfferListViewController"; }

private:
    std::optional<KLVSpotViewModel> spot_;
};

class KLVOfferListAssembly {
public:
    std::shared_ptr<KLVOfferListViewController> viewOfferList();
    KLVOfferListViewController* moduleInput() const { return view_.get(); }

private:
    std::shared_ptr<KLVOfferListViewController> view_;
};

}  // namespace kelvra
