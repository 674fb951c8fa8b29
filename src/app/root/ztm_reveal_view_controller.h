#pragma once
// The root view controller of the application's window: the side-menu container with the
// application's navigation stack in front and the side menu behind. It is its own container
// delegate: the menu opens with a pan only while the front stack shows its root screen, and while
// the menu is open the uncovered front takes no touches (a tap there closes the menu). Orientation
// questions are answered by the front.
//
// It also opens the screens that the application-wide events ask for, on the front stack:
// "kEventShouldShowChat" (a KLVChatRoomRef; nothing when that room is already the current screen),
// "kEventShouldShowSpot" (a spot id string; nothing without one), "kEventShouldOpenMap" (a
// Location, or none) and "EventShouldOpenWeb" (a KLVPushOpenWebContext; presented in its own stack,
// nothing without an address). The first three are posted on the main thread; the web page hops
// there itself. A spot id that is not a whole number (the event's, or the room's when it has
// one) opens nothing and leaves a line. What the events open is what the user sees: the screens
// pushed on the front stack come after whatever was presented over the container is dismissed,
// and the web page is presented over whatever is presented. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/klv_chat_room_ref.h"
#include "app/main_screen/klv_main_module.h"
#include "app/root/klv_reveal_container.h"
#include "app/ui_foundation/navigation_controller.h"

namespace kelvra {

// Makes the screens the events open; an event whose screen is not set opens nothing.
struct KLVRootScreens {
    // The chat room screen, already configured with the room (its id, spot and title).
    std::function<std::shared_ptr<ViewController>(const KLVChatRoomRef& room)> chat;
    // The spot screen (title, favourite, menu around the forecast).
    std::function<std::shared_ptr<ViewController>(const std::string& spotID)> spot;
    // The forecast module's screen alone, which the root router pushes for an entity link.
    std::function<std::shared_ptr<ViewController>(const std::string& spotID)> spotForecast;
    // Without a position the map opens where it last was.
    std::function<std::shared_ptr<ViewController>(std::optional<std::pair<double, double>> latLon)> map;
    // The in-app web page screen.
    std::function<std::shared_ptr<ViewController>(const std::string& url, const std::string& title)> web;
};

class ZTMRevealViewController : public KLVRevealContainer,
                                public KLVRevealContainerDelegate,
                                public KLVSideMenuToggle {
public:
    static constexpr double kFrontShadowOpacity = 0.5;

    ZTMRevealViewController(std::shared_ptr<ViewController> rear, std::shared_ptr<ViewController> front,
                            KLVRootScreens screens = {});
    ~ZTMRevealViewController() override;

    // The menu's width for the device in force: the screen's short side, halved on a tablet,
    // less 50 points.
    static double revealWidthForCurrentDevice();

    // The front navigation stack (set by the application right after creation).
    YQNavigationController* yqNavigationController() const { return yqNavigationController_.lock().get(); }
    void setYqNavigationController(const std::shared_ptr<YQNavigationController>& nav) {
        yqNavigationController_ = nav;
    }

    void toggleSideMenu(bool animated) override { revealToggleAnimated(animated); }

    // Runs `open` with the front stack once nothing is presented over the container, so that what
    // it pushes is the screen on top: whatever is presented (a report, an alert, a stack of
    // modals) is dismissed first, without animation. Runs after the transitions under way, at
    // once when there are none; not at all without a front stack.
    void openOnFront(std::function<void(YQNavigationController& front)> open);

    // --- Container delegate.
    bool revealControllerPanGestureShouldBegin(KLVRevealContainer& container) override;
    void revealControllerWillMoveToPosition(KLVRevealContainer& container, FrontViewPosition position) override;

    // --- Orientation, decided by the front.
    InterfaceOrientationMask supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override;
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const override;

    std::string debugName() const override { return "ZTMRevealViewController"; }

private:
    void observeEvents();
    void push(const std::shared_ptr<ViewController>& screen, bool animated);

    KLVRootScreens screens_;
    std::weak_ptr<YQNavigationController> yqNavigationController_;
};

}  // namespace kelvra
