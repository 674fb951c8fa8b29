#pragma once
// The application-wide session: the user's preferences (units, map, widgets, forecast options and
// models), a few counters and first-run facts, the last known position, the push token and the
// chat nickname, the authentication manager and profile router of the start-up sequence, and the
// unit conversions and display formats built on the unit preferences.
//
// Every preference lives in the user defaults under a key of its own and is written through as
// soon as it is set; none of the defaults below is ever written back when it is used. The unit
// values, the spot forecast model, the last location, the push token and the hourly-forecast flag
// are also held in memory. Every member may be called from any thread: the in-memory values are
// guarded by one lock, which is never held while a notification is posted.
//
// Notifications (default centre): "kEventDidUnitChanged" (no object) after each unit setter, on
// the setter's thread; "kEventForecastTypeChangedNotification" (no object) on the main queue after
// the hourly-forecast flag changed; "KLVSessionDidChangeWeatherWidgetNotifications" and
// "KLVSessionDidChangeFavoritesWidgetNotification" with the session as object.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date.h"
#include "platform/foundation/date_format.h"
#include "platform/services/location_source.h"

namespace kelvra {

class UserDefaults;
class KLVAuthenticationManager;
class KLVProfileRouter;

// Unit enumerations as the preferences store them (wind speed: KLVWindSpeedUnit of
// app/forecast/units.h).
enum YQTemperatureUnit : std::int32_t { YQTemperatureUnitCelsius = 0, YQTemperatureUnitFahrenheit = 1, YQTemperatureUnitKelvin = 2 };
enum YQAirPressureUnit : std::int32_t { YQAirPressureUnitHPa = 0, YQAirPressureUnitInHg = 1, YQAirPressureUnitMmHg = 2 };
enum YQDistanceUnit : std::int32_t { YQDistanceUnitKm = 0, YQDistanceUnitMiles = 1, YQDistanceUnitNauticalMiles = 2 };
enum YQHeightUnit : std::int32_t { YQHeightUnitMeters = 0, YQHeightUnitFeet = 1 };
enum YQPrateUnit : std::int64_t { YQPrateUnitMM = 0, YQPrateUnitInches = 1 };
enum YQTimeUnit : std::int32_t { YQTimeUnit24 = 0, YQTimeUnit12 = 1 };

// Notification names.
inline constexpr const char* kEventDidUnitChanged = "kEventDidUnitChanged";
inline constexpr const char* kEventForecastTypeChangedNotification = "kEventForecastTypeChangedNotification";
inline constexpr const char* KLVSessionDidChangeWeatherWidgetNotifications = "KLVSessionDidChangeWeatherWidgetNotifications";
inline constexpr const char* KLVSessionDidChangeFavoritesWidgetNotification = "KLVSessionDidChangeFavoritesWidgetNotification";

class YQSession : public std::enable_shared_from_this<YQSession> {
public:
    // The shared session over the program's user defaults, made on first call (exactly once).
    // It also installs itself as the source of the air-pressure unit of the text formatters.
    static std::shared_ptr<YQSession> session();

    // A session over `defaults`, which must outlive it (tests: a store in a temporary folder).
    explicit YQSession(UserDefaults& defaults);
    YQSession(const YQSession&) = delete;
    YQSession& operator=(const YQSession&) = delete;

    UserDefaults& defaults() const { return defaults_; }

    // --- Objects of the start-up sequence -----------------------------------------------------
    std::shared_ptr<KLVAuthenticationManager> authManager() const;
    void setAuthManager(std::shared_ptr<KLVAuthenticationManager> manager);
    std::shared_ptr<KLVProfileRouter> profileRouter() const;
    void setProfileRouter(std::shared_ptr<KLVProfileRouter> router);
    bool isAppActive() const;
    void setIsAppActive(bool active);

    // Gregorian calendar in "GMT", and a formatter "ccc" over it (device locale).
    const Calendar& gmtCalendar() const { return gmtCalendar_; }
    const DateFormatter& dayOfWeekShortDateFormatter() const { return dayOfWeekShortDateFormatter_; }
    // The process-wide GMT calendar, made on first use.
    static const Calendar& calendar();

    // --- Units (locale defaults on the first read; see the implementation) --------------------
    std::int32_t windSpeedUnit();
    void setWindSpeedUnit(std::int32_t unit);
    std::int32_t distanceUnit();
    void setDistanceUnit(std::int32_t unit);
    std::int32_t timeUnit();
    void setTimeUnit(std::int32_t unit);
    std::int32_t temperatureUnit();
    void setTemperatureUnit(std::int32_t unit);
    std::int32_t heightUnit();
    void setHeightUnit(std::int32_t unit);
    std::int64_t prateUnit();
    void setPrateUnit(std::int64_t unit);
    std::int32_t airPressureUnit();
    void setAirPressureUnit(std::int32_t unit);

    // --- Map, widgets and forecast options ----------------------------------------------------
    std::uint64_t forecastModelType() const;  // 1 when absent or 0
    void setForecastModelType(std::uint64_t model);
    double mapSliderOpacity() const;  // 0.8; read back through single precision
    void setMapSliderOpacity(double opacity);
    std::int32_t mapType() const;  // 3 in a locale of the country cn, else 0
    void setMapType(std::int32_t type);
    bool mapSpots() const;
    void setMapSpots(bool show);
    std::int64_t mapSpotsTypes() const;  // 254
    void setMapSpotsTypes(std::int64_t types);
    bool mapMeteostations() const;
    void setMapMeteostations(bool show);
    std::int64_t mapResolution();  // the held value when not 0, else the store (1 when absent)
    void setMapResolution(std::int64_t resolution);
    std::uint32_t windVisualizationType() const;
    void setWindVisualizationType(std::uint32_t type);
    double lastMapZoom() const;
    void setLastMapZoom(double zoom);
    double lastMapSpotZoom() const;
    void setLastMapSpotZoom(double zoom);
    float riderWeight() const;  // kilograms; 70 when absent or 0
    void setRiderWeight(float weight);
    bool isEveryHourForecastEnabled();
    void setIsEveryHourForecastEnabled(bool enabled);
    bool showWeatherWidgetOnMain() const;
    void setShowWeatherWidgetOnMain(bool show);
    std::int64_t widgetBarType() const;
    void setWidgetBarType(std::int64_t type);
    std::int64_t favoritesWidgetBarType() const;
    void setFavoritesWidgetBarType(std::int64_t type);
    std::int64_t spotForecastModel();  // 1 when absent or 0 (not written)
    void setSpotForecastModel(std::int64_t model);
    bool haveSwitchedForecastModels();

    // --- Counters and first-run facts ----------------------------------------------------------
    bool helpButtonTappedStatus() const;
    void setHelpButtonTappedStatus(bool tapped);
    std::int64_t helpButtonTappedLaunchesCount() const;
    void setHelpButtonTappedLaunchesCount(std::int64_t count);
    std::int64_t numberOfLaunches() const;
    void setNumberOfLaunches(std::int64_t count);
    std::int64_t numberOfMapAppears() const;
    void incrementMapAppears();
    std::int64_t numberOfSpotViewControllerAppears() const;
    void incrementNumberOfSpotViewControllerAppears();
    std::optional<Date> firstLaunch() const;
    // Stores the current date as the first launch.
    void initLikeFirstLaunch();
    // True when a previous version text is stored and differs from this version's.
    bool isLaunchAfterUpdate() const;
    void updatePrevLaunchedVersion();
    // "kelvra_<short version>"
    static std::string currentVersionText();

    // --- Position, push token, chat --------------------------------------------------------------
    std::optional<Location> lastLocation();
    // None keeps the previous position.
    void setLastLocation(std::optional<Location> location);
    std::optional<std::string> pushToken();
    // None removes the stored token.
    void setPushToken(std::optional<std::string> token);
    // The current user's chat name when not empty, else the stored nickname.
    std::optional<std::string> chatNickname() const;
    // Synchronises a copy of the current user with the new chat name, then stores the nickname
    // (a nil nickname is not stored).
    void setChatNickname(std::optional<std::string> nickname);

    // --- Values of other objects -------------------------------------------------------------------
    std::optional<std::string> userID() const;
    bool isFirstRun() const;
    void setIsFirstRun(bool firstRun);  // recorded only; isFirstRun asks the authentication manager
    // The spot tag bits of the current user's sports.
    std::int64_t spotTypesAccordingToSelectedActivities() const;
    // The tag bit of one sport id (0 for ids without one).
    static std::int64_t spotTypeForSportID(std::int64_t sportID);

    // --- Remote mirror of the unit settings ----------------------------------------------------
    // Where the "userSettings/<user id>" mirror goes: the remote key-value store's writer, installed
    // by whoever owns that client (until then the mirror is built and dropped). Its outcome is
    // ignored. Thread-safe.
    using UserSettingsWriter =
        std::function<void(const std::string& key, const nlohmann::json& value, const std::string& secret)>;
    static void setUserSettingsWriter(UserSettingsWriter writer);
    // The value the mirror writes: the six unit preferences, the language and the zone offset.
    nlohmann::json userSettingsValue();
    // Writes that value under "userSettings/<user id>"; nothing without a user id.
    void saveUsersSettings();

    // --- Units and display formats (in yq_session_units.cpp) ----------------------------------
    float windSpeedFromWindSpeedMS(float ms);
    float windSpeedMSFromWindSpeedHZ(float value);
    double windSpeedValueForWindSpeedMS(float ms);
    std::vector<double> speedValueForColorpicker();
    std::string windSpeedString(float ms);
    std::string windSpeedStringForColorProfile(float ms);
    std::string windSpeedString(float ms, std::int32_t unit);
    std::string windSpeedUnitString();
    std::string windSpeedUnitStringShort();
    static std::string windSpeedUnitStringForUnit(std::int32_t unit);
    static std::string windSpeedUnitStringShortForUnit(std::int32_t unit);
    // The name of the opposite direction of an angle: 0 gives "S", 90 "W".
    static std::string windDirectionString(float degrees);

    double tempFromTempKelvin(double kelvin);
    std::string tempStringWithDegreeOnly(float kelvin);
    std::string tempStringWithSignDegreeOnly(float kelvin);
    std::string tempStringWithSignDegreeOnlyAndUnits(float kelvin);
    std::string tempUnitString();
    static std::string tempUnitStringForUnit(std::int32_t unit);

    double airPressureFromPa(double pa);
    std::string airPressureString(float pa);
    std::string airPressureWithUnitsString(float pa);
    std::string airPressureUnitString();
    static std::string airPressureUnitStringForUnit(std::int32_t unit);

    float distanceInUnitsFromMeters(double metres);
    std::string distanceWithUnitString(float metres);
    std::string distanceUnitStringShort();
    static std::string distanceUnitStringForUnit(std::int32_t unit);

    float heightFromMeter(float metres);
    float heightFromHZ(float value);
    std::string heightString(double metres);
    std::string heightWithUnitString(double metres);
    std::string heightWithUnitStringSeparated(double metres);
    std::string heightShortWithUnitString(double metres);
    std::string heightUnitStringShort();
    static std::string heightUnitStringForUnit(std::int32_t unit);

    double prateFromMM(double mm);
    double prateFromHZ(double value);
    std::string prateString(float mm);
    std::string prateWithUnitString(float mm);
    std::string prateWithUnitStringShort(float mm);
    std::string prateUnitsString();
    // None for a unit outside the enumeration.
    std::optional<std::string> prateUnitsStringShort();
    static std::optional<std::string> prateUnitStringForUnit(std::int64_t unit);

    static std::string swellPeriod(float seconds);
    static std::string coordinateString(LocationCoordinate2D coordinate);
    static std::string formatedInteger(std::int64_t n);

    std::string hoursForDate(Date date, double timezoneSecondsOffset);
    std::string hoursForDateWithoutLeadingZero(Date date);
    std::string timeStringForDate(Date date, double timezoneSecondsOffset);
    std::string timeStringWithAmPmForDate(Date date, double timezoneSecondsOffset);
    std::string dayTitleForDate(Date date, double timezoneSecondsOffset);
    std::string dayTitleForDate(Date date);
    std::string dayAndTimeForDate(std::optional<Date> date);
    // The device's wall-clock time now, expressed as GMT.
    static Date now();

private:
    std::int64_t readUnit(std::int64_t& cache, const char* key, std::int64_t (*localeDefault)());
    void writeUnit(std::int64_t& cache, const char* key, std::int64_t value);
    std::string formatInGMT(Date date, const std::string& pattern) const;
    void postWithSelf(const char* name);

    UserDefaults& defaults_;
    const Calendar gmtCalendar_;
    const DateFormatter dayOfWeekShortDateFormatter_;

    mutable std::mutex mutex_;
    std::shared_ptr<KLVAuthenticationManager> authManager_;
    std::shared_ptr<KLVProfileRouter> profileRouter_;
    bool isAppActive_ = false;
    bool isFirstRunFlag_ = false;

    std::int64_t windSpeedUnit_ = -1;
    std::int64_t distanceUnit_ = -1;
    std::int64_t timeUnit_ = -1;
    std::int64_t temperatureUnit_ = -1;
    std::int64_t heightUnit_ = -1;
    std::int64_t prateUnit_ = -1;
    std::int64_t airPressureUnit_ = -1;

    std::int64_t spotForecastModel_ = 0;
    bool haveSwitchedForecastModels_ = false;
    std::optional<Location> lastLocation_;
    std::optional<nlohmann::json> lastLocationDictionary_;
    bool lastLocationStoreRead_ = false;
    std::optional<std::string> pushToken_;
    std::optional<bool> everyHourForecast_;
    std::int64_t mapResolution_ = 0;
};

}  // namespace kelvra
