/*
 * Drives the account manager and the public profile service over HTTP against a development
 * backend, and compares what the caller is told with what was posted, stored and received by the
 * backend. The fixture builds a manager over the application's own backend client and hands it to
 * the session. A test starts a call with collect() as its completion, then turns the run loop in
 * awaitResult() until the answer is in. The backend is shared between tests, so its record of
 * requests is cleared before each one. Replies it would not give by itself are scripted just
 * before the call they are meant for.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/service/klv_api_authentication_backend.h"
#include "app/accounts/service/klv_public_user_profile_service.h"
#include "app/core/yq_session.h"
#include "devbackend_fixture.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/app_sdks.h"
#include "pump.h"
#include "temp_dir.h"

namespace kelvra::testing {
namespace {

using Json = nlohmann::json;
using Manager = KLVAuthenticationManager;

// Nothing reads the pointer; the variable exists for the call in its initialiser, which runs with
// the file's globals, before any test here starts.
[[maybe_unused]] auto* const kAccountsNetBackend = programDevBackend();

httplib::Client debugClient() {
    auto& backend = DevBackendEnvironment::backend();
    return httplib::Client(backend.host(), backend.port());
}

// Must come before the call it is meant to affect. ASSERT_TRUE leaves only this helper, so after a
// failed script the calling test is marked failed but still runs on.
void scriptNextAccountCall(const Json& body) {
    auto result = debugClient().Put("/_devbackend/accounts/next", body.dump(), "application/json");
    ASSERT_TRUE(result && result->status == 200) << body;
}

// The requests of one RPC method the backend received, oldest first.
std::vector<Json> requestsOf(const std::string& method) {
    return DevBackendEnvironment::backend().receivedRequests({}, method);
}

// The application's backend, except that the spot synchronisation after a log-in is only counted:
// run for real it would outlive the test and race the process's end.
class BackendWithoutSpotSync final : public KLVAuthenticationBackend {
public:
    // The blocks are handed on unwrapped, so answers go from the real client to the manager
    // without passing through this class again.
    void signIn(const std::string& e, const std::string& p, ResponseBlock s, ErrorBlock f) override {
        real.signIn(e, p, std::move(s), std::move(f));
    }
    void signUp(const std::string& e, const std::string& p, ResponseBlock s, ErrorBlock f) override {
        real.signUp(e, p, std::move(s), std::move(f));
    }
    void remindPassword(const std::string& e, ResponseBlock s, ErrorBlock f) override {
        real.remindPassword(e, std::move(s), std::move(f));
    }
    void loginViaFacebook(const Json& d, ResponseBlock s, ErrorBlock f) override {
        real.loginViaFacebook(d, std::move(s), std::move(f));
    }
    void synchronizeFavorites() override { real.synchronizeFavorites(); }
    void clearAndSynchronizeFavorites() override { real.clearAndSynchronizeFavorites(); }
    // Gives no sign of completion to anyone; the sign-in test reads the counter and expects
    // exactly one call for one log-in.
    void synchronizeNewSpots() override { ++spotSyncs; }

    KLVAPIAuthenticationBackend real;
    int spotSyncs = 0;
};

// Each test: a store of its own and a manager over the real backend client, known to the session
// so that its identity goes with every request.
class AccountsNetTest : public ::testing::Test {
protected:
    // Clearing comes first because tests count requests exactly, and those of an earlier test
    // would spoil the count.
    void SetUp() override {
        DevBackendEnvironment::backend().clearReceivedRequests();
        // One observer sorts the notifications by name itself, so both kinds land in a single list
        // and their relative order can be checked. The state is read at the moment of posting,
        // through the field, so after a second make() it is that of the new manager.
        NotificationCenter::defaultCenter().addObserver(this, "", [this](const Notification& n) {
            if (n.name == Manager::kAuthStateChangedNotification) posted.push_back("state " + std::to_string(manager->state()));
            if (n.name == Manager::kAuthStateCreateUserNotification) posted.push_back("create user");
        });
        make();
    }
    // The observer's lambda holds this fixture's address and the notification centre outlives the
    // test, so it has to go before the fixture does. The session outlives the test too and must
    // not go on using its manager.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        YQSession::session()->setAuthManager(nullptr);
    }

    // May be called again within a test to imitate a restart of the application: the store, social
    // SDK and backend stay the same, and the new manager has only the stored data to recover its
    // user from. The session is pointed at the new manager each time.
    void make() {
        manager = std::make_shared<Manager>(Manager::Environment{
            defaults.get(), backend, social,
            [this](const std::string& event) { events.push_back(event); }});
        YQSession::session()->setAuthManager(manager);
    }
    // The completion writes into this fixture, so a test should wait for it before ending.
    Manager::Completion collect() {
        return [this](const std::optional<Error>& error) { results.push_back(error); };
    }
    // Waits for the next completion and gives its "descriptionForUser" ("ok" for none).
    std::string awaitResult() {
        // Only completions arriving after this point count. With one result already held, the wait
        // ends when there are two. The method therefore relies on the call answering through the
        // run loop and not before it returns.
        const auto count = results.size();
        EXPECT_TRUE(RunLoop::runUntil([&] { return results.size() > count; }, 10));
        // A timeout has already been recorded as a failure; the early return keeps back() off an
        // empty or outdated list.
        if (results.size() <= count) return "(none)";
        const auto& error = results.back();
        // An error without a text for the user yields its plain description instead.
        return error ? error->userInfo->value(Manager::kDescriptionForUserKey, error->description) : "ok";
    }

    // Members are destroyed in reverse order, so the manager goes before the store it points to,
    // and the store before the directory that holds its file.
    TempDir dir{"kelvra-accounts-net"};
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir / "defaults.json");
    std::shared_ptr<RecordingSocialNetworkSDK> social = std::make_shared<RecordingSocialNetworkSDK>();
    std::shared_ptr<BackendWithoutSpotSync> backend = std::make_shared<BackendWithoutSpotSync>();
    std::shared_ptr<Manager> manager;
    std::vector<std::string> posted;
    std::vector<std::string> events;
    std::vector<std::optional<Error>> results;
};

TEST_F(AccountsNetTest, SignInRegistersTheDeviceUnderTheAccount) {
    // Taken before signing in, since afterwards the user's ID is the account's and this value is
    // needed to check the request.
    const auto installation = manager->installationID();
    manager->signInWithEmail("rider@kelvra.example", "secret", collect());
    EXPECT_EQ(awaitResult(), "ok");
    EXPECT_EQ(posted, (std::vector<std::string>{"state 1", "create user", "state 2"}));
    EXPECT_EQ(events, std::vector<std::string>{"log_in"});
    EXPECT_EQ(manager->user()->userID, "1001");
    EXPECT_EQ(manager->user()->fullname(), "Ann Rider");
    EXPECT_EQ(backend->spotSyncs, 1);

    const auto stored = Json::parse(*defaults->string(Manager::kUserDataJSONKey, UserDefaults::kMaxTextBytes));
    ASSERT_TRUE(stored.contains("userData")) << stored;
    EXPECT_EQ(stored["userData"]["userID"], "1001");
    // The request named the identity of its time, the installation.
    const auto signIns = requestsOf("signIn");
    ASSERT_EQ(signIns.size(), 1u);
    EXPECT_EQ(signIns[0]["params"]["userID"], installation);
    EXPECT_EQ(signIns[0]["params"]["email"], "rider@kelvra.example");

    // The second manager must come up registered from the stored JSON alone, with the installation
    // ID unchanged.
    make();
    EXPECT_EQ(manager->state(), Manager::StateRegistered);
    EXPECT_EQ(manager->installationID(), installation);
}

TEST_F(AccountsNetTest, RefusalsAndBrokenRepliesMapToTheirTexts) {
    struct Case {
        const char* label;
        Json script;  // for the next account call; null: none
        bool signUp;
        const char* email;
        const char* password;
        // The text awaitResult() must return. A wrong password and an unknown address share one,
        // so the user is not told which of them was at fault.
        const char* key;
    } cases[] = {
        {"wrong password", nullptr, false, "rider@kelvra.example", "nope", "wrong_email_password"},
        {"unknown address", nullptr, false, "who@kelvra.example", "secret", "wrong_email_password"},
        {"taken address", nullptr, true, "school@kelvra.example", "x", "email_already_in_use"},
        {"connection reset", Json::object({{"reset", true}}), false, "rider@kelvra.example", "secret", "server_error_for_user"},
        {"empty response", Json::object({{"response", Json::object()}}), false, "rider@kelvra.example", "secret",
         "server_error_for_user"},
    };
    for (const auto& c : cases) {
        if (!c.script.is_null()) scriptNextAccountCall(c.script);
        // The checks inside awaitResult() know nothing of the case, so the trace adds its label to
        // their failures.
        const ::testing::ScopedTrace trace(__FILE__, __LINE__, c.label);
        posted.clear();
        if (c.signUp) {
            manager->signUpWithEmail(c.email, c.password, collect());
        } else {
            manager->signInWithEmail(c.email, c.password, collect());
        }
        EXPECT_EQ(awaitResult(), c.key) << c.label;
        EXPECT_EQ(results.back()->code, 1000) << c.label;
        // The return to state 0 matters for the loop as well: a sign-in begun while another is in
        // progress is dropped, so the next case needs an idle manager.
        EXPECT_EQ(posted, (std::vector<std::string>{"state 1", "state 0"})) << c.label;
        EXPECT_TRUE(manager->user()->isLocalUser) << c.label;
        EXPECT_FALSE(defaults->contains(Manager::kUserDataJSONKey)) << c.label;
        // Switches the reset off again, so that no dropped connection can carry over into the
        // following case.
        if (c.script.contains("reset")) scriptNextAccountCall(Json::object({{"reset", false}}));
    }
    EXPECT_TRUE(events.empty());
}

// The second call is dropped whole: no request is sent, its completion stays silent, and the first
// account wins.
TEST_F(AccountsNetTest, ASecondSignInDuringTheFirstNeverCompletes) {
    manager->signInWithEmail("rider@kelvra.example", "secret", collect());
    manager->signInWithEmail("school@kelvra.example", "secret", collect());
    EXPECT_EQ(awaitResult(), "ok");
    // Gives a stray second completion a chance to arrive; without this the count below would prove
    // little.
    pump();
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(requestsOf("signIn").size(), 1u);
    EXPECT_EQ(manager->user()->userID, "1001");
}

TEST_F(AccountsNetTest, SignUpThenSignInWithTheNewAccount) {
    manager->signUpWithEmail("new@kelvra.example", "pw", collect());
    EXPECT_EQ(awaitResult(), "ok");
    EXPECT_EQ(events, std::vector<std::string>{"sign_up"});
    // The backend chooses the ID, so it is remembered rather than written out. Logging out drops
    // the user, and the later match must then come from the new sign-in.
    const auto id = manager->user()->userID;
    manager->logout();
    manager->signInWithEmail("new@kelvra.example", "pw", collect());
    EXPECT_EQ(awaitResult(), "ok");
    EXPECT_EQ(manager->user()->userID, id);
}

TEST_F(AccountsNetTest, LogoutSendsAnEmptyFavouritesListUnderTheInstallation) {
    const auto installation = manager->installationID();
    manager->signInWithEmail("rider@kelvra.example", "secret", collect());
    ASSERT_EQ(awaitResult(), "ok");
    DevBackendEnvironment::backend().clearReceivedRequests();
    posted.clear();

    manager->logout();
    // These effects are checked without turning the run loop, so logout() must finish them before
    // it returns; only the request to the backend follows later.
    EXPECT_FALSE(defaults->contains(Manager::kUserDataJSONKey));
    EXPECT_EQ(manager->user()->userID, installation);
    EXPECT_EQ(posted, std::vector<std::string>{"state 0"});
    // The sign-in's own synchronisation may still arrive under the account; wait for the one of
    // the installation.
    Json sent;
    ASSERT_TRUE(RunLoop::runUntil(
        [&] {
            for (const auto& request : requestsOf("saveUserFavorites")) {
                // A request without a userID counts as an empty one and is passed over, as is one
                // sent under account 1001.
                if (request["params"].value("userID", "") == installation) sent = request["params"];
            }
            return !sent.is_null();
        },
        10));
    // The list travels as a string holding JSON, hence the second parse.
    EXPECT_EQ(Json::parse(sent["favorites"].get<std::string>()), Json::array());
}

TEST_F(AccountsNetTest, PasswordReminderSendsTheAddressAsOneValue) {
    // Left unescaped in a form or query, this address would split at the ampersand and supply a
    // userID of its own. It must arrive whole, with the installation still as the userID.
    manager->remindPassword("a&userID=x@y.z", collect());
    EXPECT_EQ(awaitResult(), "ok");
    const auto sent = requestsOf("remindPassword");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["params"]["email"], "a&userID=x@y.z");
    EXPECT_EQ(sent[0]["params"]["userID"], manager->installationID());

    manager->remindPassword("no-at-sign", collect());
    EXPECT_EQ(awaitResult(), "server_error_not_for_user") << "the backend client's error unchanged";
}

TEST_F(AccountsNetTest, FacebookProfileIsRegisteredWithTheBackend) {
    social->scriptLogIn(SocialNetworkSDK::LoginResult{false, "token"}, std::nullopt);
    social->scriptGraphRequest(Json{{"id", "fb-77"}, {"first_name", "Fay"}}, std::nullopt);
    manager->loginWithFacebookFromController(nullptr, collect());
    EXPECT_EQ(awaitResult(), "ok");
    EXPECT_TRUE(manager->user()->linkedToFB);
    // The scripted profile has a first name only, and the full name must be just that, with no
    // trailing space.
    EXPECT_EQ(manager->user()->fullname(), "Fay");
    EXPECT_EQ(manager->state(), Manager::StateRegistered);
    EXPECT_TRUE(events.empty());

    manager->logout();
    // Without an id the profile cannot be registered, whatever else it holds.
    social->scriptGraphRequest(Json{{"name", "no id"}}, std::nullopt);
    manager->loginWithFacebookFromController(nullptr, collect());
    EXPECT_EQ(awaitResult(), "cant_register_fb_user");
}

// --- Public profiles ---------------------------------------------------------------------------

class PublicProfileNetTest : public AccountsNetTest {
protected:
    // Spots 1 and 3 are stored on this device.
    KLVPublicUserProfileService service{nullptr, nullptr, [](std::int64_t id) -> std::optional<KLVSpotViewModel> {
                                            // Any other ID gives nothing, which is how a favourite
                                            // that is not on the device drops out of the result.
                                            if (id != 1 && id != 3) return std::nullopt;
                                            KLVSpotViewModel spot;
                                            spot.ID = std::to_string(id);
                                            return spot;
                                        }};
};

TEST_F(PublicProfileNetTest, LoadsAnotherUsersRecord) {
    std::vector<std::pair<std::shared_ptr<KLVUser>, std::optional<Error>>> answers;
    // Waits for each answer before returning, so answers.back() belongs to the latest load.
    const auto load = [&](const std::string& id) {
        const auto count = answers.size();
        service.loadUserForUserID(id, [&](std::shared_ptr<KLVUser> user, const std::optional<Error>& error) {
            EXPECT_TRUE(MainQueue::shared().isCurrent());
            answers.emplace_back(std::move(user), error);
        });
        EXPECT_TRUE(RunLoop::runUntil([&] { return answers.size() > count; }, 10));
    };

    load("1002");
    ASSERT_TRUE(answers.back().first);
    EXPECT_TRUE(answers.back().first->isBusiness);
    EXPECT_EQ(answers.back().first->businessInfo->supplyIDs, (std::vector<std::int64_t>{9, 5}));
    const auto sent = requestsOf("syncUserData");
    ASSERT_EQ(sent.size(), 1u);
    const auto target = sent[0]["target"].get<std::string>();
    EXPECT_NE(target.find("userID=1002"), std::string::npos) << target;
    // Searches again from one character past the first match; finding nothing shows the parameter
    // occurs once. The raw target is used because parsed parameters could hide a duplicate.
    EXPECT_EQ(target.find("userID=", target.find("userID=") + 1), std::string::npos) << "the wanted id once: " << target;
    EXPECT_EQ(target.find(manager->installationID()), std::string::npos) << "never the own id: " << target;

    // The reply arrives intact but is an array where a user record is expected, so the service has
    // to produce an error of its own.
    scriptNextAccountCall(Json::object({{"response", Json::array({1})}}));
    load("1002");
    EXPECT_FALSE(answers.back().first);
    ASSERT_TRUE(answers.back().second);
    EXPECT_EQ(answers.back().second->domain, "NSCocoaErrorDomain");
    EXPECT_EQ(answers.back().second->code, 2147483647);
    EXPECT_EQ(answers.back().second->description, "Unknown error");

    load("nobody");
    ASSERT_TRUE(answers.back().second);
    EXPECT_EQ(answers.back().second->description, "No such user") << "a refusal is the backend client's error";
}

TEST_F(PublicProfileNetTest, LoadsTheStoredSpotsOfAUsersFavourites) {
    std::optional<std::vector<KLVSpotViewModel>> spots;
    bool answered = false;
    service.loadUserFavoriteSpotsForUserID("1001", [&](const auto& list, const std::optional<Error>& error) {
        EXPECT_FALSE(error);
        spots = list;
        answered = true;
    });
    ASSERT_TRUE(RunLoop::runUntil([&] { return answered; }, 10));
    ASSERT_TRUE(spots);
    ASSERT_EQ(spots->size(), 2u) << "spot 999999 is not stored";
    // Spot 3 comes before spot 1, so the result is not sorted by ID.
    EXPECT_EQ((*spots)[0].ID, "3");
    EXPECT_EQ((*spots)[1].ID, "1");
    const auto sent = requestsOf("getUserFavorites");
    ASSERT_EQ(sent.size(), 1u);
    // The wanted user goes under a name of its own, apart from the userID that carries the
    // session's identity.
    EXPECT_EQ(sent[0]["params"]["requestUserID"], "1001");
}

}  // namespace
}  // namespace kelvra::testing
