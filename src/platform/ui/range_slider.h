#pragma once
// A horizontal slider with two thumbs on one track from 0 to 1: a lower and an upper value kept at
// least `minimumRange` apart while dragged. A drag moves the thumb nearer to where it started and
// sends ValueChanged at every change while the finger moves. Setting the values never sends
// anything; a value off the track (or NaN) is taken at the track's nearer end (0 for NaN).
//
// Geometry: the track runs across the bounds less half a thumb at each end, centred vertically;
// a thumb's centre sits on the track at its value's share of the track's length.

#include <optional>

#include "platform/ui/control.h"

namespace kelvra {

class RangeSlider : public Control {
public:
    RangeSlider();
    explicit RangeSlider(const Rect& frame);

    double lowerValue() const { return lower_; }
    double upperValue() const { return upper_; }
    // Both at once, without animation.
    void setLowerValue(double lower, double upperValue);
    double minimumRange() const { return minimumRange_; }
    void setMinimumRange(double range) { minimumRange_ = range; }

    // Centres of the thumbs in the slider's own coordinates.
    Point lowerCenter() const { return centerForValue(lower_); }
    Point upperCenter() const { return centerForValue(upper_); }
    Point centerForValue(double value) const;
    // The track value under an x position, within 0 and 1.
    double valueForX(double x) const;

    void setTrackTintColor(const Color& color) { trackTint_ = color; setNeedsDisplay(); }
    void setThumbTintColor(const Color& color) { thumbTint_ = color; setNeedsDisplay(); }

    bool beginTracking(const Touch& touch, const Event* event) override;
    bool continueTracking(const Touch& touch, const Event* event) override;
    void endTracking(const Touch* touch, const Event* event) override;
    void drawRect(const Rect& rect) override;
    void tintColorDidChange() override { setNeedsDisplay(); }
    std::string debugName() const override { return "RangeSlider"; }

    static constexpr double kThumbDiameter = 28;
    static constexpr double kTrackHeight = 2;

private:
    enum class Thumb { none, lower, upper };
    double lower_ = 0;
    double upper_ = 1;
    double minimumRange_ = 0;
    Thumb dragged_ = Thumb::none;
    double grabOffset_ = 0;
    Color trackTint_ = Color(0.47, 0.47, 0.5, 0.2);
    Color thumbTint_ = Color::whiteColor();
};

}  // namespace kelvra
