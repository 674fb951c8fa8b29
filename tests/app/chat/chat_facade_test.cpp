// The chat facade over the real token service and REST executor on a scripted transport: sign-in
// and `me`, signing in again when the application's user changes, and the unread counts.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/chat/klv_chat.h"
#include "app/chat/klv_chat_executor.h"
#include "chat_test_support.h"
#include "platform/foundation/notification_center.h"
#include "pump.h"

namespace kelvra {
namespace {

using nlohmann::json;

class KLVChatFacadeTest : public ::testing::Test, protected chattest::ChatAuthParts {
protected:
    void SetUp() override {
        KLVChat::Services services;
        services.authService = auth;
        services.rooms.apiService = KLVChatWebQueryExecutor::create(nullptr, chattest::kBaseURL, api, auth);
        services.rooms.usersCache = users;
        services.sessionUserID = [this] { return appUserID; };
        services.currentUserID = [this] { return appUserID; };
        services.currentChatName = [] { return std::optional<std::string>("App Name"); };
        chat = KLVChat::create(services);
        chat->subscribeToAuthManagerNotifications();
    }
    // The number of requests whose address ends with `suffix`.
    std::size_t sentTo(const std::string& suffix) const { return api->requestsTo(suffix).size(); }
    void signIn(std::size_t loginIndex, const std::string& externalId) {
        const auto asked = sentTo("users/me");
        api->answer(loginIndex, json{{"token", "t"}, {"refresh_token", "r"}});
        ASSERT_TRUE(RunLoop::runUntil([&] { return sentTo("users/me") > asked; }, 10));
        api->requestsTo("users/me").back().promise.fulfill(
            chattest::replyOf(json{{"id", "chat-" + externalId}, {"external_id", externalId}, {"name", "Server Name"}}));
        ASSERT_TRUE(RunLoop::runUntil([&] { return chat->me().has_value(); }, 10));
    }

    std::optional<std::string> appUserID = "user-1";
    std::shared_ptr<KLVChatUsersCache> users = std::make_shared<KLVChatUsersCache>();
    std::shared_ptr<KLVChat> chat;
};

TEST_F(KLVChatFacadeTest, MeIsAskedForOnlyAfterTheSignInAndCarriesTheApplicationsChatName) {
    pump();
    ASSERT_EQ(sentTo("login/anonymous"), 1u);
    EXPECT_EQ(api->sent.values()[0].body()["user_id"], "user-1");
    EXPECT_EQ(sentTo("users/me"), 0u) << "waits for a token";
    signIn(0, "user-1");
    ASSERT_TRUE(chat->me());
    EXPECT_EQ(chat->me()->id, "chat-user-1");
    EXPECT_EQ(chat->me()->name, "App Name");
    EXPECT_EQ(users->userForId("chat-user-1")->name, "App Name");
}

TEST_F(KLVChatFacadeTest, TheLaunchsSignInAndTheUserRecordsUpdateShareOneLogIn) {
    // At launch the application's user record is updated from the server while the first sign-in
    // is on its way, before `me` is loaded.
    NotificationCenter::defaultCenter().post("kAuthStateCreateUser");
    NotificationCenter::defaultCenter().post("auth_state_changed");
    pump();
    EXPECT_EQ(sentTo("login/anonymous"), 1u);
    // The start's one `me` answers them all, once the one sign-in stored the token.
    api->responder = [](const net::URLRequest& request) -> std::optional<KLVAPIReply> {
        if (!request.url.ends_with("users/me")) return std::nullopt;
        return chattest::replyOf(json{{"id", "chat-user-1"}, {"external_id", "user-1"}});
    };
    api->answer(0, json{{"token", "t"}, {"refresh_token", "r"}});
    ASSERT_TRUE(RunLoop::runUntil([&] { return chat->me().has_value(); }, 10));
    pump();
    EXPECT_EQ(sentTo("login/anonymous"), 1u);
    EXPECT_EQ(sentTo("users/me"), 1u);
    EXPECT_EQ(chat->me()->externalId, "user-1");
}

// The user's records change just as `me` is answered: the answer is in, its block not yet run.
// That answer is the one `me` of this sign-in; no second sign-in or `me` goes out.
TEST_F(KLVChatFacadeTest, ARecordsChangeHeardBetweenTheAnswerOfMeAndItsBlockAsksNothingAgain) {
    pump();
    api->answer(0, json{{"token", "t"}, {"refresh_token", "r"}});
    ASSERT_TRUE(RunLoop::runUntil([&] { return sentTo("users/me") == 1; }, 10));
    pump();
    api->requestsTo("users/me").back().promise.fulfill(
        chattest::replyOf(json{{"id", "chat-user-1"}, {"external_id", "user-1"}}));
    NotificationCenter::defaultCenter().post("auth_state_changed");
    ASSERT_TRUE(RunLoop::runUntil([&] { return chat->me().has_value(); }, 10));
    pump();
    EXPECT_EQ(sentTo("login/anonymous"), 1u);
    EXPECT_EQ(sentTo("users/me"), 1u);
    EXPECT_EQ(chat->me()->externalId, "user-1");
}

// The start's first sign-in may find no user yet (its `me` then waits for a token); the user that
// appears next signs in, and the waiting `me` answers for it: each request once.
class KLVChatFacadeWithoutUserTest : public KLVChatFacadeTest {
protected:
    void SetUp() override {
        appUserID.reset();
        KLVChatFacadeTest::SetUp();
    }
};

TEST_F(KLVChatFacadeWithoutUserTest, AUserThatAppearsDuringTheStartTakesOverTheWaitingMe) {
    pump();
    EXPECT_EQ(sentTo("login/anonymous"), 0u) << "nobody to sign in yet";
    appUserID = "user-1";
    NotificationCenter::defaultCenter().post("kAuthStateCreateUser");
    NotificationCenter::defaultCenter().post("auth_state_changed");
    pump();
    EXPECT_EQ(sentTo("login/anonymous"), 1u);
    signIn(0, "user-1");
    pump();
    EXPECT_EQ(sentTo("users/me"), 1u);
    EXPECT_EQ(chat->me()->externalId, "user-1");
}

// A `me` that went out before another user signed in answers for the earlier user: it is asked
// once more, and only the new user's answer becomes `me`.
TEST_F(KLVChatFacadeTest, AWaitingMeThatAnswersForTheEarlierUserIsAskedAgain) {
    api->answer(0, json{{"token", "t"}, {"refresh_token", "r"}});
    ASSERT_TRUE(RunLoop::runUntil([&] { return sentTo("users/me") == 1; }, 10));
    appUserID = "user-2";
    NotificationCenter::defaultCenter().post("kAuthStateCreateUser");
    pump();
    ASSERT_EQ(sentTo("login/anonymous"), 2u);
    EXPECT_EQ(sentTo("users/me"), 1u) << "the one on its way serves the new sign-in";
    api->requestsTo("users/me").back().promise.fulfill(
        chattest::replyOf(json{{"id", "chat-user-1"}, {"external_id", "user-1"}}));
    signIn(2, "user-2");  // sent: the first log-in, its `me`, the second log-in
    EXPECT_EQ(sentTo("users/me"), 2u);
    EXPECT_EQ(chat->me()->externalId, "user-2");
}

TEST_F(KLVChatFacadeTest, AnotherApplicationUserSignsInAgainAndTheSameOneDoesNothing) {
    pump();
    signIn(0, "user-1");
    const auto before = api->sent.values().size();
    NotificationCenter::defaultCenter().post("auth_state_changed");
    pump();
    EXPECT_EQ(api->sent.values().size(), before) << "the same user";

    appUserID = "user-2";
    NotificationCenter::defaultCenter().post("kAuthStateCreateUser");
    pump();
    EXPECT_FALSE(chat->me()) << "absent until loaded again";
    ASSERT_EQ(sentTo("login/anonymous"), 2u);
    EXPECT_EQ(api->requestsTo("login/anonymous").back().body()["user_id"], "user-2");
    signIn(before, "user-2");
    EXPECT_EQ(chat->me()->externalId, "user-2");
}

TEST_F(KLVChatFacadeTest, AStoredUnreadCountOrTheZeroOfAnOpenedRoomNeedsNoRequest) {
    pump();
    signIn(0, "user-1");
    api->responder = [](const net::URLRequest& request) -> std::optional<KLVAPIReply> {
        if (request.url.ends_with("messages/unread")) return chattest::replyOf(json{{"data", 4}});
        return std::nullopt;
    };
    EXPECT_EQ(*awaitSettled(chat->getUnreadMessagesForChat("c9")).value(), std::optional<std::int64_t>(4));
    EXPECT_EQ(*awaitSettled(chat->getUnreadMessagesForChat("c9")).value(), std::optional<std::int64_t>(4));
    EXPECT_EQ(sentTo("c9/messages/unread"), 1u);

    auto room = chat->roomWithRoomID("c7");
    EXPECT_EQ(room->chatId(), "c7");
    EXPECT_EQ(*awaitSettled(chat->getUnreadMessagesForChat("c7")).value(), std::optional<std::int64_t>(0));
    EXPECT_EQ(sentTo("c7/messages/unread"), 0u);
}

}  // namespace
}  // namespace kelvra
