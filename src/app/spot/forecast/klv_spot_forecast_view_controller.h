#pragma once
// The spot forecast screen: a form list driven by its presenter. When the view loads it decides
// once whether the floating scroll-down button is shown and tells the presenter it is ready.

#include <functional>
#include <memory>

#include "app/form/klv_base_form_view_controller.h"
#include "platform/ui/button.h"
#include "app/spot/forecast/klv_spot_forecast_floating_button.h"
#include "app/spot/forecast/klv_spot_forecast_presenter.h"

namespace kelvra {

class KLVSpotForecastViewController : public KLVBaseFormViewController, public KLVSpotForecastViewInput {
public:
    std::shared_ptr<KLVSpotForecastPresenter> output;
    KLVSpotForecastFloatingButtonFlags floatingButtonFlags;
    // Increments the persistent appearance counter and returns its new value.
    std::function<std::int64_t()> incrementAppearanceCount;

    // The colour theme's type (1: light) for the button's image.
    std::function<std::int64_t()> themeType;
    // Every event goes to both event loggers.
    std::function<void(const std::string& name)> logEvent;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void didEndLoading() override;
    bool floatingButtonEnabled() const { return floatingButtonEnabled_; }
    const std::shared_ptr<Button>& floatingButton() const { return floatingButton_; }
    // The button's tap: logs it and scrolls to the first item of the last section, at the bottom.
    void didPressOnFloatingButton();

    std::string debugName() const override { return "KLVSpotForecastViewController"; }

private:
    bool floatingButtonEnabled_ = false;
    std::shared_ptr<Button> floatingButton_;
};

// Creates the screen with its presenter, interactor and router wired together.
struct KLVSpotForecastModule {
    std::shared_ptr<KLVSpotForecastViewController> view;
    std::shared_ptr<KLVSpotForecastPresenter> presenter;
    std::shared_ptr<KLVSpotForecastInteractor> interactor;
    std::shared_ptr<KLVSpotForecastRouter> router;

    static KLVSpotForecastModule assemble(std::shared_ptr<KLVSpotForecastInteractor> interactor);
};

}  // namespace kelvra
