#pragma once
// The application's navigation controller: back buttons without text, the bar margins of the
// theme, the interactive pop gesture off, and a delegate arrangement in which the controller keeps
// its own duties (the side-menu swipe on only with one screen on the stack, tips dismissed on
// screen changes outside presented stacks) while another object may become its delegate and take
// over any message it implements.

#include "app/ui_foundation/delegate_proxies.h"
#include "platform/ui/navigation_controller.h"

#include <functional>
#include <memory>
#include <optional>

namespace kelvra {

// The delegate protocol of YQNavigationController: a message answered with std::nullopt is "not
// implemented", and goes on to the controller itself.
class YQNavigationDelegate {
public:
    virtual ~YQNavigationDelegate() = default;
    virtual std::optional<bool> willShowViewController(NavigationController&, ViewController&, bool) {
        return std::nullopt;
    }
    virtual std::optional<bool> didShowViewController(NavigationController&, ViewController&, bool) {
        return std::nullopt;
    }
};

// A container with a side menu that opens with a pan; the navigation controller finds it among its
// parents and switches the pan.
class KLVSideMenuPanContainer {
public:
    virtual ~KLVSideMenuPanContainer() = default;
    virtual GestureRecognizer* sideMenuPanGestureRecognizer() = 0;
};

class YQNavigationController : public NavigationController, public YQNavigationDelegate {
public:
    explicit YQNavigationController(std::shared_ptr<ViewController> root = nullptr);
    // Call once after making the controller with make_shared (installs the delegate proxy).
    static std::shared_ptr<YQNavigationController> create(std::shared_ptr<ViewController> root = nullptr);

    // The object answers first every message it implements; the controller answers the rest.
    void setDelegate(std::weak_ptr<YQNavigationDelegate> delegate);
    const std::shared_ptr<KLVInterceptedProxy<YQNavigationDelegate>>& delegateProxy() const;

    void pushViewController(std::shared_ptr<ViewController> controller, bool animated) override;
    void loadView() override;
    void viewDidLoad() override;

    std::optional<bool> willShowViewController(NavigationController&, ViewController&, bool) override;

    // How tips on screen are dismissed (the tips queue installs it).
    static void setHideAllTipsHandler(std::function<void()> handler);
    static void hideAndClearAllTips();

private:
    class Adapter;
    std::shared_ptr<Adapter> adapter_;
};

}  // namespace kelvra
