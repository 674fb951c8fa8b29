#include "app/widgets/klv_spot_widgets.h"

namespace kelvra {

void KLVBrandInfoWidgetPresenter::configureWithSpot(const std::optional<KLVSpotViewModel>& spot) {
    spot_ = spot;
    if (spot) configured_ = true;
}

std::shared_ptr<KLVBrandInfoWidgetPresenter> KLVBrandInfoWidgetAssembly::brandInfoWidgetWidgetWithParentViewController(
    ViewController*) {
    return std::make_shared<KLVBrandInfoWidgetPresenter>();
}

std::shared_ptr<KLVPollWidgetPresenter> KLVPollWidgetAssembly::pollWidgetWithParentViewController(ViewController*) {
    return std::make_shared<KLVPollWidgetPresenter>();
}

}  // namespace kelvra
