/*
 * Checks which values the session gives for an empty store, what its setters write and which
 * notifications they post. Tests compare three views of a value: the getter, the raw key in the
 * user defaults, and the getter after restart(), which separates what is stored from what is only
 * held in memory. Where the user matters, a test hands the session an authentication manager with
 * a user of its own making. The final test works on the shared session instead of the fixture's,
 * so it sets up its own data directory first.
 */
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/accounts/klv_authentication_manager.h"
#include "app/analytics/klv_log.h"
#include "app/categories/text_format_helper.h"
#include "notification_counter.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/run_loop.h"
#include "session_fixture.h"
#include "virtual_clock.h"

namespace kelvra::testing {
namespace {

// Expected unit numbers for one locale. The rows of the suite fill the fields by position, so the
// order of the fields matters.
struct LocaleUnits {
    std::string locale;
    int wind, distance, time, temperature, height;
    std::int64_t prate;
    int pressure;
};

class SessionLocaleDefaults : public SessionTest, public ::testing::WithParamInterface<LocaleUnits> {};

// The measurement system of the locale decides: the metric flag (metric and U.K.) the speed,
// distance and clock; the system being "Metric" the rest.
TEST_P(SessionLocaleDefaults, UnitsOfAFreshInstallationFollowTheLocaleAndAreNotStored) {
    const auto& row = GetParam();
    useLocale(row.locale);
    // The session logs a message when it picks a default, so a log kept in memory shows which
    // choices were made and in what order.
    auto memoryLog = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(memoryLog));
    restart();

    EXPECT_EQ(session->windSpeedUnit(), row.wind);
    EXPECT_EQ(session->distanceUnit(), row.distance);
    EXPECT_EQ(session->timeUnit(), row.time);
    EXPECT_EQ(session->temperatureUnit(), row.temperature);
    EXPECT_EQ(session->heightUnit(), row.height);
    EXPECT_EQ(session->prateUnit(), row.prate);
    EXPECT_EQ(session->airPressureUnit(), row.pressure);
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty()) << defaults->dictionaryRepresentation();

    // Seven getters leave six messages, in the order of the calls above: the precipitation unit's
    // default is picked without a message of its own.
    std::vector<std::string> messages;
    for (const auto& record : memoryLog->records()) messages.push_back(record.message);
    EXPECT_EQ(messages, (std::vector<std::string>{"Set default speed unit", "Set default distance unit",
                                                  "Set default time unit", "Set default temp unit",
                                                  "Set default height unit", "Set default pressure unit"}));
    // The choice is made once per process.
    session->windSpeedUnit();
    EXPECT_EQ(memoryLog->records().size(), 6u);
    // The default log is shared by the whole process, so it is taken back before other tests run.
    KlvLog::setDefault(nullptr);
}

// en_GB separates the two rules: its first three units equal those of de_DE, the other four those
// of en_US.
INSTANTIATE_TEST_SUITE_P(Locales, SessionLocaleDefaults,
                         ::testing::Values(LocaleUnits{"de_DE", 0, 0, 0, 0, 0, 0, 2},
                                           LocaleUnits{"en_GB", 0, 0, 0, 1, 1, 1, 1},
                                           LocaleUnits{"en_US", 3, 1, 1, 1, 1, 1, 1},
                                           LocaleUnits{"en_US_POSIX", 3, 1, 1, 1, 1, 1, 1}));

// Without a chosen locale the system's own data decides: "C.UTF-8" is metric with a 24-hour clock.
TEST_F(SessionTest, UnitsOfAFreshInstallationUnderTheCLocaleAreMetricWithA24HourClock) {
    // The texts are copied because the pointers from getenv may become invalid once the
    // environment changes. Afterwards the pointers serve only to tell whether the variable
    // existed.
    const char* kelvraLocale = std::getenv("KELVRA_LOCALE");
    const std::string savedKelvraLocale = kelvraLocale ? kelvraLocale : "";
    const char* lcAll = std::getenv("LC_ALL");
    const std::string savedLcAll = lcAll ? lcAll : "";
    ::unsetenv("KELVRA_LOCALE");
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // SetUp chose de_DE, which gives the same seven values. Without clearing it the test would
    // pass without the environment being consulted at all. The restart then gives a session that
    // has not picked any unit yet.
    Locale::installCurrent(std::nullopt);
    restart();

    EXPECT_EQ(session->windSpeedUnit(), 0);
    EXPECT_EQ(session->distanceUnit(), 0);
    EXPECT_EQ(session->timeUnit(), 0);
    EXPECT_EQ(session->temperatureUnit(), 0);
    EXPECT_EQ(session->heightUnit(), 0);
    EXPECT_EQ(session->prateUnit(), 0);
    EXPECT_EQ(session->airPressureUnit(), 2);

    // This variable needs no else branch: it was removed above, which is already the right state
    // if it did not exist before. LC_ALL was set above and so has to be removed in that case.
    if (kelvraLocale) ::setenv("KELVRA_LOCALE", savedKelvraLocale.c_str(), 1);
    if (lcAll) ::setenv("LC_ALL", savedLcAll.c_str(), 1);
    else ::unsetenv("LC_ALL");
}

TEST_F(SessionTest, UnitSettersStorePostAndSurviveARestart) {
    NotificationCounter changed(kEventDidUnitChanged);
    // Each setter is given a number that differs from the de_DE default, so a setter without
    // effect would show. Air pressure, for example, goes from the default 2 to 0.
    const std::vector<std::pair<std::function<void(YQSession&)>, std::function<std::int64_t(YQSession&)>>> units = {
        {[](YQSession& s) { s.setWindSpeedUnit(4); }, [](YQSession& s) { return s.windSpeedUnit(); }},
        {[](YQSession& s) { s.setDistanceUnit(2); }, [](YQSession& s) { return s.distanceUnit(); }},
        {[](YQSession& s) { s.setTimeUnit(1); }, [](YQSession& s) { return s.timeUnit(); }},
        {[](YQSession& s) { s.setTemperatureUnit(2); }, [](YQSession& s) { return s.temperatureUnit(); }},
        {[](YQSession& s) { s.setHeightUnit(1); }, [](YQSession& s) { return s.heightUnit(); }},
        {[](YQSession& s) { s.setPrateUnit(1); }, [](YQSession& s) { return s.prateUnit(); }},
        {[](YQSession& s) { s.setAirPressureUnit(0); }, [](YQSession& s) { return s.airPressureUnit(); }},
    };
    std::vector<std::int64_t> set;
    for (const auto& [setter, getter] : units) {
        setter(*session);
        set.push_back(getter(*session));
    }
    // Seven setters give seven posts without the run loop having run, so they are posted during
    // the call, unlike the one of the hourly forecast flag.
    EXPECT_EQ(changed.count(), 7);
    EXPECT_EQ(changed.offMainCount(), 0);
    EXPECT_EQ(set, (std::vector<std::int64_t>{4, 2, 1, 2, 1, 1, 0}));

    // From here on only the store can supply the numbers. Air pressure is the telling one: if its
    // stored 0 were taken for a missing value, the getter would give 2 under de_DE.
    restart();
    std::vector<std::int64_t> read;
    for (const auto& [setter, getter] : units) read.push_back(getter(*session));
    EXPECT_EQ(read, set);
    EXPECT_EQ(defaults->integer("kAirPressureUnitKey"), 0);  // hPa, never a default, is kept
}

TEST_F(SessionTest, StoredZeroReadsAsTheDefault) {
    // For these three keys a stored 0 counts as not set, in contrast to the unit keys. The zeros
    // go straight into the store, past the setters and before the first read, because the spot
    // model is held in memory once it has been read.
    defaults->setUnsignedInteger("kForecastModelTypeKey", 0);
    defaults->setInteger("spotModel", 0);
    defaults->setFloat("kSessionRiderWeightKey", 0);
    EXPECT_EQ(session->forecastModelType(), 1u);
    EXPECT_EQ(session->spotForecastModel(), 1);
    EXPECT_EQ(session->riderWeight(), 70.0f);
    // 1 is not written back.
    EXPECT_EQ(defaults->integer("spotModel"), 0);
}

TEST_F(SessionTest, DefaultsOfAnEmptyStoreAndOfWronglyTypedValues) {
    EXPECT_EQ(session->forecastModelType(), 1u);
    EXPECT_DOUBLE_EQ(session->mapSliderOpacity(), 0.8);
    EXPECT_EQ(session->mapType(), 0);
    EXPECT_TRUE(session->mapSpots());
    // 254 has bits 1 to 7 set, which includes each flag that the test of the selected activities
    // expects (2, 8, 16, 32, 64 and 128).
    EXPECT_EQ(session->mapSpotsTypes(), 254);
    EXPECT_TRUE(session->mapMeteostations());
    EXPECT_EQ(session->mapResolution(), 1);
    EXPECT_TRUE(session->showWeatherWidgetOnMain());
    EXPECT_EQ(session->widgetBarType(), 1);
    EXPECT_EQ(session->favoritesWidgetBarType(), 1);
    EXPECT_FALSE(session->isEveryHourForecastEnabled());
    EXPECT_FALSE(session->lastLocation());
    EXPECT_FALSE(session->firstLaunch());

    // A value of the wrong kind reads as NO / 0, not as the default.
    defaults->setObject("kMapSpotsKey", nlohmann::json::array());
    // The defaults of the two keys are true and 254, so false and 0 can only come from converting
    // what is stored. Both getters were already called above, so this also shows that they do not
    // hold on to their first answer.
    defaults->setString("kMapSpotsTypesKey", "abc");
    EXPECT_FALSE(session->mapSpots());
    EXPECT_EQ(session->mapSpotsTypes(), 0);
}

TEST_F(SessionTest, MapTypeIsThreeInChina) {
    // There is no restart between the rows: while no type is stored, the getter consults the
    // current locale on each call. The case of the region and the separator make no difference, as
    // zh-cn shows.
    for (const auto& [locale, type] : std::vector<std::pair<std::string, int>>{{"zh_CN", 3}, {"zh-cn", 3}, {"en_US", 0}, {"zh_TW", 0}}) {
        useLocale(locale);
        EXPECT_EQ(session->mapType(), type) << locale;
    }
    // A type that was set explicitly wins over the locale, so China now gives 1 and not 3.
    session->setMapType(1);
    useLocale("zh_CN");
    EXPECT_EQ(session->mapType(), 1);
}

TEST_F(SessionTest, PreferencesSurviveARestart) {
    session->setForecastModelType(7);
    session->setMapSliderOpacity(0.3);
    session->setMapType(2);
    session->setMapSpots(false);
    session->setMapSpotsTypes(24);
    session->setMapMeteostations(false);
    session->setMapResolution(3);
    session->setWindVisualizationType(2);
    session->setLastMapZoom(11.2);
    session->setRiderWeight(82.5f);
    session->setWidgetBarType(2);
    session->setHelpButtonTappedStatus(true);
    session->setNumberOfLaunches(12);
    session->incrementMapAppears();
    session->incrementMapAppears();
    // Choosing a model other than the held one also raises the flag that
    // haveSwitchedForecastModels() reads after the restart.
    session->setSpotForecastModel(5);
    session->setPushToken("token-1");
    // The third argument is the horizontal accuracy. It does not survive the restart, since only
    // the latitude and the longitude are stored.
    session->setLastLocation(Location(45.5, 12.25, 65));
    // Gives firstLaunch() a value; over an empty store it has none.
    session->initLikeFirstLaunch();

    restart();
    EXPECT_EQ(session->forecastModelType(), 7u);
    EXPECT_EQ(session->mapSliderOpacity(), static_cast<double>(0.3f));  // through single precision
    EXPECT_EQ(session->mapType(), 2);
    EXPECT_FALSE(session->mapSpots());
    EXPECT_EQ(session->mapSpotsTypes(), 24);
    EXPECT_FALSE(session->mapMeteostations());
    EXPECT_EQ(session->mapResolution(), 3);
    EXPECT_EQ(session->windVisualizationType(), 2u);
    EXPECT_EQ(session->lastMapZoom(), static_cast<double>(11.2f));
    EXPECT_EQ(session->riderWeight(), 82.5f);
    EXPECT_EQ(session->widgetBarType(), 2);
    EXPECT_TRUE(session->helpButtonTappedStatus());
    EXPECT_EQ(session->numberOfLaunches(), 12);
    EXPECT_EQ(session->numberOfMapAppears(), 2);
    EXPECT_EQ(session->spotForecastModel(), 5);
    EXPECT_TRUE(session->haveSwitchedForecastModels());
    EXPECT_EQ(session->pushToken(), "token-1");
    ASSERT_TRUE(session->firstLaunch());
    // After a restart the position carries only its coordinate.
    auto location = session->lastLocation();
    ASSERT_TRUE(location);
    EXPECT_EQ(location->coordinate(), (LocationCoordinate2D{45.5, 12.25}));
    EXPECT_EQ(location->horizontalAccuracy(), 0);
}

TEST_F(SessionTest, LastLocationKeepsTheObjectSetAndIgnoresNone) {
    const Location first(10, 20, 65);
    session->setLastLocation(first);
    // None is ignored here and the earlier position stays, unlike in setPushToken(), where none
    // removes the key.
    session->setLastLocation(std::nullopt);
    EXPECT_EQ(session->lastLocation(), first);
    EXPECT_EQ(defaults->dictionary("kLastLocationKey"), (nlohmann::json{{"lat", 10.0}, {"lon", 20.0}}));
}

TEST_F(SessionTest, PushTokenNoneRemovesTheKey) {
    session->setPushToken("abc");
    session->setPushToken(std::nullopt);
    EXPECT_FALSE(defaults->contains("kPushTokenKey"));
    EXPECT_FALSE(session->pushToken());
}

TEST_F(SessionTest, HourlyForecastFlagPostsOnlyOnChangeOnTheMainQueueAfterStoring) {
    NotificationCounter changed(kEventForecastTypeChangedNotification);
    bool storedWhenPosted = false;
    // A second observer looks into the store at the moment of the post, which proves that the
    // value is written before anyone is told. Its lambda refers to locals of this test, so it has
    // to be removed before the body ends.
    const void* token = NotificationCenter::defaultCenter().addObserverForName(
        kEventForecastTypeChangedNotification, nullptr, nullptr,
        [&](const Notification&) { storedWhenPosted = defaults->boolValue("kIsEveryHourForecastEnabledKey") == true; });

    session->setIsEveryHourForecastEnabled(false);  // the current value
    RunLoop::runPending();
    EXPECT_EQ(changed.count(), 0);

    session->setIsEveryHourForecastEnabled(true);
    EXPECT_EQ(changed.count(), 0);  // not before the main queue runs
    RunLoop::runPending();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.offMainCount(), 0);
    EXPECT_TRUE(storedWhenPosted);
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(SessionTest, WidgetSettersPostWithTheSession) {
    NotificationCounter weather(KLVSessionDidChangeWeatherWidgetNotifications);
    NotificationCounter favorites(KLVSessionDidChangeFavoritesWidgetNotification);
    session->setShowWeatherWidgetOnMain(false);
    session->setWidgetBarType(3);
    session->setFavoritesWidgetBarType(2);
    // The widget switch and its bar type share one notification, hence two posts here; the bar
    // type of the favourites widget has a notification of its own.
    EXPECT_EQ(weather.count(), 2);
    EXPECT_EQ(weather.lastSender(), session.get());
    EXPECT_EQ(favorites.count(), 1);
    EXPECT_EQ(favorites.lastSender(), session.get());
}

TEST_F(SessionTest, SpotForecastModelAndTheSwitchFlag) {
    // Before the first read the held model is 0: setting 0 does nothing.
    session->setSpotForecastModel(0);
    EXPECT_FALSE(session->haveSwitchedForecastModels());
    // The first read replaces the held 0 by the default 1 without storing it. Setting 1 afterwards
    // is therefore no change and the key stays absent, while 3 is a change that stores the model
    // and raises the flag.
    EXPECT_EQ(session->spotForecastModel(), 1);
    session->setSpotForecastModel(1);  // the held model: nothing happens
    EXPECT_FALSE(defaults->contains("spotModel"));
    session->setSpotForecastModel(3);
    EXPECT_TRUE(session->haveSwitchedForecastModels());
    EXPECT_EQ(defaults->integer("spotModel"), 3);
    EXPECT_EQ(defaults->boolValue("YQSessionUserHaveSwitchedModelsUDKey"), true);
}

TEST_F(SessionTest, LaunchAfterUpdate) {
    EXPECT_FALSE(session->isLaunchAfterUpdate());  // nothing stored
    // A missing value does not count as an update, but a stored text that differs from "kelvra_"
    // plus the bundle's version does. The answer stays true until updatePrevLaunchedVersion() has
    // written the current version.
    defaults->setString("prevLaunchedVersionKey", "kelvra_0.9");
    EXPECT_TRUE(session->isLaunchAfterUpdate());
    session->updatePrevLaunchedVersion();
    EXPECT_EQ(defaults->string("prevLaunchedVersionKey"), "kelvra_" + Bundle::main().shortVersion());
    EXPECT_FALSE(session->isLaunchAfterUpdate());
}

// The sports are activity numbers as the user object holds them; the types are the bit flags
// expected for them, combined into one number.
struct SportsCase {
    std::vector<std::int64_t> sports;
    std::int64_t types;
};

TEST_F(SessionTest, SpotTypesOfTheSelectedActivities) {
    auto manager = std::make_shared<KLVAuthenticationManager>();
    session->setAuthManager(manager);
    EXPECT_EQ(session->spotTypesAccordingToSelectedActivities(), 0);  // no user
    // Flags are combined and not added up: {2, 2} gives 8, not 16. In the first row 8 + 16 = 24 is
    // reached although there are three sports, so 5 adds no bit beyond those of 2 and 4. The
    // numbers 3 and 99 contribute nothing.
    for (const auto& row : std::vector<SportsCase>{{{2, 4, 5}, 24},
                                                   {{1, 2, 4, 6, 16, 18}, 128 + 8 + 16 + 64 + 32 + 2},
                                                   {{}, 0},
                                                   {{3, 99}, 0},
                                                   {{2, 2}, 8}}) {
        // Each row gets a new user while the session stays the same, so the session has to ask the
        // manager for the current user on each call.
        auto user = std::make_shared<KLVUser>();
        user->activities() = row.sports;
        manager->setUser(user);
        EXPECT_EQ(session->spotTypesAccordingToSelectedActivities(), row.types) << ::testing::PrintToString(row.sports);
    }
}

// Replaces the synchronisation by a list of the users passed in, so a test can look at what would
// be synchronised. It also expects the session to pass no completion.
class RecordingProfileManager : public KLVProfileManager {
public:
    void syncUser(std::shared_ptr<KLVUser> user, Completion completion) override {
        synced.push_back(user);
        EXPECT_FALSE(completion);
    }
    std::vector<std::shared_ptr<KLVUser>> synced;
};

TEST_F(SessionTest, ChatNicknameSynchronisesACopyOfTheUser) {
    auto manager = std::make_shared<KLVAuthenticationManager>();
    auto profiles = std::make_shared<RecordingProfileManager>();
    manager->setProfileManager(profiles);
    auto user = std::make_shared<KLVUser>();
    user->firstName = "Ann";
    user->lastName = "Smith";
    manager->setUser(user);
    session->setAuthManager(manager);

    defaults->setString("kChatNicknameKey", "old");
    // None still synchronises the user but leaves the stored nickname alone. As the copy has no
    // chat name, it answers with the first and last name joined.
    session->setChatNickname(std::nullopt);
    ASSERT_EQ(profiles->synced.size(), 1u);
    EXPECT_NE(profiles->synced[0], user);  // a copy
    EXPECT_EQ(profiles->synced[0]->chatName(), "Ann Smith");  // no chat name of its own
    EXPECT_EQ(defaults->string("kChatNicknameKey"), "old");

    // Only the copy receives the new name. The signed-in user keeps its own, which is why
    // chatNickname() still gives "Ann Smith" afterwards.
    session->setChatNickname("kiter");
    ASSERT_EQ(profiles->synced.size(), 2u);
    EXPECT_EQ(profiles->synced[1]->chatName(), "kiter");
    EXPECT_EQ(defaults->string("kChatNicknameKey"), "kiter");
    // The user's own name wins over the stored nickname.
    EXPECT_EQ(session->chatNickname(), "Ann Smith");
    manager->setUser(nullptr);
    // Without a user the nickname in the store is the fallback.
    EXPECT_EQ(session->chatNickname(), "kiter");
}

TEST_F(SessionTest, UserSettingsMirrorGoesToTheInstalledWriter) {
    struct Write {
        std::string key;
        nlohmann::json value;
        std::string secret;
    };
    std::vector<Write> writes;
    // The writer is static and so shared by all sessions, and this one refers to the local list.
    // It has to be taken out again before the list goes out of scope.
    YQSession::setUserSettingsWriter([&](const std::string& key, const nlohmann::json& value, const std::string& secret) {
        writes.push_back({key, value, secret});
    });
    session->saveUsersSettings();  // no user: no key to write under
    EXPECT_TRUE(writes.empty());

    auto manager = std::make_shared<KLVAuthenticationManager>();
    auto user = std::make_shared<KLVUser>();
    user->userID = "u42";
    manager->setUser(user);
    session->setAuthManager(manager);
    session->setDistanceUnit(1);
    session->saveUsersSettings();
    YQSession::setUserSettingsWriter(nullptr);

    // There is one write and not two: changing the distance unit does not write by itself, only
    // saveUsersSettings() does.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].key, "userSettings/u42");
    const auto& v = writes[0].value;
    EXPECT_EQ(v.size(), 8u) << v;
    EXPECT_EQ(v["distanceUint"], 1);  // the key as the store knows it
    // Never set in this test: 0 and 2 are the de_DE defaults, so the mirror also contains units
    // the user has not chosen.
    EXPECT_EQ(v["windSpeedUnit"], 0);
    EXPECT_EQ(v["airPressureUnit"], 2);
    EXPECT_TRUE(v["language"].is_string());
    EXPECT_TRUE(v["secondsFromGMT"].is_number_integer());
    EXPECT_TRUE(writes[0].secret.ends_with("u42"));
}

TEST_F(SessionTest, LastLocationIsReadWholeFromOtherThreads) {
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        // The reader may start before the first position is set, so an empty result is skipped.
        // Each position written has equal latitude and longitude, so an unequal pair could only be
        // a mixture of two writes.
        while (!stop) {
            if (auto l = session->lastLocation(); l && l->coordinate().latitude != l->coordinate().longitude) ++torn;
        }
    });
    // The remainder keeps both coordinates between 0 and 89, within the range of a latitude.
    for (int i = 0; i < 200; ++i) session->setLastLocation(Location(i % 90, i % 90));
    stop = true;
    // The thread must have ended before the counter is judged and the fixture destroys the session
    // it reads from.
    reader.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace kelvra::testing

namespace kelvra::testing {
namespace {

// The shared session lives over the program's store (here in a temporary data directory) and is
// the air-pressure unit source of the text formatters.
TEST(SharedSession, IsOneObjectAndFeedsThePressureFormatter) {
    // The directory and the variable must be in place before the shared session is first asked
    // for, because its store is opened in the program's data directory.
    TempDir home;
    ::setenv("KELVRA_HOME", home.path().c_str(), 1);
    auto session = YQSession::session();
    EXPECT_EQ(YQSession::session(), session);
    session->setAirPressureUnit(1);
    // The number is only formatted, not converted: unit 1 keeps two decimals of 29.921, unit 2
    // rounds it to 30. The formatter is fetched anew after each change of the unit.
    EXPECT_EQ(KLVTextFormatHelper::pressureFormatter()(29.921), "29.92");
    session->setAirPressureUnit(2);
    EXPECT_EQ(KLVTextFormatHelper::pressureFormatter()(29.921), "30");
    ::unsetenv("KELVRA_HOME");
}

}  // namespace
}  // namespace kelvra::testing
