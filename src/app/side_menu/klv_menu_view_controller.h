#pragma once
// The side menu's screen: the list of menu rows as wide as the container uncovers it, the bar of
// social buttons across the bottom (taller by the bottom safe area), and with themes other than the
// main one a 10-point shading strip above the bar. A change of the colour theme rebuilds the bar
// and the list with the new colours. Main thread only.

#include <memory>

#include "app/form/klv_base_form_view_controller.h"
#include "app/side_menu/klv_menu_module.h"
#include "app/side_menu/klv_menu_social_buttons_view.h"
#include "app/ui_foundation/gradient_views.h"

namespace kelvra {

class KLVMenuViewController : public KLVBaseFormViewController {
public:
    static constexpr double kShadingHeight = 10;

    KLVMenuViewController();
    ~KLVMenuViewController() override;

    std::shared_ptr<KLVMenuViewOutput> output;

    const std::shared_ptr<KLVMenuSocialButtonsView>& socialButtonsView() const { return socialButtonsView_; }
    const std::shared_ptr<KLVMenuSocialButtonsHandler>& socialButtonsHandler() const { return socialButtonsHandler_; }
    const std::shared_ptr<KLVGradientView>& socialGradientView() const { return socialGradientView_; }

    // The width the container uncovers (the view's width outside a container).
    double menuWidth() const;

    // The list reaches a loaded view only: the menu's view is loaded when it is first uncovered,
    // and the presenter builds the list afresh then (a rebuild before leaves the view unloaded;
    // its completion hears false).
    using KLVBaseFormViewController::setViewModels;
    void setViewModels(const KLVViewModelArray& viewModels, Completion completion) override;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    Rect collectionViewFrameForBounds(const Rect& bounds) override;
    std::string debugName() const override { return "KLVMenuViewController"; }

    void p_setupSocialView();

private:
    void didChangeColorTheme();

    std::shared_ptr<KLVMenuSocialButtonsView> socialButtonsView_;
    std::shared_ptr<KLVMenuSocialButtonsHandler> socialButtonsHandler_;
    std::shared_ptr<KLVGradientView> socialGradientView_;
};

}  // namespace kelvra
