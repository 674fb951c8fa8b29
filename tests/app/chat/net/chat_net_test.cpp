// The chat client end to end: the real backend client against the development backend's chat
// server (KELVRA_BACKEND_URL + "/chat").

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "../chat_test_support.h"
#include "app/chat/klv_chat.h"
#include "app/chat/klv_chat_executor.h"
#include "app/chat/klv_chat_queries.h"
#include "app/chat/klv_chat_room.h"
#include "app/chat/klv_chats_service.h"
#include "app/data/klv_api_instance_config.h"
#include "devbackend_fixture.h"
#include "platform/foundation/notification_center.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using nlohmann::json;

// Points at the process owned by the environment and is set only between its SetUp and TearDown,
// so it must not be used during static initialisation.
testing::DevBackendProcess* gBackend = nullptr;

// Starts one backend process for the whole test program. GoogleTest sets environments up before it
// constructs a fixture, so the URLs exported here are in place when the fixtures' members read
// them.
class ChatNetEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        backend_ = std::make_unique<testing::DevBackendProcess>();
        gBackend = backend_.get();
        ::setenv("KELVRA_BACKEND_URL", backend_->baseURL().c_str(), 1);
        ::setenv("KELVRA_CHAT_SOCKET_URL", backend_->socketURL().c_str(), 1);
    }
    void TearDown() override {
        // The pointer is cleared before the process goes, so it never refers to a destroyed
        // object.
        gBackend = nullptr;
        backend_.reset();
    }

private:
    std::unique_ptr<testing::DevBackendProcess> backend_;
};

// GoogleTest takes ownership of the environment and deletes it. Registering through a
// namespace-scope variable makes this happen before the tests are run.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ChatNetEnvironment);

// Gives each test a signed-out client with its own token store, while the backend process is
// shared. A test usually signs in, sets the server's behaviour through `control`, runs queries
// with await() and then reads the server's request log.
class ChatNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        control.set_read_timeout(10, 0);
        // The server outlives the single test, so settings and requests left by an earlier one
        // have to go before this one counts anything.
        control.Delete("/_devbackend/chat");
        gBackend->clearReceivedRequests();
        auth->addTarget(notices);
    }

    // Signs in and waits until the tokens are stored.
    void signIn(const std::string& userId = "u-1001") {
        auth->anonymouseLoginWithUserId(userId);
        // The end of the update says nothing about its result, so the stored token is checked
        // separately. A failed ASSERT leaves only this helper; the calling test continues.
        ASSERT_TRUE(RunLoop::runUntil([&] { return !auth->isUpdating(); }));
        ASSERT_TRUE(db->token());
    }

    // Runs a query to its end and returns its typed reply, or null when the promise holds no
    // value. A given `error` is overwritten in either case and is empty after a success. The
    // pump() lets blocks queued by the finish run before the caller looks at their effects.
    template <typename Response>
    std::shared_ptr<const Response> await(const KLVChatQueryRef& query, std::optional<Error>* error = nullptr) {
        executor->executeQuery(query);
        EXPECT_TRUE(RunLoop::runUntil([&] { return query->finished(); }, 20));
        pump();
        if (error) *error = query->promise().error();
        const auto value = query->promise().value();
        return value ? KLVChatAPIBaseQuery::responseAs<Response>(*value) : nullptr;
    }

    // Matches a part of the path anywhere, in the order the server logged the requests. The log
    // grows until it is cleared, so counts within one test are cumulative.
    std::vector<json> received(const std::string& pathPart) {
        std::vector<json> found;
        for (const auto& request : gBackend->receivedRequests())
            if (request["path"].get<std::string>().find(pathPart) != std::string::npos) found.push_back(request);
        return found;
    }

    // Members are initialised in the order of declaration, and later ones use earlier ones: the
    // store needs the directory, the auth service needs the store's wrapper and the transport, and
    // the executor needs the auth service. Keep this order.
    const std::string chatBase = KLVChatBaseURLString();
    httplib::Client control{gBackend->host(), gBackend->port()};
    testing::TempDir dir{"kelvra-chat-net"};
    SecretStore store{dir / "secrets.json"};
    std::shared_ptr<KLVAuthDBService> db = std::make_shared<KLVAuthDBService>(store);
    std::shared_ptr<KLVChatAPIInterface> api = std::make_shared<KLVChatAPIOverKLVAPI>(KLVAPI::create());
    std::shared_ptr<KLVAuthService> auth = KLVAuthService::create(
        std::make_shared<KLVAuthAPIService>(api, chatBase + "/api/v1"), db, chatBase + "/broadcasting/auth");
    std::shared_ptr<KLVChatWebQueryExecutor> executor =
        KLVChatWebQueryExecutor::create(nullptr, chatBase + "/api/v1", api, auth);
    std::shared_ptr<chattest::NoticeRecorder> notices = std::make_shared<chattest::NoticeRecorder>();
};

TEST_F(ChatNetTest, TheChatServerLiesBelowTheBackendOverride) { EXPECT_EQ(chatBase, gBackend->baseURL() + "/chat"); }

TEST_F(ChatNetTest, SignsInThenPagesTheFixtureChat) {
    // Until there is a token the executor holds its queries back; signing in releases it.
    EXPECT_TRUE(executor->isHeld());
    signIn();
    EXPECT_FALSE(executor->isHeld());

    auto me = await<KLVChatAPIMeResponse>(std::make_shared<KLVChatAPIMeQuery>());
    ASSERT_TRUE(me && me->user);
    EXPECT_EQ(me->user->externalId, "u-1001");

    auto unread = await<KLVChatUnreadCountResponse>(std::make_shared<KLVChatUnreadCountQuery>("chat-1"));
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->count, 3);

    // The zero cursor asks for the newest page. The fixture chat has 120 messages, so the pages
    // hold 50, 50 and 20, and only the last says that nothing follows.
    auto newest = await<KLVChatAPIGetMessagesResponse>(
        std::make_shared<KLVChatAPIGetMessagesQuery>("chat-1", KLVChatAPICursor::zeroCursor()));
    ASSERT_TRUE(newest);
    const auto& messages = *newest->messagesBatch.messages;
    ASSERT_EQ(messages.size(), 50u);
    EXPECT_TRUE(newest->existsNextPage);
    EXPECT_TRUE(messages[0].createdDate);
    EXPECT_TRUE(newest->messagesBatch.refMessages);
    EXPECT_TRUE(newest->messagesBatch.refUsers);

    // Within a page the oldest message comes first, so element 0 is the border from which the next
    // older page is asked.
    auto older = await<KLVChatAPIGetMessagesResponse>(std::make_shared<KLVChatAPIGetMessagesQuery>(
        "chat-1", KLVChatAPICursor::cursorWithBeforeMessageId(*messages[0].id)));
    auto oldest = await<KLVChatAPIGetMessagesResponse>(std::make_shared<KLVChatAPIGetMessagesQuery>(
        "chat-1", KLVChatAPICursor::cursorWithBeforeMessageId(*(*older->messagesBatch.messages)[0].id)));
    EXPECT_EQ(oldest->messagesBatch.messages->size(), 20u);
    EXPECT_FALSE(oldest->existsNextPage);

    auto info = await<KLVChatAPIChatInfoResponse>(std::make_shared<KLVChatAPIChatInfoQuery>("chat-1"));
    EXPECT_EQ(info->chatInfo.title, "Tarifa");
    // The query toggles the flag, so the next check relies on the chat being unmuted at the start,
    // which the reset in SetUp provides.
    await<KLVChatResponse>(std::make_shared<KLVChatAPIToggleMuteQuery>("chat-1"));
    EXPECT_TRUE(await<KLVChatAPIChatInfoResponse>(std::make_shared<KLVChatAPIChatInfoQuery>("chat-1"))->chatInfo.isMuted);
}

TEST_F(ChatNetTest, APhotoMessageIsUploadedThenSentOnceHoweverOftenItIsRetried) {
    signIn();
    auto message = KLVChatMessage::messageWithImage(Image::withColor(Color(0.2, 0.5, 0.9, 1), Size(64, 48), 1));
    auto upload = await<KLVChatAPIUploadFileResponse>(
        std::make_shared<KLVChatAPIUploadFileQuery>("chat-3", message.attachments[0]));
    ASSERT_TRUE(upload && upload->attachment);
    // The message now refers to the file by the server's attachment id. Its localId is unchanged,
    // and both sends carry it, which is how the server recognises the second as a repeat and
    // answers with the same message id.
    message.attachments[0] = *upload->attachment;

    auto first = await<KHDChatAPISendMessageResponse>(std::make_shared<KLVChatAPISendMessageQuery>("chat-3", message));
    auto again = await<KHDChatAPISendMessageResponse>(std::make_shared<KLVChatAPISendMessageQuery>("chat-3", message));
    ASSERT_TRUE(first && again);
    const auto& sent = (*first->messagesBatch.messages)[0];
    EXPECT_EQ(sent.id, (*again->messagesBatch.messages)[0].id);
    EXPECT_EQ(sent.localId, message.localId);
    ASSERT_EQ(sent.attachments.size(), 1u);
    EXPECT_EQ(sent.attachments[0].id, upload->attachment->id);

    // The uploaded bytes are a JPEG.
    auto original = std::dynamic_pointer_cast<KLVImageRefUrl>(sent.attachments[0].originalImage);
    const std::string url = *original->imageURL();
    // The client is already bound to the host and port, so only the path part of the URL is passed
    // on.
    auto file = control.Get(url.substr(url.find("/chat/files/")));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->body.starts_with("\xFF\xD8"));
}

TEST_F(ChatNetTest, RefusedTokensAreRenewedTwiceThenTheQueryFailsWithTheServersMessage) {
    signIn();
    // One refusal costs one token refresh and one repeat: two calls of /users/me so far.
    control.Put("/_devbackend/chat", json{{"unauthorizedNext", 1}}.dump(), "application/json");
    auto recovered = await<KLVChatAPIMeResponse>(std::make_shared<KLVChatAPIMeQuery>());
    EXPECT_TRUE(recovered && recovered->user);
    EXPECT_EQ(received("/refresh").size(), 1u);

    // Three refusals use up the first call and both repeats, so the query fails after two more
    // refreshes. Together with the first part that makes 1 + 2 = 3 refreshes and 2 + 3 = 5 calls
    // of /users/me.
    control.Put("/_devbackend/chat", json{{"unauthorizedNext", 3}}.dump(), "application/json");
    std::optional<Error> error;
    await<KLVChatAPIMeResponse>(std::make_shared<KLVChatAPIMeQuery>(), &error);
    ASSERT_TRUE(error);
    EXPECT_TRUE(klvChat_isUnathorized(*error));
    // The text comes from the server's reply, so the caller gets its message and not a general
    // one.
    EXPECT_EQ(error->description, "Unauthenticated.");
    EXPECT_EQ(received("/refresh").size(), 3u);
    EXPECT_EQ(received("/users/me").size(), 5u);
}

TEST_F(ChatNetTest, AChatIdThatClimbsOutOfItsPathStaysOneSegment) {
    signIn();
    std::optional<Error> error;
    await<KLVChatAPIGetMessagesResponse>(
        std::make_shared<KLVChatAPIGetMessagesQuery>("../users/me", KLVChatAPICursor::zeroCursor()), &error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 404);
    const auto sent = received("/chats/");
    ASSERT_EQ(sent.size(), 1u);
    // The target is compared because it shows the slashes still escaped. Sent raw,
    // "chats/../users/me" could resolve to the user endpoint instead of naming an unknown chat,
    // which is answered with 404.
    EXPECT_TRUE(sent[0]["target"].get<std::string>().starts_with("/chat/api/v1/chats/..%2Fusers%2Fme/messages?"))
        << sent[0]["target"];
    EXPECT_TRUE(received("/chat/api/v1/users/").empty()) << "the server saw no call of its own user";
}

TEST_F(ChatNetTest, ALogCaptureAtEveryLevelHoldsNoToken) {
    // The log is put in place before signing in, so that the records of the token exchange are
    // captured too.
    chattest::ScopedMemoryLog log;
    signIn();
    // Three refusals are enough to make the next query fail, which brings the failure path's log
    // records into the capture.
    control.Put("/_devbackend/chat", json{{"unauthorizedNext", 3}}.dump(), "application/json");
    await<KLVChatAPIGetMessagesResponse>(std::make_shared<KLVChatAPIGetMessagesQuery>("chat-1", KLVChatAPICursor::zeroCursor()));
    await<KHDChatAPISendMessageResponse>(
        std::make_shared<KLVChatAPISendMessageQuery>("chat-2", KLVChatMessage::messageWithText("PRIVATE TEXT")));
    auth->requestForSocketID("1.2", "presence-chat.chat-2");

    // These two checks prove that both ordinary and failing requests were recorded; with an empty
    // log the search for secrets would pass without showing anything.
    EXPECT_FALSE(log.containing("start request").empty());
    EXPECT_FALSE(log.containing("Fail query").empty());
    // The first two entries are prefixes, so they find a token whatever its ending. The last is
    // the user id that signIn() uses by default. The failure text reads element 0 only when the
    // check has failed, and then there is at least one record.
    for (const char* secret : {"chat-access-", "chat-refresh-", "PRIVATE TEXT", "u-1001"})
        EXPECT_TRUE(log.containing(secret).empty()) << secret << ": " << log.containing(secret)[0].message;
}

// One device of a chat user: its own tokens, REST executor, real-time channel, users cache and
// store of unsent messages, signed in and with its own chat user loaded.
struct ChatDevice {
    // Blocks until the sign-in and the query for the user are through, so a test can open a room
    // straight away. If the query fails, `me` stays empty.
    explicit ChatDevice(const std::string& userId) {
        auth->anonymouseLoginWithUserId(userId);
        EXPECT_TRUE(RunLoop::runUntil([&] { return !auth->isUpdating() && db->token(); }, 20));
        auto query = std::make_shared<KLVChatAPIMeQuery>();
        executor->executeQuery(query);
        EXPECT_TRUE(RunLoop::runUntil([&] { return query->finished(); }, 20));
        if (auto value = query->promise().value())
            if (auto reply = KLVChatAPIBaseQuery::responseAs<KLVChatAPIMeResponse>(*value)) me = reply->user;
    }
    // The room reads `me` through this device whenever it asks for its user, so the device must
    // outlive the room. Rooms made from one device share its store, which is how a later room
    // finds what an earlier one failed to send.
    std::shared_ptr<KLVChatRoom> room(const std::string& chatId) {
        return KLVChatRoom::create(chatId, {executor, socket, nullptr, storage, users,
                                            std::make_shared<KLVChatMeUserSourceDefault>([this] { return me; })});
    }
    // Waits until the room lists a message with that text.
    static bool lists(const KLVChatRoom& room, const std::string& text) {
        return RunLoop::runUntil(
            [&] {
                // A message just sent is listed with its text before the server has answered, but
                // without an id. Requiring the id makes this wait for the server's copy.
                for (const auto& m : room.messages())
                    if (m->text == text && m->id) return true;
                return false;
            },
            20);
    }

    const std::string chatBase = KLVChatBaseURLString();
    testing::TempDir dir{"kelvra-chat-device"};
    SecretStore store{dir / "secrets.json"};
    std::shared_ptr<KLVAuthDBService> db = std::make_shared<KLVAuthDBService>(store);
    std::shared_ptr<KLVChatAPIInterface> api = std::make_shared<KLVChatAPIOverKLVAPI>(KLVAPI::create());
    std::shared_ptr<KLVAuthService> auth = KLVAuthService::create(
        std::make_shared<KLVAuthAPIService>(api, chatBase + "/api/v1"), db, chatBase + "/broadcasting/auth");
    std::shared_ptr<KLVChatWebQueryExecutor> executor = KLVChatWebQueryExecutor::create(nullptr, chatBase + "/api/v1", api, auth);
    std::shared_ptr<KLVChatSocketService> socket =
        KLVChatSocketService::create(auth, "chat.test", 443, KLVChatSocketService::defaultOptions());
    std::shared_ptr<KLVChatUsersCache> users = std::make_shared<KLVChatUsersCache>();
    std::shared_ptr<KLVChatMessagesStorage> storage = std::make_shared<KLVChatMessagesStorage>(dir / "klvChat.realm");
    std::optional<KLVChatUser> me;
};

TEST_F(ChatNetTest, AnotherUsersMessageArrivesThroughTheChannelAndADroppedSocketIsFollowedByAHoleFill) {
    ChatDevice a("u-A"), b("u-B");
    auto roomA = a.room("chat-3");
    auto roomB = b.room("chat-3");
    // The client and its channel come into being only as the connection proceeds, so either may
    // still be missing while this is polled.
    auto subscribed = [](const ChatDevice& device) {
        const auto& client = device.socket->currentClient();
        const auto channel = client ? client->channel(KLVChatSocketService::channelName("chat-3")) : nullptr;
        return channel && channel->subscribed();
    };
    // Both must be subscribed before B sends; otherwise A might get the message by some other way
    // than the channel.
    ASSERT_TRUE(RunLoop::runUntil([&] { return subscribed(a) && subscribed(b); }, 20));
    roomB->sendMessage(KLVChatMessage::messageWithText("hello from B"));
    ASSERT_TRUE(ChatDevice::lists(*roomA, "hello from B"));
    EXPECT_EQ(roomA->messages().back()->author()->externalId, "u-B");

    // Makes the server drop its socket connections, which the rooms have to notice and repair by
    // themselves.
    control.Delete("/_devbackend/pusher");
    ASSERT_TRUE(RunLoop::runUntil(
        [&] {
            // A request that carries last_message_id asks for what came after a known message,
            // which tells it from the sends to the same path. Requests without parameters fall
            // back to an empty object.
            for (const auto& r : received("/chats/chat-3/messages"))
                if (r.value("params", json::object()).contains("last_message_id")) return true;
            return false;
        },
        30))
        << "reconnecting fetches what came after the newest message";
    // Either device's hole fill may come first; A's channel reconnects too.
    EXPECT_TRUE(RunLoop::runUntil([&] { return a.socket->connectionState() == 1u; }, 20));
}

TEST_F(ChatNetTest, TheServersCopyOfAPendingMessageIsOneEntryWhateverItsClock) {
    // 5400 seconds put the server's clock ninety minutes away from the local one, so the pending
    // message and the server's copy can't be paired by their times. If they weren't paired at all,
    // the room would list two entries.
    control.Put("/_devbackend/chat", json{{"clockOffset", 5400}}.dump(), "application/json");
    ChatDevice a("u-A");
    auto room = a.room("chat-3");
    room->sendMessage(KLVChatMessage::messageWithText("ninety minutes"));
    ASSERT_TRUE(ChatDevice::lists(*room, "ninety minutes"));
    pump();
    EXPECT_EQ(room->messages().size(), 1u);
}

TEST_F(ChatNetTest, AFailedSendIsStoredOnceAndSentOnceByTheNextRoom) {
    // Two failures cover the two sends in the first room, so the attempt made by the second room
    // is the first to succeed.
    control.Put("/_devbackend/chat", json{{"failSendsNext", 2}}.dump(), "application/json");
    ChatDevice a("u-A");
    const auto message = KLVChatMessage::messageWithText("try again");
    {
        auto room = a.room("chat-2");
        room->sendMessage(message);
        // The same message, with the same localId, is sent again. Both attempts fail, yet the
        // store must hold one entry for it.
        room->sendMessage(message);
        ASSERT_TRUE(RunLoop::runUntil([&] { return received("/chats/chat-2/messages").size() >= 2; }, 20));
        pump();
        EXPECT_EQ(a.storage->messagesForChatId("chat-2").size(), 1u);
    }
    // Nothing is sent by hand here: opening a room for the chat is what takes the stored message
    // up again. Once it is delivered, the store is emptied.
    auto room = a.room("chat-2");
    ASSERT_TRUE(ChatDevice::lists(*room, "try again"));
    EXPECT_TRUE(RunLoop::runUntil([&] { return a.storage->messagesForChatId("chat-2").empty(); }, 20));
    auto state = control.Get("/_devbackend/chat");
    ASSERT_TRUE(state);
    const auto sent = json::parse(state->body)["sent"];
    ASSERT_EQ(sent.size(), 1u);
    // The message keeps its localId through the store and the second room, so the server sees the
    // key of the first attempt.
    EXPECT_EQ(sent[0]["idempotency_key"], *message.localId);
}

// Collects the failed sends among a room's events and ignores the others.
struct SendFailures final : KLVChatRoomEventsObserver {
    void didNewEvent(const KLVChatEventRef& event) override {
        if (auto failed = std::dynamic_pointer_cast<const KLVChatSendFailedEvent>(event)) failures.push_back(failed);
    }
    // Returns at once when a failure has already been recorded, so it can't be used to wait for a
    // second one; a new recorder is needed for that.
    bool wait() const {
        return RunLoop::runUntil([&] { return !failures.empty(); }, 30);
    }
    std::vector<std::shared_ptr<const KLVChatSendFailedEvent>> failures;
};

TEST_F(ChatNetTest, ASendWhileEveryTokenIsRefusedIsReportedKeptAndSentOnRetry) {
    ChatDevice a("u-A");
    auto failures = std::make_shared<SendFailures>();
    auto room = a.room("chat-2");
    room->addObserver(failures);
    // The room's own first calls are through, so that only the send meets the refusals.
    ASSERT_TRUE(RunLoop::runUntil(
        [&] {
            const auto& client = a.socket->currentClient();
            const auto channel = client ? client->channel(KLVChatSocketService::channelName("chat-2")) : nullptr;
            return room->chatInfo() && channel && channel->subscribed();
        },
        20));
    // 1000 is far more than the repeats of one send can use up, so refusals go on until the count
    // is set back to 0 below.
    control.Put("/_devbackend/chat", json{{"unauthorizedNext", 1000}}.dump(), "application/json");
    room->sendMessage(KLVChatMessage::messageWithText("while refused"));
    ASSERT_TRUE(failures->wait());
    // A refused token is not a refusal of the message itself. The send therefore counts as failed
    // but repeatable, and the message stays both in the room's failed list and in the store.
    EXPECT_FALSE(failures->failures[0]->isRefused());
    EXPECT_TRUE(klvChat_isUnathorized(failures->failures[0]->error()));
    EXPECT_EQ(room->failedMessages().size(), 1u);
    EXPECT_EQ(a.storage->messagesForChatId("chat-2").size(), 1u);

    control.Put("/_devbackend/chat", json{{"unauthorizedNext", 0}}.dump(), "application/json");
    room->resendFailedMessages();
    ASSERT_TRUE(ChatDevice::lists(*room, "while refused"));
    EXPECT_TRUE(RunLoop::runUntil([&] { return a.storage->messagesForChatId("chat-2").empty(); }, 20));
    // Still the one failure from before: the successful resend must not report another.
    EXPECT_EQ(failures->failures.size(), 1u);
}

// Too large a body (413) or too long a text (422): told once, kept out of the store, not sent again.
TEST_F(ChatNetTest, ASendTheServerRefusesForGoodIsReportedOnceAndNotSentByTheNextRoom) {
    ChatDevice a("u-A");
    // 5000 characters fit into a request but are too long as a text, while 70000 already exceed
    // the size allowed for the body, so the two are refused with different codes.
    for (const auto& [length, code] : {std::pair{5000, 422}, std::pair{70000, 413}}) {
        SCOPED_TRACE(code);
        // The log is cleared for each length, because the count at the end of the pass must cover
        // this pass alone.
        gBackend->clearReceivedRequests();
        auto failures = std::make_shared<SendFailures>();
        {
            auto room = a.room("chat-2");
            room->addObserver(failures);
            room->sendMessage(KLVChatMessage::messageWithText(std::string(static_cast<std::size_t>(length), 'x')));
            ASSERT_TRUE(failures->wait());
            EXPECT_TRUE(failures->failures[0]->isRefused());
            EXPECT_EQ(failures->failures[0]->error().code, code);
            EXPECT_TRUE(room->messages().empty());
            EXPECT_TRUE(room->failedMessages().empty());
            EXPECT_TRUE(a.storage->messagesForChatId("chat-2").empty());
        }
        // A second room on the same store would resend whatever had been kept. Once its chat info
        // is there its opening calls have been under way, and a resend would raise the count of
        // requests to 2.
        auto room = a.room("chat-2");
        ASSERT_TRUE(RunLoop::runUntil([&] { return room->chatInfo().has_value(); }, 20));
        pump();
        EXPECT_EQ(received("/chats/chat-2/messages").size(), 1u) << "the refused send only";
    }
}

TEST_F(ChatNetTest, ALaunchSignsInOnceAndTheFirstRoomsChannelWaitsForItsToken) {
    chattest::ScopedMemoryLog log;
    // The chat is built over the fixture's auth service and executor, so its sign-in and the
    // room's channel depend on the same tokens.
    auto socket = KLVChatSocketService::create(auth, "chat.test", 443, KLVChatSocketService::defaultOptions());
    KLVChat::Services services;
    services.authService = auth;
    services.rooms = {executor, socket, nullptr, std::make_shared<KLVChatMessagesStorage>(dir / "klvChat.realm"),
                      std::make_shared<KLVChatUsersCache>(), nullptr};
    services.sessionUserID = services.currentUserID = [] { return std::optional<std::string>("u-3003"); };
    auto chat = KLVChat::create(services);
    // Subscribing has to come before the notification is posted, or the chat would not hear of the
    // user.
    chat->subscribeToAuthManagerNotifications();
    // As at launch: the application's user record is updated, and a room opens, while the first
    // sign-in is on its way.
    NotificationCenter::defaultCenter().post("kAuthStateCreateUser");
    auto room = chat->roomWithRoomID("chat-1");
    // Waits for both outcomes, as the channel and the chat's user are obtained by separate
    // requests and may finish in either order.
    ASSERT_TRUE(RunLoop::runUntil(
        [&] {
            const auto channel = socket->currentClient() ? socket->currentClient()->channel("presence-chat.chat-1") : nullptr;
            return channel && channel->subscribed() && chat->me();
        },
        20));
    // The notification and the opening room both need a signed-in user, but must share one login.
    // A single channel authorisation and no refresh show that the channel waited for the token and
    // did not try early and repeat; the log checks say the same of the queries.
    EXPECT_EQ(received("/login/anonymous").size(), 1u);
    EXPECT_EQ(received("/broadcasting/auth").size(), 1u);
    EXPECT_TRUE(received("/refresh").empty());
    EXPECT_TRUE(log.containing("Can't subscribe to channel").empty());
    EXPECT_TRUE(log.containing("Can't execute query").empty());
}

TEST_F(ChatNetTest, TheSpotsRoomsComeFromTheMainBackend) {
    KLVChatsAPIService service(nullptr, KLVAPI::create());
    auto own = awaitSettled(service.loadChatsForSpotID("42"));
    // The description is evaluated only when the check fails, so error() is not dereferenced for a
    // fulfilled promise.
    ASSERT_TRUE(own.isFulfilled()) << own.error()->description;
    ASSERT_EQ(own.value()->size(), 1u);
    EXPECT_EQ((*own.value())[0].roomID, "chat-1");
    // Spot 43 has no room of its own, so the reply's nearby rooms are used.
    auto nearby = awaitSettled(service.loadChatsForSpotID("43"));
    ASSERT_EQ(nearby.value()->size(), 1u);
    EXPECT_EQ((*nearby.value())[0].roomID, "chat-2");
    // Counting from time 0 takes in the whole fixture chat: the same 120 messages that the paging
    // test reads as 50 + 50 + 20.
    auto count = awaitSettled(service.loadUnreadMessagesCountForChatID("chat-1", Date(0)));
    EXPECT_EQ(*count.value(), std::optional<double>(120));
}

}  // namespace
}  // namespace kelvra
