#pragma once
// The geometry of the lite card's sunrise-to-sunset arc in a view of a given width: a circular arc
// whose chord is 75 points shorter than the view, its top 6 points below the view's top; a marker
// at the progress (kept within 0.02 … 0.98 of the sweep) with a gap on each side; solid before the
// marker, dashed after it. Angles as on screen: 3π/2 points straight up, growing clockwise.
//
// Also the widest label of the two columns under the arc ends for the device in use.

#include <optional>

#include "platform/geometry/geometry.h"

namespace kelvra {

struct KlvLiteWidgetSunriseSetArc {
    double chord = 0;
    double radius = 0;
    Point centre;
    double startAngle = 0;
    double endAngle = 0;
    double sweep = 0;
    double progress = 0;     // clamped; 0.02 for none or not-a-number
    double markerAngle = 0;
    double gap = 0;          // radians left free on each side of the marker
    Point marker;
    // The solid part runs from startAngle to solidEndAngle, the dashed one from dashedStartAngle
    // to endAngle, both clockwise.
    double solidEndAngle = 0;
    double dashedStartAngle = 0;

    static KlvLiteWidgetSunriseSetArc arcForWidth(double width, std::optional<double> progress);
    // 80 points on screens of exactly 2436 or at most 1334 native pixels high, else 95.
    static double maximumLabelWidth();
};

}  // namespace kelvra
