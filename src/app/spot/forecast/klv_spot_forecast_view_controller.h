#pragma once
// The spot forecast screen: a form list driven by its presenter, with the wind bar pinned to the
// top of the list until the update-time row pushes it away, pull-to-refresh, and the optional
// floating scroll-down button. The screen is the only strong owner of its presenter; everything
// else of the module hangs off the presenter, so the module lives exactly as long as the screen.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/form/cells/attributes/klv_collection_view_layouts.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/spot/forecast/klv_spot_forecast_floating_button.h"
#include "app/spot/forecast/klv_spot_forecast_presenter.h"
#include "platform/ui/button.h"
#include "platform/ui/refresh_control.h"

namespace kelvra {

class KLVABTestingServiceInterface;
class YQSession;

class KLVSpotForecastViewController : public KLVBaseFormViewController,
                                      public KLVSpotForecastViewInput,
                                      public KLVPinnedCollectionViewLayoutDelegate {
public:
    static constexpr const char* kScrollOnSpotProperty = "ab_scroll_on_spot";

    // The presenter, in its two roles: the view's events go to `output`; whoever builds the module
    // configures it through `moduleInput` (the same object, not kept alive by this reference).
    std::shared_ptr<KLVSpotForecastPresenter> output;
    std::weak_ptr<KLVSpotForecastPresenter> moduleInput;

    // --- Services, read when the view loads. The shared ones when unset.
    const KLVABTestingServiceInterface* abTestingService = nullptr;
    std::shared_ptr<YQSession> session;
    // Both event loggers when unset.
    std::function<void(const std::string& name)> logEvent;
    std::function<void(const std::string& name, const std::string& value)> setIdentity;

    // --- Screen.
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;

    // --- View input.
    // Ends the pull-to-refresh animation.
    void didEndLoading() override;

    // --- Pinning: the wind bar is pinned; the update-time row stops it.
    bool pinItemAtIndexPath(CollectionView& collectionView, CollectionViewLayout& layout,
                            const IndexPath& indexPath) override;
    bool stopPinOnItemAtIndexPath(CollectionView& collectionView, CollectionViewLayout& layout,
                                  const IndexPath& indexPath) override;

    // --- Parts (from viewDidLoad).
    const std::shared_ptr<KLVPinnedCollectionViewLayout>& pinnedLayout() const { return layout_; }
    const std::shared_ptr<RefreshControl>& refreshControl() const { return refreshControl_; }
    bool floatingButtonEnabled() const { return floatingButtonEnabled_; }
    const std::shared_ptr<Button>& floatingButton() const { return floatingButton_; }
    // The button's tap: logs it and scrolls to the first item of the last section, at the bottom.
    void didPressOnFloatingButton();

    std::string debugName() const override { return "KLVSpotForecastViewController"; }

private:
    void setUpRefreshControl();
    void setUpFloatingButton();
    void p_logEvent(const std::string& name);
    void p_setIdentity(const std::string& name, const std::string& value);
    std::string identifierAt(const IndexPath& indexPath) const;

    std::shared_ptr<KLVPinnedCollectionViewLayout> layout_;
    std::shared_ptr<RefreshControl> refreshControl_;
    bool floatingButtonEnabled_ = false;
    std::shared_ptr<Button> floatingButton_;
};

}  // namespace kelvra
