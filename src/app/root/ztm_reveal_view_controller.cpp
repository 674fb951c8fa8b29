#include "app/root/ztm_reveal_view_controller.h"

#include <algorithm>

#include "platform/foundation/device_profile.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"

namespace kelvra {

ZTMRevealViewController::ZTMRevealViewController(std::shared_ptr<ViewController> rear,
                                                 std::shared_ptr<ViewController> front)
    : KLVRevealContainer(std::move(rear), std::move(front)) {
    setDelegate(this);
    setFrontViewShadowOpacity(kFrontShadowOpacity);
    setRearViewRevealWidth(revealWidthForCurrentDevice());
}

ZTMRevealViewController::~ZTMRevealViewController() { setDelegate(nullptr); }

double ZTMRevealViewController::revealWidthForCurrentDevice() {
    const Rect b = Screen::mainScreen().bounds();
    double side = std::min(b.width(), b.height());
    if (DeviceProfile::current().isPad()) side /= 2;
    return side - 50;
}

bool ZTMRevealViewController::revealControllerPanGestureShouldBegin(KLVRevealContainer& container) {
    if (auto* nav = dynamic_cast<NavigationController*>(container.frontViewController())) {
        const auto& stack = nav->viewControllers();
        return !stack.empty() && nav->visibleViewController() == stack.front();
    }
    return true;
}

void ZTMRevealViewController::revealControllerWillMoveToPosition(KLVRevealContainer& container,
                                                                 FrontViewPosition position) {
    View* frontView = container.frontViewController() ? container.frontViewController()->viewIfLoaded() : nullptr;
    container.tapGestureRecognizer()->setEnabled(true);
    container.panGestureRecognizer()->setEnabled(true);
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
    return o == InterfaceOrientation::Unknown ? InterfaceOrientation::Portrait : o;
}

}  // namespace kelvra
