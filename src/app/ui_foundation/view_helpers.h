#pragma once
// Small additions to views, timing curves and paths that many screens share: an animation with an
// explicit timing curve that drives view and layer changes alike, the three curves of all custom
// animations, a per-frame callback bound to a view, a snapshot of a view, the flexbox size query
// of self-sizing cells, an elliptic arc as a polyline, and a walk over all items of a collection
// view. Main thread only.

#include <functional>
#include <memory>

#include "platform/geometry/geometry.h"
#include "platform/graphics/image.h"
#include "platform/graphics/path.h"
#include "platform/ui/index_path.h"
#include "platform/ui/animation.h"

namespace kelvra {

class CollectionView;
class View;
class YogaLayout;

// --- Timing curves: cubic Béziers of four control values (x1, y1, x2, y2).
// (0.4, 0.0, 0.2, 1.0): selection animations of carousels, feature pages and grouped segments.
TimingCurve klv_standardTimingFunction();
// (0.0, 0.0, 0.2, 1.0)
TimingCurve klv_decelerateTimingFunction();
// (0.4, 0.0, 1.0, 1.0)
TimingCurve klv_accelerateTimingFunction();

// The tap pulse of cards and buttons: the view scales down to `scale` and back, `halfDuration`
// seconds each way on the standard curve. Holds the view weakly.
void klv_pulseView(const std::shared_ptr<View>& view, double halfDuration = 0.15, double scale = 0.9);

// --- Animations with a curve.
// Opens a view animation block of the duration, and inside it a layer transaction of the same
// duration and curve whose completion calls `completion` (when given) with true; runs the
// animations and commits both. View and layer changes of the block move with the same duration
// and curve. The completion runs once, on the main queue, when every animation started in the
// block has ended, also when one was interrupted (replaced or removed).
void klv_animationWithDuration(double duration, const TimingCurve& curve, const AnimationBlock& animations,
                               std::function<void(bool)> completion = {});
// The same after `delay` seconds on the main queue (the foundation's clock); logs "start delay
// %lf" with the delay when called and "start execute" when the delay has passed.
void klv_animationWithDuration(double duration, double delay, const TimingCurve& curve,
                               const AnimationBlock& animations, std::function<void(bool)> completion);

// --- A per-frame callback bound to a view.
// Does nothing for an empty block. Otherwise keeps the block and a display link on the main run
// loop that calls klv_tick on every frame; a tick already running on the view is replaced. The
// display link keeps the view alive until klv_stopTickBlock.
void klv_startTickBlock(View& view, std::function<void()> block);
// Calls the kept block when there is one.
void klv_tick(View& view);
// Invalidates the display link and forgets both.
void klv_stopTickBlock(View& view);
// Whether a tick runs on the view.
bool klv_isTicking(const View& view);

// An image of the view's bounds size, not opaque, at the screen's scale, into which the view
// hierarchy is drawn at the view's frame rectangle (its place in the superview, not its bounds).
Image klv_snapshot(View& view);

// The size the view's flexbox node takes for `size`; a width or height equal to the largest
// finite double (within single-precision epsilon) is unconstrained.
Size yoga_calculateLayoutWithSize(View& view, Size size);
// Sets the four paddings of a flexbox layout from insets (left, top, right, bottom).
void klvSetPaddingInsets(YogaLayout& layout, const EdgeInsets& insets);

// --- Elliptic arcs.
// (c.x + cos θ × rx, c.y − sin θ × ry), sine and cosine in single precision: angles run
// counter-clockwise on screen.
Point klv_ellipsePointForAngle(double angle, Point center, double xRadius, double yRadius);
// An open polyline along the ellipse inscribed in the rectangle: the start point, a point at every
// step strictly before the end angle, and the end point. An end not above the start gives one
// line from the start point to the end point; a step that is not positive adds no points between.
inline constexpr double kKLVDefaultOvalAngleStep = 0.15707963267948966;  // π / 20
Path klv_bezierPathWithOvalInRect(const Rect& rect, double startAngle, double endAngle,
                                  double angleStep = kKLVDefaultOvalAngleStep);

// --- Collection views.
// Calls `block` with (item, section) for every item that the data source reports now (not the
// counts the view last laid out): sections from 0 in ascending order, items from 0 in ascending
// order within each. Nothing for an empty block or without a data source.
void klv_enumerateAllIndexPaths(CollectionView& collectionView, const std::function<void(const IndexPath&)>& block);

}  // namespace kelvra
