// The development backend's chat server: tokens, pages of the fixture chats, de-duplicated sends,
// uploads served back, and the 401 fault.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "devbackend_fixture.h"

namespace kelvra::testing {
namespace {

using nlohmann::json;

// Drives the chat server of one backend process over HTTP and checks statuses and JSON bodies. The
// process is started once for the suite and shared, so SetUp clears its chat state before a test
// runs; tests that count sent messages or page sizes depend on that. A test usually takes a token
// from signIn and passes it to call, which adds the bearer header and turns the answer into a
// status and a parsed body. The client is built anew with the fixture object for a test, after
// SetUpTestSuite has set backend_, since it needs the host and port.
class DevBackendChatTest : public ::testing::Test {
protected:
    // gtest runs this once before it constructs the first fixture object, which is why the client
    // member may dereference backend_.
    static void SetUpTestSuite() { backend_ = std::make_unique<DevBackendProcess>(); }
    // Destroying the process here, rather than at static destruction, ends it while the test
    // program is still running normally.
    static void TearDownTestSuite() { backend_.reset(); }
    void SetUp() override {
        client.set_read_timeout(10, 0);
        // The backend outlives a single test, so sends, mutes and faults left by the previous one
        // must go. Without this the tests that expect exactly two entries in the sent list would
        // depend on the order they run in.
        client.Delete("/_devbackend/chat");
    }

    struct Reply {
        // Stays 0 when no HTTP answer came at all, a value no real reply has, so a status check
        // fails instead of passing by accident.
        int status = 0;
        // Null when the transport failed, and a discarded value when the reply was not JSON.
        json body;
    };
    // Sends one request and never throws for a bad reply: transport errors and unparsable text
    // come back as values in Reply. A null body means an empty request text, and an empty token
    // means no Authorization header, which is how a test asks without signing in.
    Reply call(const std::string& method, const std::string& path, const json& body = nullptr,
               const std::string& token = {}) {
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        // Dumping a null value would send the four letters null, so it is mapped to an empty text.
        // A test that wants an empty JSON object has to pass json::object().
        const std::string text = body.is_null() ? std::string() : body.dump();
        // GET and DELETE ignore the text. A method name outside the four compared here falls
        // through to DELETE, so a misspelt one deletes.
        httplib::Result r = method == "GET"     ? client.Get(path, headers)
                            : method == "POST"  ? client.Post(path, headers, text, "application/json")
                            : method == "PATCH" ? client.Patch(path, headers, text, "application/json")
                            : method == "PUT"   ? client.Put(path, headers, text, "application/json")
                                                : client.Delete(path, headers);
        if (!r) return {};
        // The false argument turns off exceptions, so a reply that is not JSON gives a discarded
        // value.
        return {r->status, json::parse(r->body, nullptr, false)};
    }
    // Returns the whole token answer, so callers pick token or refresh_token. If the sign-in
    // failed, turning the missing token into a std::string throws and ends the test there.
    json signIn(const std::string& userId) {
        return call("POST", "/chat/api/v1/login/anonymous", {{"user_id", userId}}).body;
    }

    static std::unique_ptr<DevBackendProcess> backend_;
    // Being a member initializer, this runs for each new fixture object and gives a test its own
    // connection to the shared backend.
    httplib::Client client{backend_->host(), backend_->port()};
};

std::unique_ptr<DevBackendProcess> DevBackendChatTest::backend_;

// Follows one token pair through its life: issued, used, renewed, then refused. The order matters,
// because the refresh voids the token that the earlier steps need.
TEST_F(DevBackendChatTest, TokensAreIssuedRenewedAndBadOnesRefusedWithCode401) {
    const auto tokens = signIn("u-1001");
    const std::string token = tokens.value("token", ""), refresh = tokens.value("refresh_token", "");
    ASSERT_FALSE(token.empty());
    ASSERT_FALSE(refresh.empty());

    const auto me = call("GET", "/chat/api/v1/users/me", nullptr, token);
    EXPECT_EQ(me.status, 200);
    EXPECT_EQ(me.body["external_id"], "u-1001");
    // A second sign-in with the same user_id has to lead to the same chat user id, although it may
    // hand out a different token.
    EXPECT_EQ(call("GET", "/chat/api/v1/users/me", nullptr, signIn("u-1001")["token"]).body["id"], me.body["id"])
        << "signing in again keeps the chat user";

    // The empty string makes call leave the header out, so the two rounds cover a missing token
    // and an unknown one.
    for (const std::string bad : {"", "forged"}) {
        const auto refused = call("GET", "/chat/api/v1/users/me", nullptr, bad);
        EXPECT_EQ(refused.status, 401);
        EXPECT_EQ(refused.body["code"], 401);
        EXPECT_TRUE(refused.body["message"].is_string());
    }

    const auto renewed = call("POST", "/chat/api/v1/refresh", {{"refresh_token", refresh}}, token);
    ASSERT_EQ(renewed.status, 200);
    EXPECT_EQ(call("GET", "/chat/api/v1/users/me", nullptr, token).status, 401) << "the old token is void";
    EXPECT_EQ(call("GET", "/chat/api/v1/users/me", nullptr, renewed.body["token"]).status, 200);
    // This refresh token was already spent on the renewal above, so using it a second time is
    // refused.
    EXPECT_EQ(call("POST", "/chat/api/v1/refresh", {{"refresh_token", refresh}}).body["code"], 401);
    // An empty object is valid JSON without user_id, so it is answered with the validation code
    // 422 and not with 401.
    EXPECT_EQ(call("POST", "/chat/api/v1/login/anonymous", json::object()).body["code"], 422);
}

// Walks chat-1 from the newest page back to its start, then forward from a known id. The pages
// hold 50, 50 and 20 messages, so the fixture chat has 120.
TEST_F(DevBackendChatTest, PagesWalkTheFixtureChatInBothDirections) {
    const std::string token = signIn("u-1")["token"];
    // Has to be asked before a page is fetched, because fetching the newest page marks the chat
    // read: the count goes from 3 here to 0 below.
    const auto unread = call("GET", "/chat/api/v1/chats/chat-1/messages/unread", nullptr, token);
    EXPECT_EQ(unread.body["data"], 3);

    const auto newest = call("GET", "/chat/api/v1/chats/chat-1/messages?limit=50", nullptr, token).body["data"];
    ASSERT_EQ(newest["messages"].size(), 50u);
    // Messages within a page run from oldest to newest, so index 0 is where the next older page
    // must end.
    const long long first = newest["messages"][0]["id"], last = newest["messages"][49]["id"];
    // With 50 messages, a difference of 49 between the outer ids means the ids are consecutive
    // when they rise, leaving no gap or repeat in the page.
    EXPECT_EQ(last - first, 49);
    EXPECT_FALSE(newest["users"].empty());
    EXPECT_EQ(call("GET", "/chat/api/v1/chats/chat-1/messages/unread", nullptr, token).body["data"], 0);

    // before_message_id excludes the id it names: the older page must end at first - 1, so
    // neighbouring pages neither overlap nor skip a message.
    const auto older = call("GET", "/chat/api/v1/chats/chat-1/messages?limit=50&before_message_id=" + std::to_string(first),
                            nullptr, token).body["data"]["messages"];
    ASSERT_EQ(older.size(), 50u);
    EXPECT_EQ(older[49]["id"], first - 1);
    const auto oldest = call("GET", "/chat/api/v1/chats/chat-1/messages?limit=50&before_message_id=" +
                                        std::to_string(older[0]["id"].get<long long>()), nullptr, token).body["data"]["messages"];
    // A page at the start of the chat is simply shorter than the limit: 120 - 50 - 50 leaves 20.
    EXPECT_EQ(oldest.size(), 20u);
    // last_message_id walks the other way and is exclusive too, so the page starts at first + 1.
    // It takes the ten nearest to that id, not the ten newest.
    const auto after = call("GET", "/chat/api/v1/chats/chat-1/messages?limit=10&last_message_id=" + std::to_string(first),
                            nullptr, token).body["data"]["messages"];
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(after[0]["id"], first + 1);

    // One reply that carries its quoted message is enough. The id comparison makes sure the
    // embedded message is the one reply_id names.
    bool sawReply = false;
    for (const auto& m : newest["messages"])
        if (!m["reply_id"].is_null()) sawReply = sawReply || (m.contains("reply") && m["reply"]["id"] == m["reply_id"]);
    EXPECT_TRUE(sawReply);
    const auto info = call("GET", "/chat/api/v1/chats/chat-1", nullptr, token).body["data"];
    EXPECT_EQ(info["title"], "Tarifa");
    EXPECT_EQ(info["is_muted"], 0);
    // Mute is a PATCH with an empty body. Its own answer is not looked at; the changed is_muted in
    // the next read shows that it worked.
    call("PATCH", "/chat/api/v1/chats/chat-1/mute", nullptr, token);
    EXPECT_EQ(call("GET", "/chat/api/v1/chats/chat-1", nullptr, token).body["data"]["is_muted"], 1);
}

// Three posts must leave two messages: the repeated key ios-A returns the first message again,
// while ios-B makes a new one although the text is the same.
TEST_F(DevBackendChatTest, SendsAreDeduplicatedByIdempotencyKey) {
    const std::string token = signIn("u-1")["token"];
    const json message = {{"text", "hi"}, {"reply_id", nullptr}, {"idempotency_key", "ios-A"}};
    const auto first = call("POST", "/chat/api/v1/chats/chat-2/messages", message, token);
    const auto again = call("POST", "/chat/api/v1/chats/chat-2/messages", message, token);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.body["data"]["message"]["id"], again.body["data"]["message"]["id"]);
    EXPECT_EQ(first.body["data"]["message"]["idempotency_key"], "ios-A");
    EXPECT_EQ(first.body["data"]["users"][0]["external_id"], "u-1");
    const auto other = call("POST", "/chat/api/v1/chats/chat-2/messages",
                            {{"text", "hi"}, {"reply_id", nullptr}, {"idempotency_key", "ios-B"}}, token);
    EXPECT_NE(other.body["data"]["message"]["id"], first.body["data"]["message"]["id"]);
    // The backend's own record of sends is asked as well, since equal ids in the replies alone
    // would not show that nothing was stored twice.
    const auto state = call("GET", "/_devbackend/chat").body;
    EXPECT_EQ(state["sent"].size(), 2u);
}

// The server's "yyyy-MM-dd HH:mm:ss.SSS" (UTC) as seconds since 1970.
double chatSeconds(const std::string& text) {
    // Zeroed first, so fields the text does not supply stay 0. An empty text then gives a time far
    // before 1970, which fails the caller's lower bound.
    std::tm tm{};
    int ms = 0;
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                &tm.tm_sec, &ms);
    // std::tm counts years from 1900 and months from 0, so 2024-06 is stored as year 124 and month
    // 5.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm reads the fields as UTC, where mktime would apply the local zone. The text 2024-06-10
    // 06:13:20.250 gives 1718000000 + 0.25. The fraction needs three digits, as ms is taken as a
    // plain number.
    return static_cast<double>(timegm(&tm)) + ms / 1000.0;
}

// Uses the system clock because the result is compared with dates written by another process on
// the same machine; a steady clock has no relation to 1970.
double wallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Brackets each send between two clock readings and requires the date to fall between them. The
// second message must also be dated strictly later than the first, even when both are sent within
// the same millisecond.
TEST_F(DevBackendChatTest, ASentMessageIsDatedWhenItWasSentAndAfterTheOnesBefore) {
    const std::string token = signIn("u-1")["token"];
    double previous = 0;
    for (const char* key : {"ios-T1", "ios-T2"}) {
        const double before = wallClock();
        const auto sent = call("POST", "/chat/api/v1/chats/chat-2/messages",
                               {{"text", "now"}, {"reply_id", nullptr}, {"idempotency_key", key}}, token);
        const double after = wallClock();
        ASSERT_EQ(sent.status, 200);
        const double date = chatSeconds(sent.body["data"]["message"].value("date", ""));
        // The server's date has whole milliseconds, so it can read slightly below the moment of
        // sending: 10.0009 may be written as 10.000. The 2 ms on both sides absorb that.
        EXPECT_GE(date, before - 0.002) << key;
        EXPECT_LE(date, after + 0.002) << key;
        EXPECT_GT(date, previous) << key;
        previous = date;
    }
}

TEST_F(DevBackendChatTest, UploadedFilesAreServedBackAndAttachToMessages) {
    const std::string token = signIn("u-1")["token"];
    // The first and last bytes are not valid UTF-8, so a server that treated the upload as text
    // would change it. The space after E0 also ends the hex escape.
    const std::string jpeg = "\xFF\xD8\xFF\xE0 not much of a picture \xFF\xD9";
    httplib::MultipartFormDataItems items = {{"attach", jpeg, "image.jpg", "image/jpeg"}};
    auto uploaded = client.Post("/chat/api/v1/chats/chat-3/files", {{"Authorization", "Bearer " + token}}, items);
    ASSERT_TRUE(uploaded);
    const auto attachment = json::parse(uploaded->body)["data"];
    EXPECT_EQ(attachment["type"], "image");
    const std::string url = attachment["url"];
    // The attachment's url is cut down to its path, because this client already has the host. The
    // file is fetched without an Authorization header.
    const auto served = client.Get(url.substr(url.find("/chat/files/")));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, jpeg);

    // The message names the attachment by id and type only. The server has to look up the url from
    // the upload, and it must equal the one handed out then.
    const auto sent = call("POST", "/chat/api/v1/chats/chat-3/messages",
                           {{"text", "Attachment"}, {"reply_id", nullptr}, {"idempotency_key", "ios-P"},
                            {"attaches", {{{"id", attachment["id"]}, {"type", "image"}}}}}, token);
    EXPECT_EQ(sent.body["data"]["message"]["attachments"][0]["url"], url);
}

// Sends past the server's limits are refused as its web server (413) and its validation (422)
// refuse them; a test can still seed such a message, which pages hand out whole.
TEST_F(DevBackendChatTest, OversizedSendsAreRefusedAndSeededMessagesKeptWhole) {
    const std::string token = signIn("u-1")["token"];
    std::string accents;
    // Each of these characters takes two bytes in UTF-8, so the text is 8192 bytes but 4096
    // characters, exactly at the limit.
    for (int i = 0; i < 4096; ++i) accents += "\u00E9";
    const std::string tooLong = "The text may not be greater than 4096 characters.";
    // The last case breaks both limits, being 614400 bytes and far over 4096 characters; expecting
    // 413 there shows that the size of the request is judged before its text.
    const struct {
        std::string text;
        int status;
        std::string message;
    } cases[] = {
        {std::string(4096, 'a'), 200, ""},
        {accents, 200, ""},  // characters, not bytes
        {std::string(4097, 'a'), 422, tooLong},
        {std::string(600 * 1024, 'a'), 413, "Request Entity Too Large"},
    };
    int key = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The key grows from ios-L1 to ios-L4. With a shared key the later sends would count as
        // repeats of the first and would not test their own text.
        const auto reply = call("POST", "/chat/api/v1/chats/chat-3/messages",
                                {{"text", c.text}, {"reply_id", nullptr}, {"idempotency_key", "ios-L" + std::to_string(++key)}},
                                token);
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 200) continue;
        EXPECT_EQ(reply.body["code"], c.status);
        EXPECT_EQ(reply.body["message"], c.message);
        if (c.status == 422) {
            EXPECT_EQ(reply.body["errors"]["text"][0], tooLong);
        }
    }
    // Only the two accepted sends are recorded; a refused one leaves nothing behind.
    EXPECT_EQ(call("GET", "/_devbackend/chat").body["sent"].size(), 2u);

    const std::string seeded(300 * 1024, 'w');
    // The inner braces build a list holding one message object. Seeding goes through the control
    // address, so the 307200 characters skip the limits that a client's send meets.
    call("PUT", "/_devbackend/chat", {{"seedMessages", {{{"chatID", "chat-3"}, {"authorID", "cu-f1"}, {"text", seeded}}}}});
    const auto page = call("GET", "/chat/api/v1/chats/chat-3/messages", nullptr, token).body["data"];
    // The two accepted sends plus the seeded message. The seeded one comes last in the page, at
    // index 2.
    ASSERT_EQ(page["messages"].size(), 3u);
    EXPECT_EQ(page["messages"][2]["text"], seeded);
    EXPECT_EQ(page["messages"][2]["author_id"], "cu-f1");
}

// Sets a fault for two requests and spends it on two different addresses. The sign-in between them
// is neither refused nor counted, or the chat request after it would already pass.
TEST_F(DevBackendChatTest, UnauthorizedFaultRefusesTheNextRequestsOnly) {
    const std::string token = signIn("u-1")["token"];
    call("PUT", "/_devbackend/chat", {{"unauthorizedNext", 2}});
    EXPECT_EQ(call("GET", "/chat/api/v1/users/me", nullptr, token).body["code"], 401);
    EXPECT_FALSE(signIn("u-1")["token"].is_null()) << "signing in is not refused";
    EXPECT_EQ(call("GET", "/chat/api/v1/chats/chat-1", nullptr, token).status, 401);
    // The original token works again, so the fault refused requests without voiding the token.
    EXPECT_EQ(call("GET", "/chat/api/v1/chats/chat-1", nullptr, token).status, 200);
}

// The chat server answers unknown addresses in its own error shape, with the status repeated as
// code. The second path has escaped slashes in the place of the chat id, and must be an unknown
// chat rather than lead to users/me.
TEST_F(DevBackendChatTest, UnknownChatsAndPathsAnswerAChatError) {
    const std::string token = signIn("u-1")["token"];
    for (const std::string path : {"/chat/api/v1/chats/nope/messages", "/chat/api/v1/chats/..%2Fusers%2Fme/messages",
                                   "/chat/api/v1/elsewhere"}) {
        SCOPED_TRACE(path);
        const auto reply = call("GET", path, nullptr, token);
        EXPECT_EQ(reply.status, 404);
        EXPECT_EQ(reply.body["code"], 404);
    }
}

}  // namespace
}  // namespace kelvra::testing
