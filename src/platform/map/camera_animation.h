#pragma once
// The motion of a camera: eased moves between two cameras and the slowing glide after a flick.
// Pure functions of elapsed time; the map steps them on the foundation's clock.

#include <optional>

#include "platform/geometry/geometry.h"
#include "platform/map/camera.h"

namespace kelvra::map {

// Ease in and out (cubic), 0 → 0, 1 → 1; values outside 0 … 1 are clamped.
double easeInOut(double t);

// The glide after a pan that ended with a velocity: the speed falls by `ratePerMillisecond` each
// millisecond (0.998 like a scroll view's normal deceleration) until it is below kStopSpeed.
struct Deceleration {
    static constexpr double kStopSpeed = 10.0;  // points per second
    static constexpr double kNormalRate = 0.998;

    Point velocity;  // points per second at the start
    double ratePerMillisecond = kNormalRate;

    // How far the content has moved `t` seconds after the start.
    Point offsetAt(double t) const;
    // Seconds until the speed falls below kStopSpeed (0 when it starts below).
    double duration() const;
    Point totalOffset() const { return offsetAt(duration()); }
};

// An eased move from one camera to another. The target moves in map space the short way round the
// world and the zoom changes linearly; with a focus, the focus's map point stays under its view
// point all the way (a zoom about a tapped point).
class CameraTransition {
public:
    struct Focus {
        Point point;
        MapPoint mapPoint;
    };

    CameraTransition(const CameraPosition& from, const CameraPosition& to, double duration, Size size,
                     EdgeInsets padding, std::optional<Focus> focus = std::nullopt);

    double duration() const { return duration_; }
    // The camera `t` seconds after the start (the end camera from `duration` on).
    CameraPosition cameraAt(double t) const;
    const CameraPosition& to() const { return to_; }

private:
    CameraPosition from_, to_;
    double duration_;
    Size size_;
    EdgeInsets padding_;
    std::optional<Focus> focus_;
    MapPoint fromPoint_, toPoint_;
};

// The duration of an animated camera move: 0.25 s for a short one, up to 1 s for a long one,
// growing with the zoom change and with the distance the target travels in view points.
double transitionDuration(const CameraPosition& from, const CameraPosition& to, Size size);

}  // namespace kelvra::map
