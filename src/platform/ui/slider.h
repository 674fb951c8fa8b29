#pragma once
// A horizontal slider: a value within a range, a thumb dragged along a track whose two sides (left
// of the thumb: the minimum side; right: the maximum side) are drawn in colours or in images per
// state. A drag that starts on the thumb moves the value; while `continuous` (the default) every
// change sends ValueChanged at once, otherwise one ValueChanged goes out when the finger lifts.
// setValue never sends anything.
//
// Geometry, overridable: trackRectForBounds (4 points high, or the track images' height, across
// the bounds less 2 points each side, centred vertically) and thumbRectForBounds (the thumb's
// size, its centre moving from 2 points left of the track's start to 2 points right of its end).
// Track images are stretched over the whole track and cut at the thumb's centre.

#include <map>
#include <optional>

#include "platform/graphics/image.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"

namespace kelvra {

class Slider : public Control {
public:
    Slider();
    explicit Slider(const Rect& frame);

    float value() const { return value_; }
    // Clamped to the range.
    void setValue(float value, bool animated = false);
    float minimumValue() const { return minimum_; }
    // Keeps the maximum at or above it and the value inside.
    void setMinimumValue(float minimum);
    float maximumValue() const { return maximum_; }
    void setMaximumValue(float maximum);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    // Colours: the minimum side takes the tint colour, the maximum side a light grey, the thumb
    // white, unless set.
    void setMinimumTrackTintColor(std::optional<Color> color);
    void setMaximumTrackTintColor(std::optional<Color> color);
    void setThumbTintColor(std::optional<Color> color);
    Color minimumTrackTintColor() const { return minimumTrackTint_.value_or(tintColor()); }
    Color maximumTrackTintColor() const { return maximumTrackTint_.value_or(Color(0.47, 0.47, 0.5, 0.2)); }

    // Pictures per state (ControlState), falling back to Normal's.
    void setMinimumTrackImage(std::optional<Image> image, unsigned state);
    void setMaximumTrackImage(std::optional<Image> image, unsigned state);
    void setThumbImage(std::optional<Image> image, unsigned state);
    std::optional<Image> minimumTrackImageForState(unsigned state) const;
    std::optional<Image> maximumTrackImageForState(unsigned state) const;
    std::optional<Image> thumbImageForState(unsigned state) const;
    std::optional<Image> currentThumbImage() const { return thumbImageForState(state()); }

    unsigned state() const;
    virtual Rect trackRectForBounds(const Rect& bounds) const;
    virtual Rect thumbRectForBounds(const Rect& bounds, const Rect& trackRect, float value) const;

    // Its width (or 118 without one) and 31 points.
    Size sizeThatFits(Size size) const override;
    bool beginTracking(const Touch& touch, const Event* event) override;
    bool continueTracking(const Touch& touch, const Event* event) override;
    void endTracking(const Touch* touch, const Event* event) override;
    bool needsDisplayForKey(const std::string& key) const override { return key == "value"; }
    void drawRect(const Rect& rect) override;
    void tintColorDidChange() override { setNeedsDisplay(); }
    std::string debugName() const override { return "Slider"; }

private:
    struct Pictures {
        std::optional<Image> minimumTrack, maximumTrack, thumb;
    };
    std::optional<Image> picture(std::optional<Image> Pictures::*field, unsigned state) const;
    Size thumbSize() const;
    float valueForX(double x) const;

    float value_ = 0;
    float minimum_ = 0;
    float maximum_ = 1;
    bool continuous_ = true;
    std::optional<Color> minimumTrackTint_, maximumTrackTint_, thumbTint_;
    std::map<unsigned, Pictures> pictures_;
    // While dragging: the finger's distance from the thumb's centre, and whether the value moved.
    double grabOffset_ = 0;
    bool movedWhileTracking_ = false;
};

}  // namespace kelvra
