/*
 * Renders a view or a window into an image; an opaque view's snapshot is drawn a second time, into
 * an opaque image of the same size.
 */
#include "app/ui_foundation/view_images.h"

#include "platform/graphics/graphics_context.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace kelvra {

Image imageWithView(View& view) {
    Image snapshot = view.snapshotImage(0);
    if (!view.isOpaque()) return snapshot;
    const Size size = view.bounds().size;
    return renderImage(size, 0, true, [&](GraphicsContext& c) { c.drawImage(snapshot, Rect(Point(), size)); });
}

Image imageWithIphoneScreenshot(Window& keyWindow) { return keyWindow.renderImage(0); }

}  // namespace kelvra
