/*
 * Draws the eight leaves as thick arcs with white separators and puts a name and an arrow on each
 * as subviews. The set of selected names is the shared state: drawing takes the leaf colours from
 * it and layout takes the text and arrow colours, so a change of selection has to request both. A
 * tap is turned into a bearing, the bearing into a leaf and the leaf into a name, which is then
 * toggled in the set and reported to the delegate.
 */
#include "app/charts/touchable_wind_rose_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/touch.h"

namespace kelvra {

namespace {

// Half of a leaf's 45 degrees: a leaf reaches this far to either side of its bearing.
constexpr double kHalfLeaf = 22.5;

}  // namespace

// The bearings have to stay exact multiples of 45 from 0 to 315, since directionAtPoint compares
// them with its computed leaf by equality. The names are the keys of the selection.
TouchableWindRoseView::TouchableWindRoseView(const Rect& frame) : View(frame) {
    setOpaque(false);
    setClipsToBounds(true);
    setContentMode(ContentMode::Redraw);
    setBackgroundColor(std::nullopt);
    sectors_ = {{"S", 180, 0}, {"SE", 135, -45}, {"E", 90, 0},  {"NE", 45, 45},
                {"N", 0, 0},   {"NW", 315, -45}, {"W", 270, 0}, {"SW", 225, 45}};
}

// Replaces the whole selection without telling the delegate, which hears of taps only.
void TouchableWindRoseView::setSelectedAngles(std::set<std::string> angles) {
    selectedAngles_ = std::move(angles);
    setNeedsDisplay();
    setNeedsLayout();
}

void TouchableWindRoseView::setLeafColor(const Color& color) {
    leafColor_ = color;
    setNeedsDisplay();
}

void TouchableWindRoseView::setSelectedLeafColor(const Color& color) {
    selectedLeafColor_ = color;
    setNeedsDisplay();
}

double TouchableWindRoseView::resizeCoefficient() const {
    const Size s = bounds().size;
    return std::min(s.width, s.height) / 300;
}

Point TouchableWindRoseView::circleCenter() const { return Point(bounds().midX(), bounds().midY()); }

// Follows the width alone, unlike resizeCoefficient, which takes the shorter side. A width of 300
// gives 145.
double TouchableWindRoseView::radius() const { return bounds().size.width / 2 - thickness_ / 2; }

// The argument is ignored: the result is the shorter side. As a separator's length this overshoots
// on a square view, where a side of 300 has its corners about 212 from the centre, and clipping
// cuts the rest.
double TouchableWindRoseView::pixelValueFromValue(double) const {
    const Size s = bounds().size;
    return std::min(s.width, s.height);
}

// Takes a compass angle, clockwise from north, with y growing downwards: a quarter turn leads to
// (c.x + d, c.y).
Point TouchableWindRoseView::pixelPointWithAngle(double a, double value, Point c) const {
    const double d = pixelValueFromValue(value);
    return Point(c.x + std::sin(a) * d, c.y - std::cos(a) * d);
}

void TouchableWindRoseView::drawRect(const Rect&) {
    GraphicsContext* context = currentGraphicsContext();
    if (!context) return;
    const Rect b = bounds();
    const Point c = circleCenter();
    context->save();
    context->clearRect(b);
    if (const auto bg = backgroundColor()) {
        context->setFillColor(*bg);
        context->fillRect(b);
    }
    // At a width of 300 the stroke is 210 wide around a radius of 145, so it covers distances from
    // 40 to 250: past the corners, with a hole in the middle.
    context->setLineWidth(0.7 * b.size.width);
    context->setLineCap(LineCap::Butt);
    for (const auto& d : sectors_) {
        context->setStrokeColor(selectedAngles_.count(d.name) ? selectedLeafColor_ : leafColor_);
        Path arc;
        // The 90 taken off turns a compass bearing, which starts at the top, into an arc angle,
        // which starts at the right.
        arc.addArc(c, radius(), radiansFromDegrees(d.angle - kHalfLeaf - 90),
                   radiansFromDegrees(d.angle + kHalfLeaf - 90), true);
        context->strokePath(arc);
    }
    context->setLineWidth(8 * resizeCoefficient());
    context->setStrokeColor(Color::whiteColor());
    // Separators come after the arcs, which would otherwise cover them. One line on the lower edge
    // of each leaf is enough, as it is also the upper edge of the neighbour.
    for (const auto& d : sectors_) {
        context->strokeLine(c, pixelPointWithAngle(radiansFromDegrees(d.angle - kHalfLeaf), 1, c));
    }
    context->restore();
}

void TouchableWindRoseView::layoutSubviews() {
    View::layoutSubviews();
    // The list is held in a local because each removal changes the view's own. Whatever else was
    // added as a subview goes too, so nothing foreign should be placed in this view.
    const auto subviews = this->subviews();
    for (const auto& sub : subviews) sub->removeFromSuperview();
    for (const auto& d : sectors_) addSectorViews(d, selectedAngles_.count(d.name) > 0);
}

void TouchableWindRoseView::addSectorViews(const Direction& direction, bool selected) {
    const double k = resizeCoefficient();
    const Point c = circleCenter();
    const Color color = selected ? Color::whiteColor() : Color::lightGrayColor();
    const double middle = radiansFromDegrees(direction.angle);
    auto at = [&](double distance) {
        return Point(c.x + std::sin(middle) * distance, c.y - std::cos(middle) * distance);
    };

    auto label = View::create<Label>();
    label->setText(direction.name);
    if (auto font = ztmMediumFontOfSize(19 * k)) label->setFont(*font);
    label->setTextColor(color);
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(std::nullopt);
    label->sizeToFit();
    // On a square of 300 the name sits 130 from the centre and the arrow 105, both on the leaf's
    // middle line.
    label->setCenter(at(radius() - 15 * k));
    label->setTransform(AffineTransform::rotation(radiansFromDegrees(direction.textAngle)));
    addSubview(label);

    auto arrow = View::create<ImageView>();
    if (auto image = Image::named("windArrow")) arrow->setImage(imageWithColor(*image, color));
    arrow->setContentMode(ContentMode::ScaleAspectFit);
    arrow->setBounds(Rect(0, 0, 20 * k, 20 * k));
    arrow->setCenter(at(radius() - 40 * k));
    arrow->setTransform(AffineTransform::rotation(radiansFromDegrees(direction.angle + 180)));
    addSubview(arrow);
}

std::string TouchableWindRoseView::directionAtPoint(Point point) const {
    const Size s = bounds().size;
    const double dx = s.width / 2 - point.x, dy = s.height / 2 - point.y;
    const double d = std::hypot(dx, dy);
    // Besides keeping the middle neutral, this keeps a zero distance or width out of the
    // divisions.
    if (!(s.width > 0) || d / s.width < 0.1) return {};
    double bearing = std::atan2(-dx / d, dy / d) * 180 / std::numbers::pi;
    while (bearing < 0) bearing += 360;
    // A boundary belongs to the next leaf clockwise, also when the bearing computed from the
    // point falls a rounding error short of it.
    double leaf = std::floor((bearing + kHalfLeaf + 1e-9) / 45) * 45;
    // Bearings from 337.5 up belong to north: 350 plus 22.5 is 372.5, which floors to the eighth
    // leaf, 360, and wraps to 0.
    if (leaf >= 360) leaf = 0;
    for (const auto& direction : sectors_) {
        if (direction.angle == leaf) return direction.name;
    }
    return {};
}

void TouchableWindRoseView::touchesEnded(const TouchSet& touches, const Event* event) {
    if (touches.empty()) return View::touchesEnded(touches, event);
    const std::string name = directionAtPoint(touches.front()->locationInView(this));
    if (name.empty()) return;
    // Erase returns 0 when the name was not in the set, and then it is inserted. The set is
    // changed before the delegate is called, so the delegate reads the new selection.
    if (!selectedAngles_.erase(name)) selectedAngles_.insert(name);
    if (auto delegate = delegate_.lock()) delegate->anglesSelected();
    setNeedsDisplay();
    setNeedsLayout();
}

}  // namespace kelvra
