#pragma once
// Layer-backed views for backgrounds: a view hosting a gradient layer, a container that fades its
// content out towards chosen edges, a mask layer that rounds only some corners, and the rounded
// background of list cells. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/path.h"
#include "platform/ui/view.h"

namespace kelvra {

// A linear gradient filling its bounds, as the platform's gradient layer: colours spread at the
// locations (evenly when there are none) along the line from startPoint to endPoint in unit
// coordinates of the bounds (default top centre to bottom centre), extended beyond both ends.
// Hosted as a subview of its view; it takes no touches.
class GradientLayer : public View {
public:
    GradientLayer();

    const std::vector<Color>& colors() const { return colors_; }
    void setColors(std::vector<Color> colors);
    const std::vector<double>& locations() const { return locations_; }
    void setLocations(std::vector<double> locations);
    // An explicit animation of "locations" (up to six of them; View::addAnimation) shows its values
    // instead while it runs; the model locations stay.
    static constexpr const char* kLocationsKey = "locations";
    Point startPoint() const { return startPoint_; }
    void setStartPoint(Point point);
    Point endPoint() const { return endPoint_; }
    void setEndPoint(Point point);

    void drawRect(const Rect& rect) override;
    bool needsDisplayForKey(const std::string& key) const override { return key == kLocationsKey; }
    std::string debugName() const override { return "GradientLayer"; }

private:
    std::vector<Color> colors_;
    std::vector<double> locations_;
    Point startPoint_{0.5, 0};
    Point endPoint_{0.5, 1};
};

// Hosts a gradient layer that the caller configures and keeps it sized to the view. Every layout
// pass adds the layer again, which brings it in front of everything else in the view.
class KLVGradientView : public View {
public:
    KLVGradientView();
    explicit KLVGradientView(const Rect& frame);

    const std::shared_ptr<GradientLayer>& gradient() const { return gradient_; }
    void setGradient(std::shared_ptr<GradientLayer> gradient);
    // Kept for the caller; the view does not use them.
    std::vector<Color> gradientColors;

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVGradientView"; }

private:
    std::shared_ptr<GradientLayer> gradient_ = std::make_shared<GradientLayer>();
};

// Fades its content out towards chosen edges through an alpha-gradient mask on its layer.
namespace KLVGradientSide {
constexpr std::int64_t Top = 2;      // start edges: 2 or 8
constexpr std::int64_t Bottom = 4;   // end edges: 4 or 16
constexpr std::int64_t Left = 8;
constexpr std::int64_t Right = 16;
}  // namespace KLVGradientSide

class KLVGradientOpacityContainerView : public View {
public:
    KLVGradientOpacityContainerView();
    explicit KLVGradientOpacityContainerView(const Rect& frame);

    // Which edges fade: 2 or 8 present fades the start (top or left), 4 or 16 the end (bottom or
    // right).
    std::int64_t side() const { return side_; }
    void setSide(std::int64_t side);
    // The length of each fade in points (10 by default), always taken as a fraction of the width.
    double gradientWidth() const { return gradientWidth_; }
    void setGradientWidth(double width);
    // false: fades run left to right; true: top to bottom.
    bool isVerticalGradient() const { return isVerticalGradient_; }
    void setIsVerticalGradient(bool vertical);
    // The layer's mask: colours clear, white, white, clear at [0, start, 1 − end, 1], in unit
    // coordinates of the bounds, so it follows every change of the frame at once.
    const LayerMask& gradientMaskLayer() const { return layer().mask(); }

    // The view's frame, then the fade recomputed without implicit animation. (Through a View&
    // the platform's setFrame runs and the next layout pass recomputes.)
    void setFrame(const Rect& frame);
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVGradientOpacityContainerView"; }

private:
    void setUp();
    void p_updateGradient();

    std::int64_t side_ = 0;
    double gradientWidth_ = 10;
    bool isVerticalGradient_ = false;
};

// A shape layer drawing a rectangle over its bounds with only the corners in cornerType rounded
// (RectCorner bits), with radii (cornerRadius, cornerRadius); for use as a mask. The path is
// computed in layoutSublayers, which runs on layoutIfNeeded after a change.
class KLVCornerMaskLayer {
public:
    KLVCornerMaskLayer() = default;

    std::uint64_t cornerType() const { return cornerType_; }
    void setCornerType(std::uint64_t type);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    // In the masked view's bounds coordinates.
    Rect frame() const { return frame_; }
    void setFrame(const Rect& frame);
    Color fillColor() const { return fillColor_; }
    const Path& path() const { return path_; }

    bool needsLayout() const { return needsLayout_; }
    void setNeedsLayout() { needsLayout_ = true; }
    void layoutIfNeeded();
    void layoutSublayers();
    // The path placed at the frame, as a layer mask.
    LayerMask asLayerMask() const;

private:
    std::uint64_t cornerType_ = 0;
    double cornerRadius_ = 0;
    Rect frame_;
    Color fillColor_ = Color::blackColor();
    Path path_;
    bool needsLayout_ = true;
};

// The background of list cells: rounds the corners chosen by cornerType with a corner mask layer,
// so that consecutive cells of a group join into one rounded block.
class KLVBackgroundContentView : public View {
public:
    KLVBackgroundContentView();
    explicit KLVBackgroundContentView(const Rect& frame);

    // RectCorner bits; 0: no rounding. A change to a non-zero type installs the mask with the
    // radius in force then; 0 removes the mask (the mask layer is kept for later).
    std::uint64_t cornerType() const { return cornerType_; }
    void setCornerType(std::uint64_t type);
    // 0 or less: the theme's content corner radius. Takes effect at the next change of the
    // corner type to a non-zero value.
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    // Made on first use.
    const std::shared_ptr<KLVCornerMaskLayer>& cornerMaskLayer();
    bool hasMask() const { return maskInstalled_; }

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVBackgroundContentView"; }

    // The application theme's content corner radius.
    static double themeContentCornerRadius();

private:
    void applyMask();

    std::uint64_t cornerType_ = 0;
    double cornerRadius_ = 0;
    std::shared_ptr<KLVCornerMaskLayer> cornerMaskLayer_;
    bool maskInstalled_ = false;
};

}  // namespace kelvra
