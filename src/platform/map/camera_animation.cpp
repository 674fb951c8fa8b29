/*
 * Turns elapsed seconds into camera positions and glide offsets, keeping no state between calls.
 * CameraTransition fixes both end points in map space when built, and cameraAt blends between them
 * through easeInOut. Deceleration computes its distance in closed form, so skipped frames don't
 * change the path.
 */
#include "platform/map/camera_animation.h"

#include <algorithm>
#include <cmath>

namespace kelvra::map {

double easeInOut(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

Point Deceleration::offsetAt(double t) const {
    const double d = std::clamp(t, 0.0, duration());
    // v(t) = v0 r^(1000 t); the distance is its integral.
    const double k = 1000.0 * std::log(ratePerMillisecond);
    // For 0.998, k is about -2.002, so a long glide nears velocity × 0.4995 s.
    const double f = (std::pow(ratePerMillisecond, 1000.0 * d) - 1.0) / k;
    return {velocity.x * f, velocity.y * f};
}

double Deceleration::duration() const {
    const double speed = std::hypot(velocity.x, velocity.y);
    if (!(speed > kStopSpeed) || !(ratePerMillisecond > 0 && ratePerMillisecond < 1)) return 0;
    // Solves speed · r^(1000 t) = kStopSpeed: 1000 points/s at 0.998 takes about 2.3 s.
    return std::log(kStopSpeed / speed) / (1000.0 * std::log(ratePerMillisecond));
}

CameraTransition::CameraTransition(const CameraPosition& from, const CameraPosition& to, double duration, Size size,
                                   EdgeInsets padding, std::optional<Focus> focus)
    : from_(from), to_(to), duration_(std::max(0.0, duration)), size_(size), padding_(padding), focus_(focus) {
    fromPoint_ = mapPointForCoordinate(from.target);
    toPoint_ = mapPointForCoordinate(to.target);
    // May leave the 0 … 1 world on purpose: from 0.9 to 0.1 gives 1.1, so the blend crosses the
    // edge instead of going back.
    toPoint_.x = fromPoint_.x + shortestDeltaX(fromPoint_.x, toPoint_.x);
}

CameraPosition CameraTransition::cameraAt(double t) const {
    // Also keeps a zero duration out of the division below.
    if (!(duration_ > 0) || t >= duration_) return to_;
    const double e = easeInOut(t / duration_);
    CameraPosition out = to_;
    const double zoom = from_.zoom + (to_.zoom - from_.zoom) * e;
    out.zoom = static_cast<float>(zoom);
    if (focus_) {
        out.target = targetKeeping(focus_->mapPoint, focus_->point, zoom, size_, padding_);
    } else {
        out.target = coordinateForMapPoint(
            {fromPoint_.x + (toPoint_.x - fromPoint_.x) * e, fromPoint_.y + (toPoint_.y - fromPoint_.y) * e});
    }
    out.bearing = from_.bearing + (to_.bearing - from_.bearing) * e;
    out.viewingAngle = from_.viewingAngle + (to_.viewingAngle - from_.viewingAngle) * e;
    return out;
}

double transitionDuration(const CameraPosition& from, const CameraPosition& to, Size size) {
    const MapPoint a = mapPointForCoordinate(from.target), b = mapPointForCoordinate(to.target);
    const double scale = worldSize(std::min(from.zoom, to.zoom));
    const double distance = std::hypot(shortestDeltaX(a.x, b.x), b.y - a.y) * scale;
    const double screen = std::max(1.0, std::hypot(size.width, size.height));
    // A zoom change of 2 over one screen diagonal gives 0.25 + 0.3 + 0.25 = 0.8 s.
    const double d = 0.25 + 0.15 * std::abs(to.zoom - from.zoom) + 0.25 * std::min(4.0, distance / screen);
    return std::min(1.0, d);
}

}  // namespace kelvra::map
