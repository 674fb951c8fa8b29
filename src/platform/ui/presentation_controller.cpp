/*
 * Supplies the default answers about a presentation, and a container view that calls its
 * controller before and after laying out its subviews.
 */
#include "platform/ui/presentation_controller.h"

#include "platform/ui/view_controller.h"

namespace kelvra {

PresentationController::PresentationController(std::shared_ptr<ViewController> presented,
                                               std::shared_ptr<ViewController> presenting)
    : presented_(presented), presenting_(presenting) {
    // The style is copied once here; a later change on the presented controller reaches style_
    // only through setStyle. A null controller leaves the full-screen default.
    if (presented) style_ = presented->modalPresentationStyle();
}

PresentationController::~PresentationController() = default;

std::shared_ptr<View> PresentationController::presentedView() const {
    auto presented = presented_.lock();
    return presented ? presented->view() : nullptr;
}

Rect PresentationController::frameOfPresentedViewInContainerView() const {
    return container_ ? container_->bounds() : Rect();
}

bool PresentationController::shouldRemovePresentersView() const {
    return style_ == ModalPresentationStyle::FullScreen || style_ == ModalPresentationStyle::CurrentContext;
}

PresentationContainerView::PresentationContainerView(std::weak_ptr<PresentationController> controller)
    : controller_(std::move(controller)) {}

void PresentationContainerView::layoutSubviews() {
    // The locked pointer keeps the controller alive across both hooks; once it has gone, layout
    // still runs without them.
    auto controller = controller_.lock();
    if (controller) controller->containerViewWillLayoutSubviews();
    View::layoutSubviews();
    if (controller) controller->containerViewDidLayoutSubviews();
}

}  // namespace kelvra
