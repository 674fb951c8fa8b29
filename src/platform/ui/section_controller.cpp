/*
 * Sizes a row from a prototype view, keeping the container's width and taking just the height from
 * the fitted size.
 */
#include "platform/ui/section_controller.h"

#include <limits>

namespace kelvra {

Size ListSectionController::sizeOfPrototypeAtContainerWidth(View& prototype) const {
    if (!context_) return {};
    const double width = context_->containerSize().width;
    const Size fit = prototype.sizeThatFits(Size(width, std::numeric_limits<double>::max()));
    return {width, fit.height};
}

}  // namespace kelvra
