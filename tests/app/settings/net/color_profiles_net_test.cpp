// The colour profile manager and the user gradients against the development backend: loading,
// synchronising, an edit made offline, a reply without a list, the onboarding call, and a gradient
// fetched by URL.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_features.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/settings/klv_user_gradient.h"
#include "devbackend_fixture.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/net/url_session.h"
#include "temp_dir.h"

namespace kelvra::testing {
namespace {

// Called during static initialisation, so the backend is set up for the program before a test asks
// for it.
[[maybe_unused]] auto* const kColorProfilesNetBackend = programDevBackend();

// Reads the host and port on each call, so it needs the backend to be running already.
httplib::Client colorProfilesClient() {
    auto& backend = DevBackendEnvironment::backend();
    return httplib::Client(backend.host(), backend.port());
}

// A client whose requests all end with the backend's fault (say "reset": no reply at all).
std::shared_ptr<KLVAPIFeatures> backendWithFault(const std::string& fault) {
    // Stays null without a fault, and the API is then created without a session of its own.
    std::shared_ptr<net::URLSession> session;
    if (!fault.empty()) {
        auto config = net::URLSessionConfiguration::defaultConfiguration();
        // The header belongs to the session's configuration and so goes out with each request of
        // this client, which makes them all fail alike. The value comes first in this call, then
        // the header's name.
        config.httpAdditionalHeaders.setValue(fault, "X-Devbackend-Fault");
        session = net::URLSession::create(config);
    }
    return std::make_shared<KLVAPIFeatures>(KLVAPI::create(session));
}

// A short stored list: the development backend takes form bodies of at most 8 KB, which the
// built-in list exceeds.
void storeShortList(UserDefaults& defaults) {
    nlohmann::json list = nlohmann::json::array();
    const std::pair<const char*, const char*> entries[] = {{"2", "Kelvra"}, {"165405", "Kite"}, {"171394", "Sailing"}};
    // The entry is built before it is pushed, so list.empty() is true for the first one alone:
    // Kelvra gets the mark 1, the other two get 0.
    for (const auto& [id, name] : entries)
        list.push_back({{"colorProfileID", id}, {"profileName", name}, {"type", "predefined"},
                        {"defaultProfile", list.empty() ? 1 : 0}, {"tableRows", {"row_windSpeed", "row_windGust"}},
                        {"speedColors", {{{"speedColor", "0"}, {"color", "#0000FF"}}, {{"speedColor", "40"}, {"color", "#FF0000"}}}}});
    (void)defaults.setString(KLVColorProfileManager::kColorProfilesKey, list.dump());
}

// Keeps the order of the list and gives an empty text for a profile without a name.
std::vector<std::string> names(const KLVColorProfileManager::Profiles& profiles) {
    std::vector<std::string> result;
    for (const auto& p : profiles) result.push_back(p->name.value_or(""));
    return result;
}

class ColorProfilesNetTest : public ::testing::Test {
protected:
    // The backend is shared by the tests of the program, so replies and recorded requests of an
    // earlier test are cleared first. The log is then sent to memory, where logged() can search
    // it.
    void SetUp() override {
        colorProfilesClient().Delete("/_devbackend/color-profiles");
        colorProfilesClient().Delete("/_devbackend/requests");
        KlvLog::setDefault(std::make_shared<KlvLog>(log));
    }
    void TearDown() override {
        // The observers' blocks point into updates, so they must be gone before the fixture is
        // destroyed.
        for (const void* token : observers) NotificationCenter::defaultCenter().removeObserver(token);
        KlvLog::setDefault(nullptr);
        // Runs what is still queued while the members it may use exist.
        RunLoop::runPending();
    }

    // Makes a manager over the fixture's store and counts its notifications. The counters follow
    // the order of creation: updates[0] belongs to the first manager made in a test.
    std::unique_ptr<KLVColorProfileManager> makeManager(const std::string& fault = {}) {
        auto made = std::make_unique<KLVColorProfileManager>(
            KLVColorProfileManager::Dependencies{&defaults, backendWithFault(fault)});
        updates.emplace_back(0);
        // The pointer stays valid when more managers are made, because a deque does not move its
        // elements when one is added at the end. A vector could.
        auto* counter = &updates.back();
        // Observes this one manager as the sender, so two managers in a test do not add to each
        // other's count.
        observers.push_back(NotificationCenter::defaultCenter().addObserverForName(
            KLVColorProfileManagerDidUpdateNotification, made.get(), nullptr,
            [counter](const Notification&) { ++*counter; }));
        return made;
    }
    // The next reply of the colour profile methods.
    static void setNextReply(const nlohmann::json& response) {
        colorProfilesClient().Put("/_devbackend/color-profiles/reply", nlohmann::json{{"response", response}}.dump(),
                            "application/json");
    }
    // Looks at error records only and matches any part of the message.
    bool logged(const std::string& part) const {
        for (const auto& record : log->records())
            if (record.level == KlgLogLevel::error && record.message.find(part) != std::string::npos) return true;
        return false;
    }
    bool syncPending() const { return defaults.boolValue(KLVColorProfileManager::kSyncPendingKey).value_or(false); }
    // The lists of all sync requests recorded since the last clearing, in order of arrival. A
    // request without the field gives a null entry, so the positions still match the requests.
    std::vector<nlohmann::json> sentLists() const {
        std::vector<nlohmann::json> lists;
        for (const auto& params : DevBackendEnvironment::backend().receivedParams("syncUserColorProfiles"))
            lists.push_back(nlohmann::json::parse(params.value("colorProfiles", "null")));
        return lists;
    }

    TempDir dir{"kelvra-colour-profiles-net"};
    UserDefaults defaults{dir / "defaults.json"};
    std::shared_ptr<KlgMemoryLog> log = std::make_shared<KlgMemoryLog>();
    std::deque<int> updates;  // notifications per manager made
    std::vector<const void*> observers;
};

// The backend's reply is prepared before start(), because start() sends the request. The built-in
// list is there as soon as start() returns, and the reply replaces it later.
TEST_F(ColorProfilesNetTest, FirstRunAdoptsTheBuiltInListThenTheBackendOne) {
    setNextReply({{"colorProfiles",
                   {{{"colorProfileID", "165405"}, {"profileName", "Kite"}, {"type", "predefined"}, {"defaultProfile", 1}},
                    {{"colorProfileID", "2"}, {"profileName", "Kelvra"}, {"type", "predefined"}}}}});
    auto manager = makeManager();
    manager->start();
    EXPECT_EQ(names(manager->colorProfiles()), (std::vector<std::string>{"Kelvra", "Kite", "Sailing", "snow"}));
    ASSERT_TRUE(defaults.string(KLVColorProfileManager::kColorProfilesKey, UserDefaults::kMaxTextBytes).has_value());

    ASSERT_TRUE(RunLoop::runUntil([&] { return updates[0] == 1; }, 20));
    // The backend's order is kept, and its mark makes Kite current in place of Kelvra.
    EXPECT_EQ(names(manager->colorProfiles()), (std::vector<std::string>{"Kite", "Kelvra"}));
    EXPECT_EQ(manager->currentColorProfile()->name, "Kite");
    // The reply replaces the whole set: compare was in the built-in list but not in the reply, so
    // it is gone, and the store holds just the two entries.
    EXPECT_EQ(manager->compareProfile(), nullptr);
    const auto stored = nlohmann::json::parse(*defaults.string(KLVColorProfileManager::kColorProfilesKey, UserDefaults::kMaxTextBytes));
    EXPECT_EQ(stored.size(), 2u);
}

// With backendWaitsForFirstSync, start() adopts the local list without a request. The first
// syncColorProfiles() then loads the backend's list and sends none, so an untouched built-in list
// can't overwrite the one the backend holds.
TEST_F(ColorProfilesNetTest, AManagerThatWaitsAsksTheBackendOnlyAtItsFirstSync) {
    KLVColorProfileManager manager({.store = &defaults, .backend = backendWithFault(""), .backendWaitsForFirstSync = true});
    std::atomic<int> announced{0};
    observers.push_back(NotificationCenter::defaultCenter().addObserverForName(
        KLVColorProfileManagerDidUpdateNotification, &manager, nullptr, [&](const Notification&) { ++announced; }));
    manager.start();
    EXPECT_EQ(manager.colorProfiles().size(), 4u);  // the built-in list
    manager.syncColorProfiles();                   // the start-up's first sync: the backend's list
    ASSERT_TRUE(RunLoop::runUntil([&] { return announced == 1; }, 20));
    EXPECT_EQ(DevBackendEnvironment::backend().receivedParams("getColorProfilesList").size(), 1u);
    EXPECT_TRUE(DevBackendEnvironment::backend().receivedParams("syncUserColorProfiles").empty());
}

TEST_F(ColorProfilesNetTest, SyncAnnouncesTheListOnlyWhenNewProfilesGotIds) {
    storeShortList(defaults);
    auto manager = makeManager();
    manager->loadStoredColorProfiles();
    // Setting the same list again still counts as an edit and raises the pending flag, which falls
    // when the backend has taken the list.
    manager->setColorProfiles(manager->colorProfiles());  // every profile has an id
    EXPECT_TRUE(syncPending());
    ASSERT_TRUE(RunLoop::runUntil([&] { return !syncPending(); }, 20));
    // Lets a notification that is still queued arrive, so the count of 0 is not just read too
    // early.
    RunLoop::runPending();
    EXPECT_EQ(updates[0], 0);

    auto custom = manager->colorProfiles()[1]->copyForCustomProfileWithName("Custom #1");
    // The custom copy has no backend id yet, so this sync brings a new one back and the list is
    // announced.
    manager->setCurrentProfile(custom);
    ASSERT_TRUE(RunLoop::runUntil([&] { return updates[0] == 1; }, 20));
    const auto current = manager->currentColorProfile();
    EXPECT_EQ(current->name, "Custom #1");
    EXPECT_EQ(current->colorProfileID, "900001");  // the backend's id
    EXPECT_FALSE(current->isColorIDisLocal);
    EXPECT_TRUE(manager->haveCustomProfiles());
    const auto sent = sentLists();
    // The first sync sent the unchanged list and the second the one with the copy. It stands at
    // index 3, behind the three stored profiles, and goes out with the local id "-1", which the
    // backend's 900001 replaces.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][3]["colorProfileID"], "-1");
    EXPECT_EQ(sent[1][3]["defaultProfile"], 1);
}

// The inner block ends the first manager's life while the store lives on, which stands for
// quitting the app with an edit not yet sent.
TEST_F(ColorProfilesNetTest, AnEditMadeOfflineSurvivesARestartAndIsSentAtTheNextLaunch) {
    {
        storeShortList(defaults);
        auto offline = makeManager("reset");
        offline->loadStoredColorProfiles();
        offline->setCurrentProfile(offline->colorProfiles()[2]);  // Sailing
        // The logged error shows that the request has ended; checked earlier, the flag would be
        // set merely because the request was still running.
        ASSERT_TRUE(RunLoop::runUntil([&] { return logged("Can't save profiles with error"); }, 20));
        EXPECT_TRUE(syncPending());
    }
    // Forgets the failed attempt, so the single list counted below comes from the second manager.
    colorProfilesClient().Delete("/_devbackend/requests");

    auto next = makeManager();
    next->start();  // sends the stored edit instead of loading the backend's list
    EXPECT_EQ(next->currentColorProfile()->name, "Sailing");
    ASSERT_TRUE(RunLoop::runUntil([&] { return !syncPending(); }, 20));
    const auto sent = sentLists();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][2]["profileName"], "Sailing");
    EXPECT_EQ(sent[0][2]["defaultProfile"], 1);
    // Loading the backend's list here would have replaced the edit before it was sent.
    EXPECT_TRUE(DevBackendEnvironment::backend().receivedParams("getColorProfilesList").empty());
    EXPECT_EQ(next->currentColorProfile()->name, "Sailing");
}

// A reply without a usable list leaves list and notification count alone, while an empty list is a
// valid answer and is adopted.
TEST_F(ColorProfilesNetTest, AReplyWithoutAListKeepsTheList) {
    auto manager = makeManager();
    manager->start();
    ASSERT_TRUE(RunLoop::runUntil([&] { return updates[0] == 1; }, 20));
    const auto before = names(manager->colorProfiles());

    // One reply has the list under another key, the other has text where the list should be. Both
    // are reported with the same message.
    for (const nlohmann::json& reply : {nlohmann::json{{"profiles", nlohmann::json::array()}},
                                        nlohmann::json{{"colorProfiles", "none"}}}) {
        SCOPED_TRACE(reply.dump());
        // Both rounds wait for the same message, so without this the second would be satisfied by
        // the record of the first.
        log->clear();
        setNextReply(reply);
        manager->loadColorProfiles();
        ASSERT_TRUE(RunLoop::runUntil([&] { return logged("the reply has no profile list"); }, 20));
        RunLoop::runPending();
        EXPECT_EQ(names(manager->colorProfiles()), before);
        // Still the one notification from start().
        EXPECT_EQ(updates[0], 1);
    }

    // An empty list is adopted as written, and not stored.
    setNextReply({{"colorProfiles", nlohmann::json::array()}});
    manager->loadColorProfiles();
    ASSERT_TRUE(RunLoop::runUntil([&] { return updates[0] == 2; }, 20));
    EXPECT_TRUE(manager->colorProfiles().empty());
    // The store keeps the five entries of the earlier load, so a new manager over it would not
    // begin with an empty list.
    EXPECT_EQ(nlohmann::json::parse(*defaults.string(KLVColorProfileManager::kColorProfilesKey, UserDefaults::kMaxTextBytes)).size(), 5u);
}

TEST_F(ColorProfilesNetTest, OnboardingAdoptsTheProfilesOfTheChosenSports) {
    auto manager = makeManager();
    manager->loadStoredColorProfiles();
    // Optional, so that an answer with an empty list can be told from no answer yet.
    std::optional<KLVColorProfileManager::Profiles> adopted;
    manager->syncColorProfilesAfterOnboardingWithSelectSports({7, 3, 1}).then(
        [&](const KLVColorProfileManager::Profiles& profiles) { adopted = profiles; });
    ASSERT_TRUE(RunLoop::runUntil([&] { return adopted.has_value(); }, 20));
    EXPECT_EQ(manager->currentColorProfile()->name, "Sailing");
    EXPECT_EQ(adopted->size(), 4u);
    const auto params = DevBackendEnvironment::backend().receivedParams("setUserDefaultColorProfileFromActivity");
    ASSERT_EQ(params.size(), 1u);
    // The sports are joined in the order given and not sorted.
    EXPECT_EQ(params[0].value("activityIDs", ""), "7,3,1");

    std::optional<Error> failure;
    // This manager has loaded nothing before the call, so the empty list below shows that a
    // failure does not fill it with a fallback.
    auto offline = makeManager("reset");
    offline->syncColorProfilesAfterOnboardingWithSelectSports({1}).catchError([&](const Error& e) { failure = e; });
    ASSERT_TRUE(RunLoop::runUntil([&] { return failure.has_value(); }, 20));
    EXPECT_TRUE(offline->colorProfiles().empty());
}

TEST(UserGradientNet, LoadFromURLAnswersOnTheReplyQueue) {
    const std::string base = DevBackendEnvironment::backend().baseURL();
    // The callback may run on another thread than the test, hence the atomics. onMain starts as
    // true, so finding it false proves that the callback ran and changed it.
    struct Outcome {
        std::atomic<bool> done{false};
        std::atomic<bool> onMain{true};
        std::shared_ptr<KLVUserGradient> gradient;
    };
    const auto load = [](const std::string& url, Outcome& outcome, KLVAPI& api) {
        KLVUserGradient::loadFromURL(
            url,
            [&outcome](std::shared_ptr<KLVUserGradient> g) {
                outcome.onMain = MainQueue::shared().isCurrent();
                outcome.gradient = std::move(g);
                // Set last: the waiting test reads the other fields after it sees done, and the
                // gradient itself is not atomic.
                outcome.done = true;
            },
            &api);
    };
    auto api = KLVAPI::create();
    auto unreachable = backendWithFault("reset");
    // The callbacks hold references to these, so they must outlive the requests.
    Outcome failed, missing, served;
    load(base + "/gradients/uvi_colors.json", failed, unreachable->api());
    load(base + "/gradients/missing.json", missing, *api);  // a JSON reply without steps
    load(base + "/gradients/uvi_colors.json", served, *api);
    // The failing load is left out of the wait, since its callback is not expected to come at all.
    ASSERT_TRUE(RunLoop::runUntil([&] { return served.done && missing.done; }, 20));
    EXPECT_FALSE(served.onMain);
    ASSERT_TRUE(served.gradient);
    EXPECT_EQ(served.gradient->steps(), KLVUserGradient::loadFromFileName("uvi_colors.json")->steps());
    // A reply that arrives but has no steps still calls back, with nullptr. A failed request does
    // not call back, which is checked last.
    EXPECT_EQ(missing.gradient, nullptr);
    // A request sent after the failing one fails too; by then the first has ended without a call.
    std::atomic<bool> probeFailed{false};
    // Goes through the same client as the failed load. Its error handler gives the test something
    // to wait for, where a plain check of failed.done could pass just by being early.
    unreachable->api().sendRequest(KLVAPIRequest(net::URLRequest(base + "/gradients/uvi_colors.json")), 1.0f,
                                   [](const std::optional<nlohmann::json>&) {},
                                   [&](const Error&) { probeFailed = true; });
    ASSERT_TRUE(RunLoop::runUntil([&] { return probeFailed.load(); }, 20));
    EXPECT_FALSE(failed.done);
}

}  // namespace
}  // namespace kelvra::testing
