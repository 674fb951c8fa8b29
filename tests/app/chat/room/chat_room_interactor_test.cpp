// The room interactor over a real room with scripted queries: what it reports to the presenter and
// what it asks of the room.

#include <gtest/gtest.h>

#include "../chat_test_support.h"
#include "app/chat/room/klv_chat_room_interactor.h"
#include "pump.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// One line per report: "messages <ids>", "info muted|unmuted <total>", "typing <n>", "fail <text>",
// "not sent|refused <message text> <error>".
struct InteractorReportLog final : KLVChatRoomInteractorOutput {
    void didLoadMessages(const std::vector<KLVChatMessagePtr>& messages) override {
        std::string ids;
        // Uses the server's id if there is one, else the local id, so a message still waiting to
        // be sent can be recognised in the log too.
        for (const auto& m : messages) ids += (ids.empty() ? "" : ",") + m->id.value_or(m->localId.value_or("?"));
        entries.push_back("messages " + ids);
    }
    void didUpdateChatInfo(const KLVChatInfo& info) override {
        entries.push_back(std::string(info.isMuted ? "info muted " : "info unmuted ") + std::to_string(info.totalUsers));
    }
    void didUpdateTypingUsers(const std::vector<KLVChatUser>& users) override {
        entries.push_back("typing " + std::to_string(users.size()));
    }
    void didFailLoadingMessagesWithError(const Error& error) override { entries.push_back("fail " + error.description); }
    void didFailSendingMessage(const KLVChatMessage& message, const Error& error, bool refused) override {
        entries.push_back((refused ? "refused " : "not sent ") + message.text.value_or("") + " " + error.description);
    }
    // Kept in order of arrival. Tests compare the whole list or its size, so an extra report fails
    // them just as a missing one does.
    std::vector<std::string> entries;
};

// Only roomWithRoomID does real work: it builds a real room on the scripted services. Each call
// makes a new room, so tests reach the one in use through the interactor.
class InteractorChatFacade final : public KLVChatI {
public:
    std::shared_ptr<KLVChatRoom> roomWithRoomID(const std::string& chatId) override {
        return KLVChatRoom::create(chatId, services);
    }
    Promise<std::optional<std::int64_t>> getUnreadMessagesForChat(const std::string&) override { return {}; }
    void reloginAndUpdateMe() override {}
    std::optional<KLVChatUser> me() const override { return std::nullopt; }
    KLVChatRoom::Services services;
};

// Ids and dates rise together, one second per message, so sorting by either gives the same order.
// A first id of 100 and a count of 50 gives 100 to 149.
std::vector<KLVChatMessage> interactorServerPage(int first, int count) {
    std::vector<KLVChatMessage> page;
    for (int i = 0; i < count; ++i) {
        KLVChatMessage m;
        m.id = std::to_string(first + i);
        m.createdDate = Date(1'700'000'000.0 + first + i);
        m.text = "t";
        page.push_back(m);
    }
    return page;
}

// Members are destroyed in reverse order, so the interactor, facade and storage are gone before
// the temporary directory that holds the storage file.
struct InteractorFixture {
    testing::ScopedVirtualClock clock;
    testing::TempDir dir{"kelvra-chat-interactor"};
    std::shared_ptr<chattest::QueryRecorder> executor = std::make_shared<chattest::QueryRecorder>();
    std::shared_ptr<KLVChatMessagesStorage> storage = std::make_shared<KLVChatMessagesStorage>(dir / "klvChat.realm");
    std::shared_ptr<InteractorChatFacade> facade = std::make_shared<InteractorChatFacade>();
    std::shared_ptr<InteractorReportLog> output = std::make_shared<InteractorReportLog>();
    std::shared_ptr<KLVChatRoomInteractor> interactor = std::make_shared<KLVChatRoomInteractor>();

    InteractorFixture() {
        // Filled in by position. The services have to be in place before a chat is configured,
        // because the facade passes them to the room it creates then.
        facade->services = {executor, nullptr, nullptr, storage, std::make_shared<KLVChatUsersCache>(),
                            std::make_shared<KLVChatMeUserSourceDefault>([] { return std::nullopt; })};
        interactor->setChatService(facade);
        // Has to be set before configuring, which can report stored messages right away.
        interactor->setOutput(output);
    }
    // Lists page requests in the order they were made. Answered ones stay in the list, so an index
    // keeps its meaning and the size counts all requests so far.
    std::vector<std::shared_ptr<KLVChatAPIGetMessagesQuery>> pages() const {
        return executor->of<KLVChatAPIGetMessagesQuery>();
    }
    void answerPage(std::size_t index, std::vector<KLVChatMessage> page) {
        // Worked out before the page is moved into the response below, which would leave it
        // without a size to rely on. An empty page counts as not full, which is how a test ends
        // the history.
        const bool full = page.size() >= pages().at(index)->cursor().limit();
        pages().at(index)->fulfill(std::make_shared<KLVChatAPIGetMessagesResponse>(
            KLVChatMessagesBatch{std::move(page), std::nullopt, std::nullopt}, full));
        pump();
    }
};

TEST(KLVChatRoomInteractorTest, ConfiguringJoinsTheRoomAndReportsStoredPendingMessagesAtOnce) {
    InteractorFixture f;
    auto pending = KLVChatMessage::messageWithText("sent while offline");
    // Saved before configuring, as if left over from an earlier run.
    f.storage->saveMessage(pending, "c1");

    f.interactor->configureWithChatId("c1");
    ASSERT_TRUE(f.interactor->room());
    EXPECT_EQ(f.interactor->room()->chatId(), "c1");
    EXPECT_EQ(f.executor->of<KLVChatAPIJoinQuery>().size(), 1u);
    EXPECT_TRUE(f.pages().empty()) << "no page was asked for";
    // There was no pump(), so the report came from within configureWithChatId itself. The message
    // has no server id yet and is listed by its local one.
    EXPECT_EQ(f.output->entries, std::vector<std::string>{"messages " + *pending.localId});
}

TEST(KLVChatRoomInteractorTest, PagesReportTheWholeListFailuresAndNothingWhenNothingChanged) {
    InteractorFixture f;
    f.interactor->configureWithChatId("c1");

    f.interactor->loadPrevPage();
    ASSERT_EQ(f.pages().size(), 1u);
    // Only the error's description reaches the log, so the code 500 does not show in the expected
    // entry.
    f.pages()[0]->reject(Error::make("test", 500, "refused"));
    pump();
    EXPECT_EQ(f.output->entries, std::vector<std::string>{"fail refused"});

    f.interactor->loadPrevPage();
    ASSERT_EQ(f.pages().size(), 2u) << "the failed page can be asked for again";
    f.answerPage(1, interactorServerPage(100, 50));
    // Entries pile up: the failure is still the first one, and a size of 2 means the page added
    // exactly one report.
    ASSERT_EQ(f.output->entries.size(), 2u);
    EXPECT_TRUE(f.output->entries[1].starts_with("messages 100,101,")) << f.output->entries[1];

    f.interactor->loadPrevPage();
    ASSERT_EQ(f.pages().size(), 3u);
    f.answerPage(2, {});
    EXPECT_EQ(f.output->entries.size(), 2u) << "an empty last page reports nothing";

    f.interactor->loadPrevPage();
    EXPECT_EQ(f.pages().size(), 3u) << "history is over: no request";
    EXPECT_EQ(f.output->entries.size(), 2u);
}

TEST(KLVChatRoomInteractorTest, ChatInfoAndTypingReportsCarryTheRoomsStateAndMuteFlipsAtOnce) {
    InteractorFixture f;
    f.interactor->configureWithChatId("c1");
    EXPECT_FALSE(f.interactor->chatInfo());

    // Answers however many requests are waiting, so the test does not depend on how often the room
    // asks.
    for (const auto& q : f.executor->pending<KLVChatAPIChatInfoQuery>())
        q->fulfill(std::make_shared<KLVChatAPIChatInfoResponse>(KLVChatInfo{q->chatId(), "Beach", {}, 7, false}));
    pump();
    f.interactor->toggleMute();
    // The mute request has not been answered and there was no pump() after the toggle, so the
    // second entry shows the room changing its own state first.
    EXPECT_EQ(f.output->entries, (std::vector<std::string>{"info unmuted 7", "info muted 7"}));
    EXPECT_TRUE(f.interactor->chatInfo()->isMuted);
    EXPECT_EQ(f.executor->of<KLVChatAPIToggleMuteQuery>().size(), 1u);

    f.interactor->room()->didReceiveUserTyping(KLVChatUser{"c-ann", "app-ann", "Ann", std::nullopt, std::nullopt}, "c1");
    EXPECT_EQ(f.output->entries.back(), "typing 1");
    EXPECT_EQ(f.interactor->typingUsers().size(), 1u);
}

// Reporting after each message would build lists of 1, 2, up to 2000 entries, about two million
// ids for one burst. Collecting them until the next turn builds 2000.
TEST(KLVChatRoomInteractorTest, ABurstOfMessagesIsReportedAsOneListOnTheNextTurn) {
    InteractorFixture f;
    f.interactor->configureWithChatId("c1");
    for (int i = 0; i < 2000; ++i) {
        auto page = interactorServerPage(i, 1);
        f.interactor->room()->didReceiveMessages(KLVChatMessagesBatch{page, std::nullopt, std::nullopt}, "c1");
    }
    EXPECT_TRUE(f.output->entries.empty()) << "nothing rebuilt per message";
    pump();
    ASSERT_EQ(f.output->entries.size(), 1u);
    // The last batches have to be in the one report, in order; a list built at the first message
    // would miss them.
    EXPECT_TRUE(f.output->entries[0].ends_with(",1998,1999")) << f.output->entries[0].substr(0, 40);
}

TEST(KLVChatRoomInteractorTest, CommandsReachTheRoom) {
    InteractorFixture f;
    f.interactor->loadPrevPage();  // no room yet: nothing happens
    f.interactor->configureWithChatId("c1");

    f.interactor->sendMessage(KLVChatMessage::messageWithText("hi"));
    pump();
    EXPECT_EQ(f.executor->of<KLVChatAPISendMessageQuery>().size(), 1u);
    ASSERT_EQ(f.interactor->room()->messages().size(), 1u);
    EXPECT_EQ(f.output->entries.back(), "messages " + *f.interactor->room()->messages()[0]->localId)
        << "the pending message is reported through the room's message event";

    // This error is logged as "not sent", not "refused", and the message stays with the room, so
    // the resend below has something to send.
    f.executor->of<KLVChatAPISendMessageQuery>()[0]->reject(klvChat_errorWithCode(401, "Unauthenticated."));
    pump();
    EXPECT_EQ(f.output->entries.back(), "not sent hi Unauthenticated.");
    f.interactor->resendFailedMessages();
    EXPECT_EQ(f.executor->of<KLVChatAPISendMessageQuery>().size(), 2u);

    // The message never got a server id, so the local one has to be enough to report it.
    f.interactor->abuseMessage(*f.interactor->room()->messages()[0]->localId);
    EXPECT_EQ(f.executor->of<KLVChatAPIAbuseMessageQuery>().size(), 1u);

    f.interactor->leave();
    EXPECT_EQ(f.executor->of<KLVChatAPILeaveQuery>().size(), 1u);
}

}  // namespace
}  // namespace kelvra
