/*
 * Drives the chat socket service over a fake websocket and a virtual clock, with the test playing
 * the server. A first subscription opens the socket; once it is established the service asks
 * authSender to authorise the channel, and only then sends pusher:subscribe. Incoming events
 * travel back through the service to SocketEvents, where the tests read them. Time moves only when
 * a test advances the clock, which makes pings, reconnection and the delayed disconnect exact. The
 * last test calls the payload parser alone, without a connection.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../platform/net/fake_websocket.h"
#include "app/chat/klv_chat_socket_service.h"
#include "chat_test_support.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using nettest::FakeWebSocket;
using nettest::FakeWebSocketTransport;

// Keeps what the service reports in three lists, each in order of arrival. State changes are
// stored as "from->to", so "0->1" is a connection made and "1->0" one lost or closed.
struct SocketEvents final : KLVChatSocketDelegate {
    void socketServiceNewMessages(KLVChatSocketService&, const KLVChatMessagesBatch& batch, const std::string& chatId) override {
        batches.emplace_back(chatId, batch);
    }
    void socketServiceChangedState(KLVChatSocketService&, unsigned from, unsigned to) override {
        states.push_back(std::to_string(from) + "->" + std::to_string(to));
    }
    void socketServiceUserIsTyping(KLVChatSocketService&, const KLVChatUser& user, const std::string& chatId) override {
        typing.push_back(chatId + ":" + user.id);
    }
    std::vector<std::pair<std::string, KLVChatMessagesBatch>> batches;
    std::vector<std::string> states;
    std::vector<std::string> typing;
};

// The inherited parts supply the token store and the sign-in object behind the shared service. As
// a base class they are built before the members and destroyed after them. Tests about tokens
// build parts of their own and leave these alone.
class ChatSocketServiceTest : public ::testing::Test, protected chattest::ChatAuthParts {
protected:
    ChatSocketServiceTest() {
        // Both tokens are stored before the service exists, so the first channel authorisation
        // already finds "token-1".
        db->setToken("token-1");
        db->setRefreshToken("refresh-1");
        KLVChatSocketService::Options options;
        options.transport = transport;
        options.key = "k";
        // Takes the place of the host and port given to create(): the first test expects a URL on
        // this address and not on rt.chat.test.
        options.baseURL = "ws://127.0.0.1:6001";
        // Answers inside the call itself, so no pump is needed between establishing the socket and
        // the subscribe message. `authReply` is read at each request.
        options.authSender = [this](const net::URLRequest& request, std::function<void(net::PusherAuthReply)> completion) {
            authRequests.push_back(request);
            completion(authReply);
        };
        service = KLVChatSocketService::create(auth, "rt.chat.test", 443, options);
        service->addTarget(events);
    }
    // Moves the time first and then pumps, so work that became due is done before the test looks.
    void step(double seconds) {
        clock.advance(seconds);
        pump();
    }
    // The newest socket, so after a reconnection the same call gives the new one. Don't keep the
    // reference across steps that may open another.
    FakeWebSocket& socket() { return transport->last(); }
    std::string authBody(std::size_t i) const { return net::stringFromData(authRequests.at(i).httpBody); }
    // Subscribes the chat and plays the server up to a subscribed channel.
    void openChat(const std::string& chatId) {
        service->subscribeForChat(chatId);
        // A second chat joins a connection that is already up, as chat 8 does in
        // TheConnectionOutlivesTheLastChatByTenSeconds, and that connection must not be
        // established twice.
        if (service->connectionState() == 0) socket().establish();
        socket().subscriptionSucceeded(KLVChatSocketService::channelName(chatId));
    }
    // A service of its own over `parts`, on the fixture's transport: each channel authorisation
    // records its bearer and is answered by `answer`.
    std::shared_ptr<KLVChatSocketService> serviceOver(chattest::ChatAuthParts& parts, std::vector<std::string>& bearers,
                                                      std::function<net::PusherAuthReply()> answer) {
        KLVChatSocketService::Options options;
        options.transport = transport;
        options.key = "k";
        // `bearers` is held by reference, so the caller's vector must outlive the service; the
        // tests declare it first for that reason of lifetime. `answer` is held by value.
        options.authSender = [&bearers, answer](const net::URLRequest& request,
                                                std::function<void(net::PusherAuthReply)> completion) {
            // Recorded before `answer` is called, because a test's answer may depend on how many
            // requests have come in, this one included.
            bearers.push_back(request.value("Authorization").value_or(""));
            completion(answer());
        };
        return KLVChatSocketService::create(parts.auth, "rt", 443, options);
    }
    void serverSends(const std::string& chatId, const std::string& event, const nlohmann::json& payload) {
        // In the Pusher protocol `data` is a string that itself contains JSON, hence the dump()
        // inside the outer message.
        socket().receive({{"event", event}, {"channel", KLVChatSocketService::channelName(chatId)}, {"data", payload.dump()}});
    }

    testing::ScopedVirtualClock clock;
    chattest::ScopedMemoryLog log;
    std::shared_ptr<FakeWebSocketTransport> transport = std::make_shared<FakeWebSocketTransport>();
    std::shared_ptr<SocketEvents> events = std::make_shared<SocketEvents>();
    // A presence channel needs channel_data beside the signature. It is again JSON within a
    // string, which explains the escaped quotes.
    net::PusherAuthReply authReply{200, R"({"auth":"k:sig","channel_data":"{\"user_id\":\"5\"}"})", std::nullopt};
    std::vector<net::URLRequest> authRequests;
    std::shared_ptr<KLVChatSocketService> service;
};

// Follows one connection through its life: opened by the first subscription, shared by a second
// room, given up when the server stays silent, and replaced.
TEST_F(ChatSocketServiceTest, OneConnectionServesTheChatsAndComesBackAfterASilentServer) {
    EXPECT_TRUE(transport->sockets.empty()) << "nothing opens before a subscription";
    openChat("7");
    ASSERT_EQ(transport->sockets.size(), 1u);
    EXPECT_EQ(socket().url, "ws://127.0.0.1:6001/app/k?protocol=7&client=kelvra-cpp&version=1.0");
    EXPECT_EQ(events->states, std::vector<std::string>{"0->1"});
    ASSERT_EQ(authRequests.size(), 1u);
    EXPECT_EQ(authRequests[0].url, chattest::kSocketURL);
    EXPECT_EQ(authBody(0), "socket_id=1.1&channel_name=presence-chat.7");
    EXPECT_EQ(authRequests[0].value("Authorization"), "Bearer token-1");

    // A second room of the same chat asks nothing.
    service->subscribeForChat("7");
    // A subscription without a chat id is not counted, so the count of 2 below comes from openChat
    // and the line above this one.
    service->subscribeForChat(std::nullopt);
    EXPECT_EQ(authRequests.size(), 1u);
    EXPECT_EQ(socket().sentEvents("pusher:subscribe").size(), 1u);
    EXPECT_EQ(service->subscriptionCount("7"), 2);

    // The timeline of a silent server: a ping after 10 s, the socket closed by 40 s since no
    // answer came, and a new one opened by 41 s.
    step(10);
    EXPECT_EQ(socket().sentEvents("pusher:ping").size(), 1u);
    step(30);
    EXPECT_TRUE(socket().closed);
    EXPECT_EQ(events->states, (std::vector<std::string>{"0->1", "1->0"}));
    step(1);
    ASSERT_EQ(transport->sockets.size(), 2u);
    socket().establish("2.2");
    EXPECT_EQ(events->states, (std::vector<std::string>{"0->1", "1->0", "0->1"}));
    // An authorisation is bound to the socket id, so the new connection has to ask again with 2.2.
    // Although two rooms are subscribed, the channel is asked for once.
    ASSERT_EQ(authRequests.size(), 2u);
    EXPECT_EQ(authBody(1), "socket_id=2.2&channel_name=presence-chat.7");
    EXPECT_EQ(socket().sentEvents("pusher:subscribe").size(), 1u);
}

// Subscriptions are counted for each chat: two rooms give 2, and events flow until the count
// reaches 0.
TEST_F(ChatSocketServiceTest, EventsReachTheTargetsUntilTheLastRoomOfTheChatLeaves) {
    openChat("7");
    service->subscribeForChat("7");
    // The message sits in a further "data" object inside the event's own data, the same wrapping
    // that the parser test expects.
    const nlohmann::json message = {{"data", {{"message", {{"id", "m1"}, {"text", "hi"}, {"author_id", "5"}}}}}};
    serverSends("7", "new_message", message);
    serverSends("7", "client-user_typing", {{"data", {{"id", "5"}, {"name", "Ann"}}}});
    ASSERT_EQ(events->batches.size(), 1u);
    EXPECT_EQ(events->batches[0].first, "7");
    EXPECT_EQ(events->batches[0].second.messages->at(0).id, "m1");
    EXPECT_EQ(events->typing, std::vector<std::string>{"7:5"});
    // Payloads name users: their shape only, at debug level.
    for (const auto& r : log.containing("new_message")) EXPECT_EQ(r.level, KlgLogLevel::debug);
    for (const auto& r : log.containing("user_typing")) EXPECT_EQ(r.level, KlgLogLevel::debug);
    // A user's name, a field name and a message id, all taken from the payloads above; none of
    // them may turn up in a log record.
    for (const char* named : {"Ann", "author_id", "m1"}) EXPECT_TRUE(log.containing(named).empty()) << named;

    service->unsubscribeFromChat("7");
    serverSends("7", "new_message", message);
    EXPECT_EQ(events->batches.size(), 2u) << "the other room of the chat still listens";

    service->unsubscribeFromChat("7");
    // The server still sends, but nobody is subscribed: the number of batches stays at the 2
    // reached before.
    serverSends("7", "new_message", message);
    EXPECT_EQ(events->batches.size(), 2u);
    EXPECT_EQ(service->subscriptionCount("7"), 0);
}

// The list starts from the ids in the subscription's answer and follows the member events after
// it: 5 and 9 become 5 when 9 leaves. A chat without a subscription gives an empty list and no
// error.
TEST_F(ChatSocketServiceTest, KnowsWhoIsPresentOnAChatsChannel) {
    EXPECT_TRUE(service->presentUserIDs("7").empty());
    service->subscribeForChat("7");
    socket().establish();
    // Written out by hand because this test needs particular members in the answer.
    socket().receive({{"event", "pusher_internal:subscription_succeeded"},
                      {"channel", KLVChatSocketService::channelName("7")},
                      {"data", R"({"presence":{"ids":["5","9"],"hash":{"5":{},"9":{}},"count":2}})"}});
    EXPECT_EQ(service->presentUserIDs("7"), (std::vector<std::string>{"5", "9"}));
    serverSends("7", "pusher_internal:member_removed", {{"user_id", "9"}});
    EXPECT_EQ(service->presentUserIDs("7"), std::vector<std::string>{"5"});
    EXPECT_TRUE(service->presentUserIDs("8").empty());
}

TEST_F(ChatSocketServiceTest, TypingNoticesGoOutOnlyOnAChatsChannel) {
    openChat("7");
    service->sendUserIsTyping(KLVChatUser{"5", "ext-5", "Ann", std::nullopt, std::nullopt}, "7");
    // Without a user the notice still goes out, with all four fields null. The next call is
    // dropped because chat 8 has no channel here, so three calls give two events.
    service->sendUserIsTyping(std::nullopt, "7");
    service->sendUserIsTyping(KLVChatUser{"5"}, "8");
    auto sent = socket().sentEvents("client-user_typing");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["channel"], "presence-chat.7");
    // Compared as parsed JSON, so the order of the keys does not matter. The missing avatar must
    // appear as an explicit null and not be left out.
    EXPECT_EQ(nlohmann::json::parse(sent[0]["data"].get<std::string>()),
              (nlohmann::json{{"data", {{"id", "5"}, {"external_id", "ext-5"}, {"name", "Ann"}, {"avatar_url", nullptr}}}}));
    EXPECT_EQ(nlohmann::json::parse(sent[1]["data"].get<std::string>()),
              (nlohmann::json{{"data", {{"id", nullptr}, {"external_id", nullptr}, {"name", nullptr}, {"avatar_url", nullptr}}}}));
}

// Chat 7 leaves at 0 s and chat 8 comes at 9 s, so the connection is still open at 14 s. Chat 8
// then leaves at 14 s, and the connection closes at 24 s, not at 23.5 s.
TEST_F(ChatSocketServiceTest, TheConnectionOutlivesTheLastChatByTenSeconds) {
    openChat("7");
    service->unsubscribeFromChat("7");
    step(9);
    openChat("8");
    step(5);
    EXPECT_FALSE(socket().closed) << "a chat came back within 10 s";

    service->unsubscribeFromChat("8");
    step(9.5);
    EXPECT_FALSE(socket().closed) << "10 s count from the last leaving";
    step(0.5);
    EXPECT_TRUE(socket().closed);
    EXPECT_EQ(service->currentClient(), nullptr);
    // One record only: the first countdown, ended by the arrival of chat 8, must not have
    // disconnected anything.
    EXPECT_EQ(log.containing("Disconnect from socket").size(), 1u);
    EXPECT_EQ(events->states.back(), "1->0");

    service->subscribeForChat("9");
    // Chats 7 and 8 shared the first socket; chat 9 comes after the close and needs a second.
    EXPECT_EQ(transport->sockets.size(), 2u);
}

// While a sign-in is under way, channel authorisation waits for its token. Otherwise the request
// would go out with no token, or with "old" from the store, depending on the case.
TEST_F(ChatSocketServiceTest, AChannelIsAuthorisedOnlyWithTheTokenOfTheSignInOnItsWay) {
    struct Case {
        const char* name;
        std::optional<std::string> storedToken;
    };
    const Case cases[] = {{"first start, no token", std::nullopt}, {"a token of an earlier run", "old"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chattest::ChatAuthParts parts;
        parts.db->setToken(c.storedToken);
        std::vector<std::string> bearers;
        auto ownService = serviceOver(parts, bearers, [this] { return authReply; });
        // The sign-in request stays unanswered until answer(0) below, which keeps the service
        // waiting in between.
        parts.auth->anonymouseLoginWithUserId("u-1");
        ownService->subscribeForChat("7");
        socket().establish();
        // Leaving and coming back during the wait must not leave two requests queued: below, one
        // bearer and one subscribe message are expected.
        ownService->unsubscribeFromChat("7");
        ownService->subscribeForChat("7");  // the room opened again meanwhile
        pump();
        EXPECT_TRUE(bearers.empty()) << "waits for the sign-in";

        parts.api->answer(0, nlohmann::json{{"token", "new"}, {"refresh_token", "refresh-2"}});
        pump();
        EXPECT_EQ(bearers, std::vector<std::string>{"Bearer new"});
        EXPECT_EQ(socket().sentEvents("pusher:subscribe").size(), 1u);
        socket().subscriptionSucceeded(KLVChatSocketService::channelName("7"));
        EXPECT_EQ(ownService->currentClient()->channel(KLVChatSocketService::channelName("7"))->subscribed(), true);
        // The new token comes from the sign-in alone; no refresh was needed to get it.
        EXPECT_TRUE(parts.api->requestsTo("refresh").empty());
    }
    EXPECT_TRUE(log.containing("Can't subscribe to channel").empty());
}

// Only the 401 leads to a refresh and a second authorisation. A 403 or a failed transfer would not
// be cured by a new token, so there the service stops after one request.
TEST_F(ChatSocketServiceTest, OnlyAnUnauthorisedReplyRenewsTheTokenBeforeSubscribingAgain) {
    struct Case {
        const char* name;
        net::PusherAuthReply reply;
        std::size_t refreshes;
    };
    const Case cases[] = {
        {"401 error reply", {401, R"({"code":401,"message":"Unauthenticated."})", std::nullopt}, 1},
        {"other error reply", {403, R"({"code":403,"message":"Forbidden"})", std::nullopt}, 0},
        {"transfer error", {0, "", Error::make("test", -1004, "refused")}, 0},
    };
    for (const auto& c : cases) {
        chattest::ChatAuthParts parts;
        parts.db->setToken("old");
        parts.db->setRefreshToken("refresh-1");
        // Answers the refresh request as soon as it is made, so a single pump carries the case
        // from the refusal to the second subscription.
        parts.api->responder = [](const net::URLRequest&) {
            return chattest::replyOf(nlohmann::json{{"token", "new"}, {"refresh_token", "refresh-2"}});
        };
        std::vector<std::string> bearers;
        // The first authorisation gets the case's reply and later ones the good one. This works
        // because serviceOver adds the bearer before asking, so the size is 1 during the first
        // request.
        auto ownService = serviceOver(parts, bearers, [&] { return bearers.size() == 1 ? c.reply : authReply; });
        ownService->subscribeForChat("7");
        socket().establish();
        pump();
        EXPECT_EQ(parts.api->requestsTo("refresh").size(), c.refreshes) << c.name;
        if (c.refreshes) {
            EXPECT_EQ(bearers, (std::vector<std::string>{"Bearer old", "Bearer new"})) << c.name;
            EXPECT_EQ(socket().sentEvents("pusher:subscribe").size(), 1u) << c.name;
        } else {
            EXPECT_EQ(bearers.size(), 1u) << c.name;
        }
        // The refusal is logged in all three cases, even where the second attempt succeeds.
        EXPECT_FALSE(log.containing("Can't subscribe to channel, name presence-chat.7").empty()) << c.name;
    }
}

// Separates payloads that are no message event at all, which give no batch, from incomplete ones,
// which give a batch with the missing lists unset.
TEST(ChatSocketParserTest, ReadsThePayloadsOfTheChannel) {
    const KLVChatSocketParser parser;
    EXPECT_FALSE(parser.parseNewMessageResponse({{"message", {{"id", "1"}}}}));
    EXPECT_FALSE(parser.parseNewMessageResponse({{"data", "text"}}));

    // An empty data object is still a valid event, so there is a batch, only without messages.
    auto empty = parser.parseNewMessageResponse({{"data", nlohmann::json::object()}});
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->messages);

    // Of the four entries in "additional" only the first is an object with an id. The string, the
    // number and the object without an id are skipped and do not spoil the rest.
    const nlohmann::json full = {{"data",
                                  {{"message", {{"id", "2"}, {"reply_id", "1"}}},
                                   {"reply", {{"id", "1"}}},
                                   {"additional", {{{"id", "5"}}, "junk", 3, {{"name", "no id"}}}}}}};
    auto batch = parser.parseNewMessageResponse(full);
    ASSERT_TRUE(batch && batch->messages && batch->refMessages && batch->refUsers);
    EXPECT_EQ(batch->refMessages->at(0).id, "1");
    ASSERT_EQ(batch->refUsers->size(), 1u);
    EXPECT_EQ(batch->refUsers->at(0).id, "5");

    nlohmann::json crowd = nlohmann::json::array();
    // Two users more than the bound, so that cutting the list off shows in its size.
    for (std::size_t i = 0; i < kKLVChatMaxListItems + 2; ++i) crowd.push_back({{"id", std::to_string(i)}});
    auto crowded = parser.parseNewMessageResponse({{"data", {{"message", {{"id", "2"}}}, {"additional", crowd}}}});
    ASSERT_TRUE(crowded && crowded->refUsers);
    EXPECT_EQ(crowded->refUsers->size(), kKLVChatMaxListItems) << "no more users than the bound";

    // A referenced message needs both parts: here reply_id comes without the reply itself, and in
    // the next payload a reply comes without reply_id. Neither gives refMessages.
    auto noReply = parser.parseNewMessageResponse({{"data", {{"message", {{"id", "2"}, {"reply_id", "1"}}}}}});
    ASSERT_TRUE(noReply && noReply->messages);
    EXPECT_FALSE(noReply->refMessages);
    auto replyIgnored = parser.parseNewMessageResponse({{"data", {{"message", {{"id", "2"}}}, {"reply", {{"id", "1"}}}}}});
    EXPECT_FALSE(replyIgnored->refMessages) << "read only when the message replies";

    // A date the date library once divided by zero on: the message arrives without a time.
    auto longFraction = parser.parseNewMessageResponse(
        {{"data", {{"message", {{"id", "3"}, {"date", "2026-12-15 22:16:06.5" + std::string(39, '5')}}}}}});
    // The fraction has 40 digits, one in the literal and 39 added. Only the date is lost; the id
    // is read as usual.
    ASSERT_TRUE(longFraction && longFraction->messages);
    EXPECT_EQ(longFraction->messages->at(0).id, "3");
    EXPECT_FALSE(longFraction->messages->at(0).createdDate);

    // A numeric id is accepted and turned into text. A user without an id, or one outside the
    // "data" object, gives no result.
    EXPECT_EQ(parser.parseUserTypingResponse({{"data", {{"id", 5}}}})->id, "5");
    EXPECT_FALSE(parser.parseUserTypingResponse({{"data", {{"name", "Ann"}}}}));
    EXPECT_FALSE(parser.parseUserTypingResponse({{"id", "5"}}));
}

}  // namespace
}  // namespace kelvra
