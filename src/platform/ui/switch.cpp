/*
 * Holds an on/off state that flips when a touch ends on or near the control. on_ changes at once,
 * while the "progress" key runs between 0 and 1 and drives both the track colour and the thumb
 * position in drawRect. User flips go through setOn and then send the event, so listeners already
 * read the new state.
 */
#include "platform/ui/switch.h"

#include <algorithm>

#include "platform/graphics/path.h"
#include "platform/ui/animation.h"
#include "platform/ui/touch.h"

namespace kelvra {

Switch::Switch() : Control(Rect(0, 0, kWidth, kHeight)) {
    setOpaque(false);
    setAnimatableValue("progress", 0.0);
}

// Takes just the origin from the frame; the size is fixed.
Switch::Switch(const Rect& frame) : Switch() { setFrame(Rect(frame.origin, Size(kWidth, kHeight))); }

void Switch::setOn(bool on, bool animated) {
    if (on == on_) return;
    on_ = on;
    if (animated) {
        ViewAnimation::animate(0.25, [this] { setAnimatableValue("progress", on_ ? 1.0 : 0.0); });
    } else {
        ViewAnimation::performWithoutAnimation([this] { setAnimatableValue("progress", on_ ? 1.0 : 0.0); });
    }
    setNeedsDisplay();
}

void Switch::setOnTintColor(std::optional<Color> color) {
    onTintColor_ = color;
    setNeedsDisplay();
}

void Switch::setThumbTintColor(std::optional<Color> color) {
    thumbTintColor_ = color;
    setNeedsDisplay();
}

void Switch::endTracking(const Touch* touch, const Event*) {
    // No touch, or one released beyond the slop around the bounds, leaves the state alone.
    if (!touch || !bounds().insetBy(-kTrackingSlop, -kTrackingSlop).contains(touch->locationInView(this))) return;
    // A ValueChanged listener may drop the last outside reference, so this one keeps the switch
    // alive until the call returns.
    auto keep = sharedFromThis();
    setOn(!on_, true);
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

namespace {

// Linear blend per channel: alpha 0.16 to 1 at t = 0.5 gives 0.58.
Color mix(const Color& a, const Color& b, double t) {
    return Color(a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t,
                 a.alpha + (b.alpha - a.alpha) * t);
}

}  // namespace

void Switch::drawRect(const Rect&) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c) return;
    const double t = std::clamp(presentationValue("progress").toDouble(), 0.0, 1.0);
    const Rect b(0, 0, kWidth, kHeight);
    const Color off = Color(0.47, 0.47, 0.5, 0.16);
    c->setFillColor(mix(off, onTintColor(), t));
    c->fillPath(Path::roundedRect(b, kHeight / 2));
    const double d = kHeight - 4;
    // The diameter is 31 - 4 = 27, so the left edge moves from 2 to 22, leaving a 2 point margin
    // at both ends.
    const Rect thumb(2 + t * (kWidth - 4 - d), 2, d, d);
    c->save();
    c->setShadow(Size(0, 3), 8, Color(0, 0, 0, 0.15));
    c->setFillColor(thumbTintColor());
    c->fillEllipse(thumb);
    c->restore();
    c->setStrokeColor(Color(0, 0, 0, 0.04));
    c->setLineWidth(0.5);
    c->strokePath(Path::oval(thumb));
    // Disabled is shown by a half-transparent white veil over track and thumb alike.
    if (!isEnabled()) {
        c->setFillColor(Color(1, 1, 1, 0.5));
        c->fillPath(Path::roundedRect(b, kHeight / 2));
    }
}

}  // namespace kelvra
