// The message list over its cache (merging, order, de-duplication, hiding) and the room loader's
// paging and hole filling.

#include <gtest/gtest.h>

#include "app/chat/klv_chat_messages_collection.h"
#include "app/chat/klv_chat_room_loader.h"
#include "chat_test_support.h"
#include "pump.h"

namespace kelvra {
namespace {

// Checks the message list, and the loader that pages it, on messages built by hand and without a
// transport. Dates are given as seconds from this base, batches go into the list, and the result
// is read back as one string in list order, while a delegate logs what the list reported. The
// loader tests put a recorder in the executor's place: queries stay open until the test settles
// them, so cursors can be checked between one page and the next.
constexpr double kT0 = 1'700'000'000;  // a whole hour

// created may be negative, -3600 being an hour before the base. An updated of 0 or less leaves the
// update date unset, so a version date has to lie after the base.
KLVChatMessage chatMsg(std::optional<std::string> id, std::optional<std::string> localId, double created,
                       double updated = 0, std::string text = "") {
    KLVChatMessage m;
    m.id = std::move(id);
    m.localId = std::move(localId);
    m.createdDate = Date(kT0 + created);
    if (updated > 0) m.updatedDate = Date(kT0 + updated);
    m.text = std::move(text);
    return m;
}

// Leaves out the two optional parts of a batch, the replied-to messages and the users.
KLVChatMessagesBatch batchOf(std::vector<KLVChatMessage> messages) { return {std::move(messages), std::nullopt, std::nullopt}; }

// All reports go into one log in the order of the calls, so comparing it checks the order between
// kinds of report too, and an extra report fails the comparison.
struct CollectionReports final : KLVChatMessagesCollectionDelegate {
    void messagesCollectionDidInsertMessages(KLVChatMessagesCollection&, const std::vector<std::string>& keys) override {
        log.push_back("insert " + joined(keys));
    }
    void messagesCollectionDidUpdateMessages(KLVChatMessagesCollection&, const std::vector<std::string>& keys) override {
        log.push_back("update " + joined(keys));
    }
    void messagesCollectionDidUpdateUsers(KLVChatMessagesCollection&, const std::vector<std::string>& ids) override {
        log.push_back("users " + joined(ids));
    }
    static std::string joined(const std::vector<std::string>& keys) {
        std::string out;
        for (const auto& k : keys) out += (out.empty() ? "" : ",") + k;
        return out;
    }
    std::vector<std::string> log;
};

// Each listed message as "key:text".
std::string listed(const KLVChatMessagesCollection& list) {
    std::string out;
    // The key is the server id once there is one and the local id before that: a pending message
    // shows as ios-A and later as 9. The key is dereferenced unchecked, so each listed message
    // needs one of the two ids.
    for (const auto& m : list.messages()) out += (out.empty() ? "" : " ") + *klvChat_messageKey(*m) + ":" + m->text.value_or("");
    return out;
}

struct ListFixture {
    ListFixture() { list->setDelegate(reports); }
    // Must stay above the list, whose initializer uses it: members are built in the order they are
    // declared.
    std::shared_ptr<KLVChatUsersCache> users = std::make_shared<KLVChatUsersCache>();
    std::shared_ptr<KLVChatMessagesCollection> list =
        std::make_shared<KLVChatMessagesCollection>(std::make_shared<KLVChatMessagesCache>(), users);
    std::shared_ptr<CollectionReports> reports = std::make_shared<CollectionReports>();
};

TEST(KLVChatMessagesCollectionTest, MergesBatchesIntoOneOrderedEntryPerMessage) {
    // The batches are added one after another to a fresh list; messages is the listing at the end,
    // and reports holds everything logged on the way.
    struct Case {
        const char* name;
        std::vector<std::vector<KLVChatMessage>> batches;
        const char* messages;
        std::vector<std::string> reports;
    };
    // The listing is sorted by creation while a report keeps the order of the batch, hence "insert
    // 2,1" beside "1:a 2:b". Copies are told apart by update date: the same date 5 reports
    // nothing, 20 over 10 is an update, and 10 after 20 is dropped. The pending message meets its
    // server copy by local id alone, 5400 seconds apart, and its key changes from ios-A to 9.
    const std::vector<Case> cases = {
        {"new messages go in creation order",
         {{chatMsg("2", "L2", 20, 0, "b"), chatMsg("1", std::nullopt, 10, 0, "a")}},
         "1:a 2:b",
         {"insert 2,1"}},
        {"a repeated page inserts and reports nothing",
         {{chatMsg("1", "L1", 10, 5, "a"), chatMsg("2", "L2", 20, 5, "b")}, {chatMsg("1", "L1", 10, 5, "a"), chatMsg("2", "L2", 20, 5, "b")}},
         "1:a 2:b",
         {"insert 1,2"}},
        {"the server copy of a pending message 90 min later is one entry, reported as an update",
         {{chatMsg(std::nullopt, "ios-A", 0, 0, "mine")}, {chatMsg("9", "ios-A", 5400, 5400, "mine on server")}},
         "9:mine on server",
         {"insert ios-A", "update 9"}},
        {"a later version replaces an earlier one",
         {{chatMsg("1", "L1", 10, 10, "old")}, {chatMsg("1", "L1", 10, 20, "new")}},
         "1:new",
         {"insert 1", "update 1"}},
        {"an older copy of a message without local id changes nothing",
         {{chatMsg("1", std::nullopt, 10, 20, "new")}, {chatMsg("1", std::nullopt, 10, 10, "old")}},
         "1:new",
         {"insert 1"}},
        {"a copy twice in one batch is one entry",
         {{chatMsg("1", "L1", 10, 0, "a"), chatMsg("1", "L1", 10, 0, "a")}},
         "1:a",
         {"insert 1"}},
    };
    for (const auto& c : cases) {
        ListFixture f;
        for (const auto& batch : c.batches) f.list->addMessagesBatch(batchOf(batch));
        EXPECT_EQ(listed(*f.list), c.messages) << c.name;
        EXPECT_EQ(f.reports->log, c.reports) << c.name;
    }
}

// An idempotency key is the sender's own: it meets only local ids, never another message's
// server id, whichever comes first.
TEST(KLVChatMessagesCollectionTest, ALocalIdEqualToAnotherMessagesServerIdIsNoMatch) {
    const auto a = chatMsg("42", "ios-a", 10, 0, "a");
    const auto b = chatMsg("7", "42", 20, 0, "b");
    // Both arrival orders, each once within a single batch and once over two, since matching
    // inside a batch and matching against stored messages must both keep the two apart.
    const std::vector<std::vector<std::vector<KLVChatMessage>>> orders = {{{a, b}}, {{a}, {b}}, {{b}, {a}}, {{b, a}}};
    for (std::size_t i = 0; i < orders.size(); ++i) {
        ListFixture f;
        for (const auto& batch : orders[i]) f.list->addMessagesBatch(batchOf(batch));
        EXPECT_EQ(listed(*f.list), "42:a 7:b") << "order " << i;
        EXPECT_EQ(f.list->messagesCache()->messageForId("42")->text, "a") << "a server id first";
        // A newer copy of either replaces only itself.
        f.list->addMessages({chatMsg("7", "42", 20, 30, "b2")});
        // The newer copy carries 42 as its local id as well, so it could be taken for the message
        // with server id 42; that one must keep its text.
        EXPECT_EQ(listed(*f.list), "42:a 7:b2") << "order " << i;
    }
}

// A message whose date could not be read sorts by arrival: after the newest dated message of its
// batch (a page keeps it among its own), or at the end when its batch has no date at all.
TEST(KLVChatMessagesCollectionTest, AMessageWithoutADateTakesItsPlaceByArrival) {
    // chatMsg always sets a creation date, so it is removed afterwards. No update date is set
    // either, which leaves the message with no date at all.
    const auto undated = [](std::string id, std::string text) {
        auto m = chatMsg(std::move(id), std::nullopt, 0, 0, std::move(text));
        m.createdDate.reset();
        return m;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<KLVChatMessage>> batches;
        const char* messages;
    };
    // In the first case u1 arrives between 1 and 2 but is listed after 2, since the newest date of
    // the whole batch counts and not the neighbour before it. In the third it takes its place from
    // the message at 10, so the one at 500 stays last.
    const std::vector<Case> cases = {
        {"after the dated ones it came with, in arrival order",
         {{chatMsg("1", std::nullopt, 10, 0, "a"), undated("u1", "x"), chatMsg("2", std::nullopt, 20, 0, "b"), undated("u2", "y")}},
         "1:a 2:b u1:x u2:y"},
        {"alone, at the end of what is listed",
         {{chatMsg("1", std::nullopt, 10, 0, "a"), chatMsg("2", std::nullopt, 20, 0, "b")}, {undated("u1", "x")}},
         "1:a 2:b u1:x"},
        {"an older page keeps it among its own",
         {{chatMsg("5", std::nullopt, 500, 0, "new")}, {chatMsg("1", std::nullopt, 10, 0, "old"), undated("u1", "x")}},
         "1:old u1:x 5:new"},
        {"a later message goes after it", {{undated("u1", "x")}, {chatMsg("1", std::nullopt, 10, 0, "a")}}, "u1:x 1:a"},
    };
    for (const auto& c : cases) {
        ListFixture f;
        for (const auto& batch : c.batches) f.list->addMessagesBatch(batchOf(batch));
        EXPECT_EQ(listed(*f.list), c.messages) << c.name;
    }
}

TEST(KLVChatMessagesCollectionTest, RepliesResolveButAreNeverListedAndNamedUsersAreAllReported) {
    ListFixture f;
    // u1 is known before the batch arrives and u2 is not; the batch names both, so both are
    // reported and u1 gets its new name.
    f.users->addUsers({KLVChatUser{"u1", std::nullopt, "Known"}});
    auto reply = chatMsg("2", std::nullopt, 20);
    reply.replyId = "1";
    reply.authorId = "u2";
    f.list->addMessagesBatch({std::vector{reply}, std::vector{chatMsg("1", std::nullopt, 10, 0, "original")},
                              std::vector{KLVChatUser{"u1", std::nullopt, "Renamed"}, KLVChatUser{"u2", std::nullopt, "New"}}});
    // The order matters: the users are announced before the message, so whoever handles the insert
    // has already heard of its author. The original that came along as a reply appears in no
    // insert report.
    EXPECT_EQ(f.reports->log, (std::vector<std::string>{"users u1,u2", "insert 2"}));
    const auto messages = f.list->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->reply()->text, "original");
    EXPECT_EQ(messages[0]->author()->name, "New");
    EXPECT_EQ(f.users->userForId("u1")->name, "Renamed");
}

TEST(KLVChatMessagesCollectionTest, AHiddenMessageLeavesAtOnceAndStaysHidden) {
    ListFixture f;
    f.list->addMessages({chatMsg("1", "L1", 10, 0, "a"), chatMsg("2", "L2", 20, 0, "b")});
    EXPECT_EQ(listed(*f.list), "1:a 2:b");  // built before hiding
    f.list->hideMessageWithId("1");
    EXPECT_EQ(listed(*f.list), "2:b");
    // A newer version of the hidden message is still taken in and reported, but must not bring it
    // back to the list.
    f.list->addMessages({chatMsg("1", "L1", 10, 30, "edited")});
    EXPECT_EQ(listed(*f.list), "2:b");
    // The first update comes from hiding and the second from the edited copy.
    EXPECT_EQ(f.reports->log, (std::vector<std::string>{"insert 1,2", "update 1", "update 1"}));

    // A sent copy of a pending message is hidden by its server id too.
    f.list->addMessages({chatMsg(std::nullopt, "ios-P", 40, 0, "p")});
    // The server copy turns the pending entry ios-P into message 3. Hiding by that id has to
    // remove the entry that began under the local id.
    f.list->addMessages({chatMsg("3", "ios-P", 9000, 0, "p")});
    f.list->hideMessageWithId("3");
    EXPECT_EQ(listed(*f.list), "2:b");
}

// --- Loader ----------------------------------------------------------------------------------------

std::vector<KLVChatMessage> serverPage(int first, int count, double createdBase = 0) {
    // Ids and creation dates rise together, oldest first: serverPage(100, 50) holds ids 100 to
    // 149, created 100 to 149 seconds after the base.
    std::vector<KLVChatMessage> page;
    for (int i = 0; i < count; ++i)
        page.push_back(chatMsg(std::to_string(first + i), std::nullopt, createdBase + first + i));
    return page;
}

struct LoaderFixture : ListFixture {
    // A test may end with a page still open, such as one asked for again after a failure. It is
    // cancelled here, while the loader and the list still exist: members are destroyed only after
    // this body.
    ~LoaderFixture() { executor->cancelPending(); }

    std::shared_ptr<chattest::QueryRecorder> executor = std::make_shared<chattest::QueryRecorder>();
    std::shared_ptr<KLVChatRoomLoader> loader = std::make_shared<KLVChatRoomLoader>("c1", executor, list);

    void answer(const std::shared_ptr<KLVChatAPIGetMessagesQuery>& query, std::vector<KLVChatMessage> page) {
        // A page counts as full when it reaches the limit asked for, and only then does the
        // response say that more follows: 50 of 50 does, 49 does not. Work this out before the
        // page is moved into the batch, which empties it.
        const bool full = page.size() >= query->cursor().limit();
        query->fulfill(std::make_shared<KLVChatAPIGetMessagesResponse>(batchOf(std::move(page)), full));
        pump();
    }
    // Holds the pages asked for in both directions, in the order of the requests, so an index
    // stands for the nth request of the test.
    std::vector<std::shared_ptr<KLVChatAPIGetMessagesQuery>> pages() const {
        return executor->of<KLVChatAPIGetMessagesQuery>();
    }
};

TEST(KLVChatRoomLoaderTest, PagesBackwardsUntilAPageIsNotFull) {
    LoaderFixture f;
    auto first = f.loader->loadPrevPage();
    ASSERT_TRUE(first);
    EXPECT_FALSE(f.loader->loadPrevPage()) << "a page is loading";
    ASSERT_EQ(f.pages().size(), 1u);
    EXPECT_EQ(f.pages()[0]->cursor(), KLVChatAPICursor::zeroCursor());

    f.answer(f.pages()[0], serverPage(100, 50));
    EXPECT_TRUE(first->isFulfilled());
    // The next page starts before the oldest message received, so the cursor names id 100 and not
    // 149.
    EXPECT_EQ(f.loader->prevCursor(), KLVChatAPICursor::cursorWithBeforeMessageId("100"));

    ASSERT_TRUE(f.loader->loadPrevPage());
    ASSERT_EQ(f.pages().size(), 2u);
    EXPECT_EQ(f.pages()[1]->cursor(), KLVChatAPICursor::cursorWithBeforeMessageId("100"));
    // Ids 51 to 99 are 49 messages, one short of the limit. That ends the history: the cursor goes
    // away, further calls return nothing and send no query, and the list holds 50 + 49 = 99.
    f.answer(f.pages()[1], serverPage(51, 49));
    EXPECT_FALSE(f.loader->prevCursor());
    EXPECT_FALSE(f.loader->loadPrevPage());
    EXPECT_EQ(f.pages().size(), 2u);
    EXPECT_EQ(f.list->messages().size(), 99u);
}

TEST(KLVChatRoomLoaderTest, TheCursorSkipsOlderPendingMessagesAndSurvivesAFailure) {
    LoaderFixture f;
    // The oldest entry in the list is a pending message without a server id. The cursor must pass
    // over it to 100, since the server could not page before an id it never gave out.
    f.list->addMessages({chatMsg(std::nullopt, "ios-old", -3600, 0, "unsent")});
    f.loader->loadPrevPage();
    f.answer(f.pages()[0], serverPage(100, 50));
    EXPECT_EQ(f.loader->prevCursor(), KLVChatAPICursor::cursorWithBeforeMessageId("100"));

    auto failing = f.loader->loadPrevPage();
    f.pages()[1]->reject(Error::make("test", 1, "offline"));
    pump();
    EXPECT_TRUE(failing->isRejected());
    // A failed page must neither move nor clear the cursor, or the messages before 100 would be
    // skipped for good.
    EXPECT_EQ(f.loader->prevCursor(), KLVChatAPICursor::cursorWithBeforeMessageId("100"));
    EXPECT_TRUE(f.loader->loadPrevPage()) << "the same page can be asked for again";
}

// A page none of whose elements is a message leaves an empty room nothing to show: it fails, so
// the room shows its error and RETRY, which asks for the same page. In a room with messages it
// ends the history instead.
TEST(KLVChatRoomLoaderTest, APageWithNothingReadableFailsAnEmptyRoomAndEndsTheHistoryOfAnother) {
    LoaderFixture f;
    auto page = f.loader->loadPrevPage();
    ASSERT_TRUE(page);
    // The response holds no message although it says that more follows, and it counts 5000
    // elements that were none.
    f.pages()[0]->fulfill(std::make_shared<KLVChatAPIGetMessagesResponse>(KLVChatMessagesBatch{}, true, 5000));
    pump();
    ASSERT_TRUE(page->isRejected());
    EXPECT_EQ(page->error()->userInfo["descriptionForUser"], "cant_parse_server_response");
    // The cursor stays at the start, so trying again asks for the first page and not for something
    // before a message that never came.
    EXPECT_EQ(f.loader->prevCursor(), KLVChatAPICursor::zeroCursor());

    ASSERT_TRUE(f.loader->loadPrevPage());
    f.answer(f.pages()[1], serverPage(100, 50));
    auto older = f.loader->loadPrevPage();
    ASSERT_TRUE(older);
    // The same kind of response as the first, but now the list has 50 messages to show: the page
    // is fulfilled, and the claim that more follows is overruled.
    f.pages()[2]->fulfill(std::make_shared<KLVChatAPIGetMessagesResponse>(KLVChatMessagesBatch{}, true, 50));
    pump();
    EXPECT_TRUE(older->isFulfilled());
    EXPECT_EQ(f.list->messages().size(), 50u);
    EXPECT_FALSE(f.loader->prevCursor()) << "nothing older came: the same page would come again";
}

TEST(KLVChatRoomLoaderTest, TheHoleIsFetchedAfterTheNewestServerMessageUntilAPageIsNotFull) {
    LoaderFixture f;
    // The hole is asked for after a server id. An empty list has none, and neither has one that
    // holds only a pending message, so both calls send nothing.
    f.loader->loadHole();
    f.list->addMessages({chatMsg(std::nullopt, "ios-1", 10)});
    f.loader->loadHole();
    EXPECT_TRUE(f.pages().empty()) << "nothing to fetch after";

    f.list->addMessages(serverPage(1, 3));
    f.loader->loadHole();
    f.loader->loadHole();  // one at a time
    ASSERT_EQ(f.pages().size(), 1u);
    // The pending message at 10 is newer than all three server messages, yet the cursor names 3,
    // the newest with a server id.
    EXPECT_EQ(f.pages()[0]->cursor(), KLVChatAPICursor::cursorWithAfterMessageId("3"));
    // Ids 4 to 53 fill the page, so the loader asks for the next one, after 53, without another
    // call to loadHole. The two messages that follow are fewer than the limit and end the chain.
    f.answer(f.pages()[0], serverPage(4, 50));
    ASSERT_EQ(f.pages().size(), 2u);
    EXPECT_EQ(f.pages()[1]->cursor(), KLVChatAPICursor::cursorWithAfterMessageId("53"));
    f.answer(f.pages()[1], serverPage(54, 2));
    EXPECT_EQ(f.pages().size(), 2u);
    EXPECT_EQ(f.list->messages().back()->id, "55");

    f.loader->loadHole();
    f.pages()[2]->reject(Error::make("test", 1, "offline"));
    pump();
    // A failure must clear the loading state; since only one fetch runs at a time, the hole could
    // otherwise never be asked for again.
    EXPECT_FALSE(f.loader->loadingHole());
}

}  // namespace
}  // namespace kelvra
