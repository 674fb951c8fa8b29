/*
 * Drives the authentication manager through launches, e-mail and Facebook logins, logout and
 * password reminders, with the backend and the social network replaced by fakes. A test starts a
 * flow, then answers the stored request by calling its success or failure block, and the outcome
 * shows at once in the fixture's lists of notifications, analytics events and completion results.
 * Settings live in a real store in a temporary directory, so building a second manager over the
 * same store plays the part of the next launch. The fakes are handed over when a manager is built,
 * so a replaced fake takes effect only after another make().
 */
#include "app/accounts/klv_authentication_manager.h"

#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/app_sdks.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using Json = nlohmann::json;
using Manager = KLVAuthenticationManager;

// Keeps every request with its blocks; the test answers them.
class ScriptedBackend final : public KLVAuthenticationBackend {
public:
    // One request that waits for its answer. The blocks stay here until the test calls one, which
    // lets it look at the state while the request is still open. Passwords are not recorded, and
    // facebookData is null for the e-mail requests.
    struct Call {
        std::string method;
        std::string email;
        Json facebookData;
        ResponseBlock success;
        ErrorBlock failure;
    };
    void signIn(const std::string& email, const std::string&, ResponseBlock s, ErrorBlock f) override {
        calls.push_back({"signIn", email, nullptr, std::move(s), std::move(f)});
    }
    void signUp(const std::string& email, const std::string&, ResponseBlock s, ErrorBlock f) override {
        calls.push_back({"signUp", email, nullptr, std::move(s), std::move(f)});
    }
    void remindPassword(const std::string& email, ResponseBlock s, ErrorBlock f) override {
        calls.push_back({"remindPassword", email, nullptr, std::move(s), std::move(f)});
    }
    void loginViaFacebook(const Json& data, ResponseBlock s, ErrorBlock f) override {
        calls.push_back({"loginViaFacebook", "", data, std::move(s), std::move(f)});
    }
    // Follow-up work goes to a list of its own, so that calls.size() counts just the requests that
    // expect an answer.
    void synchronizeFavorites() override { followUps.push_back("favorites"); }
    void clearAndSynchronizeFavorites() override { followUps.push_back("clear favorites"); }
    void synchronizeNewSpots() override { followUps.push_back("spots"); }

    std::vector<Call> calls;
    std::vector<std::string> followUps;
};

// A refusal as the backend client hands it over: the whole reply under "serverError".
Error refusal(const std::string& errorType) {
    // Domain, code and text are the same for each refusal; errorType alone tells them apart, so
    // the message shown to the user has to be chosen from it.
    auto error = Error::make("KLVAppErrorDomain", 1000, "server_error_not_for_user");
    error.userInfo["serverError"] = {{"status", "error"}, {"errorType", errorType}};
    return error;
}

// The id 1001 is also the text that InfoLinesKeepTheIdentityOut looks for in the log.
const Json kRegistered = {{"userID", "1001"}, {"firstName", "Ann"}, {"registered", true}};

class AuthenticationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered under an empty name, with the sorting done in the callback, so both kinds of
        // notification land in one list and their relative order can be checked.
        NotificationCenter::defaultCenter().addObserver(this, "", [this](const Notification& n) {
            if (n.name == Manager::kAuthStateChangedNotification) {
                // The fixture's pointer is still null while a manager is being constructed, so a
                // notification posted during the start is recorded as "state ?".
                posted.push_back("state " + (manager ? std::to_string(manager->state()) : std::string("?")));
            } else if (n.name == Manager::kAuthStateCreateUserNotification) {
                posted.push_back("create user");
            }
        });
    }
    // The callback captures the fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(this); }

    std::shared_ptr<Manager> make() {
        // Lets go of the fixture's hold on the previous manager before the next one starts, as
        // between two launches. It also makes the observer see null during construction instead of
        // the old manager's state.
        manager = nullptr;
        manager = std::make_shared<Manager>(Manager::Environment{
            defaults.get(), backend, social, [this](const std::string& event) { events.push_back(event); }});
        return manager;
    }

    // Runs a flow's completion into `results`.
    Manager::Completion collect() {
        // Appends one entry for each completion call, so the size of the list shows whether a flow
        // completed twice or not at all.
        return [this](const std::optional<Error>& error) { results.push_back(error); };
    }
    static std::string keyOf(const std::optional<Error>& error) {
        return error ? error->userInfo->value(Manager::kDescriptionForUserKey, std::string()) : std::string("ok");
    }

    testing::TempDir dir{"kelvra-auth"};
    // Declared after dir, whose path it needs, and before manager, which holds a plain pointer to
    // it: members are destroyed in reverse order, so the fixture's manager goes before the store.
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir / "defaults.json");
    std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
    std::shared_ptr<RecordingSocialNetworkSDK> social = std::make_shared<RecordingSocialNetworkSDK>();
    std::shared_ptr<Manager> manager;
    std::vector<std::string> posted;
    std::vector<std::string> events;
    std::vector<std::optional<Error>> results;
};

// With an empty store the manager makes an upper-case version 4 UUID, stores it as the
// installation id and uses it as the id of the local user. The pattern pins the version digit to 4
// and the first digit of the fourth group to 8, 9, A or B. Starting as a local user posts nothing.
TEST_F(AuthenticationManagerTest, FirstLaunchMakesALocalUserAndLaterLaunchesKeepItsId) {
    make();
    const auto user = manager->user();
    ASSERT_TRUE(user);
    EXPECT_TRUE(std::regex_match(user->userID,
                                 std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << user->userID;
    EXPECT_TRUE(user->isLocalUser);
    EXPECT_TRUE(manager->isFirstRun());
    EXPECT_EQ(manager->state(), Manager::StateNone);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(defaults->string(Manager::kInstallationIDKey), user->userID);

    const auto id = user->userID;
    // The same store under a new manager: the id is read back, and the launch no longer counts as
    // the first.
    make();
    EXPECT_EQ(manager->user()->userID, id);
    EXPECT_FALSE(manager->isFirstRun());
    // Another installation gets another id.
    defaults->remove(Manager::kInstallationIDKey);
    EXPECT_NE(make()->user()->userID, id);
}

// A damaged installation id (a damaged settings file, another program's value) is never sent as
// the user: a new one is made and stored, with a line naming the setting, and the home does not
// count as new. The log line never holds the stored value.
TEST_F(AuthenticationManagerTest, AMalformedStoredInstallationIdIsMadeAgain) {
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    struct Case {
        const char* name;
        Json stored;
    };
    // Each value fails in another way. The long text consists of valid hexadecimal digits, so only
    // its length and missing dashes give it away; the number, object and array are not text at
    // all; the last one reads like an id up to its line break. SECRET marks values that would show
    // up if the log line quoted them.
    const Case cases[] = {
        {"100 kB of text", std::string(100 * 1024, 'A')},
        {"a short text that is no id", "SECRET user"},
        {"a number", 12345},
        {"an object", Json{{"id", "SECRET"}}},
        {"an array", Json::array({"SECRET"})},
        {"an id with a line break", "00000000-0000-4000-8000-00000000000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(defaults->setObject(Manager::kInstallationIDKey, c.stored));
        auto log = std::make_shared<KlgMemoryLog>();
        // Installed before make(), because the id is checked while the manager is constructed, and
        // taken away right after, so the memory log holds the lines of this one start.
        KlvLog::setDefault(std::make_shared<KlvLog>(log));
        make();
        KlvLog::setDefault(nullptr);

        const auto id = manager->user()->userID;
        // The message is cut to 80 characters, since an id taken over from the first case would
        // print 100 kB.
        EXPECT_TRUE(std::regex_match(id, uuid)) << id.substr(0, 80);
        EXPECT_EQ(defaults->string(Manager::kInstallationIDKey), id);
        EXPECT_FALSE(manager->isFirstRun()) << "the home is not new";
        std::vector<std::string> lines;
        for (const auto& r : log->records())
            if (r.level == KlgLogLevel::error) lines.push_back(r.message);
        // Must stop the test on failure, as the next checks read lines[0].
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("kInstallationIDKey"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find("SECRET"), std::string::npos) << lines[0];
        // The next start keeps the new id.
        make();
        EXPECT_EQ(manager->user()->userID, id);
    }
    // Lower-case ids of older installations stay.
    ASSERT_TRUE(defaults->setString(Manager::kInstallationIDKey, "0a1b2c3d-0000-4000-8000-00000000abcd"));
    // New ids are written in upper case, but a stored lower-case one is accepted and returned
    // unchanged, without being converted.
    EXPECT_EQ(make()->user()->userID, "0a1b2c3d-0000-4000-8000-00000000abcd");
}

TEST_F(AuthenticationManagerTest, StartReadsTheStoredRecordAndMovesTheOlderForm) {
    // The older form is a dictionary under kUserDataKey, the current one JSON text under
    // kUserDataJSONKey. The start rewrites the first as the second and removes the old key; the
    // "userData" wrapper stays the same in both.
    defaults->setDictionary(Manager::kUserDataKey, Json{{"userData", kRegistered}});
    make();
    EXPECT_FALSE(defaults->contains(Manager::kUserDataKey));
    EXPECT_EQ(Json::parse(*defaults->string(Manager::kUserDataJSONKey)), (Json{{"userData", kRegistered}}));
    EXPECT_EQ(manager->user()->userID, "1001");
    EXPECT_FALSE(manager->user()->isLocalUser);
    EXPECT_EQ(manager->state(), Manager::StateRegistered);
    // A start from a stored record announces the state once and posts no "create user", unlike a
    // fresh sign-in.
    EXPECT_EQ(posted, std::vector<std::string>{"state ?"}) << "posted while starting";

    // Stored text that is not a user object counts as nothing stored.
    defaults->setString(Manager::kUserDataJSONKey, "[1]");
    // The text is valid JSON but an array, so parsing alone is not enough to accept it; the
    // manager falls back to the local user.
    EXPECT_TRUE(make()->user()->isLocalUser);
}

TEST_F(AuthenticationManagerTest, SignInAppliesTheUserAndStoresTheWrappedForm) {
    make();
    posted.clear();
    manager->signInWithEmail("ann@x.org", "secret", collect());
    ASSERT_EQ(backend->calls.size(), 1u);
    // The state changes to 1 as soon as the request goes out, before any answer has come.
    EXPECT_EQ(posted, std::vector<std::string>{"state 1"});

    backend->calls[0].success(Json{{"userData", kRegistered}});
    // Order matters here: observers hear of the new user before the state moves on to 2.
    EXPECT_EQ(posted, (std::vector<std::string>{"state 1", "create user", "state 2"}));
    EXPECT_EQ(results, std::vector<std::optional<Error>>{std::nullopt});
    EXPECT_EQ(events, std::vector<std::string>{"log_in"});
    EXPECT_EQ(backend->followUps, (std::vector<std::string>{"favorites", "spots"}));
    // The stored text keeps the "userData" wrapper of the reply, the same form that the next
    // launch reads.
    EXPECT_EQ(Json::parse(*defaults->string(Manager::kUserDataJSONKey)), (Json{{"userData", kRegistered}}));
    EXPECT_EQ(manager->user()->userID, "1001");
    EXPECT_FALSE(manager->user()->isLocalUser);

    // The next launch starts registered.
    EXPECT_EQ(make()->state(), Manager::StateRegistered);
}

// The key for the user depends on the flow as well as on the refusal: a taken e-mail has its own
// text only for sign-up, a wrong password only for sign-in, and the other way round both become
// the general server error. A success block without a usable user object counts as a failure too.
// Domain and code are the manager's own in each case, so the network error's -1005 does not reach
// the caller.
TEST_F(AuthenticationManagerTest, FailedEmailFlowsLeaveEverythingAsItWas) {
    struct Case {
        const char* label;
        bool signUp;
        std::function<void(ScriptedBackend::Call&)> answer;
        std::string key;
    } cases[] = {
        {"wrong password", false, [](auto& c) { c.failure(refusal("emailAndOrPasswordIsWrong")); }, "wrong_email_password"},
        {"sign-in, taken e-mail", false, [](auto& c) { c.failure(refusal("emailAlreadyInUse")); }, "server_error_for_user"},
        {"taken e-mail", true, [](auto& c) { c.failure(refusal("emailAlreadyInUse")); }, "email_already_in_use"},
        {"sign-up, wrong password", true, [](auto& c) { c.failure(refusal("emailAndOrPasswordIsWrong")); },
         "server_error_for_user"},
        {"network", true, [](auto& c) { c.failure(Error::make("NSURLErrorDomain", -1005, "lost")); }, "server_error_for_user"},
        {"empty response", false, [](auto& c) { c.success(Json::object()); }, "server_error_for_user"},
        {"no response", true, [](auto& c) { c.success(std::nullopt); }, "server_error_for_user"},
        {"user data not an object", false, [](auto& c) { c.success(Json{{"userData", "1001"}}); }, "server_error_for_user"},
    };
    for (const auto& c : cases) {
        make();
        const auto before = manager->user()->userID;
        // The fake backend and the lists are shared by all cases, so they are emptied before each;
        // otherwise calls.size() would grow and calls[0] would be the first case's request. The
        // settings need no cleaning, because a failed flow stores nothing, as the last check of
        // the loop confirms.
        posted.clear();
        events.clear();
        results.clear();
        backend->calls.clear();
        backend->followUps.clear();
        if (c.signUp) {
            manager->signUpWithEmail("ann@x.org", "secret", collect());
        } else {
            manager->signInWithEmail("ann@x.org", "secret", collect());
        }
        ASSERT_EQ(backend->calls.size(), 1u) << c.label;
        // Runs the manager's block at once, so the results can be checked on the next lines
        // without waiting.
        c.answer(backend->calls[0]);
        ASSERT_EQ(results.size(), 1u) << c.label;
        EXPECT_EQ(results[0]->domain, "KLVErrorDomain") << c.label;
        EXPECT_EQ(results[0]->code, 1000) << c.label;
        EXPECT_EQ(keyOf(results[0]), c.key) << c.label;
        EXPECT_EQ(posted, (std::vector<std::string>{"state 1", "state 0"})) << c.label;
        EXPECT_TRUE(events.empty()) << c.label;
        EXPECT_TRUE(backend->followUps.empty()) << c.label;
        EXPECT_EQ(manager->user()->userID, before) << c.label;
        EXPECT_TRUE(manager->user()->isLocalUser) << c.label;
        EXPECT_FALSE(defaults->contains(Manager::kUserDataJSONKey)) << c.label;
    }
}

// The e-mail and Facebook flows share one guard. A flow started while another is open is dropped
// silently: it sends no request, opens no dialog, and its completion is not called, not even with
// an error. Callers can't count on a completion for each call they make.
TEST_F(AuthenticationManagerTest, AFlowStartedWhileAnotherRunsIsDropped) {
    make();
    manager->signInWithEmail("a@x.org", "1", collect());
    manager->signInWithEmail("b@x.org", "2", collect());
    manager->signUpWithEmail("c@x.org", "3", collect());
    manager->loginWithFacebookFromController(nullptr, collect());
    ASSERT_EQ(backend->calls.size(), 1u);
    EXPECT_TRUE(social->calls().empty());
    backend->calls[0].success(Json{{"userData", kRegistered}});
    EXPECT_EQ(results.size(), 1u) << "only the first flow completes";

    // Once it is over, a new flow runs.
    manager->signUpWithEmail("c@x.org", "3", collect());
    // The total is 2: the first sign-in and this sign-up. The finished flow has released the
    // guard, although the user is registered by now.
    EXPECT_EQ(backend->calls.size(), 2u);
}

// Follows the three steps of the flow: get a token from the dialog unless one is held, load the
// profile with it, then send that profile to the backend. Each case stops at another step.
// Failures before the backend is asked have code 100, those after it code 1000.
TEST_F(AuthenticationManagerTest, FacebookFlow) {
    const Json profile = {{"id", "fb-7"}, {"name", "Ann"}};
    const auto heldTokenAndProfile = [&](RecordingSocialNetworkSDK& s) {
        s.setAccessToken("held");
        s.scriptGraphRequest(profile, std::nullopt);
    };
    // An answer of nullptr means the flow has to end before the backend is reached. In the table,
    // code 0 with key "ok" stands for a completion without error.
    struct Case {
        const char* label;
        std::function<void(RecordingSocialNetworkSDK&)> script;
        std::function<void(ScriptedBackend&)> answer;  // when the backend is asked
        long code;
        std::string key;
        std::vector<std::string> events;
    } cases[] = {
        {"cancelled", [](auto&) {}, nullptr, 100, "facebook_login_error", {"log_in"}},
        {"dialog error",
         [](auto& s) { s.scriptLogIn(std::nullopt, Error::make("SocialNetworkErrorDomain", 3, "x")); }, nullptr, 100,
         "facebook_login_error", {"log_in"}},
        {"graph error",
         [](auto& s) {
             // The dialog succeeds here, so the flow goes on to the profile request, which is
             // scripted to fail. No "log_in" event is expected, in contrast to the two cases that
             // end in the dialog.
             s.scriptLogIn(SocialNetworkSDK::LoginResult{false, "token"}, std::nullopt);
             s.scriptGraphRequest(std::nullopt, Error::make("SocialNetworkErrorDomain", 4, "x"));
         },
         nullptr, 100, "cant_load_fb_info", {}},
        {"malformed",
         heldTokenAndProfile,
         [](auto& b) { b.calls.at(0).failure(refusal("facebookDataIsMalformed")); }, 1000, "cant_register_fb_user", {}},
        {"server",
         heldTokenAndProfile,
         [](auto& b) { b.calls.at(0).success(Json::object()); }, 1000, "server_error_for_user", {}},
        {"registered",
         heldTokenAndProfile,
         [](auto& b) { b.calls.at(0).success(Json{{"userData", kRegistered}}); }, 0, "ok", {}},
    };
    for (const auto& c : cases) {
        // New fakes come before make(), which passes the current ones to the manager. The stored
        // user record is removed as well, so that a case does not start registered because of an
        // earlier one.
        social = std::make_shared<RecordingSocialNetworkSDK>();
        backend = std::make_shared<ScriptedBackend>();
        defaults->remove(Manager::kUserDataJSONKey);
        make();
        c.script(*social);
        posted.clear();
        events.clear();
        results.clear();
        manager->loginWithFacebookFromController(nullptr, collect());
        if (c.answer) {
            ASSERT_EQ(backend->calls.size(), 1u) << c.label;
            // The profile from the social network reaches the backend unchanged.
            EXPECT_EQ(backend->calls[0].facebookData, profile) << c.label;
            c.answer(*backend);
        } else {
            EXPECT_TRUE(backend->calls.empty()) << c.label;
        }
        ASSERT_EQ(results.size(), 1u) << c.label;
        EXPECT_EQ(results[0] ? results[0]->code : 0, c.code) << c.label;
        EXPECT_EQ(keyOf(results[0]), c.key) << c.label;
        EXPECT_EQ(events, c.events) << c.label;
        EXPECT_EQ(posted.front(), "state 1") << c.label;
        EXPECT_EQ(manager->state(), c.code == 0 ? Manager::StateRegistered : Manager::StateNone) << c.label;
    }
    // The dialog asked for the profile and the e-mail; the profile request names its fields.
    social = std::make_shared<RecordingSocialNetworkSDK>();
    // A null completion is accepted by the flow. Nothing is scripted, so only the recorded
    // arguments of the dialog matter.
    make()->loginWithFacebookFromController(nullptr, nullptr);
    EXPECT_EQ(social->calls("logInWithReadPermissions").at(0).arguments["permissions"],
              Json::array({"public_profile", "email"}));
    social->setAccessToken("t");
    make()->loginWithFacebookFromController(nullptr, nullptr);
    EXPECT_EQ(social->calls("startGraphRequest").at(0).arguments["graphPath"], Manager::kFacebookGraphPath);
    // The fake is the same one as for the login before, so the single recorded dialog is that
    // login's and the second added none.
    EXPECT_TRUE(social->calls("logInWithReadPermissions").size() == 1u) << "a held token skips the dialog";
}

TEST_F(AuthenticationManagerTest, LogoutReturnsToTheLocalUser) {
    make();
    // Read before the sign-in, so the check after logout compares with the id the installation had
    // as a local user.
    const auto installation = manager->installationID();
    manager->signInWithEmail("ann@x.org", "secret", collect());
    backend->calls[0].success(Json{{"userData", kRegistered}});
    posted.clear();
    events.clear();
    backend->followUps.clear();

    // Logout removes the stored record and goes back to the installation's own id instead of
    // making a new one. State 0 is posted once, and the favorites are cleared and synchronized
    // without the spots that follow a login.
    manager->logout();
    EXPECT_FALSE(defaults->contains(Manager::kUserDataJSONKey));
    EXPECT_EQ(manager->user()->userID, installation);
    EXPECT_TRUE(manager->user()->isLocalUser);
    EXPECT_EQ(manager->state(), Manager::StateNone);
    EXPECT_EQ(posted, std::vector<std::string>{"state 0"});
    EXPECT_EQ(events, std::vector<std::string>{"logout"});
    EXPECT_EQ(backend->followUps, std::vector<std::string>{"clear favorites"});
}

// Unlike the login flows, the reminder has no guard and posts no state, so two requests can be
// open together and each completes. The backend's error arrives as it is, with its own domain,
// where a login flow would turn it into the manager's.
TEST_F(AuthenticationManagerTest, PasswordReminderPassesTheBackendErrorOn) {
    make();
    manager->remindPassword("ann@x.org", collect());
    manager->remindPassword("bo@x.org", collect());
    ASSERT_EQ(backend->calls.size(), 2u) << "no flag guards the reminder";
    backend->calls[0].success(Json::object());
    const auto error = Error::make("KLVAppErrorDomain", 1000, "server_error_not_for_user");
    backend->calls[1].failure(error);
    EXPECT_EQ(results, (std::vector<std::optional<Error>>{std::nullopt, error}));
    EXPECT_TRUE(posted.empty());
}

TEST_F(AuthenticationManagerTest, InfoLinesKeepTheIdentityOut) {
    auto log = std::make_shared<KlgMemoryLog>();
    // Set before make() so that the lines of the start are captured too, and reset before the
    // checks so that later tests do not write into this log.
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    make();
    manager->signInWithEmail("ann@x.org", "secret", collect());
    backend->calls[0].success(Json{{"userData", kRegistered}});
    KlvLog::setDefault(nullptr);

    std::vector<std::string> lines;
    for (const auto& record : log->records()) lines.push_back(record.message);
    ASSERT_GE(lines.size(), 2u);
    bool sawLogin = false, sawUpdate = false;
    for (const auto& line : lines) {
        // Looks at every captured line, not just the two expected ones, for the id of the
        // registered user.
        EXPECT_EQ(line.find("1001"), std::string::npos) << line;
        sawLogin = sawLogin || line.starts_with("Did login with data ");
        sawUpdate = sawUpdate || line.starts_with("Update userData ");
    }
    EXPECT_TRUE(sawLogin && sawUpdate);
}

// Replaces the user object and nothing else: the state stays at none although the new user is
// marked as registered, no notification goes out and nothing is stored. The manager keeps the very
// object it was given, since the pointers compare equal, and a null user is ignored instead of
// clearing the current one.
TEST_F(AuthenticationManagerTest, ForcedUpdateChangesOnlyTheRecord) {
    make();
    auto user = std::make_shared<KLVUser>();
    user->userID = "x";
    user->isRegistered = true;
    manager->forcedUpdateUserBeforeSyncUser(user);
    manager->forcedUpdateUserBeforeSyncUser(nullptr);
    EXPECT_EQ(manager->user(), user);
    EXPECT_EQ(manager->state(), Manager::StateNone);
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(defaults->contains(Manager::kUserDataJSONKey));
}

}  // namespace
}  // namespace kelvra
