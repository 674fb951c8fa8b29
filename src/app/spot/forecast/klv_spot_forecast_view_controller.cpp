#include "app/spot/forecast/klv_spot_forecast_view_controller.h"

#include "app/ui_foundation/images.h"
#include "platform/ui/collection_view.h"

namespace kelvra {

void KLVSpotForecastViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    const std::int64_t appearances = incrementAppearanceCount ? incrementAppearanceCount() : 0;
    floatingButtonEnabled_ = KLVSpotForecastFloatingButton::isEnabled(floatingButtonFlags, appearances);
    if (floatingButtonEnabled_) {
        floatingButton_ = Button::withType(Button::Type::Custom);
        const std::int64_t theme = themeType ? themeType() : 0;
        floatingButton_->setImage(imageNamed(KLVSpotForecastFloatingButton::imageName(theme), std::nullopt),
                                  ControlState::Normal);
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        floatingButton_->addAction(
            [weakSelf](Control&, unsigned) {
                if (auto self = std::dynamic_pointer_cast<KLVSpotForecastViewController>(weakSelf.lock()))
                    self->didPressOnFloatingButton();
            },
            ControlEvent::TouchUpInside);
        view()->addSubview(floatingButton_);
    }
    if (output) output->didTriggerViewReadyEvent();
}

void KLVSpotForecastViewController::viewWillLayoutSubviews() {
    KLVBaseFormViewController::viewWillLayoutSubviews();
    if (!floatingButtonEnabled_ || !floatingButton_) return;
    floatingButton_->sizeToFit();
    floatingButton_->setCenter(
        KLVSpotForecastFloatingButton::centerIn(view()->frame(), floatingButton_->frame().size));
}

void KLVSpotForecastViewController::didPressOnFloatingButton() {
    if (logEvent) logEvent(KLVSpotForecastFloatingButton::kTapEvent);
    const auto& list = collectionView();
    if (!list) return;
    const long sections = list->numberOfSections();
    if (sections <= 0 || list->numberOfItemsInSection(sections - 1) <= 0) return;
    list->scrollToItemAtIndexPath(IndexPath::forItem(0, sections - 1), ScrollPosition::Bottom, true);
}

void KLVSpotForecastViewController::didEndLoading() {}

KLVSpotForecastModule KLVSpotForecastModule::assemble(std::shared_ptr<KLVSpotForecastInteractor> interactor) {
    KLVSpotForecastModule module;
    module.view = std::make_shared<KLVSpotForecastViewController>();
    module.presenter = std::make_shared<KLVSpotForecastPresenter>();
    module.interactor = std::move(interactor);
    module.router = std::make_shared<KLVSpotForecastRouter>();
    module.router->transitionHandler = module.view;
    module.view->output = module.presenter;
    module.presenter->view = module.view;
    module.presenter->interactor = module.interactor;
    module.presenter->router = module.router;
    if (module.interactor) module.interactor->output = module.presenter;
    return module;
}

}  // namespace kelvra
