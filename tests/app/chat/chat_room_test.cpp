// The chat room over scripted queries, a recording channel and a real store of unsent messages.

#include <algorithm>

#include <gtest/gtest.h>

#include "app/chat/klv_chat_room.h"
#include "chat_test_support.h"
#include "pump.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Writes the room's outgoing calls as text lines into `log`, so a test can check both what was
// sent and how often. It never calls its targets on its own: tests play the server by calling the
// room's delegate methods directly.
class RecordingSocket final : public KLVChatSocketI {
public:
    void addTarget(const std::shared_ptr<KLVChatSocketDelegate>& target) override { targets.addTarget(target); }
    void removeTarget(const KLVChatSocketDelegate* target) override { targets.removeTarget(target); }
    void subscribeForChat(const std::optional<std::string>& chatId) override { log.push_back("subscribe " + chatId.value_or("")); }
    void unsubscribeFromChat(const std::optional<std::string>& chatId) override {
        log.push_back("unsubscribe " + chatId.value_or(""));
    }
    void sendUserIsTyping(const std::optional<KLVChatUser>& user, const std::optional<std::string>& chatId) override {
        log.push_back("typing " + (user ? user->id : std::string("-")) + " " + chatId.value_or(""));
    }
    // Fixed at 1, the state the real service reports once a connection is established. Changes of
    // state reach a room only when a test calls didChangeConnectionState.
    unsigned connectionState() const override { return 1; }
    // Compares whole entries, so "typing - c1" and "typing me-1 c1" are counted apart.
    long count(const std::string& entry) const { return std::count(log.begin(), log.end(), entry); }

    KLVMultidelegateProxy<KLVChatSocketDelegate> targets;
    std::vector<std::string> log;
};

// Holds the blocks that rooms register and runs them when a test says so. Nothing is ever removed,
// so a block can run after its room is gone, and NetworkBackLoadsTheFirstPageOnlyIntoAnEmptyList
// depends on that.
class ManualReachability final : public KLVReachabilityI {
public:
    void addReachableBlock(Block block) override { reachable.push_back(std::move(block)); }
    void addUnreachableBlock(Block) override {}
    int status() const override { return 2; }
    void becomeReachable() {
        for (auto& block : reachable) block(*this);
    }
    std::vector<Block> reachable;
};

// Flattens events to short strings so that a test can compare a whole sequence at once. An event
// of a type not matched here leaves no entry.
struct EventLog final : KLVChatRoomEventsObserver {
    void didNewEvent(const KLVChatEventRef& event) override {
        if (auto m = std::dynamic_pointer_cast<const KLVChatNewMessageEvent>(event)) {
            std::string keys;
            // Joins the ids with commas and no trailing one: ids 5 and 6 give "messages 5,6".
            for (const auto& k : m->messageIds()) keys += (keys.empty() ? "" : ",") + k;
            entries.push_back("messages " + keys);
        } else if (auto info = std::dynamic_pointer_cast<const KLVChatUpdateChatInfoEvent>(event)) {
            entries.push_back(info->chatInfo().isMuted ? "info muted" : "info unmuted");
        } else if (auto typing = std::dynamic_pointer_cast<const KLVChatUpdateUserTypingEvent>(event)) {
            entries.push_back("typing " + std::to_string(typing->usersTyping().size()));
        } else if (auto failed = std::dynamic_pointer_cast<const KLVChatSendFailedEvent>(event)) {
            entries.push_back((failed->isRefused() ? "send refused " : "send failed ") + failed->message().localId.value_or(""));
        }
    }
    std::vector<std::string> entries;
};

// Builds the server's answer to a send from the pending message itself; only the id and the two
// dates are set anew. The pending message must have a createdDate, because it is dereferenced
// without a check. One created at 1000 s comes back dated 6400 s.
KLVChatResponseRef sentReply(const KLVChatMessage& pending, const std::string& serverId) {
    KLVChatMessage copy(pending);
    copy.id = serverId;
    copy.createdDate = Date(pending.createdDate->seconds + 5400);  // the server's clock, 90 min apart
    copy.updatedDate = copy.createdDate;
    return std::make_shared<KHDChatAPISendMessageResponse>(KLVChatMessagesBatch{std::vector{copy}, std::nullopt, std::nullopt});
}

// Everything a room needs, shared by all rooms made from one fixture, so a second room sees what
// the first one left in the store. Member order matters: the clock is built first and destroyed
// last, and the directory is built before the store whose file lies in it.
struct RoomFixture {
    // Runs before any member is destroyed, so queries still waiting are cancelled while the store,
    // cache and clock exist.
    ~RoomFixture() { executor->cancelPending(); }

    testing::ScopedVirtualClock clock;
    testing::TempDir dir{"kelvra-chat-room"};
    std::shared_ptr<chattest::QueryRecorder> executor = std::make_shared<chattest::QueryRecorder>();
    std::shared_ptr<RecordingSocket> socket = std::make_shared<RecordingSocket>();
    std::shared_ptr<ManualReachability> reachability = std::make_shared<ManualReachability>();
    std::shared_ptr<KLVChatMessagesStorage> storage = std::make_shared<KLVChatMessagesStorage>(dir / "klvChat.realm");
    std::shared_ptr<KLVChatUsersCache> users = std::make_shared<KLVChatUsersCache>();
    // Empty until a test sets it. Rooms read it through a lambda at the time they ask, so a change
    // also reaches rooms already made.
    std::optional<KLVChatUser> me;
    std::shared_ptr<EventLog> events = std::make_shared<EventLog>();

    // The lambda keeps a pointer to this fixture, so the fixture must stay where it is and outlive
    // its rooms. All rooms report to the same `events`, which therefore mixes the entries of
    // successive rooms.
    std::shared_ptr<KLVChatRoom> makeRoom(const std::string& chatId = "c1") {
        auto room = KLVChatRoom::create(
            chatId, {executor, socket, reachability, storage, users,
                     std::make_shared<KLVChatMeUserSourceDefault>([this] { return me; })});
        room->addObserver(events);
        return room;
    }
    void answerChatInfo(bool muted) {
        for (const auto& q : executor->pending<KLVChatAPIChatInfoQuery>())
            q->fulfill(std::make_shared<KLVChatAPIChatInfoResponse>(KLVChatInfo{q->chatId(), "T", {}, 3, muted}));
        pump();
    }
    template <typename Q>
    void failAll() {
        // Only queries not yet answered are rejected, so a second call after a resend hits the new
        // query and not the one that failed before.
        for (const auto& q : executor->pending<Q>()) q->reject(Error::make("test", 500, "refused"));
        pump();
    }
};

// The flip needs chat information to act on. The expected entries follow the steps: the answer
// gives "info unmuted", the second toggle "info muted" at once, and the refusal "info unmuted"
// again.
TEST(KLVChatRoomTest, MuteFlipsAtOnceOnlyWithChatInfoAndBackWhenRefused) {
    RoomFixture f;
    auto room = f.makeRoom();
    room->toggleMute();
    EXPECT_TRUE(f.events->entries.empty()) << "no chat information yet: only the request";
    EXPECT_EQ(f.executor->of<KLVChatAPIToggleMuteQuery>().size(), 1u);

    f.answerChatInfo(false);
    room->toggleMute();
    EXPECT_TRUE(room->chatInfo()->isMuted);
    // Nothing has answered the first toggle's request either, and it was made before there was
    // anything to flip. Whatever becomes of it, the final list allows just one step back.
    f.failAll<KLVChatAPIToggleMuteQuery>();
    EXPECT_FALSE(room->chatInfo()->isMuted);
    EXPECT_EQ(f.events->entries, (std::vector<std::string>{"info unmuted", "info muted", "info unmuted"}));
}

// Two rooms over one store stand for two runs of the app. The message fails twice in the first
// room, is picked up by the second and leaves the store once the server has answered.
TEST(KLVChatRoomTest, AStoredPendingMessageIsSentAgainByTheNextRoomWithTheSameKey) {
    RoomFixture f;
    auto message = KLVChatMessage::messageWithText("hello");
    {
        // The inner scope ends the first room's life before the second is made, which is also what
        // triggers its unsubscribe.
        auto room = f.makeRoom();
        room->sendMessage(message);
        ASSERT_EQ(room->messages().size(), 1u);
        EXPECT_FALSE(room->messages()[0]->authorId) << "sent before me was loaded";
        f.failAll<KLVChatAPISendMessageQuery>();
        // The same message with the same localId: it must replace its stored copy and not add
        // another.
        room->sendMessage(message);
        f.failAll<KLVChatAPISendMessageQuery>();
        EXPECT_EQ(f.storage->messagesForChatId("c1").size(), 1u) << "two failures, one stored copy";
    }
    EXPECT_TRUE(f.socket->count("unsubscribe c1"));

    // Set before the room is made, because making the room already sends the stored message, and
    // the author has to be filled in by then.
    f.me = KLVChatUser{"me-1"};
    auto room = f.makeRoom();  // as after a restart
    // Nobody called sendMessage on this room, so the query comes from its creation. `pending`
    // leaves out the two rejected sends, which `of` would still count.
    const auto resent = f.executor->pending<KLVChatAPISendMessageQuery>();
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(resent[0]->message().localId, message.localId);
    EXPECT_EQ(resent[0]->message().authorId, "me-1");
    ASSERT_EQ(room->messages().size(), 1u);

    resent[0]->fulfill(sentReply(resent[0]->message(), "900"));
    pump();
    EXPECT_TRUE(f.storage->messagesForChatId("c1").empty());
    // Still one entry: the answered message takes the place of the pending one, now under the
    // server's id.
    ASSERT_EQ(room->messages().size(), 1u);
    EXPECT_EQ(room->messages()[0]->id, "900");
    EXPECT_EQ(f.events->entries.back(), "messages 900");
}

// A photo is uploaded first and sent afterwards, so a failed upload means that no send query is
// ever made. The message stays visible in this room, but with an empty store a later room has
// nothing to pick up.
TEST(KLVChatRoomTest, APhotoWhoseUploadFailsStaysPendingAndIsNotStored) {
    RoomFixture f;
    auto room = f.makeRoom();
    room->sendMessage(KLVChatMessage::messageWithImage(Image::withColor(Color(1, 0, 0, 1), Size(4, 4))));
    f.failAll<KLVChatAPIUploadFileQuery>();
    EXPECT_EQ(room->messages().size(), 1u);
    EXPECT_TRUE(f.executor->of<KLVChatAPISendMessageQuery>().empty());
    EXPECT_TRUE(f.storage->messagesForChatId("c1").empty());
}

// Refused tokens and server faults keep the message for another try; a message the server refuses
// for good (too large, invalid) leaves the store and the list, and no later room sends it again.
TEST(KLVChatRoomTest, AFailedSendIsReportedAndKeptOnlyWhileSendingAgainCanHelp) {
    struct Case {
        long code;
        bool refused;
    };
    for (const auto& c : {Case{401, false}, Case{500, false}, Case{413, true}, Case{422, true}}) {
        SCOPED_TRACE(c.code);
        // A new fixture for each code, so that neither stored messages nor events carry over from
        // the case before.
        RoomFixture f;
        const auto message = KLVChatMessage::messageWithText("code " + std::to_string(c.code));
        {
            auto room = f.makeRoom();
            room->sendMessage(message);
            for (const auto& q : f.executor->pending<KLVChatAPISendMessageQuery>())
                q->reject(klvChat_errorWithCode(c.code, "no"));
            pump();
            EXPECT_EQ(f.events->entries.back(), (c.refused ? "send refused " : "send failed ") + *message.localId);
            EXPECT_EQ(room->messages().size(), c.refused ? 0u : 1u);
            EXPECT_EQ(room->failedMessages().size(), c.refused ? 0u : 1u);
            EXPECT_EQ(f.storage->messagesForChatId("c1").size(), c.refused ? 0u : 1u);
        }
        // `of` also counts answered queries, so the first room's send has to be cleared away.
        // Otherwise code 500 would give 2 instead of the 1 send made by the new room.
        f.executor->cancelPending();
        f.executor->queries.clear();
        auto room = f.makeRoom();
        EXPECT_EQ(f.executor->of<KLVChatAPISendMessageQuery>().size(), c.refused ? 0u : 1u);
        EXPECT_EQ(room->messages().size(), c.refused ? 0u : 1u);
    }
}

// Three messages fail at different stages: the text at sending, one photo at its upload, and the
// other photo at sending after a good upload. Sending again must resume each at the stage where it
// failed.
TEST(KLVChatRoomTest, FailedTextsAndPhotosAreSentAgainOnRequestAndAnUploadedPhotoIsNotUploadedTwice) {
    RoomFixture f;
    auto room = f.makeRoom();
    const auto text = KLVChatMessage::messageWithText("again");
    const auto photo = KLVChatMessage::messageWithImage(Image::withColor(Color(1, 0, 0, 1), Size(4, 4)));
    const auto uploaded = KLVChatMessage::messageWithImage(Image::withColor(Color(0, 1, 0, 1), Size(4, 4)));
    room->sendMessage(text);
    room->sendMessage(photo);
    room->sendMessage(uploaded);
    // Only the photos need an upload, in the order they were sent, so index 1 is the message
    // called `uploaded`.
    const auto firstUploads = f.executor->pending<KLVChatAPIUploadFileQuery>();
    ASSERT_EQ(firstUploads.size(), 2u);
    firstUploads[1]->fulfill(std::make_shared<KLVChatAPIUploadFileResponse>(
        KLVChatMessageImageAttachment::attachWithId("file-1", uploaded.attachments[0].previewImage,
                                                    uploaded.attachments[0].originalImage)));
    // Lets the finished upload lead to its send query. It has to exist before the sends are
    // rejected below, or this photo would not count as failed.
    pump();
    f.failAll<KLVChatAPIUploadFileQuery>();
    f.failAll<KLVChatAPISendMessageQuery>();
    EXPECT_EQ(std::count_if(f.events->entries.begin(), f.events->entries.end(),
                            [](const std::string& e) { return e.starts_with("send failed "); }),
              3);
    ASSERT_EQ(room->failedMessages().size(), 3u);
    EXPECT_EQ(room->messages().size(), 3u) << "all three still shown as pending";

    // Counts answered uploads too: 2 before the resend and 3 after it.
    const auto uploadsBefore = f.executor->of<KLVChatAPIUploadFileQuery>().size();
    room->resendFailedMessages();
    EXPECT_TRUE(room->failedMessages().empty());
    EXPECT_EQ(f.executor->of<KLVChatAPIUploadFileQuery>().size(), uploadsBefore + 1) << "only the photo never uploaded";
    // Two sends and not three, since the photo that was never uploaded is waiting for its upload
    // again. The order is that of the first sending.
    const auto sends = f.executor->pending<KLVChatAPISendMessageQuery>();
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0]->message().localId, text.localId);
    EXPECT_EQ(sends[1]->message().localId, uploaded.localId);
    EXPECT_EQ(sends[1]->message().attachments.at(0).id, "file-1");
    sends[0]->fulfill(sentReply(sends[0]->message(), "901"));
    pump();
    // The sent text stays in the list as a normal message, so the size does not drop. Its stored
    // copy goes, and the photo without an upload was never stored, which leaves one.
    EXPECT_EQ(room->messages().size(), 3u);
    EXPECT_EQ(f.storage->messagesForChatId("c1").size(), 1u) << "the uploaded photo waits for its answer";
}

// The first half gives the room another chat's input and a reconnection with an empty list, and
// expects no reaction. The second half repeats the steps for its own chat and expects both events
// and one query.
TEST(KLVChatRoomTest, TakesOnlyItsOwnChatsInputAndFillsTheHoleOnReconnection) {
    RoomFixture f;
    auto room = f.makeRoom();
    KLVChatMessage theirs;
    theirs.id = "5";
    theirs.createdDate = Date(100);
    const KLVChatMessagesBatch batch{std::vector{theirs}, std::nullopt, std::nullopt};
    f.users->addUsers({KLVChatUser{"u2", std::nullopt, "Bea"}});

    room->didReceiveMessages(batch, "other");
    room->didReceiveUserTyping(KLVChatUser{"u2"}, "other");
    room->didChangeConnectionState(0, 1);
    EXPECT_TRUE(room->messages().empty());
    EXPECT_TRUE(f.events->entries.empty());
    EXPECT_TRUE(f.executor->of<KLVChatAPIGetMessagesQuery>().empty()) << "nothing to fill in an empty list";

    room->didReceiveMessages(batch, "c1");
    room->didReceiveUserTyping(KLVChatUser{"u2"}, "c1");
    // Only the step from 0 to 1 may ask for messages; losing the connection must not, or there
    // would be two queries.
    room->didChangeConnectionState(1, 0);
    room->didChangeConnectionState(0, 1);
    EXPECT_EQ(f.events->entries, (std::vector<std::string>{"messages 5", "typing 1"}));
    const auto holes = f.executor->of<KLVChatAPIGetMessagesQuery>();
    ASSERT_EQ(holes.size(), 1u);
    // The query starts after the last message the room holds, so it asks for what was missed while
    // disconnected and not for the whole chat.
    EXPECT_EQ(holes[0]->cursor(), KLVChatAPICursor::cursorWithAfterMessageId("5"));
}

TEST(KLVChatRoomTest, NetworkBackLoadsTheFirstPageOnlyIntoAnEmptyList) {
    RoomFixture f;
    auto room = f.makeRoom();
    f.reachability->becomeReachable();
    pump();
    // Making the room loads no messages by itself, so this one query comes from the reachability
    // block.
    ASSERT_EQ(f.executor->of<KLVChatAPIGetMessagesQuery>().size(), 1u);
    room.reset();
    f.reachability->becomeReachable();  // the room is gone: the block does nothing
    pump();
    EXPECT_EQ(f.executor->of<KLVChatAPIGetMessagesQuery>().size(), 1u);
}

// The message disappears before any answer, as the first check runs without a pump, and a failed
// report does not bring it back. Receiving it had already logged "messages 5", and the last entry
// must still read so after the failure.
TEST(KLVChatRoomTest, AReportedMessageIsHiddenAtOnceEvenWhenTheReportFails) {
    RoomFixture f;
    auto room = f.makeRoom();
    KLVChatMessage theirs;
    theirs.id = "5";
    room->didReceiveMessages({std::vector{theirs}, std::nullopt, std::nullopt}, "c1");
    room->abuseMessage("5");
    EXPECT_TRUE(room->messages().empty());
    f.failAll<KLVChatAPIAbuseMessageQuery>();
    EXPECT_TRUE(room->messages().empty());
    EXPECT_EQ(f.events->entries.back(), "messages 5");
}

// With an own user, one notice goes out at once and then one each 5 s: at 0, 5 and 10 s, which
// makes the 3 expected below. Without one, a single notice goes out and no repeat is started.
TEST(KLVChatRoomTest, TypingRepeatsEveryFiveSecondsAndARoomLeftMidTypingIsReleased) {
    RoomFixture f;
    auto room = f.makeRoom();
    room->sendUserDidStartTyping();
    EXPECT_FALSE(room->isTyping()) << "no repeats without an own user";
    EXPECT_EQ(f.socket->count("typing - c1"), 1);

    f.me = KLVChatUser{"me-1"};
    room->sendUserDidStartTyping();
    for (int i = 0; i < 2; ++i) {
        f.clock.advance(5);
        pump();
    }
    EXPECT_EQ(f.socket->count("typing me-1 c1"), 3);

    std::weak_ptr<KLVChatRoom> weak = room;
    room.reset();
    // The repeat must not keep the room alive. If it held a strong reference, the room would never
    // unsubscribe and would go on sending typing notices.
    EXPECT_TRUE(weak.expired());
    // Long enough for four more repeats, had the timer survived the room.
    f.clock.advance(20);
    pump();
    EXPECT_EQ(f.socket->count("typing me-1 c1"), 3);
    EXPECT_EQ(f.socket->count("unsubscribe c1"), 1);
}

}  // namespace
}  // namespace kelvra
