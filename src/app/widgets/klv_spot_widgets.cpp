#include "app/widgets/klv_spot_widgets.h"

namespace kelvra {

void KLVBaseFormWidget::setWidgetOutput(std::weak_ptr<KLVFormWidgetOutput> output) {
    std::lock_guard guard(mutex_);
    output_ = std::move(output);
}

std::shared_ptr<KLVFormWidgetOutput> KLVBaseFormWidget::widgetOutput() const {
    std::lock_guard guard(mutex_);
    return output_.lock();
}

KLVViewModelArray KLVBaseFormWidget::viewModels() const { return KLVMakeViewModelArray({}); }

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
