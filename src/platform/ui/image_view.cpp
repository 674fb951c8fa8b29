/*
 * Keeps an image and an optional highlighted one, and draws the one that applies inside the view's
 * bounds. The setters store the new value and ask for a redraw, skipping it in cases where nothing
 * visible changes. A new main image also marks the layout node dirty, because the fitting size
 * comes from it. Drawing gets the image's place from imageRect, which depends only on its
 * arguments, and paints the image as it is or tinted.
 */
#include "platform/ui/image_view.h"

#include <algorithm>

#include "platform/ui/animation.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

ImageView::ImageView() {
    setOpaque(false);
    setUserInteractionEnabled(false);
}

ImageView::ImageView(std::optional<Image> image) : ImageView() {
    image_ = std::move(image);
    // The frame takes the image's size at once, even when the view is made inside an animation
    // block.
    if (image_) ViewAnimation::performWithoutAnimation([&] { setFrame(Rect(Point(), image_->size())); });
}

void ImageView::setImage(std::optional<Image> image) {
    const bool same = image.has_value() == image_.has_value() && (!image || image->isSameImage(*image_));
    if (same) return;
    image_ = std::move(image);
    setNeedsDisplay();
    // sizeThatFits answers from this image, so an existing layout node must measure again; the
    // highlighted image never affects the size.
    if (YogaLayout* node = existingYoga()) node->markDirty();
}

void ImageView::setHighlightedImage(std::optional<Image> image) {
    highlightedImage_ = std::move(image);
    if (highlighted_) setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void ImageView::setRenderingMode(ImageRenderingMode mode) {
    if (mode == renderingMode_) return;
    renderingMode_ = mode;
    setNeedsDisplay();
}

void ImageView::tintColorDidChange() {
    if (renderingMode_ == ImageRenderingMode::AlwaysTemplate) setNeedsDisplay();
}

Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size(0, 0); }

Rect ImageView::imageRect(Size s, const Rect& b, ContentMode mode) {
    const double w = s.width, h = s.height;
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            return b;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            if (w <= 0 || h <= 0) return b;
            const double sx = b.size.width / w, sy = b.size.height / h;
            // A 100 by 50 image in 200 by 200 bounds has scales 2 and 4: fit takes 2 and gives 200
            // by 100, fill takes 4 and gives 400 by 200.
            const double f = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            return rectCenteredInRect(b, Size(w * f, h * f));
        }
        case ContentMode::Center: return rectCenteredInRect(b, s);
        case ContentMode::Top: return {b.midX() - w / 2, b.minY(), w, h};
        case ContentMode::Bottom: return {b.midX() - w / 2, b.maxY() - h, w, h};
        case ContentMode::Left: return {b.minX(), b.midY() - h / 2, w, h};
        case ContentMode::Right: return {b.maxX() - w, b.midY() - h / 2, w, h};
        case ContentMode::TopLeft: return {b.minX(), b.minY(), w, h};
        case ContentMode::TopRight: return {b.maxX() - w, b.minY(), w, h};
        case ContentMode::BottomLeft: return {b.minX(), b.maxY() - h, w, h};
        case ContentMode::BottomRight: return {b.maxX() - w, b.maxY() - h, w, h};
    }
    return b;
}

void ImageView::drawRect(const Rect&) {
    GraphicsContext* context = currentGraphicsContext();
    // Highlighted without a highlighted image falls back to the normal one.
    const std::optional<Image>& shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    if (!context || !shown || shown->isNull()) return;
    const Rect where = imageRect(shown->size(), bounds(), contentMode());
    if (renderingMode_ == ImageRenderingMode::AlwaysTemplate) {
        context->drawImage(shown->tinted(tintColor()), where);
    } else {
        context->drawImage(*shown, where);
    }
}

}  // namespace kelvra
