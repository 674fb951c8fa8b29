/*
 * Renders the superview's background and the lower siblings into an off-screen image, blurs it,
 * draws it in place and fills the pane with the style's wash. The setters and layout only request
 * a redraw.
 */
#include "platform/ui/blur_view.h"


namespace kelvra {

BlurView::BlurView(Style style) : style_(style) {
    setOpaque(false);
    // The blurred image is drawn larger than the pane, so the overhang has to be cut off.
    setClipsToBounds(true);
}

void BlurView::setStyle(Style style) {
    style_ = style;
    setNeedsDisplay();
}

void BlurView::setBlurRadius(double radius) {
    radius_ = radius < 0 ? 0 : radius;
    setNeedsDisplay();
}

Color BlurView::tintOverlayColor() const {
    switch (style_) {
        case Style::ExtraLight: return Color(0.97, 0.97, 0.97, 0.8);
        case Style::Light: return Color(1, 1, 1, 0.3);
        case Style::Dark: return Color(0.11, 0.11, 0.11, 0.73);
    }
    return Color(1, 1, 1, 0.3);
}

void BlurView::layoutSubviews() {
    View::layoutSubviews();
    setNeedsDisplay();
}

void BlurView::drawRect(const Rect&) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c) return;
    const Rect b = bounds();
    View* parent = superview();
    if (parent && !b.isEmpty()) {
        // The extra border gives the blur real content to sample at the edges: at radius 20, a 100
        // by 50 pane renders 180 by 130.
        const double margin = radius_ * 2;
        const Rect area = b.insetBy(-margin, -margin);
        const Rect inParent = convertRectToView(area, parent);
        ImageContext backdrop(area.size, false, c->scale());
        GraphicsContext& g = backdrop.context();
        // Superview coordinates onto the backdrop image.
        g.translate(-inParent.origin.x, -inParent.origin.y);
        if (auto bg = parent->backgroundColor()) {
            g.setFillColor(*bg);
            g.fillRect(parent->bounds());
        }
        // The siblings below this pane, drawn as the superview draws them.
        for (const auto& sibling : parent->subviews()) {
            // Stopping here leaves out the views above and the pane itself, whose drawing would
            // otherwise recurse.
            if (sibling.get() == this) break;
            sibling->drawHierarchy(g);
        }
        const Image blurred = backdrop.image().blurred(radius_);
        c->drawImage(blurred, area);
    }
    c->setFillColor(tintOverlayColor());
    c->fillRect(b);
}

}  // namespace kelvra
