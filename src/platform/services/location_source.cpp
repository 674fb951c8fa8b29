/*
 * Delivers a simulated or environment-given position, and the authorisation state, to the
 * delegates of all live sources. A process-wide registry holds the sources weakly together with
 * the overriding position and state; each source guards its own delegate, filter and updating flag
 * with its own mutex. A change is stored in the registry first, then posted source by source to
 * the main queue, where the source's state is checked again before its delegate is called.
 * Delegates run with neither mutex held.
 */
#include "platform/services/location_source.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/foundation/decimal.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {
namespace {

constexpr double kEarthRadiusMetres = 6371009.0;
constexpr double kPi = 3.14159265358979323846;

double radians(double degrees) { return degrees * kPi / 180.0; }

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<LocationSource>> sources;
    // Unset: the environment decides.
    std::optional<std::optional<Location>> simulated;
    std::optional<LocationAuthorizationStatus> status;
};

Registry& registry() {
    // Allocated once and never destroyed, so code running during static destruction can still lock
    // the mutex.
    static auto* r = new Registry;
    return *r;
}

std::optional<Location> environmentPosition() {
    const char* setting = std::getenv("KELVRA_LOCATION");
    if (!setting) return std::nullopt;
    auto coordinate = LocationSource::parseSetting(setting);
    if (!coordinate) return std::nullopt;
    return Location(*coordinate, kLocationAccuracyKilometer);
}

// Drops expired entries while collecting strong references. Callers walk the returned copy without
// the registry lock, which is not recursive and is taken again by authorizationStatus and
// currentPosition.
std::vector<std::shared_ptr<LocationSource>> liveSources() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::shared_ptr<LocationSource>> live;
    std::erase_if(r.sources, [&](const std::weak_ptr<LocationSource>& w) {
        auto s = w.lock();
        if (!s) return true;
        live.push_back(std::move(s));
        return false;
    });
    return live;
}

bool isAuthorized(LocationAuthorizationStatus status) {
    return status == LocationAuthorizationStatus::AuthorizedAlways ||
           status == LocationAuthorizationStatus::AuthorizedWhenInUse;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const LocationCoordinate2D& c) {
    return os << "(" << c.latitude << ", " << c.longitude << ")";
}

std::ostream& operator<<(std::ostream& os, const Location& location) {
    return os << "Location" << location.coordinate() << " ±" << location.horizontalAccuracy() << "m";
}

// Haversine formula: one degree of latitude along a meridian gives about 111195 m.
double distanceBetweenCoordinates(LocationCoordinate2D a, LocationCoordinate2D b) {
    const double dLat = radians(b.latitude - a.latitude);
    const double dLon = radians(b.longitude - a.longitude);
    const double s = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(radians(a.latitude)) * std::cos(radians(b.latitude)) * std::sin(dLon / 2) *
                         std::sin(dLon / 2);
    // Rounding can push the root just above 1 for nearly opposite points, where asin would return
    // NaN.
    return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(s)));
}

double Location::distanceFromLocation(const Location& other) const {
    return distanceBetweenCoordinates(coordinate_, other.coordinate_);
}

// Splits at the first comma: "52.5,13.4" gives latitude 52.5 and longitude 13.4, while "95,10" is
// refused because 95 exceeds 90.
std::optional<LocationCoordinate2D> LocationSource::parseSetting(std::string_view text) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    auto lat = parseDouble(text.substr(0, comma));
    auto lon = parseDouble(text.substr(comma + 1));
    if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180) return std::nullopt;
    return LocationCoordinate2D{*lat, *lon};
}

// Shared ownership is required, since the deliver methods rely on weak_from_this; registering the
// source is what lets later changes reach it.
std::shared_ptr<LocationSource> LocationSource::create() {
    auto source = std::make_shared<LocationSource>(Key{});
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.sources.push_back(source);
    return source;
}

LocationSource::LocationSource(Key) {}
LocationSource::~LocationSource() = default;

void LocationSource::setDelegate(std::weak_ptr<LocationSourceDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void LocationSource::setDesiredAccuracy(double metres) {
    std::lock_guard lock(mutex_);
    desiredAccuracy_ = metres;
}

double LocationSource::desiredAccuracy() const {
    std::lock_guard lock(mutex_);
    return desiredAccuracy_;
}

void LocationSource::setDistanceFilter(double metres) {
    std::lock_guard lock(mutex_);
    distanceFilter_ = metres;
}

double LocationSource::distanceFilter() const {
    std::lock_guard lock(mutex_);
    return distanceFilter_;
}

void LocationSource::startUpdatingLocation() {
    {
        std::lock_guard lock(mutex_);
        // A repeated start does nothing, so the current position is not posted a second time.
        if (updating_) return;
        updating_ = true;
    }
    // The updating flag stays set without authorisation, so a later grant delivers the position
    // with no new start.
    if (!isAuthorized(authorizationStatus())) return;
    if (auto position = currentPosition()) deliverPosition(*position);
}

void LocationSource::stopUpdatingLocation() {
    std::lock_guard lock(mutex_);
    // A position already queued checks this flag when it runs, and is dropped if the source is
    // still stopped.
    updating_ = false;
}

bool LocationSource::isUpdating() const {
    std::lock_guard lock(mutex_);
    return updating_;
}

void LocationSource::requestWhenInUseAuthorization() {
    if (authorizationStatus() != LocationAuthorizationStatus::NotDetermined) return;
    setAuthorizationStatus(LocationAuthorizationStatus::AuthorizedWhenInUse);
}

LocationAuthorizationStatus LocationSource::authorizationStatus() {
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // A state set explicitly wins over the environment, even when KELVRA_LOCATION names a
        // position.
        if (r.status) return *r.status;
    }
    return environmentPosition() ? LocationAuthorizationStatus::AuthorizedWhenInUse
                                 : LocationAuthorizationStatus::NotDetermined;
}

void LocationSource::setAuthorizationStatus(LocationAuthorizationStatus status) {
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        r.status = status;
    }
    const auto position = currentPosition();
    for (auto& source : liveSources()) {
        // The status is posted before the position, and also to sources that are not updating.
        source->deliverStatus(status);
        if (isAuthorized(status) && position && source->isUpdating()) source->deliverPosition(*position);
    }
}

void LocationSource::simulateLocation(std::optional<Location> location) {
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // An empty location still fills the outer optional, which then means "no position" and
        // hides KELVRA_LOCATION until resetForTesting.
        r.simulated = location;
    }
    // The position is already stored, so without authorisation it is held back here and delivered
    // once access is granted.
    if (!location || !isAuthorized(authorizationStatus())) return;
    for (auto& source : liveSources()) {
        if (source->isUpdating()) source->deliverPosition(*location);
    }
}

std::optional<Location> LocationSource::currentPosition() {
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        if (r.simulated) return *r.simulated;
    }
    return environmentPosition();
}

void LocationSource::resetForTesting() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Sources stay registered and their delegates are not told of the reset.
    r.simulated.reset();
    r.status.reset();
}

void LocationSource::deliverPosition(const Location& location) {
    // A weak reference keeps a queued delivery from prolonging the life of the source.
    std::weak_ptr<LocationSource> weak = weak_from_this();
    MainQueue::shared().async([weak, location] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<LocationSourceDelegate> delegate;
        {
            std::lock_guard lock(self->mutex_);
            if (!self->updating_) return;
            // The distance is measured from the last delivered position, not the last offered one,
            // so small moves add up. With a filter of 100 and a delivery at (0, 0), latitude
            // 0.0005 (about 56 m) is dropped and 0.001 (about 111 m) then passes. The default of
            // -1 skips the test.
            if (self->lastDelivered_ && self->distanceFilter_ > 0 &&
                self->lastDelivered_->distanceFromLocation(location) < self->distanceFilter_) {
                return;
            }
            self->lastDelivered_ = location;
            // The strong reference keeps the delegate alive through the call, which is made after
            // the lock is released so that it may call back into the source, for example to stop
            // it.
            delegate = self->delegate_.lock();
        }
        if (delegate) delegate->locationManagerDidUpdateLocations(*self, {location});
    });
}

// Posts like deliverPosition, but tests neither the updating flag nor the distance filter, so a
// stopped source still reports the state.
void LocationSource::deliverStatus(LocationAuthorizationStatus status) {
    std::weak_ptr<LocationSource> weak = weak_from_this();
    MainQueue::shared().async([weak, status] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<LocationSourceDelegate> delegate;
        {
            std::lock_guard lock(self->mutex_);
            delegate = self->delegate_.lock();
        }
        if (delegate) delegate->locationManagerDidChangeAuthorizationStatus(*self, status);
    });
}

}  // namespace kelvra
