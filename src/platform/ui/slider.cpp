/*
 * Keeps a clamped value and draws it as a thumb on a two-sided track. The logical value in value_
 * changes at once, while the animatable "value" key follows it and is what drawRect reads, so the
 * thumb can glide behind the real value. Touches go the other way: a drag turns a finger position
 * into a value through valueForX, the inverse of thumbRectForBounds, and then through setValue
 * like any other change. Track, thumb and hit area share the same geometry methods, so drawing and
 * grabbing agree.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/path.h"
#include "platform/ui/animation.h"
#include "platform/ui/touch.h"

namespace kelvra {

namespace {
constexpr double kThumbDiameter = 28;
constexpr double kTrackHeight = 4;
}  // namespace

Slider::Slider() {
    setOpaque(false);
    // Seeds the key so that drawRect has a number to read before the first setValue.
    setAnimatableValue("value", 0.0);
}

Slider::Slider(const Rect& frame) : Slider() { setFrame(frame); }

void Slider::setValue(float value, bool animated) {
    // NaN compares false with both bounds, so std::clamp would let it through and it would reach
    // the thumb's position.
    if (std::isnan(value)) return;
    value = std::clamp(value, minimum_, maximum_);
    // value() reports the target from here on, even while the animation is still running.
    value_ = value;
    if (animated) {
        ViewAnimation::animate(0.25, [this] { setAnimatableValue("value", static_cast<double>(value_)); });
    } else {
        ViewAnimation::performWithoutAnimation([this] { setAnimatableValue("value", static_cast<double>(value_)); });
    }
    setNeedsDisplay();
}

void Slider::setMinimumValue(float minimum) {
    if (std::isnan(minimum)) return;
    minimum_ = minimum;
    // A minimum above the maximum pulls the maximum up with it, because std::clamp needs ordered
    // bounds. On a 0 to 1 range, a minimum of 5 gives 5 to 5, and the setValue below moves the
    // value to 5.
    maximum_ = std::max(maximum_, minimum_);
    setValue(value_);
}

void Slider::setMaximumValue(float maximum) {
    if (std::isnan(maximum)) return;
    maximum_ = maximum;
    // The mirror case: a maximum of -2 on a 0 to 1 range gives -2 to -2.
    minimum_ = std::min(minimum_, maximum_);
    setValue(value_);
}

void Slider::setMinimumTrackTintColor(std::optional<Color> color) {
    minimumTrackTint_ = color;
    setNeedsDisplay();
}

void Slider::setMaximumTrackTintColor(std::optional<Color> color) {
    maximumTrackTint_ = color;
    setNeedsDisplay();
}

void Slider::setThumbTintColor(std::optional<Color> color) {
    thumbTint_ = color;
    setNeedsDisplay();
}

void Slider::setMinimumTrackImage(std::optional<Image> image, unsigned state) {
    pictures_[state].minimumTrack = std::move(image);
    setNeedsDisplay();
}

void Slider::setMaximumTrackImage(std::optional<Image> image, unsigned state) {
    pictures_[state].maximumTrack = std::move(image);
    setNeedsDisplay();
}

void Slider::setThumbImage(std::optional<Image> image, unsigned state) {
    pictures_[state].thumb = std::move(image);
    setNeedsDisplay();
}

// The fallback works per picture, not per state: if Highlighted has just a thumb, its track images
// still come from Normal. The state is looked up as a whole bit mask, so Highlighted together with
// Selected does not find an entry stored for Highlighted alone.
std::optional<Image> Slider::picture(std::optional<Image> Pictures::*field, unsigned state) const {
    auto it = pictures_.find(state);
    if (it != pictures_.end() && it->second.*field) return it->second.*field;
    it = pictures_.find(ControlState::Normal);
    if (it != pictures_.end()) return it->second.*field;
    return std::nullopt;
}

std::optional<Image> Slider::minimumTrackImageForState(unsigned state) const { return picture(&Pictures::minimumTrack, state); }
std::optional<Image> Slider::maximumTrackImageForState(unsigned state) const { return picture(&Pictures::maximumTrack, state); }
std::optional<Image> Slider::thumbImageForState(unsigned state) const { return picture(&Pictures::thumb, state); }

unsigned Slider::state() const {
    unsigned s = ControlState::Normal;
    if (isHighlighted()) s |= ControlState::Highlighted;
    if (!isEnabled()) s |= ControlState::Disabled;
    if (isSelected()) s |= ControlState::Selected;
    return s;
}

Size Slider::thumbSize() const {
    if (auto thumb = currentThumbImage()) return thumb->size();
    return Size(kThumbDiameter, kThumbDiameter);
}

Rect Slider::trackRectForBounds(const Rect& b) const {
    double h = kTrackHeight;
    const unsigned s = state();
    // A minimum image replaces the default height, even with a smaller one; the maximum image can
    // then only raise it.
    if (auto i = minimumTrackImageForState(s)) h = i->size().height;
    if (auto i = maximumTrackImageForState(s)) h = std::max(h, i->size().height);
    return Rect(b.origin.x + 2, b.midY() - h / 2, std::max(0.0, b.size.width - 4), h);
}

Rect Slider::thumbRectForBounds(const Rect&, const Rect& track, float value) const {
    const Size t = thumbSize();
    const double range = static_cast<double>(maximum_) - minimum_;
    const double f = range > 0 ? std::clamp((static_cast<double>(value) - minimum_) / range, 0.0, 1.0) : 0.0;
    const double x = track.origin.x - 2 + f * (track.size.width + 4 - t.width);
    return Rect(x, track.midY() - t.height / 2, t.width, t.height);
}

Size Slider::sizeThatFits(Size) const { return Size(bounds().size.width > 0 ? bounds().size.width : 118, 31); }

// Undoes thumbRectForBounds: in the same example, centre 59 gives (59 - 14) / 90 = 0.5. It repeats
// that formula instead of calling it, so the two must change together. A thumb as wide as its
// travel space or wider leaves nothing to divide by and yields the minimum.
float Slider::valueForX(double centreX) const {
    const Rect track = trackRectForBounds(bounds());
    const double travel = track.size.width + 4 - thumbSize().width;
    if (travel <= 0) return minimum_;
    const double f = std::clamp((centreX - (track.origin.x - 2 + thumbSize().width / 2)) / travel, 0.0, 1.0);
    return static_cast<float>(minimum_ + f * (static_cast<double>(maximum_) - minimum_));
}

bool Slider::beginTracking(const Touch& touch, const Event*) {
    const Rect thumb = thumbRectForBounds(bounds(), trackRectForBounds(bounds()), value_);
    const Point p = touch.locationInView(this);
    movedWhileTracking_ = false;
    // The thumb, with a little room around it, is what the finger grabs.
    if (!thumb.insetBy(-10, -10).contains(p)) return false;
    // Remembered so the thumb does not jump to the finger: grabbed 5 points right of centre, it
    // stays 5 points left of the finger throughout the drag.
    grabOffset_ = p.x - thumb.midX();
    return true;
}

bool Slider::continueTracking(const Touch& touch, const Event*) {
    const float v = valueForX(touch.locationInView(this).x - grabOffset_);
    // Dragging on past an end clamps to the same value, so no further events go out there.
    if (v != value_) {
        setValue(v);
        movedWhileTracking_ = true;
        if (continuous_) sendActionsForControlEvents(ControlEvent::ValueChanged);
    }
    return true;
}

void Slider::endTracking(const Touch*, const Event*) {
    if (!continuous_ && movedWhileTracking_) sendActionsForControlEvents(ControlEvent::ValueChanged);
    movedWhileTracking_ = false;
}

void Slider::drawRect(const Rect&) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c) return;
    const Rect b = bounds();
    const Rect track = trackRectForBounds(b);
    const float shown = static_cast<float>(presentationValue("value").toDouble());
    const Rect thumb = thumbRectForBounds(b, track, shown);
    // Keeps both clip widths from going negative when the thumb's centre lies off the track, as
    // with a 2 point wide image, whose centre starts at 1 while the track starts at 2.
    const double split = std::clamp(thumb.midX(), track.minX(), track.maxX());
    const unsigned s = state();
    // Each side paints the full track and lets the clip cut it, so the rounded ends and stretched
    // images stay put as the split moves. The restore matters: without it the second clip would be
    // intersected with the first.
    auto side = [&](const Rect& clip, const std::optional<Image>& image, const Color& color) {
        c->save();
        c->clipToRect(clip);
        if (image) {
            c->drawImage(*image, track);
        } else {
            c->setFillColor(color);
            c->fillPath(Path::roundedRect(track, track.size.height / 2));
        }
        c->restore();
    };
    side(Rect(track.minX(), track.minY(), split - track.minX(), track.size.height), minimumTrackImageForState(s), minimumTrackTintColor());
    side(Rect(split, track.minY(), track.maxX() - split, track.size.height), maximumTrackImageForState(s), maximumTrackTintColor());
    if (auto image = currentThumbImage()) {
        c->drawImage(*image, thumb);
    } else {
        // Confines the shadow to the fill; the outline below is drawn without it.
        c->save();
        c->setShadow(Size(0, 3), 8, Color(0, 0, 0, 0.15));
        c->setFillColor(thumbTint_.value_or(Color::whiteColor()));
        c->fillEllipse(thumb);
        c->restore();
        c->setStrokeColor(Color(0, 0, 0, 0.06));
        c->setLineWidth(0.5);
        // The inset is half the line width, which keeps the stroke inside the thumb's rect.
        c->strokePath(Path::oval(thumb.insetBy(0.25, 0.25)));
    }
}

}  // namespace kelvra
