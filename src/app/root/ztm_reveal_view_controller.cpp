/*
 * Turns application-wide notifications into screens over the side-menu container. The observers
 * registered at construction check the payload, ask the matching factory in `screens_` for a
 * screen and hand it to `push`, which goes through `openOnFront` so that dismissal comes before
 * the push. The web event takes another path: it builds its own stack and presents it over the
 * topmost presented controller. The front stack is held weakly and looked up when the work runs,
 * so it may be set after construction. Delegate and orientation answers depend on the front
 * controller at the time of the call.
 */
#include "app/root/ztm_reveal_view_controller.h"

#include <algorithm>

#include "app/core/klv_chat_room_ref.h"
#include "app/core/klv_push_open_web_context.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/core/klv_spot_id.h"
#include "app/ui_foundation/ztm_view_controller.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/notification_center.h"
#include "platform/services/location_source.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"

namespace kelvra {

ZTMRevealViewController::ZTMRevealViewController(std::shared_ptr<ViewController> rear,
                                                 std::shared_ptr<ViewController> front, KLVRootScreens screens)
    : KLVRevealContainer(std::move(rear), std::move(front)), screens_(std::move(screens)) {
    // The object is its own delegate, so the destructor clears this again before the base part is
    // torn down.
    setDelegate(this);
    setFrontViewShadowOpacity(kFrontShadowOpacity);
    setRearViewRevealWidth(revealWidthForCurrentDevice());
    observeEvents();
}

ZTMRevealViewController::~ZTMRevealViewController() {
    // The observers capture a bare `this`, so they must be gone before the object is.
    NotificationCenter::defaultCenter().removeObserver(this);
    setDelegate(nullptr);
}

void ZTMRevealViewController::openOnFront(std::function<void(YQNavigationController& front)> open) {
    // The completion can run after the container is destroyed, hence the weak reference. It is
    // empty unless a shared_ptr owns the container, and then `open` does not run.
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Dismissing when nothing is presented only runs the completion, in its turn after the
    // transitions under way: a presentation still waiting then is dismissed too.
    dismissViewControllerAnimated(false, [weak, open = std::move(open)] {
        auto self = std::dynamic_pointer_cast<ZTMRevealViewController>(weak.lock());
        if (auto* nav = self ? self->yqNavigationController() : nullptr) open(*nav);
    });
}

void ZTMRevealViewController::push(const std::shared_ptr<ViewController>& screen, bool animated) {
    // A factory may return null. Leaving here, before `openOnFront`, means nothing is dismissed
    // for a screen that could not be made.
    if (!screen) return;
    openOnFront([screen, animated](YQNavigationController& front) { front.pushViewController(screen, animated); });
}

void ZTMRevealViewController::observeEvents() {
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, kEventShouldShowChat, [this](const Notification& n) {
        auto ref = n.objectAs<KLVChatRoomRef>();
        if (!ref) return;
        // Checked before the factory is called, so a room already on screen is neither built again
        // nor stacked twice.
        if (!screens_.chat || ZTMViewController::currentViewControllerID() == ref->roomID) return;
        // A room may have no spot; one it has is a spot id.
        if (!ref->spotID.empty() && !KLVSpotIDFromText(ref->spotID, kEventShouldShowChat, "spotID")) return;
        push(screens_.chat(*ref), true);
    });
    center.addObserver(this, kEventShouldShowSpot, [this](const Notification& n) {
        // The id is looked for through `objectAs` first, then as a plain std::string held directly
        // in the notification's std::any.
        std::optional<std::string> spotID;
        if (auto s = n.objectAs<std::string>()) spotID = *s;
        else if (auto* plain = std::any_cast<std::string>(&n.object)) spotID = *plain;
        if (!spotID || !screens_.spot) return;
        if (const auto id = KLVSpotIDFromText(*spotID, kEventShouldShowSpot, "spotID")) {
            // The screen gets the id rebuilt from the parsed number, not the text as it was
            // posted.
            push(screens_.spot(std::to_string(*id)), true);
        }
    });
    center.addObserver(this, kEventShouldOpenMap, [this](const Notification& n) {
        if (!screens_.map) return;
        // Stays empty when the event carries no Location. That is still a valid request, so the
        // map is opened either way.
        std::optional<std::pair<double, double>> latLon;
        if (auto location = n.objectAs<Location>())
            latLon = std::make_pair(location->coordinate().latitude, location->coordinate().longitude);
        push(screens_.map(latLon), false);
    });
    center.addObserver(this, kEventShouldOpenWeb, [this](const Notification& n) {
        auto context = n.objectAs<KLVPushOpenWebContext>();
        std::weak_ptr<ViewController> weak = weak_from_this();
        KLVRunOnMainThread([weak, context] {
            auto self = std::dynamic_pointer_cast<ZTMRevealViewController>(weak.lock());
            // The payload and the factory are checked here, after the hop, so `screens_` is read
            // on the main thread.
            if (!self || !context || context->url.empty() || !self->screens_.web) return;
            // The stack is built now but presented when its turn comes. The container may go away
            // in between, so the weak pointer is locked again there.
            auto stack = YQNavigationController::create(self->screens_.web(context->url, context->title));
            // Over the top of what is presented, found when the presentation's turn comes.
            ViewController::enqueueTransition([weak, stack] {
                // Follows the chain to its end: with a report over the container and an alert over
                // the report, the alert presents the page. With nothing presented, the container
                // does.
                std::shared_ptr<ViewController> top = weak.lock();
                while (top && top->presentedViewController()) top = top->presentedViewController();
                if (top) top->presentViewController(stack, true);
            });
        });
    });
}

double ZTMRevealViewController::revealWidthForCurrentDevice() {
    const Rect b = Screen::mainScreen().bounds();
    // The short side is the same in portrait and landscape. A 390 x 844 phone gives 390 - 50 =
    // 340; a 768 x 1024 tablet gives 768 / 2 - 50 = 334.
    double side = std::min(b.width(), b.height());
    if (DeviceProfile::current().isPad()) side /= 2;
    return side - 50;
}

bool ZTMRevealViewController::revealControllerPanGestureShouldBegin(KLVRevealContainer& container) {
    if (auto* nav = dynamic_cast<NavigationController*>(container.frontViewController())) {
        const auto& stack = nav->viewControllers();
        // An empty stack refuses the pan; the test also keeps `front()` from being called on an
        // empty list.
        return !stack.empty() && nav->visibleViewController() == stack.front();
    }
    // A front that is not a navigation controller has no deeper screens to protect, so the pan may
    // begin.
    return true;
}

void ZTMRevealViewController::revealControllerWillMoveToPosition(KLVRevealContainer& container,
                                                                 FrontViewPosition position) {
    // Null when there is no front or its view is not loaded yet; the recognizers are still enabled
    // then.
    View* frontView = container.frontViewController() ? container.frontViewController()->viewIfLoaded() : nullptr;
    container.tapGestureRecognizer()->setEnabled(true);
    container.panGestureRecognizer()->setEnabled(true);
    // The recognizers stay on in each position so the menu can be closed again, while the front's
    // own controls respond only when it is closed.
    if (frontView) frontView->setUserInteractionEnabled(position == FrontViewPosition::Closed);
}

InterfaceOrientationMask ZTMRevealViewController::supportedInterfaceOrientations() const {
    if (auto* f = frontViewController()) return f->supportedInterfaceOrientations();
    return KLVRevealContainer::supportedInterfaceOrientations();
}

bool ZTMRevealViewController::shouldAutorotate() const {
    if (auto* f = frontViewController()) return f->shouldAutorotate();
    return KLVRevealContainer::shouldAutorotate();
}

InterfaceOrientation ZTMRevealViewController::preferredInterfaceOrientationForPresentation() const {
    const InterfaceOrientation o = frontViewController()
                                       ? frontViewController()->preferredInterfaceOrientationForPresentation()
                                       : KLVRevealContainer::preferredInterfaceOrientationForPresentation();
    // Unknown is replaced whether it came from the front or from the base class, so callers get a
    // definite orientation.
    return o == InterfaceOrientation::Unknown ? InterfaceOrientation::Portrait : o;
}

}  // namespace kelvra
