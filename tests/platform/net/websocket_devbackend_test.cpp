// The Pusher client on the Beast transport against the development backend's real-time server.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "devbackend_fixture.h"
#include "platform/foundation/run_loop.h"
#include "platform/net/pusher_client.h"
#include "platform/net/websocket_transport.h"
#include "temp_dir.h"

namespace kelvra::net {
namespace {

// Messages are posted to /chats/chat-2, so the channel subscribed to here must be that of the same
// chat, or the announcements never arrive.
constexpr const char* kChannel = "presence-chat.chat-2";

struct ChatSession {
    // Sent as the Bearer token both to the chat API and to the channel authorization endpoint.
    std::string token;
    // The id the backend gave the user, as text. It is not the external id passed at sign-in, and
    // it is what an event's userId is compared with.
    std::string userId;
};

// A chat user of the backend, signed in anonymously.
ChatSession chatSignIn(const testing::DevBackendProcess& backend, const std::string& externalId) {
    httplib::Client http(backend.host(), backend.port());
    auto login = http.Post("/chat/api/v1/login/anonymous", nlohmann::json{{"user_id", externalId}}.dump(), "application/json");
    EXPECT_TRUE(login && login->status == 200);
    ChatSession session;
    session.token = nlohmann::json::parse(login->body).value("token", "");
    // The token is the part of the login reply that is used; the id comes from a second request
    // made as the token's owner.
    auto me = http.Get("/chat/api/v1/users/me", {{"Authorization", "Bearer " + session.token}});
    EXPECT_TRUE(me && me->status == 200);
    const auto id = nlohmann::json::parse(me->body)["id"];
    // The id may be a JSON string or another JSON value. dump() would leave the quotes around a
    // string, so a string is unwrapped, while a number such as 7 becomes "7".
    session.userId = id.is_string() ? id.get<std::string>() : id.dump();
    return session;
}

// One subscribed client and what it has heard. It lives on the heap because the handlers bound in
// connect() keep its plain address, which must not change while they can run.
struct Listener {
    std::shared_ptr<PusherClient> client;
    std::shared_ptr<PusherChannel> channel;
    // In order of arrival, and limited to the two event names bound in connect().
    std::vector<PusherEvent> events;
};

// The tests share one backend process, so what a test leaves in chat-2 is still there for the next
// one. The tests that sign in therefore each use external ids of their own.
class WebSocketDevBackendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { backend_ = std::make_unique<testing::DevBackendProcess>(); }
    static void TearDownTestSuite() { backend_.reset(); }

    // A client of `session` on the backend's real-time server.
    std::unique_ptr<Listener> connect(const ChatSession& session, const testing::DevBackendProcess& backend,
                                      std::shared_ptr<WebSocketTransport> transport, PusherAuthorizer forged = {}) {
        PusherOptions options;
        options.key = "k";
        options.baseURL = backend.socketURL();
        // Copied by value into the authorizer, which is called after this function has returned,
        // when the references to the session and the backend may no longer hold.
        const std::string host = backend.host();
        const int port = backend.port();
        const std::string token = session.token;
        options.authorizer = [host, port, token](const std::string& socketId, const std::string& channel,
                                                 std::function<void(PusherAuthReply)> completion) {
            // The request blocks, so `completion` has run by the time the authorizer returns.
            httplib::Client http(host, port);
            auto reply = http.Post("/chat/broadcasting/auth", {{"Authorization", "Bearer " + token}},
                                   "socket_id=" + socketId + "&channel_name=" + channel, "application/x-www-form-urlencoded");
            // An HTTP refusal is passed on with its own status and body. Status 0 with an error
            // stands for no HTTP reply at all.
            completion(reply ? PusherAuthReply{reply->status, reply->body, std::nullopt}
                             : PusherAuthReply{0, "", Error::make("test", 1, "no reply")});
        };
        // An empty std::function is false, so the default argument keeps the real authorizer; a
        // given one replaces it entirely.
        if (forged) options.authorizer = forged;
        auto listener = std::make_unique<Listener>();
        listener->client = PusherClient::create(options, std::move(transport));
        // No connect() is called here, and the tests go straight to waiting for subscribed(), so
        // subscribing has to open the connection too.
        listener->channel = listener->client->subscribe(kChannel);
        for (const char* event : {"new_message", "client-user_typing"})
            listener->channel->bind(event, [l = listener.get()](const PusherEvent& e) { l->events.push_back(e); });
        return listener;
    }

    // Static because the suite's set-up is static and GoogleTest makes a new fixture object for
    // each test.
    static std::unique_ptr<testing::DevBackendProcess> backend_;
};

std::unique_ptr<testing::DevBackendProcess> WebSocketDevBackendTest::backend_;

// A message posted over HTTP is announced to both sockets, its author's included, while an event
// triggered on a socket goes to the other one alone.
TEST_F(WebSocketDevBackendTest, SendsReachEverySocketOfTheChannelAndTypingOnlyTheOthers) {
    const auto anna = chatSignIn(*backend_, "u-ws-anna");
    const auto ben = chatSignIn(*backend_, "u-ws-ben");
    auto a = connect(anna, *backend_, makeWebSocketTransport());
    auto b = connect(ben, *backend_, makeWebSocketTransport());
    // Both must be subscribed before the post, since a socket that joins later would miss the
    // announcement.
    ASSERT_TRUE(RunLoop::runUntil([&] { return a->channel->subscribed() && b->channel->subscribed(); }));

    httplib::Client http(backend_->host(), backend_->port());
    auto sent = http.Post("/chat/api/v1/chats/chat-2/messages", {{"Authorization", "Bearer " + anna.token}},
                          nlohmann::json{{"text", "wind is up"}, {"idempotency_key", "ios-ws-1"}}.dump(), "application/json");
    ASSERT_TRUE(sent && sent->status == 200);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !a->events.empty() && !b->events.empty(); }));
    for (const auto* l : {a.get(), b.get()}) {
        EXPECT_EQ(l->events[0].eventName, "new_message");
        // The first `data` is the event's payload; the JSON inside it has a "data" key of its own
        // that holds the message.
        EXPECT_EQ((*l->events[0].data)["data"]["message"]["text"], "wind is up");
    }

    a->channel->trigger("client-user_typing", R"({"data":{"id":"x"}})");
    // Ben already holds the new_message, so the typing event is his second, at index 1.
    ASSERT_TRUE(RunLoop::runUntil([&] { return b->events.size() == 2; }));
    EXPECT_EQ(b->events[1].eventName, "client-user_typing");
    EXPECT_EQ(b->events[1].userId, anna.userId);
    EXPECT_EQ((*b->events[1].data)["data"]["id"], "x");
    // The condition never holds, so this just keeps the loop running until the limit, giving an
    // unwanted echo time to arrive before the count is checked.
    RunLoop::runUntil([] { return false; }, 0.2);
    EXPECT_EQ(a->events.size(), 1u) << "the typist does not hear itself";
}

// The socket id is kept from before the drop: a different one afterwards shows a new connection
// and not an old state that was never updated.
TEST_F(WebSocketDevBackendTest, ADroppedSocketComesBackSubscribed) {
    auto a = connect(chatSignIn(*backend_, "u-ws-carl"), *backend_, makeWebSocketTransport());
    ASSERT_TRUE(RunLoop::runUntil([&] { return a->channel->subscribed(); }));
    const auto firstSocket = a->client->socketId();

    httplib::Client http(backend_->host(), backend_->port());
    ASSERT_TRUE(http.Delete("/_devbackend/pusher"));
    // The loss has to be seen first. Without this wait the next one could pass at once on the old
    // subscription.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !a->channel->subscribed(); }));
    ASSERT_TRUE(RunLoop::runUntil([&] { return a->channel->subscribed(); }));
    EXPECT_NE(a->client->socketId(), firstSocket);
}

TEST_F(WebSocketDevBackendTest, AMessageLargerThanAChatEventClosesTheSocketWhichComesBack) {
    const auto dana = chatSignIn(*backend_, "u-ws-dana");
    auto a = connect(dana, *backend_, makeWebSocketTransport());
    ASSERT_TRUE(RunLoop::runUntil([&] { return a->channel->subscribed(); }));
    // Returns nothing because ASSERT_TRUE needs a void function. A failure in here leaves the
    // lambda, not the test.
    const auto post = [&](const std::string& text, const std::string& key) {
        httplib::Client http(backend_->host(), backend_->port());
        auto sent = http.Post("/chat/api/v1/chats/chat-2/messages", {{"Authorization", "Bearer " + dana.token}},
                              nlohmann::json{{"text", text}, {"idempotency_key", key}}.dump(), "application/json");
        ASSERT_TRUE(sent && sent->status == 200);
    };
    // Past what a send may carry: a message another server left, announced all the same.
    httplib::Client http(backend_->host(), backend_->port());
    // The text alone is as long as the limit, so the JSON around it takes the announcement past
    // it.
    const nlohmann::json seed = {{"seedMessages",
                                  {{{"chatID", "chat-2"}, {"authorID", dana.userId}, {"text", std::string(kMaxWebSocketMessageBytes, 'w')}}}}};
    ASSERT_TRUE(http.Put("/_devbackend/chat", seed.dump(), "application/json"));
    ASSERT_TRUE(RunLoop::runUntil([&] { return !a->channel->subscribed(); })) << "the socket closed";
    EXPECT_TRUE(a->events.empty());
    ASSERT_TRUE(RunLoop::runUntil([&] { return a->channel->subscribed(); }));
    // A small message after the return shows that the new subscription delivers; being at index 0,
    // it also shows that the large one was not delivered late.
    post("back again", "ios-ws-small");
    ASSERT_TRUE(RunLoop::runUntil([&] { return !a->events.empty(); }));
    EXPECT_EQ((*a->events[0].data)["data"]["message"]["text"], "back again");
}

// The reply has status 200 and the usual shape, so the refusal has to come from the server's check
// of the signature. The empty session is enough because the forged authorizer does not use a
// token.
TEST_F(WebSocketDevBackendTest, AForgedSignatureIsNoSubscription) {
    auto forged = [](const std::string&, const std::string&, std::function<void(PusherAuthReply)> completion) {
        completion({200, R"({"auth":"k:0000","channel_data":"{\"user_id\":\"cu-1\"}"})", std::nullopt});
    };
    auto a = connect(ChatSession{}, *backend_, makeWebSocketTransport(), forged);
    // The connection itself succeeds; what must fail is the subscription on it.
    ASSERT_TRUE(RunLoop::runUntil([&] { return a->client->connectionState() == PusherConnectionState::connected; }));
    RunLoop::runUntil([] { return false; }, 0.3);
    EXPECT_FALSE(a->channel->subscribed());
}

TEST(WebSocketTlsTest, WssConnectsOnlyWhenTheTestAuthorityIsTrusted) {
    // Declared before the backend, so the directory with the authority's certificate is removed
    // after the backend has gone.
    testing::TempDir dir{"kelvra-wss"};
    testing::DevBackendOptions options;
    options.extraArguments = {"--tls", "--tls-ca", (dir / "ca.pem").string()};
    testing::DevBackendProcess backend(options);
    ASSERT_TRUE(backend.socketURL().starts_with("wss://127.0.0.1:"));

    struct Case {
        const char* name;
        // With nullopt the client gets no extra authority and has to reject the backend's
        // certificate.
        std::optional<std::filesystem::path> ca;
        bool connects;
    };
    const Case cases[] = {{"trusted", dir / "ca.pem", true}, {"untrusted", std::nullopt, false}};
    for (const auto& c : cases) {
        PusherOptions pusherOptions;
        pusherOptions.key = "k";
        pusherOptions.baseURL = backend.socketURL();
        // A failed handshake must stay the last state. With reconnecting on, the state could
        // change again before it is read.
        pusherOptions.autoReconnect = false;
        WebSocketTransportOptions transportOptions;
        transportOptions.extraCAFile = c.ca;
        auto client = PusherClient::create(pusherOptions, makeWebSocketTransport(transportOptions));
        client->connect();
        // Waits for either outcome, and so relies on connect() having set the state to connecting
        // before it returns.
        ASSERT_TRUE(RunLoop::runUntil([&] { return client->connectionState() != PusherConnectionState::connecting; }))
            << c.name;
        EXPECT_EQ(client->connectionState() == PusherConnectionState::connected, c.connects) << c.name;
        client->disconnect();
    }
}

}  // namespace
}  // namespace kelvra::net
