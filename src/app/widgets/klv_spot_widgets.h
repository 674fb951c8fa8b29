#pragma once
// The spot screen's own form widgets: brand information and the spot poll. So far each keeps its
// configuration and its active flag (KLVBaseFormWidget) and offers no rows; their content is still
// to come.

#include <memory>
#include <optional>

#include "app/search/model/klv_spot_view_model.h"
#include "app/widgets/klv_form_widget.h"

namespace kelvra {

class ViewController;

class KLVBrandInfoWidgetModuleInput : public virtual KLVFormWidgetInput {
public:
    // The spot whose brand is shown; configured only by a present spot.
    virtual void configureWithSpot(const std::optional<KLVSpotViewModel>& spot) = 0;
};

class KLVPollWidgetModuleInput : public virtual KLVFormWidgetInput {
public:
    virtual void configureWithSpot(const std::optional<KLVSpotViewModel>& spot) = 0;
};

class KLVBrandInfoWidgetPresenter : public KLVBaseFormWidget, public KLVBrandInfoWidgetModuleInput {
public:
    void configureWithSpot(const std::optional<KLVSpotViewModel>& spot) override;

    bool isConfigured() const { return configured_; }
    const std::optional<KLVSpotViewModel>& spot() const { return spot_; }

private:
    std::optional<KLVSpotViewModel> spot_;
    bool configured_ = false;
};

class KLVBrandInfoWidgetAssembly {
public:
    std::shared_ptr<KLVBrandInfoWidgetPresenter> brandInfoWidgetWidgetWithParentViewController(ViewController* parent);
};

class KLVPollWidgetPresenter : public KLVBaseFormWidget, public KLVPollWidgetModuleInput {
public:
    void configureWithSpot(const std::optional<KLVSpotViewModel>& spot) override { spot_ = spot; }

    const std::optional<KLVSpotViewModel>& spot() const { return spot_; }

private:
    std::optional<KLVSpotViewModel> spot_;
};

class KLVPollWidgetAssembly {
public:
    std::shared_ptr<KLVPollWidgetPresenter> pollWidgetWithParentViewController(ViewController* parent);
};

}  // namespace kelvra
