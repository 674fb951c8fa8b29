/*
 * Draws linear gradients and shapes views with layer masks. GradientLayer is itself a view that
 * paints its colours in drawRect, and KLVGradientView stretches one over its bounds. The other two
 * views work through their layer's mask: one fades its contents out at chosen edges, the other
 * rounds chosen corners with a path kept by KLVCornerMaskLayer. A mask is handed over as a value,
 * so each change ends in another setMask, and size changes must recompute it.
 */
#include "app/ui_foundation/gradient_views.h"

#include "app/styles/app_theme.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/animation.h"

namespace kelvra {

// --- GradientLayer

GradientLayer::GradientLayer() {
    setOpaque(false);
    // It can cover its whole parent, so touches have to pass through to what lies beneath.
    setUserInteractionEnabled(false);
}

void GradientLayer::setColors(std::vector<Color> colors) {
    colors_ = std::move(colors);
    setNeedsDisplay();
}

void GradientLayer::setLocations(std::vector<double> locations) {
    locations_ = std::move(locations);
    setNeedsDisplay();
}

void GradientLayer::setStartPoint(Point point) {
    startPoint_ = point;
    setNeedsDisplay();
}

void GradientLayer::setEndPoint(Point point) {
    endPoint_ = point;
    setNeedsDisplay();
}

void GradientLayer::drawRect(const Rect& /*rect*/) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c || colors_.empty()) return;
    const Rect b = bounds();
    std::vector<double> locations = locations_;
    // The model locations are not kept as an animatable value: only an animation gives one.
    const AnimValue shown = presentationValue(kLocationsKey);
    // Animated stops replace the model's only when there are equally many; otherwise the model's
    // stand.
    if (shown.count > 0 && shown.count == locations.size()) {
        for (std::size_t i = 0; i < shown.count; ++i) locations[i] = shown.v[i];
    }
    // Stops count only with one for each colour: three colours with locations {0, 1} are drawn
    // with an empty list.
    Gradient gradient{colors_, locations.size() == colors_.size() ? locations : std::vector<double>{}};
    // Maps unit coordinates to the bounds: in bounds of 200 x 50 at the origin, (0.5, 1) becomes
    // (100, 50).
    auto at = [&](Point unit) { return Point(b.minX() + unit.x * b.width(), b.minY() + unit.y * b.height()); };
    c->save();
    // The gradient is drawn on past both end points, so the clip keeps it inside the bounds; save
    // and restore confine the clip to this drawing.
    c->clipToRect(b);
    c->drawLinearGradient(gradient, at(startPoint_), at(endPoint_),
                          GradientDrawing::DrawsBeforeStart | GradientDrawing::DrawsAfterEnd);
    c->restore();
}

// --- KLVGradientView

KLVGradientView::KLVGradientView() = default;
KLVGradientView::KLVGradientView(const Rect& frame) : View(frame) {}

void KLVGradientView::setGradient(std::shared_ptr<GradientLayer> gradient) {
    if (gradient_ == gradient) return;
    // The old gradient is removed only if it still sits here, as it may have moved to another
    // parent. The new one is added in layoutSubviews.
    if (gradient_ && gradient_->superview() == this) gradient_->removeFromSuperview();
    gradient_ = std::move(gradient);
    setNeedsLayout();
}

void KLVGradientView::layoutSubviews() {
    View::layoutSubviews();
    if (!gradient_) return;
    addSubview(gradient_);
    gradient_->setFrame(bounds());
}

// --- KLVGradientOpacityContainerView

KLVGradientOpacityContainerView::KLVGradientOpacityContainerView() { setUp(); }
KLVGradientOpacityContainerView::KLVGradientOpacityContainerView(const Rect& frame) : View(frame) { setUp(); }

void KLVGradientOpacityContainerView::setUp() {
    gradientWidth_ = 10;
    Gradient gradient{{Color::clearColor(), Color::whiteColor(), Color::whiteColor(), Color::clearColor()}, {}};
    // The mask works by opacity: clear hides, white shows. It must be installed before
    // p_updateGradient, which reads it back and fills in only the stops.
    layer().setMask(LayerMask::linearGradient(std::move(gradient), Point(0, 0.5), Point(1, 0.5)));
    p_updateGradient();
}

void KLVGradientOpacityContainerView::p_updateGradient() {
    const double width = bounds().width();
    // A view without width shows nothing; its fade stays empty rather than infinite.
    const double fraction = width > 0 ? gradientWidth_ / width : 0;
    // Left and Top both open the first fade, Right and Bottom the last; the axis is chosen apart
    // from this, by setIsVerticalGradient. At width 200 and gradient width 10 the fraction is
    // 0.05, so Left with Right gives {0, 0.05, 0.95, 1}, and Left alone {0, 0.05, 1, 1}, where the
    // far edge has no fade.
    const double start = (side_ & (KLVGradientSide::Left | KLVGradientSide::Top)) ? fraction : 0;
    const double end = (side_ & (KLVGradientSide::Right | KLVGradientSide::Bottom)) ? fraction : 0;
    LayerMask mask = layer().mask();
    mask.gradient.locations = {0, start, 1 - end, 1};
    layer().setMask(std::move(mask));
}

void KLVGradientOpacityContainerView::setSide(std::int64_t side) {
    if (side == side_) return;
    side_ = side;
    p_updateGradient();
}

void KLVGradientOpacityContainerView::setGradientWidth(double width) {
    if (width == gradientWidth_) return;
    gradientWidth_ = width;
    p_updateGradient();
}

void KLVGradientOpacityContainerView::setIsVerticalGradient(bool vertical) {
    if (vertical == isVerticalGradient_) return;
    isVerticalGradient_ = vertical;
    LayerMask mask = layer().mask();
    mask.startPoint = vertical ? Point(0.5, 0) : Point(0, 0.5);
    mask.endPoint = vertical ? Point(0.5, 1) : Point(1, 0.5);
    layer().setMask(std::move(mask));
}

void KLVGradientOpacityContainerView::setFrame(const Rect& frame) {
    View::setFrame(frame);
    Transaction::begin();
    // Without this the new stops could animate implicitly and lag behind the frame. The update
    // follows View::setFrame because it reads the new bounds.
    Transaction::setDisableActions(true);
    p_updateGradient();
    Transaction::commit();
}

void KLVGradientOpacityContainerView::layoutSubviews() {
    View::layoutSubviews();
    p_updateGradient();
}

// --- KLVCornerMaskLayer

void KLVCornerMaskLayer::setCornerType(std::uint64_t type) {
    if (type == cornerType_) return;
    cornerType_ = type;
    setNeedsLayout();
}

void KLVCornerMaskLayer::setCornerRadius(double radius) {
    if (radius == cornerRadius_) return;
    cornerRadius_ = radius;
    setNeedsLayout();
}

void KLVCornerMaskLayer::setFrame(const Rect& frame) {
    if (frame == frame_) return;
    // The path is built at the origin, so a mere move keeps it; the sizes must be compared before
    // frame_ is overwritten.
    if (frame.size != frame_.size) setNeedsLayout();
    frame_ = frame;
}

void KLVCornerMaskLayer::layoutIfNeeded() {
    if (!needsLayout_) return;
    needsLayout_ = false;
    layoutSublayers();
}

void KLVCornerMaskLayer::layoutSublayers() {
    const auto corners = static_cast<unsigned>(cornerType_ & RectCorner::All);
    path_ = Path::roundedRect(Rect(Point(), frame_.size), corners, Size(cornerRadius_, cornerRadius_));
}

LayerMask KLVCornerMaskLayer::asLayerMask() const {
    // Moves a copy, so path_ stays at the origin and repeated calls don't add up. Call
    // layoutIfNeeded first, or the path may be out of date.
    Path placed = path_;
    placed.applyTransform(AffineTransform::translation(frame_.minX(), frame_.minY()));
    return LayerMask::shape(std::move(placed));
}

// --- KLVBackgroundContentView

double KLVBackgroundContentView::themeContentCornerRadius() {
    return KLVAppTheme::defaultTheme()->contentCornerRadius();
}

KLVBackgroundContentView::KLVBackgroundContentView() = default;
KLVBackgroundContentView::KLVBackgroundContentView(const Rect& frame) : View(frame) {}

const std::shared_ptr<KLVCornerMaskLayer>& KLVBackgroundContentView::cornerMaskLayer() {
    if (!cornerMaskLayer_) cornerMaskLayer_ = std::make_shared<KLVCornerMaskLayer>();
    return cornerMaskLayer_;
}

void KLVBackgroundContentView::setCornerType(std::uint64_t type) {
    if (type == cornerType_) return;
    cornerType_ = type;
    if (type != 0) {
        auto& mask = cornerMaskLayer();
        mask->setCornerType(type);
        // The radius is read here, when the type changes; zero or less falls back to the theme's.
        mask->setCornerRadius(cornerRadius_ > 0 ? cornerRadius_ : themeContentCornerRadius());
        maskInstalled_ = true;
        mask->setFrame(bounds());
        applyMask();
    } else {
        // Clearing the flag keeps layoutSubviews from putting the mask back; the mask object
        // itself stays for reuse.
        maskInstalled_ = false;
        layer().setMask(LayerMask{});
    }
}

void KLVBackgroundContentView::applyMask() {
    cornerMaskLayer_->layoutIfNeeded();
    layer().setMask(cornerMaskLayer_->asLayerMask());
}

void KLVBackgroundContentView::layoutSubviews() {
    View::layoutSubviews();
    if (!maskInstalled_ || !cornerMaskLayer_) return;
    // A size change marks the path stale, and applyMask then rebuilds it; with an unchanged size
    // the existing path is reused.
    cornerMaskLayer_->setFrame(bounds());
    applyMask();
}

}  // namespace kelvra
