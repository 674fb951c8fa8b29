/*
 * Converts two values between 0 and 1 to thumb centres and back, and lets a touch drag one of
 * them. The start of a drag picks the thumb and notes where the finger caught it; each move turns
 * the finger's position into a value, limits it against the other thumb and stores it through the
 * public setter, which asks for a redraw.
 */
#include "platform/ui/range_slider.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"
#include "platform/ui/touch.h"

namespace kelvra {

RangeSlider::RangeSlider() = default;

RangeSlider::RangeSlider(const Rect& frame) : Control(frame) {}

// NaN is caught first because clamp would let it through. The values are neither put in order nor
// spaced by minimumRange_ here; only dragging applies the spacing.
void RangeSlider::setLowerValue(double lower, double upper) {
    auto onTrack = [](double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); };
    lower_ = onTrack(lower);
    upper_ = onTrack(upper);
    setNeedsDisplay();
}

Point RangeSlider::centerForValue(double value) const {
    const Rect b = bounds();
    const double travel = std::max(0.0, b.size.width - kThumbDiameter);
    const double share = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    return Point(b.origin.x + kThumbDiameter / 2 + share * travel, b.midY());
}

// Inverse of centerForValue: at a width of 228 the travel is 200, so x = 114 gives (114 - 14) /
// 200 = 0.5. Without travel it returns 0 rather than divide by zero.
double RangeSlider::valueForX(double x) const {
    const Rect b = bounds();
    const double travel = b.size.width - kThumbDiameter;
    if (travel <= 0) return 0;
    return std::clamp((x - b.origin.x - kThumbDiameter / 2) / travel, 0.0, 1.0);
}

bool RangeSlider::beginTracking(const Touch& touch, const Event*) {
    const Point p = touch.locationInView(this);
    const Point lower = lowerCenter();
    const Point upper = upperCenter();
    const double toLower = std::hypot(p.x - lower.x, p.y - lower.y);
    const double toUpper = std::hypot(p.x - upper.x, p.y - upper.y);
    const double reach = kThumbDiameter / 2 + 10;
    dragged_ = Thumb::none;
    // On a tie (thumbs on top of each other) the side the finger is on decides.
    if (toLower <= reach && (toLower < toUpper || (toLower == toUpper && p.x < lower.x))) {
        dragged_ = Thumb::lower;
        // Keeps the thumb from jumping to the finger: caught 5 points right of its centre, it
        // stays 5 points behind.
        grabOffset_ = p.x - lower.x;
    } else if (toUpper <= reach) {
        dragged_ = Thumb::upper;
        grabOffset_ = p.x - upper.x;
    }
    return dragged_ != Thumb::none;
}

bool RangeSlider::continueTracking(const Touch& touch, const Event*) {
    const double value = valueForX(touch.locationInView(this).x - grabOffset_);
    double lower = lower_;
    double upper = upper_;
    if (dragged_ == Thumb::lower) {
        // With upper_ at 0.6 and minimumRange_ at 0.2, a finger at 0.5 gives 0.4.
        lower = std::max(0.0, std::min(value, upper_ - minimumRange_));
    } else if (dragged_ == Thumb::upper) {
        upper = std::min(1.0, std::max(value, lower_ + minimumRange_));
    }
    // The values are stored before the event goes out, so handlers read the new ones.
    if (lower != lower_ || upper != upper_) {
        setLowerValue(lower, upper);
        sendActionsForControlEvents(ControlEvent::ValueChanged);
    }
    return true;
}

void RangeSlider::endTracking(const Touch*, const Event*) { dragged_ = Thumb::none; }

void RangeSlider::drawRect(const Rect&) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c) return;
    const Point lower = lowerCenter();
    const Point upper = upperCenter();
    const Rect b = bounds();
    const Rect track(b.origin.x + kThumbDiameter / 2, b.midY() - kTrackHeight / 2,
                     std::max(0.0, b.size.width - kThumbDiameter), kTrackHeight);
    c->setFillColor(trackTint_);
    c->fillPath(Path::roundedRect(track, kTrackHeight / 2));
    c->setFillColor(tintColor());
    c->fillRect(Rect(lower.x, track.minY(), std::max(0.0, upper.x - lower.x), kTrackHeight));
    for (const Point& centre : {lower, upper}) {
        const Rect thumb(centre.x - kThumbDiameter / 2, centre.y - kThumbDiameter / 2, kThumbDiameter, kThumbDiameter);
        // Restoring the state keeps the shadow off the outline below.
        c->save();
        c->setShadow(Size(0, 3), 8, Color(0, 0, 0, 0.15));
        c->setFillColor(thumbTint_);
        c->fillEllipse(thumb);
        c->restore();
        c->setStrokeColor(Color(0, 0, 0, 0.06));
        c->setLineWidth(0.5);
        c->strokePath(Path::oval(thumb.insetBy(0.25, 0.25)));
    }
}

}  // namespace kelvra
