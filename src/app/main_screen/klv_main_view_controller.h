#pragma once
// The home screen: the list of merged rows, the menu button on the left, the map button (and, in
// the search-icon variant, a search button) on the right; it forwards its lifecycle to the
// presenter and follows colour-theme changes (a 0.5 s cross-dissolve while visible, none while
// covered). Main thread only.

#include <memory>

#include "app/form/klv_base_form_view_controller.h"
#include "app/main_screen/klv_main_module.h"
#include "app/ui_foundation/new_button.h"

namespace kelvra {

class Timer;
class KLVTipsQueue;

class KLVMainViewController : public KLVBaseFormViewController, public KLVMainViewInput {
public:
    static constexpr double kThemeFadeDuration = 0.5;
    // How long after the screen starts to appear the search button's tip is scheduled.
    static constexpr double kSearchButtonTipDelay = 1.0;

    // `searchIconVariant` tells whether the search button is wanted (read at every bar set-up).
    explicit KLVMainViewController(std::function<bool()> searchIconVariant = {});
    ~KLVMainViewController() override;

    std::shared_ptr<KLVMainViewOutput> output;
    // The queue of the screen's tips (the shared one).
    std::shared_ptr<KLVTipsQueue> tipsQueue;

    const std::shared_ptr<KLVNewButton>& menuButton() const { return menuButton_; }
    const std::shared_ptr<KLVNewButton>& searchButton() const { return searchButton_; }
    // The duration of the last theme transition.
    double lastThemeTransitionDuration() const { return lastThemeDuration_; }

    // --- KLVMainViewInput.
    void setViewModels(const KLVViewModelArray& rows) override;
    void forcedReloadViewModels(const KLVViewModelArray& rows) override;
    void updateRightBarButtonItem() override;
    void setBgWithMeetKelvra(bool meetKelvra) override;
    void setRedDotOnMenu(bool redDot) override;
    void addChildSubmoduleViewController(const std::shared_ptr<ViewController>& controller) override;
    bool isVisible() const override;
    ViewController* parentForWidgets() override { return this; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    std::string debugName() const override { return "KLVMainViewController"; }

private:
    void setupNavBars();
    void themeDidChange();

    std::function<bool()> searchIconVariant_;
    std::shared_ptr<KLVNewButton> menuButton_;
    std::shared_ptr<KLVNewButton> searchButton_;
    double lastThemeDuration_ = -1;
    std::shared_ptr<Timer> searchTipTimer_;
};

}  // namespace kelvra
