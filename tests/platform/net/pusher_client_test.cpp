/*
 * Plays the server to PusherClient over a transport that opens no connection, and moves a virtual
 * clock to reach pings, timeouts and reconnects. A subscribe or connect opens a socket,
 * establish() answers the handshake, and subscriptionSucceeded() confirms a channel. The fixture's
 * authorizer replies before it returns, so the subscribe frame of an authorised channel is already
 * recorded when establish() returns. Frames sent by the client are read back from the socket,
 * while state changes and refused subscriptions are read from the delegate's log. After a
 * reconnect the newest socket is a new object with an empty list of frames.
 */
#include "platform/net/pusher_client.h"

#include <gtest/gtest.h>

#include "fake_websocket.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra::net {
namespace {

using nettest::FakeWebSocket;
using nettest::FakeWebSocketTransport;

// Keeps the new state of each change, and flattens each failure into one text of name, status and
// body, with " error" added when an Error came along. One comparison then checks all of them.
struct DelegateLog final : PusherDelegate {
    void changedConnectionState(PusherConnectionState, PusherConnectionState to) override { states.push_back(to); }
    void failedToSubscribeToChannel(const std::string& name, long status, const std::string& data,
                                    const std::optional<Error>& error) override {
        failures.push_back(name + " " + std::to_string(status) + " " + data + (error ? " error" : ""));
    }
    std::vector<PusherConnectionState> states;
    std::vector<std::string> failures;
};

class PusherClientTest : public ::testing::Test {
protected:
    PusherClientTest() {
        PusherOptions options;
        options.key = "k";
        options.host = "rt.test";
        // Reads authReply at the moment of each request, so a test can change the answer between
        // two subscriptions. The record holds socket id and channel, as in "12.34
        // presence-chat.7".
        options.authorizer = [this](const std::string& socketId, const std::string& channel,
                                    std::function<void(PusherAuthReply)> completion) {
            authRequests.push_back(socketId + " " + channel);
            completion(authReply);
        };
        client = PusherClient::create(options, transport);
        client->setDelegate(delegate);
    }
    // The clock moves first, so that work which has become due runs in the pump. step(0) lets
    // through only what needs no waiting.
    void step(double seconds) {
        clock.advance(seconds);
        pump();
    }
    // The newest socket. A reference taken before a reconnect goes on naming the older one.
    FakeWebSocket& socket() { return transport->last(); }

    // Declared first, so it is in place before the client is made and is taken away only after the
    // client is gone.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<FakeWebSocketTransport> transport = std::make_shared<FakeWebSocketTransport>();
    std::shared_ptr<DelegateLog> delegate = std::make_shared<DelegateLog>();
    // channel_data is JSON text inside JSON, hence the escaped quotes; the client has to pass it
    // on as text.
    PusherAuthReply authReply{200, R"({"auth":"k:sig","channel_data":"{\"user_id\":\"u1\"}"})", std::nullopt};
    std::vector<std::string> authRequests;
    std::shared_ptr<PusherClient> client;
};

TEST_F(PusherClientTest, SubscribesAPresenceChannelWithTheAuthorisersReplyAndDeliversItsEvents) {
    auto channel = client->subscribe("presence-chat.7");
    // Subscribing is enough to open the connection; no connect() is needed.
    ASSERT_EQ(transport->sockets.size(), 1u);
    EXPECT_EQ(socket().url, "wss://rt.test:443/app/k?protocol=7&client=kelvra-cpp&version=1.0");
    EXPECT_EQ(client->connectionState(), PusherConnectionState::connecting);

    socket().establish("12.34");
    EXPECT_EQ(client->connectionState(), PusherConnectionState::connected);
    EXPECT_EQ(authRequests, std::vector<std::string>{"12.34 presence-chat.7"});
    auto subscribe = socket().sentEvents("pusher:subscribe");
    ASSERT_EQ(subscribe.size(), 1u);
    // The signature and channel_data go out as the authorizer gave them, with channel_data still a
    // string and not an object.
    EXPECT_EQ(subscribe[0]["data"], (nlohmann::json{{"channel", "presence-chat.7"}, {"auth", "k:sig"},
                                                      {"channel_data", R"({"user_id":"u1"})"}}));

    std::vector<PusherEvent> events;
    channel->bind("client-typing", [&](const PusherEvent& e) { events.push_back(e); });
    // True means accepted, not sent: the frame waits until the server confirms the subscription.
    // The same call with a name lacking the "client-" prefix is refused below.
    EXPECT_TRUE(channel->trigger("client-typing", R"({"a":1})"));
    EXPECT_TRUE(socket().sentEvents("client-typing").empty()) << "held until subscribed";
    EXPECT_FALSE(channel->trigger("typing", "{}"));

    // The confirmation releases the held event, which goes out once and with its data unchanged.
    socket().subscriptionSucceeded("presence-chat.7");
    EXPECT_TRUE(channel->subscribed());
    auto sent = socket().sentEvents("client-typing");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["channel"], "presence-chat.7");
    EXPECT_EQ(sent[0]["data"], R"({"a":1})");

    // Three frames but two deliveries: the second names a channel that this client has not
    // subscribed. Data that parses as JSON arrives parsed, and the third frame's data arrives as
    // the plain text.
    socket().receive({{"event", "client-typing"}, {"channel", "presence-chat.7"}, {"data", R"({"x":[1]})"}, {"user_id", "u2"}});
    socket().receive({{"event", "client-typing"}, {"channel", "presence-chat.8"}, {"data", "{}"}});
    socket().receive({{"event", "client-typing"}, {"channel", "presence-chat.7"}, {"data", "not json"}});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(*events[0].data, (nlohmann::json{{"x", {1}}}));
    EXPECT_EQ(events[0].userId, "u2");
    EXPECT_EQ(*events[1].data, "not json");
}

TEST_F(PusherClientTest, APresenceChannelKeepsItsMembersWhileSubscribed) {
    auto channel = client->subscribe("presence-chat.7");
    socket().establish("1.2");
    // Encodes the data as a JSON string inside the frame, the form in which the protocol carries
    // it.
    const auto frame = [](const char* event, const nlohmann::json& data) {
        return nlohmann::json{{"event", event}, {"channel", "presence-chat.7"}, {"data", data.dump()}};
    };
    const auto ids = [&] {
        std::vector<std::string> out;
        for (const auto& [id, info] : channel->members()) out.push_back(id);
        return out;
    };
    // "ids" lists the members and "hash" gives the details for each; u2 has null details and is a
    // member all the same.
    socket().receive(frame("pusher_internal:subscription_succeeded",
                           {{"presence", {{"ids", {"u1", "u2"}}, {"hash", {{"u1", {{"name", "Ann"}}}, {"u2", nullptr}}}, {"count", 2}}}}));
    EXPECT_EQ(ids(), (std::vector<std::string>{"u1", "u2"}));
    EXPECT_EQ((*channel->members().at("u1"))["name"], "Ann");

    socket().receive(frame("pusher_internal:member_added", {{"user_id", "u3"}, {"user_info", {{"name", "Cy"}}}}));
    socket().receive(frame("pusher_internal:member_removed", {{"user_id", "u1"}}));
    socket().receive(frame("pusher_internal:member_added", {{"user_info", {}}}));  // no id: ignored
    // From u1 and u2, adding u3 and removing u1 leaves u2 and u3. The frame without an id changes
    // nothing.
    EXPECT_EQ(ids(), (std::vector<std::string>{"u2", "u3"}));

    // A dropped socket forgets them; the new subscription lists them again.
    socket().drop();
    EXPECT_TRUE(channel->members().empty());
}

TEST_F(PusherClientTest, RefusedAuthorisationIsReportedWithTheRepliesStatusAndBody) {
    authReply = {401, R"({"code":401})", std::nullopt};
    auto channel = client->subscribe("presence-chat.7");
    socket().establish();
    // The text has no " error" at its end because the reply carried a status and a body but no
    // Error.
    EXPECT_EQ(delegate->failures, std::vector<std::string>{R"(presence-chat.7 401 {"code":401})"});
    EXPECT_TRUE(socket().sentEvents("pusher:subscribe").empty());

    // Asking again once the token is new subscribes.
    authReply = {200, R"({"auth":"k:sig"})", std::nullopt};
    // The connection is still open, so a repeated subscribe runs the authorizer again at once
    // instead of waiting for a new handshake.
    client->subscribe("presence-chat.7");
    EXPECT_EQ(socket().sentEvents("pusher:subscribe").size(), 1u);
    EXPECT_EQ(authRequests.size(), 2u);
}

TEST_F(PusherClientTest, PingsAfterSilenceAndReconnectsWithBackOffWhenNoPongComes) {
    client->subscribe("presence-chat.7");
    socket().establish();
    socket().subscriptionSucceeded("presence-chat.7");

    // The client pings after 10 s of silence, although the handshake named an activity_timeout of
    // 120. At 9 s it is still quiet.
    step(9);
    EXPECT_TRUE(socket().sentEvents("pusher:ping").empty());
    socket().receive({{"event", "pusher:pong"}, {"data", "{}"}});  // any frame counts as activity
    // The pong came at 9 s, so the silence is counted from there: 18 s is only 9 s later, and the
    // ping goes out at 19 s.
    step(9);
    EXPECT_TRUE(socket().sentEvents("pusher:ping").empty());
    step(1);
    EXPECT_EQ(socket().sentEvents("pusher:ping").size(), 1u);

    // The pong may take 30 s. One second before that the socket is still open; at 30 s the client
    // closes it and plans a reconnect.
    step(29);
    EXPECT_FALSE(socket().closed);
    step(1);
    EXPECT_TRUE(socket().closed);
    EXPECT_EQ(client->connectionState(), PusherConnectionState::reconnecting);
    // The channel stays known to the client but has to be subscribed again on the next connection.
    EXPECT_FALSE(client->channel("presence-chat.7")->subscribed());

    // Back-off 1 s, then 2 s, then 4 s; a successful handshake starts it again.
    const std::vector<double> gaps = {1, 2, 4};
    for (double gap : gaps) {
        const auto opened = transport->sockets.size();
        // Stops half a second short of the wait, so a reconnect that comes too early is caught as
        // well as one that comes too late.
        step(gap - 0.5);
        EXPECT_EQ(transport->sockets.size(), opened) << gap;
        step(0.5);
        ASSERT_EQ(transport->sockets.size(), opened + 1) << gap;
        // The third new socket is kept open for the handshake below. The others are dropped before
        // any handshake, which makes the next wait longer.
        if (gap < 4) socket().drop();
    }
    socket().establish("2.2");
    EXPECT_EQ(authRequests.back(), "2.2 presence-chat.7") << "re-subscribed on the new connection";
    EXPECT_EQ(socket().sentEvents("pusher:subscribe").size(), 1u);
    // A connection that held half a minute starts the back-off again.
    step(30);
    // The ping sent after 10 s may stay unanswered until 40 s, so this connection is still open
    // after half a minute.
    socket().drop();
    step(1);
    // The first socket, three from the loop and one now. Had the back-off not started again, the
    // wait would be longer than 1 s.
    EXPECT_EQ(transport->sockets.size(), 5u);
}

// A server that takes every connection and at once refuses it ("over capacity") or drops it: the
// handshake alone does not start the back-off again, so the waits grow.
TEST_F(PusherClientTest, BackOffGrowsWhileEveryConnectionIsRefusedOrDroppedAtOnce) {
    // Here the data is a JSON object and not a string; the client has to read the code from this
    // form too.
    const auto overCapacity = [](FakeWebSocket& s) {
        s.receive({{"event", "pusher:error"}, {"data", {{"code", 4100}, {"message", "Over capacity"}}}});
    };
    struct Case {
        const char* name;
        std::function<void(FakeWebSocket&)> thenServer;
    };
    // The last case shows that even a confirmed subscription does not shorten the waits when the
    // connection ends at once.
    const Case cases[] = {
        {"over capacity", overCapacity},
        {"dropped", [](FakeWebSocket& s) { s.drop(); }},
        {"subscribed, then over capacity",
         [&](FakeWebSocket& s) {
             s.subscriptionSucceeded("public-chat.7");
             overCapacity(s);
         }},
    };
    for (const auto& c : cases) {
        auto server = std::make_shared<FakeWebSocketTransport>();
        server->answer = [&](FakeWebSocket& s) {
            s.establish();
            c.thenServer(s);
        };
        PusherOptions options;
        options.key = "k";
        auto caseClient = PusherClient::create(options, server);
        caseClient->subscribe("public-chat.7");
        pump();
        // 200 half-second steps make 100 s. The seven waits add up to 91 s and an eighth would end
        // at 121 s, so exactly eight sockets are opened.
        for (int i = 0; i < 200; ++i) step(0.5);
        std::vector<double> gaps;
        // Each connection is lost in the moment it opens, so the time between two openings is the
        // wait itself. Half seconds are exact in a double, which allows the plain comparison.
        for (std::size_t i = 1; i < server->openedAt.size(); ++i) gaps.push_back(server->openedAt[i] - server->openedAt[i - 1]);
        EXPECT_EQ(gaps, (std::vector<double>{1, 2, 4, 8, 16, 30, 30})) << c.name;
    }
}

TEST_F(PusherClientTest, AnswersThePingOfTheServer) {
    client->connect();
    socket().establish();
    socket().receive({{"event", "pusher:ping"}, {"data", "{}"}});
    EXPECT_EQ(socket().sentEvents("pusher:pong").size(), 1u);
}

TEST_F(PusherClientTest, ErrorCodesDecideWhetherAndWhenToReconnect) {
    struct Case {
        long code;
        PusherConnectionState state;
        // Seconds until the next socket; 0 means as soon as the queued work runs.
        double reconnectAfter;  // < 0: never
    };
    // 4001 ends the connection for good, 4100 reconnects after 1 s, 4201 reconnects at once, and
    // 4301 leaves the connection as it is.
    const Case cases[] = {
        {4001, PusherConnectionState::disconnected, -1},
        {4100, PusherConnectionState::reconnecting, 1},
        {4201, PusherConnectionState::reconnecting, 0},
        {4301, PusherConnectionState::connected, -1},
    };
    for (const auto& c : cases) {
        auto caseTransport = std::make_shared<FakeWebSocketTransport>();
        PusherOptions options;
        options.key = "k";
        auto caseClient = PusherClient::create(options, caseTransport);
        caseClient->connect();
        caseTransport->last().establish();
        caseTransport->last().receive({{"event", "pusher:error"}, {"data", {{"code", c.code}, {"message", "m"}}}});
        // The state changes while the frame is being received, before any queued work has run.
        EXPECT_EQ(caseClient->connectionState(), c.state) << c.code;
        step(0);
        if (c.reconnectAfter > 0) {
            EXPECT_EQ(caseTransport->sockets.size(), 1u) << c.code;
            step(c.reconnectAfter);
        }
        EXPECT_EQ(caseTransport->sockets.size(), c.reconnectAfter < 0 ? 1u : 2u) << c.code;
        // Another minute opens no further socket, neither after a final refusal nor after the one
        // reconnect.
        step(60);
        EXPECT_EQ(caseTransport->sockets.size(), c.reconnectAfter < 0 ? 1u : 2u) << c.code;
    }
}

TEST_F(PusherClientTest, ARefusalToReconnectAtOnceBacksOffUntilASubscriptionHolds) {
    // The server takes every connection and then answers it with 4200.
    client->subscribe("public-chat.7");
    const auto refuse = [&] {
        socket().establish();
        socket().receive({{"event", "pusher:error"}, {"data", {{"code", 4200}, {"message", "Reconnect"}}}});
    };
    refuse();
    step(0);
    ASSERT_EQ(transport->sockets.size(), 2u) << "the first time at once";
    // The second refusal in a row is the first one that has to wait; the 1 s in the list below
    // belongs to it.
    refuse();
    std::vector<double> gaps;
    double waited = 0;
    // 124 half-second steps make 62 s, and the six waits take 61 s. Both counters advance after
    // each step, so a socket found at the top of the loop is matched with the full time since the
    // last refusal.
    for (std::size_t opened = transport->sockets.size(), total = 0; total < 124; step(0.5), ++total, waited += 0.5) {
        if (transport->sockets.size() == opened) continue;
        gaps.push_back(waited);
        opened = transport->sockets.size();
        waited = 0;
        refuse();
    }
    EXPECT_EQ(gaps, (std::vector<double>{1, 2, 4, 8, 16, 30}));

    // A server that takes the subscription and asks again at once keeps the back-off: the next
    // connection waits the longest gap.
    step(30);
    // The loop ended 1 s into another 30 s wait, and the step above completed it, so this is a
    // newly opened socket.
    socket().establish();
    socket().subscriptionSucceeded("public-chat.7");
    socket().receive({{"event", "pusher:error"}, {"data", {{"code", 4200}, {"message", "Reconnect"}}}});
    auto opened = transport->sockets.size();
    // A subscription that was confirmed but did not last leaves the wait at 30 s: nothing at 29 s,
    // a new socket at 30 s.
    step(29);
    EXPECT_EQ(transport->sockets.size(), opened);
    step(1);
    ASSERT_EQ(transport->sockets.size(), opened + 1);

    // A connection whose subscription held for half a minute starts the count again.
    socket().establish();
    socket().subscriptionSucceeded("public-chat.7");
    step(30);
    socket().receive({{"event", "pusher:error"}, {"data", {{"code", 4200}, {"message", "Reconnect"}}}});
    opened = transport->sockets.size();
    // No time passes here, so the new socket shows that the refusal was again treated as the
    // first.
    step(0);
    EXPECT_EQ(transport->sockets.size(), opened + 1);
}

TEST_F(PusherClientTest, FramesBeyondTheJsonBoundsAreIgnoredAndTheConnectionStays) {
    auto channel = client->subscribe("public-chat.7");
    socket().establish();
    socket().subscriptionSucceeded("public-chat.7");
    int delivered = 0;
    channel->bind("new_message", [&](const PusherEvent&) { ++delivered; });

    // The first frame is itself nested too deep and is dropped whole. The second carries the same
    // brackets inside a string, so the frame is shallow and its data is delivered as text.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const std::string frames[] = {
        R"({"event":"new_message","channel":"public-chat.7","data":)" + deep + "}",
        R"({"event":"new_message","channel":"public-chat.7","data":")" + std::string(200000, '[') + "\"}",
        "not json",
    };
    // Goes past receive(), which takes a parsed JSON value and so could not pass on text that is
    // not JSON.
    for (const auto& frame : frames) socket().handlers.onText(frame);
    EXPECT_EQ(client->connectionState(), PusherConnectionState::connected);
    socket().receive({{"event", "new_message"}, {"channel", "public-chat.7"}, {"data", R"({"id":1})"}});
    EXPECT_EQ(delivered, 2) << "the data nested too deep inside a text is kept as the text; the next frame arrives";
}

TEST_F(PusherClientTest, DisconnectClosesForGoodAndIgnoresTheOldSocket) {
    client->connect();
    // Kept by reference, because the test speaks to this socket again after the client has let it
    // go.
    auto& first = socket();
    first.establish();
    client->disconnect();
    EXPECT_TRUE(first.closed);
    EXPECT_EQ(client->connectionState(), PusherConnectionState::disconnected);
    first.drop();  // late close of the old socket
    // Longer than the longest wait of 30 s, so a reconnect started by the late close would have
    // opened a second socket.
    step(60);
    EXPECT_EQ(transport->sockets.size(), 1u);
    EXPECT_EQ(delegate->states.back(), PusherConnectionState::disconnected);
}

}  // namespace
}  // namespace kelvra::net
