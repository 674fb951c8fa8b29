// Chat sign-in: tokens in the secret store, the REST queue held while they are missing, renewal,
// and the 10 s relogin check on the virtual clock.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/chat/klv_chat_executor.h"
#include "app/chat/klv_chat_queries.h"
#include "chat_test_support.h"
#include "platform/foundation/user_defaults.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using nlohmann::json;

class ChatAuthTest : public ::testing::Test, protected chattest::ChatAuthParts {
protected:
    void SetUp() override { auth->addTarget(notices); }

    // Writes straight to the token store, past the sign-in service, so no notice is raised;
    // std::nullopt clears an entry.
    void storeTokens(std::optional<std::string> token, std::optional<std::string> refresh) {
        db->setToken(token);
        db->setRefreshToken(refresh);
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<chattest::NoticeRecorder> notices = std::make_shared<chattest::NoticeRecorder>();
};

TEST_F(ChatAuthTest, WithoutTokensTheQueueHoldsUntilTheSignInStoresOne) {
    auto executor = KLVChatWebQueryExecutor::create(nullptr, chattest::kBaseURL, api, auth);
    auto join = std::make_shared<KLVChatAPIJoinQuery>("chat-1");
    executor->executeQuery(join);
    pump();
    EXPECT_TRUE(executor->isHeld());
    // The join waits in the executor. The login further down goes out through the sign-in service,
    // so it is not held and becomes request 0.
    EXPECT_EQ(api->sent.size(), 0u);

    auth->anonymouseLoginWithUserId("123.456");
    ASSERT_EQ(api->sent.size(), 1u);
    const auto login = api->sent.values()[0];
    EXPECT_EQ(login.path(), "login/anonymous");
    EXPECT_EQ(login.request.httpMethod, "POST");
    EXPECT_EQ(login.body(), json({{"user_id", "123.456"}}));
    EXPECT_EQ(login.priority, 1.0f);
    EXPECT_EQ(notices->notices, std::vector<std::string>{"startedLogin"});

    api->answer(0, json{{"token", "T1"}, {"refresh_token", "R1"}});
    // Storing the token lets the queue go, but the join may take several rounds of the run loop,
    // hence the wait for a second request. It was queued when there was no token and still carries
    // T1: the header is made when the request is sent.
    ASSERT_TRUE(RunLoop::runUntil([&] { return api->sent.size() >= 2; }));
    EXPECT_EQ(api->sent.values()[1].path(), "chats/chat-1/join");
    EXPECT_EQ(api->sent.values()[1].bearer(), "Bearer T1");

    // Both tokens live in the secret store, never among the user defaults.
    EXPECT_EQ(SecretStore(store.file()).string(KLVAuthDBService::kAccessTokenKey), "T1");
    // Opening another SecretStore on the same file proves the tokens were written out, not merely
    // kept in memory.
    EXPECT_EQ(SecretStore(store.file()).string(KLVAuthDBService::kRefreshTokenKey), "R1");
    EXPECT_FALSE(UserDefaults::standard().contains(KLVAuthDBService::kAccessTokenKey));
    EXPECT_FALSE(UserDefaults::standard().contains(KLVAuthDBService::kRefreshTokenKey));
}

TEST_F(ChatAuthTest, ASignInForTheSameUserSharesTheOneOnItsWayAndAnotherUsersReplacesIt) {
    auth->anonymouseLoginWithUserId("u-1");
    auth->anonymouseLoginWithUserId("u-1");
    ASSERT_EQ(api->sent.size(), 1u) << "one request for both";
    EXPECT_EQ(notices->count("startedLogin"), 1);
    api->answer(0, json{{"token", "T1"}, {"refresh_token", "R1"}});
    pump();
    EXPECT_FALSE(auth->isUpdating());
    EXPECT_EQ(db->token(), "T1");

    // Once answered, the next asking sends again; one for another user replaces it, and the
    // earlier answer, arriving last, is dropped.
    auth->anonymouseLoginWithUserId("u-1");
    // Request 1 is the one for u-1, request 2 the one for u-2. Answering 2 first and 1 afterwards
    // plays the late arrival.
    auth->anonymouseLoginWithUserId("u-2");
    ASSERT_EQ(api->sent.size(), 3u);
    EXPECT_EQ(api->sent.values()[2].body(), json({{"user_id", "u-2"}}));
    api->answer(2, json{{"token", "T2"}, {"refresh_token", "R2"}});
    pump();
    api->answer(1, json{{"token", "T1b"}, {"refresh_token", "R1b"}});
    pump();
    EXPECT_EQ(db->token(), "T2");
    EXPECT_EQ(db->refreshToken(), "R2");
    // T1 and T2 each raised one; the dropped answer raised none.
    EXPECT_EQ(notices->count("didUpdate"), 2);
}

TEST_F(ChatAuthTest, AnEmptyTokenOpensTheQueueAndAsksForReloginTenSecondsLater) {
    auto executor = KLVChatWebQueryExecutor::create(nullptr, chattest::kBaseURL, api, auth);
    auth->anonymouseLoginWithUserId("u-1");
    api->answer(0, json{{"token", ""}, {"refresh_token", "R1"}});
    pump();
    // An empty token is stored as such and differs from no token at all: a stored value is enough
    // to open the queue, and the missing content only shows in the later relogin check.
    EXPECT_EQ(db->token(), "");
    EXPECT_EQ(db->refreshToken(), "R1");
    EXPECT_FALSE(executor->isHeld());
    EXPECT_EQ(notices->count("needRelogin"), 0);

    clock.advance(9.9);
    pump();
    EXPECT_EQ(notices->count("needRelogin"), 0);
    // 9.9 + 0.2 = 10.1 s, just past the limit; the check at 9.9 shows the notice doesn't come too
    // soon.
    clock.advance(0.2);
    pump();
    EXPECT_EQ(notices->count("needRelogin"), 1);
}

TEST_F(ChatAuthTest, RenewalWithoutARefreshTokenSendsNothingAndAsksAtOnce) {
    storeTokens("T1", std::nullopt);
    auth->updateTokenWithRefreshToken();
    EXPECT_EQ(api->sent.size(), 0u);
    // The access token is dropped as well, and the notice is there without moving the clock or
    // pumping the run loop.
    EXPECT_FALSE(db->token());
    EXPECT_EQ(notices->notices, std::vector<std::string>{"needRelogin"});
}

TEST_F(ChatAuthTest, RenewalOutcomes) {
    struct Case {
        const char* name;
        json reply;
        std::optional<std::string> token, refresh;
        // Both are running totals: the refused case has 1 and 1 because the ten-second check adds
        // no second notice, while the other failures stay silent at first and ask once the 10 s
        // are over.
        long reloginAtOnce, reloginAfterTen;
    };
    // Only the first reply leaves tokens stored; the rest clear both. A code in the reply outranks
    // a token beside it, even a code that is not a number, so T9 is never stored.
    const Case cases[] = {
        {"new tokens", {{"token", "T2"}, {"refresh_token", "R2"}}, "T2", "R2", 0, 0},
        {"refused", {{"code", 401}, {"message", "Refresh token expired"}}, std::nullopt, std::nullopt, 1, 1},
        {"server error", {{"code", 500}, {"message", "Oops"}}, std::nullopt, std::nullopt, 0, 1},
        {"code beside a token", {{"code", "abc"}, {"token", "T9"}}, std::nullopt, std::nullopt, 0, 1},
        {"no object", json::array(), std::nullopt, std::nullopt, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The token store is shared by the cases and each one changes it, so it is filled again
        // here; the API, the service and the recorder are new, so requests and counts start at 0.
        storeTokens("T1", "R1");
        auto caseApi = std::make_shared<chattest::FakeChatAPI>();
        auto caseAuth = KLVAuthService::create(std::make_shared<KLVAuthAPIService>(caseApi, chattest::kBaseURL), db,
                                               chattest::kSocketURL);
        auto caseNotices = std::make_shared<chattest::NoticeRecorder>();
        caseAuth->addTarget(caseNotices);
        caseAuth->updateTokenWithRefreshToken();
        ASSERT_EQ(caseApi->sent.size(), 1u);
        const auto refresh = caseApi->sent.values()[0];
        EXPECT_EQ(refresh.path(), "refresh");
        EXPECT_EQ(refresh.body(), json({{"refresh_token", "R1"}}));
        EXPECT_EQ(refresh.bearer(), "Bearer T1");
        EXPECT_TRUE(caseAuth->isUpdating());

        caseApi->answer(0, c.reply);
        pump();
        EXPECT_FALSE(caseAuth->isUpdating());
        EXPECT_EQ(db->token(), c.token);
        EXPECT_EQ(db->refreshToken(), c.refresh);
        EXPECT_EQ(caseNotices->count("needRelogin"), c.reloginAtOnce);
        clock.advance(10.1);
        pump();
        EXPECT_EQ(caseNotices->count("needRelogin"), c.reloginAfterTen);
    }
}

// What the chat facade and the REST executor do with the notices: a fresh sign-in when asked, and
// a request sent with every token that arrives, which the server refuses (401), so a renewal.
struct RefusedEverywhere final : KLVAuthServiceDelegate {
    explicit RefusedEverywhere(std::shared_ptr<KLVAuthDBService> store) : db(std::move(store)) {}
    // Closes the loop: a refused renewal asks for a sign-in, the sign-in brings tokens, and the
    // tokens start the next renewal.
    void authServiceNeedRelogin(KLVAuthService& auth) override { auth.anonymouseLoginWithUserId("u-1"); }
    void authServiceDidUpdateToken(KLVAuthService& auth) override {
        // The check is for a stored token, so an empty string passes and is renewed too. Without
        // it, a renewal with no refresh token would ask for relogin at once and start another
        // sign-in.
        if (db->token()) auth.updateTokenWithRefreshToken();
    }
    std::shared_ptr<KLVAuthDBService> db;
};

TEST_F(ChatAuthTest, SignInsThatBringNoUsableTokenBackOffAndStopUntilAskedAgain) {
    struct Case {
        const char* name;
        json login, refresh;
    };
    const json refused = {{"code", 401}, {"message", "Unauthenticated"}};
    const json tokens = {{"token", "T"}, {"refresh_token", "R"}};
    const Case cases[] = {
        {"login refused", refused, refused},
        {"empty token", {{"token", ""}, {"refresh_token", "R"}}, refused},
        {"token of another type", {{"token", json::object()}}, refused},
        {"renewal refused", tokens, refused},
        {"renewed token refused too", tokens, tokens},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeTokens(std::nullopt, std::nullopt);
        auto caseApi = std::make_shared<chattest::FakeChatAPI>();
        auto caseAuth = KLVAuthService::create(std::make_shared<KLVAuthAPIService>(caseApi, chattest::kBaseURL), db,
                                               chattest::kSocketURL);
        auto server = std::make_shared<RefusedEverywhere>(db);
        caseAuth->addTarget(server);
        // Anything but a refresh is answered as a login. The lambda refers to the case of this
        // round, and is taken off again before the round ends.
        caseApi->responder = [&c](const net::URLRequest& request) -> std::optional<KLVAPIReply> {
            return chattest::replyOf(request.url.ends_with("/refresh") ? c.refresh : c.login);
        };
        // Steps of a quarter second; a step runs at most 1,000 rounds of the main queue, so that a
        // loop that never waits shows as a count of requests rather than a hang.
        const auto runFor = [&](double seconds) {
            for (double t = 0; t < seconds && caseApi->sent.size() < 5000; t += 0.25) {
                // The clock moves first and the queue is drained after, so work that has just
                // fallen due runs in the same step. A minute takes 240 such steps.
                clock.advance(0.25);
                for (int i = 0; i < 1000 && RunLoop::runPending() > 0; ++i) {
                }
            }
        };

        caseAuth->anonymouseLoginWithUserId("u-1");
        runFor(60);
        EXPECT_LT(caseApi->sent.size(), 20u) << "in a minute";
        // The two bounds hold from both sides: fewer than 20 requests means the tries are spaced
        // out, at least 3 logins means it did not stop at the first failure.
        EXPECT_GE(caseApi->requestsTo("login/anonymous").size(), 3u) << "tries again, later";
        runFor(600);
        const auto settled = caseApi->sent.size();
        // Counted from the start, the first minute included, so the ten minutes after it may add
        // only what is left of the 20.
        EXPECT_LE(settled, 20u);
        EXPECT_TRUE(caseAuth->gaveUpSigningIn());
        runFor(600);
        EXPECT_EQ(caseApi->sent.size(), settled) << "stopped";

        // The user's next action starts over.
        caseAuth->resetSignInTries();
        caseAuth->anonymouseLoginWithUserId("u-1");
        // One second, not a long wait: with the tries reset, the sign-in goes out without the
        // delay built up before.
        runFor(1);
        EXPECT_GT(caseApi->sent.size(), settled);
        caseApi->responder = nullptr;
        caseAuth->removeTarget(server.get());
    }
}

TEST_F(ChatAuthTest, AnAcceptedRequestForgetsTheFailedSignIns) {
    auto server = std::make_shared<RefusedEverywhere>(db);
    auth->addTarget(server);
    api->responder = [](const net::URLRequest&) -> std::optional<KLVAPIReply> {
        return chattest::replyOf(json{{"code", 401}, {"message", "Unauthenticated"}});
    };
    auth->anonymouseLoginWithUserId("u-1");
    // 60 s in quarter-second steps. Every reply is a 401, so the failed sign-ins add up until the
    // service gives up.
    for (int i = 0; i < 60 * 4; ++i) {
        clock.advance(0.25);
        pump();
    }
    ASSERT_TRUE(auth->gaveUpSigningIn());
    auth->tokenAccepted();
    EXPECT_FALSE(auth->gaveUpSigningIn());
    const auto before = api->sent.size();
    // The path runs through the delegate: having no refresh token raises needRelogin,
    // RefusedEverywhere answers it with a sign-in, and that adds the request counted below.
    auth->updateTokenWithRefreshToken();  // no tokens: a fresh sign-in, at once
    pump();
    EXPECT_GT(api->sent.size(), before);
    api->responder = nullptr;
    auth->removeTarget(server.get());
}

TEST_F(ChatAuthTest, ClearedTokensStayGoneAfterARestart) {
    storeTokens("T1", "R1");
    KLVAuthDBService fresh(store);  // this run has read nothing yet
    // This service has not loaded T1, so it can't tell from memory that there is something to
    // delete; clearing must still reach the store, or the tokens would be back at the next start.
    fresh.setToken(std::nullopt);
    fresh.setRefreshToken(std::nullopt);
    SecretStore reopened(store.file());
    EXPECT_FALSE(KLVAuthDBService(reopened).token());
    EXPECT_FALSE(KLVAuthDBService(reopened).refreshToken());
}

TEST_F(ChatAuthTest, SocketAuthorisationEncodesTheChannelAndCarriesOnlyTheBearer) {
    storeTokens("T1", "R1");
    const auto request = auth->requestForSocketID("123.456", "presence-chat.a b&c");
    EXPECT_EQ(request.url, chattest::kSocketURL);
    EXPECT_EQ(request.httpMethod, "POST");
    // Without the escaping, the & in the channel name would end the field and begin another. The
    // space becomes %20, not +.
    EXPECT_EQ(net::stringFromData(request.httpBody), "socket_id=123.456&channel_name=presence-chat.a%20b%26c");
    ASSERT_EQ(request.headers.fields().size(), 1u);
    EXPECT_EQ(request.value("Authorization"), "Bearer T1");
    // Of this string only x and the four marks - _ . ~ come through unchanged.
    EXPECT_EQ(klvChat_socketAuthEscaped("!*'();:@&=+$,/?%#[] x-_.~"),
              "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20x-_.~");
}

TEST_F(ChatAuthTest, ReleasedOrRemovedTargetsHearNothingMore) {
    auto other = std::make_shared<chattest::NoticeRecorder>();
    auto released = std::make_shared<chattest::NoticeRecorder>();
    auth->addTarget(other);
    auth->addTarget(released);
    std::weak_ptr<chattest::NoticeRecorder> weak = released;
    // The service shares no ownership of its targets, so this destroys the recorder while it is
    // still registered.
    released.reset();
    auth->removeTarget(notices.get());
    // With no tokens stored, this raises needRelogin at once, the notice that must reach only the
    // remaining target.
    auth->updateTokenWithRefreshToken();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(notices->notices.empty());
    EXPECT_EQ(other->notices, std::vector<std::string>{"needRelogin"});
}

}  // namespace
}  // namespace kelvra
