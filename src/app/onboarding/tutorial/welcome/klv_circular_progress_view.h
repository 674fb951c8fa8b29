#pragma once
// The personalisation page's ring: a faint logo, a track circle, a ring over it that fills
// clockwise from the top, and a text in the middle. The ring's circle takes the smaller side of the
// view, at most 414 points: radius (size - lineWidth - 80) / 2. `runAnimation` fills the ring over
// 1.5 s on the foundation clock; the ring then stays full. An animation stopped before its end
// leaves the ring empty again. Main thread only.

#include <memory>
#include <string>

#include "platform/graphics/path.h"
#include "platform/ui/view.h"

namespace kelvra {

class ImageView;
class Label;

// Told when an animation ends: finished is false when it was stopped before its end.
class KLVAnimationDelegate {
public:
    virtual ~KLVAnimationDelegate() = default;
    virtual void animationDidStop(bool finished) = 0;
};

// A stroked circle drawn as a layer of its view (a subview that takes no touches), up to the
// animatable fraction "strokeEnd" of its length.
class KLVRingLayer final : public View {
public:
    static constexpr const char* kStrokeEndKey = "strokeEnd";

    KLVRingLayer();

    Point center;
    double radius = 0;
    // Radians, clockwise on screen.
    double startAngle = 0;
    double endAngle = 0;
    double lineWidth = 0;
    Color strokeColor = Color::clearColor();

    // The whole circle.
    Path path() const { return Path::arc(center, radius, startAngle, endAngle, true); }
    double strokeEnd() const;
    double presentationStrokeEnd() const;
    void setStrokeEnd(double end);

    void drawRect(const Rect& rect) override;
    bool needsDisplayForKey(const std::string& key) const override { return key == kStrokeEndKey; }
    std::string debugName() const override { return "KLVRingLayer"; }
};

class CircularProgressView final : public View {
public:
    static constexpr double kMaxSize = 414;
    static constexpr double kRingInset = 80;
    static constexpr double kAnimationDuration = 1.5;

    CircularProgressView(const Rect& frame, double lineWidth, const Color& foregroundCircleColor,
                         const Color& backgroundCircleColor, const std::string& labelText,
                         std::weak_ptr<KLVAnimationDelegate> animationDelegate);

    double lineWidth() const { return lineWidth_; }
    const Color& foregroundCircleColor() const { return foregroundCircleColor_; }
    const Color& backgroundCircleColor() const { return backgroundCircleColor_; }
    const std::string& labelText() const { return labelText_; }
    const std::shared_ptr<Label>& label() const { return label_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    // Made at the first layout (or the first animation).
    const std::shared_ptr<KLVRingLayer>& bgProgressViewLayer() const { return bgProgressViewLayer_; }
    const std::shared_ptr<KLVRingLayer>& fgProgressViewLayer() const { return fgProgressViewLayer_; }
    std::weak_ptr<KLVAnimationDelegate> animationDelegate;

    // Fills the ring once; the delegate hears the end.
    void runAnimation();
    // Stops a fill before its end (the delegate hears it unfinished); the ring is empty again.
    void stopAnimation();

    void layoutSubviews() override;
    std::string debugName() const override { return "CircularProgressView"; }

private:
    void p_makeLayersIfNeeded();

    double lineWidth_;
    Color foregroundCircleColor_;
    Color backgroundCircleColor_;
    std::string labelText_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> label_;
    std::shared_ptr<KLVRingLayer> bgProgressViewLayer_;
    std::shared_ptr<KLVRingLayer> fgProgressViewLayer_;
};

}  // namespace kelvra
