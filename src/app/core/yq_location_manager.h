#pragma once
// The application's single source of the device position.
//
// It runs the location source with coarse settings (kilometre accuracy, 1000 m distance filter),
// keeps the last authorisation state and the current position, hands every accepted position to
// the session (which stores it, so that it survives restarts and reaches the backend requests),
// and posts "kEventLocationManagerDidUpdateLocation" (no object) when a position is accepted and
// when the authorisation state changes. Main thread only: the source calls its delegate on the main
// queue, and features read `location` there (other threads read the session's copy).

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/services/location_source.h"

namespace kelvra {

class YQSession;

inline constexpr const char* kEventLocationManagerDidUpdateLocation = "kEventLocationManagerDidUpdateLocation";

class YQLocationManager : public LocationSourceDelegate, public std::enable_shared_from_this<YQLocationManager> {
public:
    // The shared manager, made on the first call: it reads the shared session's last location as
    // its fallback position and starts the updates.
    static std::shared_ptr<YQLocationManager> manager();

    // A manager over `session` with a new location source, started at once; the session's last
    // location becomes the fallback position.
    static std::shared_ptr<YQLocationManager> create(std::shared_ptr<YQSession> session);

    const std::shared_ptr<LocationSource>& locationManager() const { return locationManager_; }
    std::int32_t lastAuthStatus() const { return lastAuthStatus_; }
    std::int32_t status() const { return lastAuthStatus_; }
    // Authorised always or when in use.
    bool enabled() const;
    void requestLocationAuthorization();

    // The position received in this process, else the fallback (possibly none).
    std::optional<Location> location() const;
    // Metres from `location` to the point; 0 without a position.
    double metersToLat(double lat, double lon) const;

    // Delegate calls of the source.
    void locationManagerDidUpdateLocations(LocationSource& source, const std::vector<Location>& locations) override;
    void locationManagerDidChangeAuthorizationStatus(LocationSource& source, LocationAuthorizationStatus status) override;

    struct Key {};
    YQLocationManager(Key, std::shared_ptr<YQSession> session);

private:
    std::shared_ptr<YQSession> session_;
    std::shared_ptr<LocationSource> locationManager_;
    std::int32_t lastAuthStatus_ = 0;
    std::optional<Location> location_;
    std::optional<Location> fallback_;
};

// A location at the coordinate.
Location locationWithCoordinate(LocationCoordinate2D coordinate);
// A typed coordinate pair: two numbers separated by blanks, commas or ampersands, latitude first,
// each read in single precision and within range (ends included); none for anything else.
std::optional<Location> locationFromString(std::string_view text);

}  // namespace kelvra
