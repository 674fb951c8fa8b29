// The wind alerts manager over a store in a temporary folder and a scripted backend: numbering,
// storage per user, replies replacing the table, and replies that arrive too late.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/alerts/klv_wind_alerts_manager.h"
#include "platform/foundation/error.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using Json = nlohmann::json;
using Manager = KLVWindAlertsManager;

// One request the manager sent, answered when the test says so.
struct SentAlerts {
    // The list as the manager sent it. Together with the two callbacks it lets a test answer late,
    // out of order or more than once.
    Json alerts;
    Manager::SyncSuccess success;
    Manager::SyncFailure failure;
    // Wraps the list in the dictionary the manager expects. Tests that need a malformed answer
    // call success directly.
    void reply(const Json& list) const { success({{"notificationSettings", list}}); }
    void fail() const { failure(Error::make("test", 1, "offline")); }
};

// Builds a stored or answered record with just the fields these tests look at; the rest is left to
// the tolerant reader.
Json alertJSON(const std::string& spot, const std::string& user, int id = 1, bool enabled = true) {
    return {{"spotID", spot}, {"userID", user}, {"notificationID", id}, {"enabled", enabled}};
}

class WindAlertsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The names carry the spot, so the observer takes notifications under an empty name and
        // filters them itself. rfind from position 0 is a prefix test.
        NotificationCenter::defaultCenter().addObserver(this, "", [this](const Notification& n) {
            if (n.name.rfind("windAlerts-spot-", 0) == 0 || n.name == kKLVWindAlertsManagerDidSyncWindAlertsNotification)
                posted.push_back(n.name);
        });
    }
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(this); }

    // Building a manager already loads the store and sends a first synchronisation, so sent[0]
    // belongs to the start and a test's own requests begin at sent[1].
    std::unique_ptr<Manager> make() {
        Manager::Environment env;
        env.store = &store;
        // Read at the time of the call, so a test can change the user under a running manager.
        env.userID = [this] { return user; };
        env.saveUsersSettings = [this] { ++settingsSaves; };
        // Nothing is answered here. The request waits in the list until the test calls one of its
        // callbacks.
        env.send = [this](const Json& alerts, Manager::SyncSuccess s, Manager::SyncFailure f) {
            sent.push_back({alerts, std::move(s), std::move(f)});
        };
        env.registerForRemoteNotificationsWithForce = [this] { ++permissionRequests; };
        return std::make_unique<Manager>(std::move(env));
    }
    KLVWindAlert alertFor(const std::string& spot) {
        // A temporary manager without an environment supplies the defaults, so neither the store
        // nor the list of requests is touched.
        auto alert = Manager().defaultWindAlert();
        alert.spotID = spot;
        alert.userID = user;
        alert.enabled = true;
        return alert;
    }
    // Gives a null value when nothing is stored; its size is 0, so size checks work in that case
    // too.
    Json stored() const { return store.array(kWindAlertsKey).value_or(Json()); }

    testing::TempDir dir{"kelvra-wind-alerts"};
    UserDefaults store{dir / "defaults.json"};
    std::optional<std::string> user = "u1";
    std::vector<SentAlerts> sent;
    std::vector<std::string> posted;
    int settingsSaves = 0;
    int permissionRequests = 0;
};

TEST_F(WindAlertsManagerTest, DefaultsAndEventNames) {
    const auto alert = Manager().defaultWindAlert();
    EXPECT_EQ(alert.windSpeedFromMS, 5);
    EXPECT_EQ(alert.windSpeedToMS, 40);
    EXPECT_EQ(alert.daysBefore, (KLVJSONValueSet{1, 3, 7}));
    EXPECT_EQ(alert.windBlowsDurationHours, 1);
    EXPECT_EQ(alert.windBlowsHoursFrom, 9);
    EXPECT_EQ(alert.windBlowsHoursTo, 21);
    EXPECT_EQ(alert.windDirections.size(), 8u);
    EXPECT_FALSE(alert.enabled);
    EXPECT_EQ(Manager::notificationKeyForSpotID("7"), "windAlerts-spot-7");
}

TEST_F(WindAlertsManagerTest, StartUpLoadsTheUsersAlertsAndSynchronises) {
    // Of the five records two survive: "3", and the later of the two for "1". The others belong to
    // another user or have no spot.
    ASSERT_TRUE(store.setArray(kWindAlertsKey, Json::array({alertJSON("1", "u1"), alertJSON("2", "other"),
                                                            alertJSON("3", "u1", 4, false), {{"userID", "u1"}},
                                                            alertJSON("1", "u1", 9)})));
    auto manager = make();
    EXPECT_EQ(manager->windAlerts().size(), 2u);
    EXPECT_EQ(manager->windAlertForSpotID("1")->notificationID, 9);  // the later of one spot
    EXPECT_FALSE(manager->windAlertForSpotID("2"));                  // another user's
    EXPECT_EQ(manager->spotIDs(), std::set<std::string>{"1"});       // "3" is off
    ASSERT_EQ(sent.size(), 1u);
    // Switched-off alerts are sent as well, so the request holds two alerts although just one spot
    // is active.
    EXPECT_EQ(sent[0].alerts.size(), 2u);
    EXPECT_EQ(settingsSaves, 1);
    EXPECT_EQ(manager->syncRequestCount(), 0);

    // The next store keeps only this user's alerts; a switched-off alert stays stored.
    manager->addWindAlert(alertFor("5"));
    EXPECT_EQ(stored().size(), 3u);
    for (const auto& alert : stored()) EXPECT_EQ(alert["userID"], "u1");
}

TEST_F(WindAlertsManagerTest, AlertsMadeHereAreNumberedDownwards) {
    auto manager = make();
    EXPECT_EQ(manager->addWindAlert(alertFor("1")).notificationID, -1);
    EXPECT_EQ(manager->addWindAlert(alertFor("2")).notificationID, -2);
    // The alert taken back from the table carries -1. A negative number is not kept on adding, so
    // it gets the next free one, -3, and replaces the entry for its spot.
    EXPECT_EQ(manager->addWindAlert(*manager->windAlertForSpotID("1")).notificationID, -3);
    EXPECT_EQ(manager->minNotificationID(), -3);

    auto numbered = alertFor("3");
    // A positive number is kept and does not disturb the downward count, which goes on at -4
    // below.
    numbered.notificationID = 12;
    EXPECT_EQ(manager->addWindAlert(numbered).notificationID, 12);

    // An alert without a spot still uses up a number, but it is neither put in the table nor
    // stored, and no notification is posted for it.
    auto noSpot = alertFor("");
    EXPECT_EQ(manager->addWindAlert(noSpot).notificationID, -4);
    EXPECT_EQ(manager->windAlerts().size(), 3u);
    EXPECT_EQ(posted, (std::vector<std::string>{"windAlerts-spot-1", "windAlerts-spot-2", "windAlerts-spot-1",
                                                "windAlerts-spot-3"}));
    EXPECT_EQ(stored().size(), 3u);
}

TEST_F(WindAlertsManagerTest, AReplyReplacesTableAndStorage) {
    auto manager = make();
    manager->addWindAlert(alertFor("1"));
    manager->syncWindAlerts();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].alerts[0]["notificationID"], -1);

    // The answer holds two alerts for spot "1", of which the later wins, and two entries that are
    // skipped: one is no object, the other has no spot. Two alerts remain.
    sent[1].reply({alertJSON("1", "u1", 10), alertJSON("1", "u1", 11), alertJSON("2", "u1", 12), "junk",
                   {{"userID", "u1"}}});
    EXPECT_EQ(manager->windAlertForSpotID("1")->notificationID, 11);
    EXPECT_EQ(manager->windAlerts().size(), 2u);
    EXPECT_EQ(stored().size(), 2u);
    // Permission for notifications is asked for once an answer brings alerts. The empty answer at
    // the end must leave the count at 1.
    EXPECT_EQ(permissionRequests, 1);
    EXPECT_EQ(posted.back(), kKLVWindAlertsManagerDidSyncWindAlertsNotification);

    // A failure or a reply without a dictionary changes nothing.
    manager->syncWindAlerts();
    sent.back().fail();
    manager->syncWindAlerts();
    sent.back().success(Json::array());
    EXPECT_EQ(manager->windAlerts().size(), 2u);

    // An empty list empties both and asks for no permission.
    manager->syncWindAlerts();
    sent.back().reply(Json::array());
    EXPECT_TRUE(manager->windAlerts().empty());
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(permissionRequests, 1);
}

TEST_F(WindAlertsManagerTest, AnAlertAddedDuringASyncOutlivesItsReply) {
    auto manager = make();
    manager->syncWindAlerts();  // in flight, without the alert
    manager->addWindAlert(alertFor("1"));
    manager->syncWindAlerts();
    // This request was sent before the alert was added, so its empty list says nothing about the
    // alert. Taking it over would delete what the user has just made.
    sent[1].reply(Json::array());  // built before the alert: dropped
    EXPECT_TRUE(manager->windAlertForSpotID("1"));
    sent[2].fail();
    EXPECT_TRUE(manager->windAlertForSpotID("1"));
    EXPECT_EQ(stored().size(), 1u);
    // The same request is now answered with success. It was sent after the last change, so its
    // list may replace the table, and -1 becomes 20.
    sent[2].success({{"notificationSettings", {alertJSON("1", "u1", 20)}}});
    EXPECT_EQ(manager->windAlertForSpotID("1")->notificationID, 20);
}

TEST_F(WindAlertsManagerTest, ANewIdentityStartsEmptyAndIgnoresThePreviousReplies) {
    auto manager = make();
    manager->addWindAlert(alertFor("1"));
    manager->syncWindAlerts();
    // The identity changes before the notification goes out, because the manager asks for the user
    // while it handles it.
    user = "u2";
    NotificationCenter::defaultCenter().post("auth_state_changed");
    EXPECT_TRUE(manager->windAlerts().empty());
    // The three requests are the one at the start, the explicit one, and the one the new identity
    // sets off. The last must not carry the previous user's alert.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].alerts, Json::array());

    // Although a valid answer, it belongs to u1 and must not fill the table of u2.
    sent[1].reply(Json::array({alertJSON("1", "u1", 5)}));  // the previous user's answer
    EXPECT_TRUE(manager->windAlerts().empty());
    sent[2].reply(Json::array({alertJSON("4", "u2", 6)}));
    EXPECT_EQ(manager->spotIDs(), std::set<std::string>{"4"});
    // What remains in the store is the new user's alert; the one stored for u1 is gone.
    EXPECT_EQ(stored().size(), 1u);
}

// Without an environment there is nowhere to send, so synchronising just raises the counter. The
// popup tests rely on this to see whether OK asked for a synchronisation.
TEST_F(WindAlertsManagerTest, TheMemoryOnlyManagerCountsSyncs) {
    Manager manager;
    manager.addWindAlert(alertFor("1"));
    manager.syncWindAlerts();
    EXPECT_EQ(manager.syncRequestCount(), 1);
    EXPECT_TRUE(manager.windAlertForSpotID("1"));
}

}  // namespace
}  // namespace kelvra
