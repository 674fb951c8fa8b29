/*
 * Draws a circular progress ring with a text in its middle and fills it with a timed animation.
 * Two ring layers share one geometry, set at each layout: the track stays at full length, and the
 * ring above it shows the animated fraction. Running the animation moves that fraction to 1, and
 * drawing follows the value in flight. The completion handler resets a fill that was cut short and
 * then tells the delegate, so stopping only has to remove the animation.
 */
#include "app/onboarding/tutorial/welcome/klv_circular_progress_view.h"

#include <algorithm>
#include <numbers>

#include "app/styles/fonts.h"
#include "app/styles/style_values.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/animation.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

// ---- Ring layer

KLVRingLayer::KLVRingLayer() {
    setUserInteractionEnabled(false);
    setBackgroundColor(Color::clearColor());
    setAnimatableValue(kStrokeEndKey, 0.0);
}

double KLVRingLayer::strokeEnd() const { return animatableValue(kStrokeEndKey).toDouble(); }

// The value in flight during an animation, whereas strokeEnd already holds the target.
double KLVRingLayer::presentationStrokeEnd() const { return presentationValue(kStrokeEndKey).toDouble(); }

void KLVRingLayer::setStrokeEnd(double end) {
    setAnimatableValue(kStrokeEndKey, std::clamp(end, 0.0, 1.0));
    setNeedsDisplay();
}

void KLVRingLayer::drawRect(const Rect&) {
    GraphicsContext* context = currentGraphicsContext();
    const double end = std::clamp(presentationStrokeEnd(), 0.0, 1.0);
    // A zero fraction draws nothing at all; with round caps, an empty arc could still leave a dot
    // at the top.
    if (!context || end <= 0 || radius <= 0) return;
    context->save();
    context->setStrokeColor(strokeColor);
    context->setLineWidth(lineWidth);
    context->setLineCap(LineCap::Round);
    // The fraction scales the sweep from the start angle. With angles from -π/2 to 3π/2 and a
    // fraction of 0.25, the sweep is π/2 and the arc ends at angle 0, three o'clock.
    context->strokePath(Path::arc(center, radius, startAngle, startAngle + (endAngle - startAngle) * end, true));
    context->restore();
}

// ---- Progress view

CircularProgressView::CircularProgressView(const Rect& frame, double lineWidth, const Color& foregroundCircleColor,
                                           const Color& backgroundCircleColor, const std::string& labelText,
                                           std::weak_ptr<KLVAnimationDelegate> delegate)
    : View(frame),
      animationDelegate(std::move(delegate)),
      lineWidth_(lineWidth),
      foregroundCircleColor_(foregroundCircleColor),
      backgroundCircleColor_(backgroundCircleColor),
      labelText_(labelText) {
    const double width = frame.size.width;
    imageView_ = std::make_shared<ImageView>(imageNamed("launch_kelvra"));
    imageView_->setAlpha(0.1);
    imageView_->setContentMode(ContentMode::ScaleAspectFit);
    // Placed once from the constructor's frame; layoutSubviews leaves it alone. A width of 320
    // gives x 80 and width 160.
    imageView_->setFrame(Rect(width * 0.25, 60, width * 0.5, 200));
    addSubview(imageView_);

    label_ = std::make_shared<Label>();
    TextAttributes attributes;
    attributes.font = ztmBoldFontOfSize(22);
    attributes.foregroundColor = Color::whiteColor().withAlpha(0.9);
    attributes.paragraphStyle = paragraphStyle(0, TextAlignment::Center);
    label_->setAttributedText(AttributedString(labelText_, attributes));
    label_->setTextAlignment(TextAlignment::Center);
    label_->setMinimumScaleFactor(0.3);
    label_->setAdjustsFontSizeToFitWidth(true);
    label_->setLineBreakMode(LineBreakMode::WordWrapping);
    label_->setNumberOfLines(3);
    addSubview(label_);
}

void CircularProgressView::p_makeLayersIfNeeded() {
    // Each layer is made once and later calls change nothing, so layout and the first animation
    // may come in either order. The track is added first, which keeps the filling ring above it.
    if (!bgProgressViewLayer_) {
        bgProgressViewLayer_ = std::make_shared<KLVRingLayer>();
        bgProgressViewLayer_->setStrokeEnd(1);
        addSubview(bgProgressViewLayer_);
    }
    if (!fgProgressViewLayer_) {
        fgProgressViewLayer_ = std::make_shared<KLVRingLayer>();
        addSubview(fgProgressViewLayer_);
    }
}

void CircularProgressView::layoutSubviews() {
    View::layoutSubviews();
    p_makeLayersIfNeeded();
    const Rect b = bounds();
    const double size = std::min({b.size.width, b.size.height, kMaxSize});
    const Point middle(b.midX(), b.midY());
    // A 375 by 600 view with line width 10 gives size 375, inner 285 and radius 142.5.
    const double inner = size - lineWidth_ - kRingInset;
    for (const auto& [layer, colour] : {std::pair{bgProgressViewLayer_, backgroundCircleColor_},
                                        std::pair{fgProgressViewLayer_, foregroundCircleColor_}}) {
        layer->setFrame(b);
        layer->center = middle;
        // A view too small for the insets gets radius 0, which drawRect skips. The stroke fraction
        // is not touched here, so a new layout keeps the progress.
        layer->radius = std::max(0.0, inner / 2);
        layer->startAngle = -std::numbers::pi / 2;
        layer->endAngle = 3 * std::numbers::pi / 2;
        layer->lineWidth = lineWidth_;
        layer->strokeColor = colour;
        layer->setNeedsDisplay();
    }
    // The text gets a square 20 points smaller than the ring's diameter, 265 in the example above,
    // and is capped to it even when the fitted size is larger.
    const double side = std::max(0.0, inner - 20);
    const Size fitted = label_->sizeThatFits(Size(side, side));
    label_->setBounds(Rect(0, 0, std::min(fitted.width, side), std::min(fitted.height, side)));
    label_->setCenter(middle);
}

void CircularProgressView::runAnimation() {
    p_makeLayersIfNeeded();
    std::weak_ptr<KLVRingLayer> ring = fgProgressViewLayer_;
    std::weak_ptr<View> weakSelf = weak_from_this();
    // The block sets the target at once and the shown value follows linearly, so after 0.75 s half
    // the ring is drawn.
    ViewAnimation::animateWithCurve(
        kAnimationDuration, 0, TimingCurve::linear(), [ring] {
            if (auto layer = ring.lock()) layer->setStrokeEnd(1);
        },
        [ring, weakSelf](bool finished) {
            auto self = std::static_pointer_cast<CircularProgressView>(weakSelf.lock());
            if (!self) return;
            // Stopped early: the ring shows its resting value again, so the next run fills it anew.
            if (!finished) {
                // Done without animation so the ring empties immediately instead of running
                // backwards.
                if (auto layer = ring.lock()) ViewAnimation::performWithoutAnimation([&] { layer->setStrokeEnd(0); });
            }
            // Told after the reset, so a delegate that restarts the fill from this call begins
            // with an empty ring.
            if (auto delegate = self->animationDelegate.lock()) delegate->animationDidStop(finished);
        });
}

void CircularProgressView::stopAnimation() {
    // Removing the animation makes its completion report an unfinished end, and the ring is
    // emptied there. With no fill running, a full ring stays full.
    if (fgProgressViewLayer_) fgProgressViewLayer_->removeAllAnimations();
}

}  // namespace kelvra
