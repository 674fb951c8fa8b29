/*
 * The platform reports screen changes to an adapter, which hands them to a proxy that asks the
 * outside delegate and then the controller. A controller made by the factory starts as its own
 * outside delegate, and naming another replaces the proxy while the adapter stays. The
 * controller's own answer switches the side-menu pan and dismisses tips through one handler shared
 * by all controllers and guarded by a mutex. A shared_ptr must own the controller before its
 * delegate is set.
 */
#include "app/ui_foundation/navigation_controller.h"

#include "app/styles/app_theme.h"

#include <mutex>

namespace kelvra {

namespace {
// The mutex and the handler are function-local statics, built on first use, so a handler can be
// installed even while other statics are still being initialised.
std::mutex& tipsMutex() {
    static std::mutex m;
    return m;
}
std::function<void()>& tipsHandler() {
    static std::function<void()> h;
    return h;
}
}  // namespace

// The object installed as the platform delegate: sends each message through the intercepting
// proxy (the outside delegate first, else the controller).
class YQNavigationController::Adapter : public NavigationControllerDelegate {
public:
    // Null until setDelegate runs; messages arriving before that are dropped.
    std::shared_ptr<KLVInterceptedProxy<YQNavigationDelegate>> proxy;
    void willShowViewController(NavigationController& n, ViewController& c, bool animated) override {
        if (proxy) proxy->send([&](YQNavigationDelegate& d) { return d.willShowViewController(n, c, animated); });
    }
    void didShowViewController(NavigationController& n, ViewController& c, bool animated) override {
        if (proxy) proxy->send([&](YQNavigationDelegate& d) { return d.didShowViewController(n, c, animated); });
    }
};

// The proxy cannot be made here, because shared_from_this needs a shared_ptr that already owns the
// object; create therefore sets the delegate after construction.
YQNavigationController::YQNavigationController(std::shared_ptr<ViewController> root)
    : NavigationController(std::move(root)), adapter_(std::make_shared<Adapter>()) {}

void YQNavigationController::loadView() {
    // The bar is made with the view: the view stays unloaded until it is needed, so a first screen
    // loads only once it knows how it is shown (pushed, presented).
    NavigationController::loadView();
    auto theme = KLVAppTheme::defaultTheme();
    navigationBar().setLeftMargin(theme->screenLeftPadding());
    navigationBar().setRightMargin(theme->screenRightPadding());
}

std::shared_ptr<YQNavigationController> YQNavigationController::create(std::shared_ptr<ViewController> root) {
    auto controller = std::make_shared<YQNavigationController>(std::move(root));
    controller->setDelegate(std::weak_ptr<YQNavigationDelegate>(controller));
    return controller;
}

void YQNavigationController::setDelegate(std::weak_ptr<YQNavigationDelegate> delegate) {
    auto self = std::static_pointer_cast<YQNavigationController>(shared_from_this());
    // Both ends are passed as weak pointers. The controller holds the adapter and the adapter
    // holds the proxy, so an owning pointer back to the controller would close a cycle.
    adapter_->proxy = std::make_shared<KLVInterceptedProxy<YQNavigationDelegate>>(
        std::weak_ptr<YQNavigationDelegate>(self), std::move(delegate));
    NavigationController::setDelegate(adapter_);
}

const std::shared_ptr<KLVInterceptedProxy<YQNavigationDelegate>>& YQNavigationController::delegateProxy() const {
    return adapter_->proxy;
}

void YQNavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
    // A screen's back button comes from the navigation item of the screen beneath it, so the
    // present top is changed before the push puts another one above it. An empty stack has no item
    // to change.
    if (auto top = topViewController())
        top->navigationItem().setBackBarButtonItem(BarButtonItem::withTitle(" ", BarButtonItem::Style::Plain));
    NavigationController::pushViewController(std::move(controller), animated);
}

void YQNavigationController::viewDidLoad() {
    NavigationController::viewDidLoad();
    if (auto* pop = interactivePopGestureRecognizer()) pop->setEnabled(false);
    hideAndClearAllTips();
}

std::optional<bool> YQNavigationController::willShowViewController(NavigationController&, ViewController& shown,
                                                                   bool) {
    // Stops at the nearest parent that is a pan container, even if that container has no
    // recognizer at the moment. One screen on the stack turns the pan on; two or more turn it off.
    for (ViewController* p = parentViewController(); p; p = p->parentViewController()) {
        if (auto* container = dynamic_cast<KLVSideMenuPanContainer*>(p)) {
            if (auto* pan = container->sideMenuPanGestureRecognizer()) pan->setEnabled(viewControllers().size() == 1);
            break;
        }
    }
    // Tips stay when the shown screen and this controller have the same presenter. Two missing
    // presenters do not count as a match, so an ordinary push dismisses the tips.
    auto shownPresenter = shown.presentingViewController();
    if (!(shownPresenter && shownPresenter == presentingViewController())) hideAndClearAllTips();
    // Any value marks the message as answered; std::nullopt would mean it is not implemented.
    return true;
}

void YQNavigationController::setHideAllTipsHandler(std::function<void()> handler) {
    std::lock_guard lock(tipsMutex());
    tipsHandler() = std::move(handler);
}

void YQNavigationController::hideAndClearAllTips() {
    std::function<void()> handler;
    {
        std::lock_guard lock(tipsMutex());
        // The handler is copied under the lock and called after its release: std::mutex is not
        // recursive, so a handler that installs another one would otherwise deadlock.
        handler = tipsHandler();
    }
    if (handler) handler();
}

}  // namespace kelvra
