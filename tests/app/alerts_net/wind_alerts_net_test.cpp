// The wind alerts manager against the development backend: the backend numbers the alerts made
// on the device, keeps them per user, and answers with the user's whole list.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_user.h"
#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api_features.h"
#include "devbackend_fixture.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/error.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"

namespace kelvra::testing {
namespace {

using Json = nlohmann::json;
using AlertsManager = KLVWindAlertsManager;

// The pointer is not read. The call matters for its effect during static initialisation, before
// the tests run.
[[maybe_unused]] auto* const kWindAlertsNetBackend = programDevBackend();

// How the next requests reach the backend: as they are, held back until released, or replaced
// by a request the backend refuses.
enum class Route { straight, held, refused };

class WindAlertsNetTest : public ::testing::Test {
protected:
    // The user's ID contains the test's name, so each test has a list of its own on the backend
    // they share. The log-in is not announced, as there is no manager yet to hear it.
    void SetUp() override {
        auth = std::make_shared<KLVAuthenticationManager>(KLVAuthenticationManager::Environment{&authStore, nullptr, nullptr, {}});
        YQSession::session()->setAuthManager(auth);
        logIn("rider-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()), false);
        NotificationCenter::defaultCenter().addObserver(this, kKLVWindAlertsManagerDidSyncWindAlertsNotification,
                                                        [this](const Notification&) { ++syncs; });
    }
    // The manager goes first, while the session still has its authentication manager, because the
    // manager's user callback reads the session.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        manager.reset();
        YQSession::session()->setAuthManager(nullptr);
    }

    void logIn(const std::string& userID, bool announce) {
        auto user = std::make_shared<KLVUser>();
        user->userID = userID;
        // The user is set before the notification is posted, so whoever handles it already sees
        // the new one.
        auth->setUser(user);
        if (announce) NotificationCenter::defaultCenter().post(KLVAuthenticationManager::kAuthStateChangedNotification);
    }
    // Builds the manager over the real network calls. Building it sends a synchronisation at once,
    // so a test that sets the stored alerts or counts requests must do so before this call.
    void make() {
        AlertsManager::Environment env;
        env.store = &store;
        env.userID = [] { return YQSession::session()->userID(); };
        env.send = [this](const Json& alerts, AlertsManager::SyncSuccess success, AlertsManager::SyncFailure failure) {
            auto& features = KLVAPIFeatures::shared();
            // Replies come on the network's queue; the test's state lives on the main thread.
            auto respond = [this, success](const std::optional<Json>& response) {
                MainQueue::shared().async([this, success, response] {
                    // The route is read when the answer arrives, not when the request leaves. A
                    // test that holds an answer must wait until it is in the list before it
                    // changes the route.
                    if (route != Route::held) return success(response.value_or(Json()));
                    // Keeps the answer as a ready call, so a test can deliver it later on the main
                    // thread.
                    held.push_back([success, response] { success(response.value_or(Json())); });
                });
            };
            // Refusal is decided here, at sending: an object takes the place of the list, and the
            // backend turns it down.
            features.syncWindAlerts(route == Route::refused ? Json{{"reject", true}} : alerts, respond,
                                    [this, failure](const Error& e) {
                                        MainQueue::shared().async([this, failure, e] {
                                            // Counted before the manager is told, both in the same
                                            // task on the main queue, so a wait for the count ends
                                            // with the failure fully handled.
                                            ++failures;
                                            failure(e);
                                        });
                                    });
        };
        env.registerForRemoteNotificationsWithForce = [this] { ++permissionRequests; };
        env.replyQueue = &MainQueue::shared();
        manager = std::make_unique<AlertsManager>(std::move(env));
    }
    // The count runs from the start of the test and includes the synchronisation made on building
    // the manager, so a test's first own one is number 2. The run loop must turn meanwhile, as the
    // answers are delivered on the main queue.
    void awaitSyncs(int count) { EXPECT_TRUE(RunLoop::runUntil([&] { return syncs >= count; }, 30)) << syncs; }
    // Needs a manager for the defaults, so make() comes first. The alert belongs to whoever is
    // logged in at the moment of the call.
    KLVWindAlert alertFor(const std::string& spot) {
        auto alert = manager->defaultWindAlert();
        alert.spotID = spot;
        alert.userID = YQSession::session()->userID();
        alert.enabled = true;
        alert.updateModificationTimestamp();
        return alert;
    }
    Json lastSent() const {
        const auto params = DevBackendEnvironment::backend().receivedParams("syncNotificationSettings");
        // The list travels as JSON text inside the parameters, so it is parsed once more. A
        // request without it gives null, as does having no request at all.
        return params.empty() ? Json() : Json::parse(params.back().value("notificationSettings", "null"));
    }
    // The backend keeps its record of requests across tests, so a bare count means little; callers
    // compare it with one taken earlier.
    static std::size_t sentCount() {
        return DevBackendEnvironment::backend().receivedParams("syncNotificationSettings").size();
    }
    // What the next synchronisation after `before` sent, once it reached the backend.
    Json nextSent(std::size_t before) const {
        // Waits for the request to arrive, not for its answer. The table may still be the old one
        // when this returns.
        EXPECT_TRUE(RunLoop::runUntil([&] { return sentCount() > before; }, 30));
        return lastSent();
    }
    Json stored() const { return store.array(kWindAlertsKey).value_or(Json()); }

    TempDir dir{"kelvra-alerts-net"};
    // The log-in and the alerts have separate stores, so checks on stored alerts see nothing of
    // the account.
    UserDefaults authStore{dir / "auth.json"};
    UserDefaults store{dir / "defaults.json"};
    std::shared_ptr<KLVAuthenticationManager> auth;
    std::unique_ptr<AlertsManager> manager;
    Route route = Route::straight;
    std::vector<std::function<void()>> held;
    int syncs = 0;
    int failures = 0;
    int permissionRequests = 0;
};

TEST_F(WindAlertsNetTest, TheBackendNumbersTheDevicesAlerts) {
    make();
    awaitSyncs(1);
    EXPECT_EQ(lastSent(), Json::array());
    EXPECT_EQ(permissionRequests, 0);  // an empty answer asks nothing

    // The device gives a provisional negative number, which the backend replaces with a positive
    // one in its answer.
    EXPECT_EQ(manager->addWindAlert(alertFor("7")).notificationID, -1);
    manager->syncWindAlerts();
    awaitSyncs(2);
    EXPECT_EQ(lastSent()[0]["notificationID"], -1);
    const auto numbered = manager->windAlertForSpotID("7");
    ASSERT_TRUE(numbered);
    EXPECT_GT(numbered->notificationID, 0);
    EXPECT_EQ(numbered->windSpeedToMS, 40);
    EXPECT_EQ(manager->spotIDs(), std::set<std::string>{"7"});
    EXPECT_EQ(permissionRequests, 1);
    ASSERT_EQ(stored().size(), 1u);
    // The number must reach the store as well; otherwise the next start would send the alert as a
    // new one.
    EXPECT_EQ(stored()[0]["notificationID"], numbered->notificationID);

    // Switched off: still kept here and on the backend, but no longer an active spot.
    auto off = *numbered;
    off.enabled = false;
    // The change gets a later stamp than the numbered alert, even if both are made within the same
    // second.
    off.modificationTimestamp += 1;
    manager->addWindAlert(off);
    manager->syncWindAlerts();
    awaitSyncs(3);
    // The alert goes out with its positive number and comes back with the same one, so the backend
    // has changed its entry and not added another.
    EXPECT_EQ(manager->windAlertForSpotID("7")->notificationID, numbered->notificationID);
    EXPECT_FALSE(manager->windAlertForSpotID("7")->enabled);
    EXPECT_TRUE(manager->spotIDs().empty());
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(WindAlertsNetTest, AnotherUsersStoredAlertIsNeitherLoadedNorKept) {
    const auto mine = YQSession::session()->userID();
    ASSERT_TRUE(store.setArray(kWindAlertsKey, Json::array({{{"spotID", "1"}, {"userID", "someone-else"}},
                                                            {{"spotID", "2"}, {"userID", *mine}, {"enabled", true}}})));
    // Counted before make(), since building the manager is what sends the request checked below.
    const auto before = sentCount();
    make();
    EXPECT_EQ(manager->windAlerts().size(), 1u);
    // The request must already leave out the other user's alert; checking just the store
    // afterwards would not show that.
    EXPECT_EQ(nextSent(before).size(), 1u);
    awaitSyncs(1);
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0]["spotID"], "2");
    // The stored record had no number, so a positive one proves that the backend's answer was
    // written back.
    EXPECT_GT(stored()[0]["notificationID"].get<int>(), 0);
}

TEST_F(WindAlertsNetTest, ALogInEmptiesTheTableAndAsksForTheNewUsersList) {
    make();
    awaitSyncs(1);
    manager->addWindAlert(alertFor("7"));
    manager->syncWindAlerts();
    awaitSyncs(2);
    ASSERT_EQ(manager->windAlerts().size(), 1u);

    // Copied now, because the session reports the new user after the next log-in.
    const auto first = *YQSession::session()->userID();
    const auto before = sentCount();
    logIn("rider-logged-in", true);
    // Checked before the run loop turns again: the table is emptied by the log-in itself and does
    // not wait for the backend.
    EXPECT_TRUE(manager->windAlerts().empty());
    EXPECT_EQ(nextSent(before), Json::array());
    awaitSyncs(3);
    EXPECT_TRUE(manager->windAlerts().empty());
    EXPECT_TRUE(stored().empty());

    // Back to the first user: the empty list deleted nothing on the backend.
    logIn(first, true);
    awaitSyncs(4);
    EXPECT_EQ(manager->spotIDs(), std::set<std::string>{"7"});
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(WindAlertsNetTest, AnAlertAddedWhileASyncIsInFlightSurvivesIt) {
    make();
    awaitSyncs(1);
    // Set before the request is sent and left in place until the answer is in the list, because
    // the route is looked up on arrival.
    route = Route::held;
    manager->syncWindAlerts();  // the backend answers [], held back
    ASSERT_TRUE(RunLoop::runUntil([&] { return !held.empty(); }, 30));

    manager->addWindAlert(alertFor("9"));
    // The second request must fail, so that the alert's survival cannot be put down to an answer
    // that contained it.
    route = Route::refused;
    manager->syncWindAlerts();
    ASSERT_TRUE(RunLoop::runUntil([&] { return failures == 1; }, 30));
    // Delivers the empty list from the first request now, after the alert was added and the second
    // request failed.
    held.front()();  // the late answer, built before the alert
    // The condition is never met, so this simply turns the loop for 0.2 seconds and gives the late
    // answer time to do any harm.
    RunLoop::runUntil([] { return false; }, 0.2);
    // A dropped answer posts no notification, so the count stays at the one from the start.
    EXPECT_EQ(syncs, 1);
    EXPECT_TRUE(manager->windAlertForSpotID("9"));
    EXPECT_EQ(stored().size(), 1u);

    // With the route open again the alert is sent and numbered, which shows that dropping an
    // answer does not block later ones.
    route = Route::straight;
    manager->syncWindAlerts();
    awaitSyncs(2);
    EXPECT_GT(manager->windAlertForSpotID("9")->notificationID, 0);
}

}  // namespace
}  // namespace kelvra::testing
