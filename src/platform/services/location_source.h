#pragma once
// The device position: locations, their distances, and the location source that stands in for
// the phone's location service.
//
// The desktop has no positioning hardware. The position comes from the setting
// KELVRA_LOCATION="lat,lon" (read when a source starts updating; no position when it is unset or
// malformed), or from a position that a test (or a command of the host) simulates. The
// authorisation state is process-wide: it starts as authorised-when-in-use when KELVRA_LOCATION
// names a position and as not determined otherwise; a request for authorisation grants it when
// nothing was decided yet; tests set any state.
//
// Delegate calls are posted to the main queue (as the phone's service delivers them to a manager
// made on the main thread). A source stops calling its delegate once it is destroyed or its
// delegate has gone.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/date.h"

namespace kelvra {

// Latitude and longitude in degrees.
struct LocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const LocationCoordinate2D&, const LocationCoordinate2D&) = default;
};

std::ostream& operator<<(std::ostream& os, const LocationCoordinate2D& c);

// A position with its accuracy (metres; negative: unknown) and time.
class Location {
public:
    Location() = default;
    Location(double latitude, double longitude, double horizontalAccuracy = 0, Date timestamp = Date::now())
        : coordinate_{latitude, longitude}, horizontalAccuracy_(horizontalAccuracy), timestamp_(timestamp) {}
    explicit Location(LocationCoordinate2D coordinate, double horizontalAccuracy = 0, Date timestamp = Date::now())
        : coordinate_(coordinate), horizontalAccuracy_(horizontalAccuracy), timestamp_(timestamp) {}

    const LocationCoordinate2D& coordinate() const { return coordinate_; }
    double horizontalAccuracy() const { return horizontalAccuracy_; }
    Date timestamp() const { return timestamp_; }

    // The great-circle distance in metres (haversine on a sphere of the Earth's mean radius).
    double distanceFromLocation(const Location& other) const;

    friend bool operator==(const Location&, const Location&) = default;

private:
    LocationCoordinate2D coordinate_;
    double horizontalAccuracy_ = 0;
    Date timestamp_;
};

std::ostream& operator<<(std::ostream& os, const Location& location);

// The great-circle distance in metres between two coordinates.
double distanceBetweenCoordinates(LocationCoordinate2D a, LocationCoordinate2D b);

// A reverse-geocoding result: the place's position and its address fields ("CountryCode",
// "City", "Street", ...).
struct Placemark {
    std::optional<Location> location;
    nlohmann::json addressDictionary = nlohmann::json::object();
};

// Authorisation states, numbered as the phone numbers them.
enum class LocationAuthorizationStatus : std::int32_t {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4,
};

// Accuracies in metres.
inline constexpr double kLocationAccuracyBest = -1;
inline constexpr double kLocationAccuracyKilometer = 1000;
inline constexpr double kDistanceFilterNone = -1;

class LocationSource;

class LocationSourceDelegate {
public:
    virtual ~LocationSourceDelegate() = default;
    // New positions, oldest first. Main queue.
    virtual void locationManagerDidUpdateLocations(LocationSource& source, const std::vector<Location>& locations) = 0;
    // The authorisation state changed (or was reported again). Main queue.
    virtual void locationManagerDidChangeAuthorizationStatus(LocationSource& source,
                                                             LocationAuthorizationStatus status) = 0;
};

class LocationSource : public std::enable_shared_from_this<LocationSource> {
public:
    static std::shared_ptr<LocationSource> create();
    ~LocationSource();
    LocationSource(const LocationSource&) = delete;
    LocationSource& operator=(const LocationSource&) = delete;

    // Held weakly.
    void setDelegate(std::weak_ptr<LocationSourceDelegate> delegate);
    void setDesiredAccuracy(double metres);
    double desiredAccuracy() const;
    // Positions closer than this to the last one delivered are not delivered (none: every one).
    void setDistanceFilter(double metres);
    double distanceFilter() const;

    // Starts delivering: the current position (when there is one and access is authorised) is
    // delivered soon after, and every later simulated position that passes the distance filter.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const;

    // Asks for when-in-use access: grants it when nothing was decided yet (the desktop has no
    // prompt); any other state stays. Every source's delegate hears of a change.
    void requestWhenInUseAuthorization();

    // The process-wide state.
    static LocationAuthorizationStatus authorizationStatus();

    // Tests and the host: set the process-wide state (every source's delegate is told, also when
    // the state did not change, as the phone may report a state again).
    static void setAuthorizationStatus(LocationAuthorizationStatus status);
    // Moves the device: the position for every updating source (none: no position).
    static void simulateLocation(std::optional<Location> location);
    // The position now: the simulated one, else KELVRA_LOCATION.
    static std::optional<Location> currentPosition();
    // Forgets simulated positions and states: back to what the environment says.
    static void resetForTesting();

    // "lat,lon" as KELVRA_LOCATION holds it; none when malformed or out of range.
    static std::optional<LocationCoordinate2D> parseSetting(std::string_view text);

    struct Key {};
    explicit LocationSource(Key);

private:
    void deliverPosition(const Location& location);
    void deliverStatus(LocationAuthorizationStatus status);

    mutable std::mutex mutex_;
    std::weak_ptr<LocationSourceDelegate> delegate_;
    double desiredAccuracy_ = kLocationAccuracyBest;
    double distanceFilter_ = kDistanceFilterNone;
    bool updating_ = false;
    std::optional<Location> lastDelivered_;
};

}  // namespace kelvra
