/*
 * Keeps the user's preferences, counters and last known facts in the user defaults, with in-memory
 * copies of some of them. Getters of copied values look in memory first, then in the store, and
 * units fall back to a locale default; setters update both places, and some then post a
 * notification. mutex_ guards the copies and the start-up objects, while the writer of the remote
 * mirror has a mutex of its own. The shared instance also feeds the text formatter and analytics
 * through hooks. The authentication manager arrives through a setter, so values taken from its
 * user are absent until then.
 */
#include "app/core/yq_session.h"

#include <cstdlib>
#include <fstream>

#include "app/accounts/klv_authentication_manager.h"
#include "app/analytics/klv_analytics_session.h"
#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "app/categories/text_format_helper.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"
#include "platform/foundation/time_zone.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {
namespace {

// Keys of the user defaults.
constexpr const char* kWindSpeedUnitKey = "kWindSpeedUnitKey";
constexpr const char* kDistanceUnitKey = "kDistanceUnitKey";
constexpr const char* kTimeUnitKey = "kTimeUnitKey";
constexpr const char* kTemperatureUnitKey = "kTemperatureUnitKey";
constexpr const char* kHeightUnitKey = "kHeightUnitKey";
constexpr const char* kPrateUnitKey = "kPrateUnitKey";
constexpr const char* kAirPressureUnitKey = "kAirPressureUnitKey";
constexpr const char* kForecastModelTypeKey = "kForecastModelTypeKey";
constexpr const char* kSliderPositionKey = "kSliderPositionKey";
constexpr const char* kMapTypeKey = "kMapTypeKey";
constexpr const char* kMapSpotsKey = "kMapSpotsKey";
constexpr const char* kMapSpotsTypesKey = "kMapSpotsTypesKey";
constexpr const char* kMapMeteostationsKey = "kMapMeteostationsKey";
constexpr const char* kMapResolutionKey = "kMapResolutionKey";
constexpr const char* kWindVisualizationTypeKey = "kWindVisualizationTypeKey";
constexpr const char* kLastMapZoomKey = "kLastMapZoomKey";
constexpr const char* kLastMapSpotZoomKey = "kLastMapSpotZoomKey";
constexpr const char* kSessionRiderWeightKey = "kSessionRiderWeightKey";
constexpr const char* kIsEveryHourForecastEnabledKey = "kIsEveryHourForecastEnabledKey";
constexpr const char* kYQSessionWeatherWidgetShowKey = "kYQSessionWeatherWidgetShowKey";
constexpr const char* kYQSessionWeatherWidgetBarTypeKey = "kYQSessionWeatherWidgetBarTypeKey";
constexpr const char* kYQSessionFavoritesWidgetBarTypeKey = "kYQSessionFavoritesWidgetBarTypeKey";
// The quoted text, not the constant's name, addresses the stored value. Changing it makes values
// saved by earlier runs read as absent, which brings the defaults back.
constexpr const char* kSpotModelKey = "spotModel";
constexpr const char* kUserHaveSwitchedModelsKey = "YQSessionUserHaveSwitchedModelsUDKey";
constexpr const char* kHelpButtonTappedKey = "helpButtonTapped";
constexpr const char* kHelpButtonTappedLaunchesCountKey = "helpButtonTappedLaunchesCount";
constexpr const char* kNumberOfLaunchesKey = "kNumberOfLaunches";
constexpr const char* kNumberOfMapAppearsKey = "kNumberOfMapAppears";
constexpr const char* kNumberOfSpotViewControllerAppearsKey = "kNumberOfSpotViewControllerAppears";
constexpr const char* kFirstLaunchDateKey = "firstLaunchDate";
constexpr const char* kLastLocationKey = "kLastLocationKey";
constexpr const char* kChatNicknameKey = "kChatNicknameKey";
constexpr const char* kPushTokenKey = "kPushTokenKey";
constexpr const char* kPrevLaunchedVersionKey = "prevLaunchedVersionKey";

constexpr double kDefaultSliderOpacity = 0.8;
constexpr float kDefaultRiderWeight = 70;

// The message is passed as the format itself, so it must hold no % placeholders. The caller gives
// the function name because __func__ here would read "logInfo" in each line.
void logInfo(const char* function, const char* message) { KLVLogMessage(KlgLogLevel::info, function, nullptr, message); }

// The system's settings decide the units a user gets before choosing any: a metric measurement
// system (or the U.K. one) gives the metric speed and distance; the metric system alone the metric
// temperature, height, precipitation and pressure; the clock follows the system's time format.
bool localeUsesMetricFlag() { return Locale::userMeasurementSystem() != Locale::MeasurementSystem::US; }
bool localeIsMetricSystem() { return Locale::userMeasurementSystem() == Locale::MeasurementSystem::Metric; }

// With the U.K. measurement system the two locale tests part: speed and distance get 0 as in a
// metric locale, while temperature, height, precipitation and pressure get 1 as in the U.S. one.
std::int64_t defaultWindSpeedUnit() {
    logInfo("windSpeedUnit", "Set default speed unit");
    return localeUsesMetricFlag() ? 0 : 3;
}
std::int64_t defaultDistanceUnit() {
    logInfo("distanceUnit", "Set default distance unit");
    return localeUsesMetricFlag() ? 0 : 1;
}
std::int64_t defaultTimeUnit() {
    logInfo("timeUnit", "Set default time unit");
    return Locale::userUses24HourClock() ? 0 : 1;
}
std::int64_t defaultTemperatureUnit() {
    logInfo("temperatureUnit", "Set default temp unit");
    return localeIsMetricSystem() ? 0 : 1;
}
std::int64_t defaultHeightUnit() {
    logInfo("heightUnit", "Set default height unit");
    return localeIsMetricSystem() ? 0 : 1;
}
std::int64_t defaultPrateUnit() { return localeIsMetricSystem() ? 0 : 1; }
std::int64_t defaultAirPressureUnit() {
    logInfo("airPressureUnit", "Set default pressure unit");
    return localeIsMetricSystem() ? 2 : 1;
}

std::mutex& writerMutex() {
    static std::mutex mutex;
    return mutex;
}

// The reference leaves this function unguarded, so read or replace the writer only with
// writerMutex() held.
YQSession::UserSettingsWriter& userSettingsWriter() {
    static YQSession::UserSettingsWriter writer;
    return writer;
}

// The fixed part of the mirror's write secret: $KELVRA_USER_SETTINGS_SECRET_PREFIX, else
// "userSettingsSecretPrefix" of resources/config/services.json, else nothing.
std::string userSettingsSecretPrefix() {
    if (const char* env = std::getenv("KELVRA_USER_SETTINGS_SECRET_PREFIX"); env && *env) return env;
    const auto path = Bundle::main().pathForResource("config/services.json");
    if (path.empty()) return {};
    std::ifstream in(path);
    // With exceptions off, a file that cannot be opened or parsed yields a discarded value; that
    // is no object, so the result is empty text rather than a throw.
    const auto config = nlohmann::json::parse(in, nullptr, false);
    if (!config.is_object()) return {};
    return stringValueSafe(klvValueForKey(config, "userSettingsSecretPrefix"));
}

}  // namespace

// --- Creation ---------------------------------------------------------------------------------

std::shared_ptr<YQSession> YQSession::session() {
    static OnceToken once;
    static std::shared_ptr<YQSession> shared;
    dispatchOnce(once, [] {
        shared = std::make_shared<YQSession>(UserDefaults::standard());
        // The hooks stay with other components after this block ends, so they hold the session
        // weakly and do not extend its life. Each call locks the pointer, and once the session is
        // gone the readers answer 0 or no id and the others do nothing. They use this pointer
        // rather than session(), which would re-enter dispatchOnce if a hook ran during the
        // set-up.
        std::weak_ptr<YQSession> weak = shared;
        KLVTextFormatHelper::setAirPressureUnitSource([weak] {
            auto session = weak.lock();
            return session ? static_cast<int>(session->airPressureUnit()) : 0;
        });
        // Analytics reads the user id and the launch counter through the session.
        KLVAnalyticsSession::install(KLVAnalyticsSessionHooks{
            .userID = [weak]() -> std::optional<std::string> {
                auto session = weak.lock();
                return session ? session->userID() : std::nullopt;
            },
            .numberOfLaunches = [weak]() -> std::int64_t {
                auto session = weak.lock();
                return session ? session->numberOfLaunches() : 0;
            },
            .setNumberOfLaunches = [weak](std::int64_t count) {
                if (auto session = weak.lock()) session->setNumberOfLaunches(count);
            },
            .initLikeFirstLaunch = [weak] {
                if (auto session = weak.lock()) session->initLikeFirstLaunch();
            },
        });
    });
    return shared;
}

YQSession::YQSession(UserDefaults& defaults)
    : defaults_(defaults),
      gmtCalendar_(Calendar::gmt()),
      dayOfWeekShortDateFormatter_("ccc", Locale::current(), TimeZone::gmt()) {}

const Calendar& YQSession::calendar() {
    // Allocated and never deleted, so the reference stays valid even for code that runs while
    // static objects are destroyed at exit.
    static const Calendar* shared = new Calendar(Calendar::gmt());
    return *shared;
}

// --- Tolerant reads ---------------------------------------------------------------------------

namespace {

// In these three readers `absent` answers only for a missing key. A value that is present but of
// another type goes to the tolerant converter, whose result is returned as it is.
std::int64_t readInteger(const UserDefaults& d, const char* key, std::int64_t absent) {
    auto o = d.object(key);
    return o ? integerValueSafe(*o) : absent;
}

double readDouble(const UserDefaults& d, const char* key, double absent) {
    auto o = d.object(key);
    return o ? doubleValueSafe(*o) : absent;
}

bool readBool(const UserDefaults& d, const char* key, bool absent) {
    auto o = d.object(key);
    return o ? boolValueSafe(*o) : absent;
}

}  // namespace

// --- Objects of the start-up sequence -----------------------------------------------------------

std::shared_ptr<KLVAuthenticationManager> YQSession::authManager() const {
    // Returns a copy of the shared pointer, so a caller can go on using the manager after the lock
    // is released, even if setAuthManager() replaces it meanwhile.
    std::lock_guard lock(mutex_);
    return authManager_;
}

void YQSession::setAuthManager(std::shared_ptr<KLVAuthenticationManager> manager) {
    std::lock_guard lock(mutex_);
    authManager_ = std::move(manager);
}

std::shared_ptr<KLVProfileRouter> YQSession::profileRouter() const {
    std::lock_guard lock(mutex_);
    return profileRouter_;
}

void YQSession::setProfileRouter(std::shared_ptr<KLVProfileRouter> router) {
    std::lock_guard lock(mutex_);
    profileRouter_ = std::move(router);
}

bool YQSession::isAppActive() const {
    std::lock_guard lock(mutex_);
    return isAppActive_;
}

void YQSession::setIsAppActive(bool active) {
    std::lock_guard lock(mutex_);
    isAppActive_ = active;
}

// --- Units ------------------------------------------------------------------------------------

std::int64_t YQSession::readUnit(std::int64_t& cache, const char* key, std::int64_t (*localeDefault)()) {
    {
        std::lock_guard lock(mutex_);
        // -1 means "not loaded", so no unit may use that number. On a first read with nothing
        // stored in a U.S. locale, windSpeedUnit() gets 3 from the locale default and caches it.
        // The store is left untouched, so the default is worked out anew in the next run.
        if (cache != -1) return cache;
    }
    // Read outside the lock: the locale default logs.
    std::int64_t value = defaults_.contains(key) ? readInteger(defaults_, key, 0) : localeDefault();
    std::lock_guard lock(mutex_);
    // Another thread may have loaded or set the unit while the lock was open. Checking again keeps
    // its value, so a slow first read cannot overwrite a fresh choice with an older one.
    if (cache == -1) cache = value;
    return cache;
}

void YQSession::writeUnit(std::int64_t& cache, const char* key, std::int64_t value) {
    {
        std::lock_guard lock(mutex_);
        cache = value;
    }
    // The store and the notification come after the lock is released, so an observer can call the
    // unit getters, which take mutex_, and finds the new value. Setting an unchanged unit still
    // posts.
    defaults_.setInteger(key, value);
    NotificationCenter::defaultCenter().post(kEventDidUnitChanged);
}

std::int32_t YQSession::windSpeedUnit() {
    return static_cast<std::int32_t>(readUnit(windSpeedUnit_, kWindSpeedUnitKey, defaultWindSpeedUnit));
}
void YQSession::setWindSpeedUnit(std::int32_t unit) { writeUnit(windSpeedUnit_, kWindSpeedUnitKey, unit); }
std::int32_t YQSession::distanceUnit() {
    return static_cast<std::int32_t>(readUnit(distanceUnit_, kDistanceUnitKey, defaultDistanceUnit));
}
void YQSession::setDistanceUnit(std::int32_t unit) { writeUnit(distanceUnit_, kDistanceUnitKey, unit); }
std::int32_t YQSession::timeUnit() {
    return static_cast<std::int32_t>(readUnit(timeUnit_, kTimeUnitKey, defaultTimeUnit));
}
void YQSession::setTimeUnit(std::int32_t unit) { writeUnit(timeUnit_, kTimeUnitKey, unit); }
std::int32_t YQSession::temperatureUnit() {
    return static_cast<std::int32_t>(readUnit(temperatureUnit_, kTemperatureUnitKey, defaultTemperatureUnit));
}
void YQSession::setTemperatureUnit(std::int32_t unit) { writeUnit(temperatureUnit_, kTemperatureUnitKey, unit); }
std::int32_t YQSession::heightUnit() {
    return static_cast<std::int32_t>(readUnit(heightUnit_, kHeightUnitKey, defaultHeightUnit));
}
void YQSession::setHeightUnit(std::int32_t unit) { writeUnit(heightUnit_, kHeightUnitKey, unit); }
std::int64_t YQSession::prateUnit() { return readUnit(prateUnit_, kPrateUnitKey, defaultPrateUnit); }
void YQSession::setPrateUnit(std::int64_t unit) { writeUnit(prateUnit_, kPrateUnitKey, unit); }
std::int32_t YQSession::airPressureUnit() {
    return static_cast<std::int32_t>(readUnit(airPressureUnit_, kAirPressureUnitKey, defaultAirPressureUnit));
}
void YQSession::setAirPressureUnit(std::int32_t unit) { writeUnit(airPressureUnit_, kAirPressureUnitKey, unit); }

// --- Map, widgets and forecast options --------------------------------------------------------------

std::uint64_t YQSession::forecastModelType() const {
    auto o = defaults_.object(kForecastModelTypeKey);
    std::uint64_t model = 0;
    // An unsigned number is taken directly, since a model above the signed 64-bit range would not
    // fit the signed reader. Other values go through that reader, and a negative one becomes 0
    // instead of wrapping to a huge number. A result of 0, like a missing key, reads as model 1.
    if (o && o->is_number_unsigned()) {
        model = o->get<std::uint64_t>();
    } else if (o) {
        const auto signedModel = integerValueSafe(*o);
        model = signedModel > 0 ? static_cast<std::uint64_t>(signedModel) : 0;
    }
    return model == 0 ? 1 : model;
}
void YQSession::setForecastModelType(std::uint64_t model) { defaults_.setUnsignedInteger(kForecastModelTypeKey, model); }

double YQSession::mapSliderOpacity() const {
    // Only a missing key gives the default; a stored 0 stays 0. The pass through float rounds, so
    // 0.8 saved as a double reads back as about 0.800000012.
    if (!defaults_.contains(kSliderPositionKey)) return kDefaultSliderOpacity;
    return static_cast<float>(readDouble(defaults_, kSliderPositionKey, 0));
}
void YQSession::setMapSliderOpacity(double opacity) { defaults_.setDouble(kSliderPositionKey, opacity); }

std::int32_t YQSession::mapType() const {
    if (defaults_.contains(kMapTypeKey)) return static_cast<std::int32_t>(readInteger(defaults_, kMapTypeKey, 0));
    return text::lowercase(Locale::current().countryCode()) == "cn" ? 3 : 0;
}
void YQSession::setMapType(std::int32_t type) { defaults_.setInteger(kMapTypeKey, type); }

bool YQSession::mapSpots() const { return readBool(defaults_, kMapSpotsKey, true); }
void YQSession::setMapSpots(bool show) { defaults_.setBool(kMapSpotsKey, show); }

// The default 254 is 2 + 4 + 8 + 16 + 32 + 64 + 128, a mask with bits 1 to 7 set, which includes
// each non-zero value that spotTypeForSportID() returns.
std::int64_t YQSession::mapSpotsTypes() const { return readInteger(defaults_, kMapSpotsTypesKey, 254); }
void YQSession::setMapSpotsTypes(std::int64_t types) { defaults_.setInteger(kMapSpotsTypesKey, types); }

bool YQSession::mapMeteostations() const { return readBool(defaults_, kMapMeteostationsKey, true); }
void YQSession::setMapMeteostations(bool show) { defaults_.setBool(kMapMeteostationsKey, show); }

std::int64_t YQSession::mapResolution() {
    {
        std::lock_guard lock(mutex_);
        // 0 stands for "nothing cached". A stored value is returned without being cached, so the
        // store is read on each call until setMapResolution() gives a non-zero number.
        if (mapResolution_ != 0) return mapResolution_;
    }
    return readInteger(defaults_, kMapResolutionKey, 1);
}
void YQSession::setMapResolution(std::int64_t resolution) {
    {
        std::lock_guard lock(mutex_);
        mapResolution_ = resolution;
    }
    defaults_.setInteger(kMapResolutionKey, resolution);
}

std::uint32_t YQSession::windVisualizationType() const {
    const auto value = readInteger(defaults_, kWindVisualizationTypeKey, 0);
    // The range is checked before the cast, which would otherwise wrap: a stored -1 would read as
    // 4294967295 instead of 0.
    return value < 0 || value > 0xFFFFFFFFLL ? 0 : static_cast<std::uint32_t>(value);
}
void YQSession::setWindVisualizationType(std::uint32_t type) { defaults_.setInteger(kWindVisualizationTypeKey, type); }

double YQSession::lastMapZoom() const { return static_cast<float>(readDouble(defaults_, kLastMapZoomKey, 0)); }
void YQSession::setLastMapZoom(double zoom) { defaults_.setDouble(kLastMapZoomKey, zoom); }
double YQSession::lastMapSpotZoom() const { return static_cast<float>(readDouble(defaults_, kLastMapSpotZoomKey, 0)); }
void YQSession::setLastMapSpotZoom(double zoom) { defaults_.setDouble(kLastMapSpotZoomKey, zoom); }

float YQSession::riderWeight() const {
    const auto weight = static_cast<float>(readDouble(defaults_, kSessionRiderWeightKey, 0));
    // 0 stands for "not set", whether the key is missing or holds 0, so a saved weight of 0 reads
    // as 70.
    return weight == 0 ? kDefaultRiderWeight : weight;
}
void YQSession::setRiderWeight(float weight) { defaults_.setFloat(kSessionRiderWeightKey, weight); }

bool YQSession::isEveryHourForecastEnabled() {
    std::lock_guard lock(mutex_);
    if (!everyHourForecast_) {
        // Only a value found in the store is cached. While the key is missing the answer is false,
        // and the next call looks again.
        if (auto o = defaults_.object(kIsEveryHourForecastEnabledKey)) everyHourForecast_ = boolValueSafe(*o);
    }
    return everyHourForecast_.value_or(false);
}

void YQSession::setIsEveryHourForecastEnabled(bool enabled) {
    // The getter takes mutex_ itself, so it runs before the lock below. An unchanged choice ends
    // here without a write or a notification; so does setting false with nothing stored, which
    // leaves the key missing.
    if (isEveryHourForecastEnabled() == enabled) return;
    {
        std::lock_guard lock(mutex_);
        everyHourForecast_ = enabled;
    }
    defaults_.setBool(kIsEveryHourForecastEnabledKey, enabled);
    NotificationCenter::defaultCenter().postAsync(kEventForecastTypeChangedNotification);
}

void YQSession::postWithSelf(const char* name) {
    // shared_from_this() needs a session owned by a shared_ptr, as session() makes it; on an
    // object built any other way it throws std::bad_weak_ptr.
    NotificationCenter::defaultCenter().post(name, shared_from_this());
}

bool YQSession::showWeatherWidgetOnMain() const { return readBool(defaults_, kYQSessionWeatherWidgetShowKey, true); }
void YQSession::setShowWeatherWidgetOnMain(bool show) {
    defaults_.setBool(kYQSessionWeatherWidgetShowKey, show);
    postWithSelf(KLVSessionDidChangeWeatherWidgetNotifications);
}

std::int64_t YQSession::widgetBarType() const { return readInteger(defaults_, kYQSessionWeatherWidgetBarTypeKey, 1); }
void YQSession::setWidgetBarType(std::int64_t type) {
    defaults_.setInteger(kYQSessionWeatherWidgetBarTypeKey, type);
    postWithSelf(KLVSessionDidChangeWeatherWidgetNotifications);
}

std::int64_t YQSession::favoritesWidgetBarType() const {
    return readInteger(defaults_, kYQSessionFavoritesWidgetBarTypeKey, 1);
}
void YQSession::setFavoritesWidgetBarType(std::int64_t type) {
    defaults_.setInteger(kYQSessionFavoritesWidgetBarTypeKey, type);
    postWithSelf(KLVSessionDidChangeFavoritesWidgetNotification);
}

std::int64_t YQSession::spotForecastModel() {
    std::lock_guard lock(mutex_);
    if (spotForecastModel_ == 0) spotForecastModel_ = readInteger(defaults_, kSpotModelKey, 0);
    // Neither a missing key nor a stored 0 names a model, so both give 1. It is kept in memory but
    // not written, and setSpotForecastModel() compares against it.
    if (spotForecastModel_ == 0) spotForecastModel_ = 1;
    return spotForecastModel_;
}

void YQSession::setSpotForecastModel(std::int64_t model) {
    {
        std::lock_guard lock(mutex_);
        // Choosing the cached model again does not count as a switch. Once spotForecastModel() has
        // settled on 1, setting 1 returns here, while setting 2 saves it and raises the flag.
        if (model == spotForecastModel_) return;
        spotForecastModel_ = model;
        haveSwitchedForecastModels_ = true;
    }
    defaults_.setInteger(kSpotModelKey, model);
    defaults_.setBool(kUserHaveSwitchedModelsKey, true);
}

bool YQSession::haveSwitchedForecastModels() {
    std::lock_guard lock(mutex_);
    if (!haveSwitchedForecastModels_) haveSwitchedForecastModels_ = readBool(defaults_, kUserHaveSwitchedModelsKey, false);
    return haveSwitchedForecastModels_;
}

// --- Counters and first-run facts --------------------------------------------------------------

bool YQSession::helpButtonTappedStatus() const { return readBool(defaults_, kHelpButtonTappedKey, false); }
void YQSession::setHelpButtonTappedStatus(bool tapped) { defaults_.setBool(kHelpButtonTappedKey, tapped); }
std::int64_t YQSession::helpButtonTappedLaunchesCount() const {
    return readInteger(defaults_, kHelpButtonTappedLaunchesCountKey, 0);
}
void YQSession::setHelpButtonTappedLaunchesCount(std::int64_t count) {
    defaults_.setInteger(kHelpButtonTappedLaunchesCountKey, count);
}
std::int64_t YQSession::numberOfLaunches() const { return readInteger(defaults_, kNumberOfLaunchesKey, 0); }
void YQSession::setNumberOfLaunches(std::int64_t count) { defaults_.setInteger(kNumberOfLaunchesKey, count); }

std::int64_t YQSession::numberOfMapAppears() const { return readInteger(defaults_, kNumberOfMapAppearsKey, 0); }
void YQSession::incrementMapAppears() {
    std::lock_guard lock(mutex_);  // one increment at a time, so that none is lost
    defaults_.setInteger(kNumberOfMapAppearsKey, numberOfMapAppears() + 1);
}
std::int64_t YQSession::numberOfSpotViewControllerAppears() const {
    return readInteger(defaults_, kNumberOfSpotViewControllerAppearsKey, 0);
}
void YQSession::incrementNumberOfSpotViewControllerAppears() {
    std::lock_guard lock(mutex_);
    // The getter takes no lock of its own, so it can be called with mutex_ held; one that locks
    // must not be used here.
    defaults_.setInteger(kNumberOfSpotViewControllerAppearsKey, numberOfSpotViewControllerAppears() + 1);
}

std::optional<Date> YQSession::firstLaunch() const { return defaults_.date(kFirstLaunchDateKey); }
void YQSession::initLikeFirstLaunch() { defaults_.setDate(kFirstLaunchDateKey, Date::now()); }

std::string YQSession::currentVersionText() { return "kelvra_" + Bundle::main().shortVersion(); }

bool YQSession::isLaunchAfterUpdate() const {
    auto previous = defaults_.string(kPrevLaunchedVersionKey);
    // A first launch has no stored version and is not an update. With "kelvra_1.0" stored and
    // "kelvra_1.1" running the answer is true. Ask before calling updatePrevLaunchedVersion(),
    // which makes the two texts equal and the answer false.
    return previous && *previous != currentVersionText();
}

void YQSession::updatePrevLaunchedVersion() { defaults_.setString(kPrevLaunchedVersionKey, currentVersionText()); }

// --- Position, push token, chat -----------------------------------------------------------------

std::optional<Location> YQSession::lastLocation() {
    // Looks in three places in turn: the ready location, the dictionary, the store.
    // lastLocationStoreRead_ remembers that the store was found empty, so without a saved position
    // only the first call reads it.
    std::lock_guard lock(mutex_);
    if (lastLocation_) return lastLocation_;
    if (!lastLocationDictionary_) {
        if (lastLocationStoreRead_) return std::nullopt;
        lastLocationDictionary_ = defaults_.dictionary(kLastLocationKey);
        lastLocationStoreRead_ = true;
        if (!lastLocationDictionary_) return std::nullopt;
    }
    lastLocation_ = Location(doubleValueSafe(klvValueForKey(*lastLocationDictionary_, "lat")),
                             doubleValueSafe(klvValueForKey(*lastLocationDictionary_, "lon")));
    return lastLocation_;
}

void YQSession::setLastLocation(std::optional<Location> location) {
    // None is ignored rather than clearing anything, so through this setter a known position can
    // be replaced but not removed.
    if (!location) return;
    nlohmann::json dictionary = {{"lat", location->coordinate().latitude}, {"lon", location->coordinate().longitude}};
    std::lock_guard lock(mutex_);
    defaults_.setDictionary(kLastLocationKey, dictionary);
    lastLocationDictionary_ = std::move(dictionary);
    // Moved last, since the dictionary is built from its coordinates. With this copy in place
    // lastLocation() returns at its first test and does not reach the flag reset below.
    lastLocation_ = std::move(location);
    lastLocationStoreRead_ = false;
}

std::optional<std::string> YQSession::pushToken() {
    std::lock_guard lock(mutex_);
    if (!pushToken_) pushToken_ = defaults_.string(kPushTokenKey);
    return pushToken_;
}

void YQSession::setPushToken(std::optional<std::string> token) {
    std::lock_guard lock(mutex_);
    pushToken_ = token;
    if (token) {
        defaults_.setString(kPushTokenKey, *token);
    } else {
        // Clearing the copy alone would not be enough, since pushToken() would load the old token
        // from the store again.
        defaults_.remove(kPushTokenKey);
    }
}

std::optional<std::string> YQSession::chatNickname() const {
    // The name of the manager's user wins over the one in the store, which serves when there is no
    // manager, no user or an empty name.
    if (auto manager = authManager()) {
        if (auto user = manager->user(); user && !user->chatName().empty()) return user->chatName();
    }
    return defaults_.string(kChatNicknameKey);
}

void YQSession::setChatNickname(std::optional<std::string> nickname) {
    if (auto manager = authManager()) {
        auto user = manager->user();
        auto copy = user ? user->copy() : nullptr;
        // The new name goes on the copy that is handed to the profile manager; the user object
        // obtained from the authentication manager is not edited here.
        if (copy) copy->setChatName(nickname.value_or(std::string()));
        if (auto profileManager = manager->profileManager()) profileManager->syncUser(copy, nullptr);
    }
    if (nickname) defaults_.setString(kChatNicknameKey, *nickname);
}

// --- Values of other objects ------------------------------------------------------------------------

std::optional<std::string> YQSession::userID() const {
    auto manager = authManager();
    auto user = manager ? manager->user() : nullptr;
    // An empty id counts as no user, so saveUsersSettings() does not build a path from it.
    if (!user || user->userID.empty()) return std::nullopt;
    return user->userID;
}

bool YQSession::isFirstRun() const {
    auto manager = authManager();
    return manager && manager->isFirstRun();
}

void YQSession::setIsFirstRun(bool firstRun) {
    std::lock_guard lock(mutex_);
    isFirstRunFlag_ = firstRun;
}

std::int64_t YQSession::spotTypeForSportID(std::int64_t sportID) {
    // Each sport listed here has a single bit of its own, so results can be joined with OR; an
    // unlisted one gives 0 and adds nothing.
    switch (sportID) {
        case 1: return 128;
        case 2: return 8;
        case 4: return 16;
        case 6: return 64;
        case 16: return 32;
        case 18: return 2;
        default: return 0;
    }
}

std::int64_t YQSession::spotTypesAccordingToSelectedActivities() const {
    auto manager = authManager();
    auto user = manager ? manager->user() : nullptr;
    if (!user) return 0;
    std::int64_t types = 0;
    // Activities 1, 2 and 99 give 128 | 8 | 0 = 136; a repeated activity sets the same bit again
    // and changes nothing.
    for (auto sport : user->activities()) types |= spotTypeForSportID(sport);
    return types;
}

// --- Remote mirror ---------------------------------------------------------------------------------

void YQSession::setUserSettingsWriter(UserSettingsWriter writer) {
    std::lock_guard lock(writerMutex());
    userSettingsWriter() = std::move(writer);
}

nlohmann::json YQSession::userSettingsValue() {
    // The unit getters below each take mutex_, so this must not be called with it held. A unit
    // changed meanwhile may appear beside older values of the others, and units not chosen yet
    // appear as their locale defaults.
    std::string language = LocalizedStrings::shared()->language();
    if (language.empty()) language = "en";
    return {
        {"windSpeedUnit", windSpeedUnit()},
        {"temperatureUnit", temperatureUnit()},
        {"airPressureUnit", airPressureUnit()},
        {"distanceUint", distanceUnit()},
        {"heightUnit", heightUnit()},
        {"timeUnit", timeUnit()},
        {"language", language},
        {"secondsFromGMT", TimeZone::system().secondsFromGMT()},
    };
}

void YQSession::saveUsersSettings() {
    const auto user = userID();
    // Without a user there is no key to write under.
    if (!user) return;
    const auto value = userSettingsValue();
    UserSettingsWriter writer;
    {
        std::lock_guard lock(writerMutex());
        // The writer is copied under the lock and called after it, so a slow writer does not hold
        // up setUserSettingsWriter(), and one that calls it does not deadlock.
        writer = userSettingsWriter();
    }
    if (!writer) return;
    // For the user id "42" the path is "userSettings/42", and the last argument is the prefix
    // followed by "42".
    writer("userSettings/" + *user, value, userSettingsSecretPrefix() + *user);
}

}  // namespace kelvra
