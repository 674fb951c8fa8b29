/*
 * Filters what the location source delivers into one current position and answers questions from
 * it. An accepted position goes from the delegate call to location_, then to the session, then out
 * as a notification; until one is accepted, location() answers with the fallback read at creation.
 * Authorisation changes take a parallel path through lastAuthStatus_ and post the same event. The
 * free functions at the end build locations without touching the manager.
 */
#include "app/core/yq_location_manager.h"

#include <string>

#include "app/core/yq_session.h"
#include "platform/foundation/decimal.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"

namespace kelvra {

std::shared_ptr<YQLocationManager> YQLocationManager::manager() {
    static OnceToken once;
    static std::shared_ptr<YQLocationManager> shared;
    dispatchOnce(once, [] { shared = create(YQSession::session()); });
    return shared;
}

std::shared_ptr<YQLocationManager> YQLocationManager::create(std::shared_ptr<YQSession> session) {
    auto manager = std::make_shared<YQLocationManager>(Key{}, std::move(session));
    // The delegate is the shared pointer itself, which does not exist yet inside the constructor.
    // It is set before the updates start, so that no early position is missed.
    manager->locationManager_->setDelegate(manager);
    manager->locationManager_->setDesiredAccuracy(kLocationAccuracyKilometer);
    manager->locationManager_->setDistanceFilter(1000);
    manager->locationManager_->startUpdatingLocation();
    manager->lastAuthStatus_ = static_cast<std::int32_t>(LocationSource::authorizationStatus());
    manager->fallback_ = manager->session_->lastLocation();
    return manager;
}

YQLocationManager::YQLocationManager(Key, std::shared_ptr<YQSession> session)
    : session_(std::move(session)), locationManager_(LocationSource::create()) {}

bool YQLocationManager::enabled() const {
    return lastAuthStatus_ == static_cast<std::int32_t>(LocationAuthorizationStatus::AuthorizedAlways) ||
           lastAuthStatus_ == static_cast<std::int32_t>(LocationAuthorizationStatus::AuthorizedWhenInUse);
}

void YQLocationManager::requestLocationAuthorization() { locationManager_->requestWhenInUseAuthorization(); }

std::optional<Location> YQLocationManager::location() const { return location_ ? location_ : fallback_; }

double YQLocationManager::metersToLat(double lat, double lon) const {
    auto current = location();
    return current ? current->distanceFromLocation(Location(lat, lon)) : 0;
}

void YQLocationManager::locationManagerDidUpdateLocations(LocationSource&, const std::vector<Location>& locations) {
    if (locations.empty()) return;
    const Location& first = locations.front();
    const auto current = location();
    // `current` may be the fallback: a first position 800 m from it is dropped and location()
    // keeps giving the fallback. Exactly 1000 m is dropped too, and so is a distance that is not a
    // number, because the comparison is negated.
    if (current && !(current->distanceFromLocation(first) > 1000)) return;
    location_ = first;
    session_->setLastLocation(first);
    NotificationCenter::defaultCenter().post(kEventLocationManagerDidUpdateLocation);
}

void YQLocationManager::locationManagerDidChangeAuthorizationStatus(LocationSource&, LocationAuthorizationStatus status) {
    const auto previous = lastAuthStatus_;
    lastAuthStatus_ = static_cast<std::int32_t>(status);
    if (previous != lastAuthStatus_) NotificationCenter::defaultCenter().post(kEventLocationManagerDidUpdateLocation);
}

Location locationWithCoordinate(LocationCoordinate2D coordinate) { return Location(coordinate); }

std::optional<Location> locationFromString(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The extra step at i == size closes the last piece. Runs of separators give no empty pieces,
    // so "55.7, 37.6" yields two, while decimal commas as in "55,7 37,6" yield four and are
    // refused.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ' || text[i] == ',' || text[i] == '&') {
            if (i > start) pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (pieces.size() != 2) return std::nullopt;
    const auto lat = scanDouble(pieces[0]);
    const auto lon = scanDouble(pieces[1]);
    if (!lat || !lon) return std::nullopt;
    const float latitude = static_cast<float>(*lat);
    const float longitude = static_cast<float>(*lon);
    if (latitude < -90 || latitude > 90 || longitude < -180 || longitude > 180) return std::nullopt;
    return Location(latitude, longitude);
}

}  // namespace kelvra
