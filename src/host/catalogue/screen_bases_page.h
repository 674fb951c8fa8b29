#pragma once
// The catalogue page of the screen bases (`--catalogue screen-bases`): the application's navigation
// controller inside a side-menu container, with base screens that show what the bases decided and
// let a person push, present, switch the colour theme and ping every live screen.

#include <memory>
#include <string>
#include <vector>

#include "app/ui_foundation/base_view_controller.h"
#include "app/ui_foundation/delegate_proxies.h"
#include "app/ui_foundation/navigation_controller.h"
#include "host/catalogue/catalogue.h"

namespace kelvra {
class Button;
class KLVSearchBar;
class Label;
class PanGestureRecognizer;
class SegmentedControl;
}  // namespace kelvra

namespace kelvra::catalogue {

Page screenBasesPage();

class ScreenBasesPingListener {
public:
    virtual ~ScreenBasesPingListener() = default;
    virtual void ping() = 0;
};

// Every live demo screen, held weakly.
KLVMultidelegateProxy<ScreenBasesPingListener>& screenBasesPingListeners();

class ScreenBasesDemoScreen : public KLVBaseViewController, public ScreenBasesPingListener {
public:
    // Level 0 is the stack's first screen; a title of its own replaces "Level N".
    explicit ScreenBasesDemoScreen(int level, std::string title = {});
    ~ScreenBasesDemoScreen() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void ping() override;

    void pushScreen(bool forcedClose, bool animated);
    void presentStack(bool animated);
    // The place of the background layer among the view's subviews.
    std::size_t backgroundIndex() const;
    int pings() const { return pings_; }
    // The status lines shown at the top.
    const std::shared_ptr<Label>& status() const { return status_; }
    std::string debugName() const override { return "ScreenBasesDemoScreen"; }

private:
    void refresh();
    int level_ = 0;
    std::string title_;
    int pings_ = 0;
    std::shared_ptr<Label> status_;
    std::shared_ptr<KLVSearchBar> searchBar_;
    std::shared_ptr<SegmentedControl> segments_;
    std::vector<std::shared_ptr<Button>> buttons_;
};

// A container with a menu under the stack, revealed by a pan (switched by the navigation
// controller: on only while its stack holds one screen).
class ScreenBasesSideMenu : public ViewController, public KLVSideMenuPanContainer {
public:
    ScreenBasesSideMenu();
    GestureRecognizer* sideMenuPanGestureRecognizer() override;
    const std::shared_ptr<YQNavigationController>& navigation() const { return navigation_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    std::string debugName() const override { return "ScreenBasesSideMenu"; }
    static constexpr double kMenuWidth = 260;

private:
    void handlePan(GestureRecognizer& recognizer);
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<YQNavigationController> navigation_;
    std::shared_ptr<Label> menu_;
    double offset_ = 0;
};

}  // namespace kelvra::catalogue
