// The chat REST executor: width, holding, error replies, 401 renewal and retry, settling.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/chat/klv_chat_executor.h"
#include "app/chat/klv_chat_queries.h"
#include "app/chat/klv_chat_room_loader.h"
#include "chat_test_support.h"

namespace kelvra {
namespace {

using nlohmann::json;

// Runs chat queries through the web executor on a transport that records each request, and checks
// what is sent and how each query settles. The fixture stores a token pair and builds the
// executor; run() attaches recording blocks and hands the query over, and settle() waits until
// those blocks have had their turn. Tests either answer recorded requests one by one, to control
// the order of replies, or install a responder that answers as requests come in. An outcome with
// neither a response nor an error means that neither block has run.
struct Outcome {
    std::optional<KLVChatResponseRef> response;
    std::optional<Error> error;
    bool onMainThread = false;
};

class ChatExecutorTest : public ::testing::Test, protected chattest::ChatAuthParts {
protected:
    // Both tokens are stored before the executor exists, so a test starts signed in: its first
    // requests carry "Bearer T1" and its first renewal sends R1. Tests about signing in clear both
    // tokens themselves.
    void SetUp() override {
        db->setToken("T1");
        db->setRefreshToken("R1");
        executor = KLVChatWebQueryExecutor::create(nullptr, chattest::kBaseURL, api, auth);
    }

    // Executes the query and records its settlement.
    std::shared_ptr<Outcome> run(const KLVChatQueryRef& query) {
        // The blocks share ownership of the outcome, so it stays valid when the caller drops the
        // returned pointer, as the loops that start six joins do.
        auto outcome = std::make_shared<Outcome>();
        query->addThenBlock([outcome](const KLVChatResponseRef& r) {
            outcome->response = r;
            outcome->onMainThread = MainQueue::shared().isCurrent();
        });
        query->addCatchBlock([outcome](const Error& e) {
            outcome->error = e;
            outcome->onMainThread = MainQueue::shared().isCurrent();
        });
        executor->executeQuery(query);
        return outcome;
    }

    // A query can be finished while its blocks still wait on the main queue; the pump lets them
    // run, so read an outcome only after this. A query that does not finish fails the expectation
    // without ending the test.
    void settle(const KLVChatQueryRef& query) {
        EXPECT_TRUE(RunLoop::runUntil([&] { return query->finished(); }));
        pump();
    }

    std::shared_ptr<KLVChatWebQueryExecutor> executor;
};

TEST_F(ChatExecutorTest, RunsAtMostFiveRequestsAtOnce) {
    std::vector<KLVChatQueryRef> queries;
    // Six queries for five places: one has to stay behind until a place is freed.
    for (int i = 0; i < 6; ++i) {
        queries.push_back(std::make_shared<KLVChatAPIJoinQuery>("chat-" + std::to_string(i)));
        run(queries.back());
    }
    ASSERT_TRUE(api->sent.waitForCount(5));
    // Gives a sixth request the chance to go out; without it, a count of five could be just a
    // moment on the way to six.
    pump();
    EXPECT_EQ(api->sent.size(), 5u);
    for (const auto& s : api->sent.values()) EXPECT_EQ(s.priority, 0.7f);

    api->answer(0, json::object());
    ASSERT_TRUE(RunLoop::runUntil([&] { return api->sent.size() >= 6; }));
    // Counts finished queries instead of looking at queries[0], so the test does not depend on
    // which query stands behind request 0.
    const auto finished = [&] { return std::count_if(queries.begin(), queries.end(), [](const auto& q) { return q->finished(); }); };
    EXPECT_TRUE(RunLoop::runUntil([&] { return finished() == 1; }));
}

TEST_F(ChatExecutorTest, ACancelledTransferFreesItsPlaceAndCancelsItsQuery) {
    std::vector<KLVChatQueryRef> queries;
    for (int i = 0; i < 6; ++i) {
        queries.push_back(std::make_shared<KLVChatAPIJoinQuery>("chat-" + std::to_string(i)));
        run(queries.back());
    }
    ASSERT_TRUE(api->sent.waitForCount(5));
    // The transfer is cancelled, not the query. A cancelled transfer must give its place back just
    // as an answered one does, or five of them would block every later query.
    api->sent.values()[0].promise.cancel();
    ASSERT_TRUE(RunLoop::runUntil([&] { return api->sent.size() >= 6; }));
    // Exactly one: the cancellation reaches the query of that transfer and leaves the other five
    // alone.
    EXPECT_EQ(std::count_if(queries.begin(), queries.end(), [](const auto& q) { return q->promise().isCancelled(); }), 1);
}

TEST_F(ChatExecutorTest, ThreeRefusalsRenewTwiceThenRejectWithTheServersMessage) {
    int renewals = 0;
    // Each renewal hands out the next token, T2 and then T3, while every other request is refused.
    // The bearer of a request therefore tells how many renewals came before it.
    api->responder = [&renewals](const net::URLRequest& request) -> std::optional<KLVAPIReply> {
        if (request.url.ends_with("/refresh")) {
            ++renewals;
            return chattest::replyOf(json{{"token", "T" + std::to_string(renewals + 1)}, {"refresh_token", "R"}});
        }
        return chattest::replyOf(json{{"code", 401}, {"message", "Token has expired"}});
    };
    auto query = std::make_shared<KLVChatAPIGetMessagesQuery>("chat-1", KLVChatAPICursor::zeroCursor());
    auto outcome = run(query);
    settle(query);
    // The whole run: sent with T1 and refused, renewed, sent with T2 and refused, renewed, sent
    // with T3 and refused, rejected. Three sendings need only two renewals, since the last refusal
    // ends the query.
    EXPECT_EQ(renewals, 2);
    const auto pages = api->requestsTo("chats/chat-1/messages");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].bearer(), "Bearer T1");
    EXPECT_EQ(pages[1].bearer(), "Bearer T2");
    EXPECT_EQ(pages[2].bearer(), "Bearer T3");
    ASSERT_TRUE(outcome->error);
    EXPECT_TRUE(klvChat_isUnathorized(*outcome->error));
    EXPECT_EQ(outcome->error->description, "Token has expired");
    EXPECT_TRUE(outcome->onMainThread);
}

// Two requests refused at once: the second refusal comes after the renewal of the first brought
// a new token. It is sent again with that token; a second renewal with the new refresh token
// would void the token the first request was just sent with.
TEST_F(ChatExecutorTest, ARefusalOfAnEarlierTokenIsSentAgainWithTheRenewedOneWithoutRenewingAgain) {
    auto a = std::make_shared<KLVChatAPIGetMessagesQuery>("chat-1", KLVChatAPICursor::zeroCursor());
    auto b = std::make_shared<KLVChatAPIJoinQuery>("chat-2");
    auto aOutcome = run(a);
    auto bOutcome = run(b);
    // Both requests must be out with T1 before either is refused. A join sent after the renewal
    // would carry T2 from the start, and its refusal would not be one of an earlier token.
    ASSERT_TRUE(api->sent.waitForCount(2));
    const json refused = {{"code", 401}, {"message", "Token has expired"}};
    api->requestsTo("chats/chat-1/messages").at(0).promise.fulfill(chattest::replyOf(refused));
    ASSERT_TRUE(RunLoop::runUntil([&] { return api->requestsTo("/refresh").size() == 1; }));
    EXPECT_EQ(api->requestsTo("/refresh")[0].body()["refresh_token"], "R1");
    api->requestsTo("/refresh")[0].promise.fulfill(chattest::replyOf(json{{"token", "T2"}, {"refresh_token", "R2"}}));
    // The second sending of the page shows that the renewal is over and T2 is in use. Only then is
    // the join refused, so its 401 belongs to a token that has already been replaced.
    ASSERT_TRUE(RunLoop::runUntil([&] { return api->requestsTo("chats/chat-1/messages").size() == 2; }));

    api->requestsTo("chats/chat-2/join").at(0).promise.fulfill(chattest::replyOf(refused));
    ASSERT_TRUE(RunLoop::runUntil([&] { return api->requestsTo("chats/chat-2/join").size() == 2; }));
    // Leaves time for a second renewal to show up before the requests are counted.
    pump();
    EXPECT_EQ(api->requestsTo("/refresh").size(), 1u);
    EXPECT_EQ(api->requestsTo("chats/chat-1/messages")[1].bearer(), "Bearer T2");
    EXPECT_EQ(api->requestsTo("chats/chat-2/join")[1].bearer(), "Bearer T2");
    api->requestsTo("chats/chat-1/messages")[1].promise.fulfill(chattest::replyOf(json::object()));
    api->requestsTo("chats/chat-2/join")[1].promise.fulfill(chattest::replyOf(json::object()));
    settle(a);
    settle(b);
    EXPECT_TRUE(aOutcome->response);
    EXPECT_TRUE(bOutcome->response);
}

// Queries wait for the token of a sign-in on its way; when it brings none they fail with its
// error (the room then shows it with RETRY), and so does a query run before the next sign-in
// starts. The next sign-in holds them again.
TEST_F(ChatExecutorTest, ASignInThatBringsNoTokenFailsTheQueriesWaitingForIt) {
    // One way for a sign-in to fail: answer settles the recorded log-in request, and code and
    // description are what each waiting query must then report.
    struct Case {
        const char* name;
        std::function<void(const chattest::SentRequest&)> answer;
        long code;
        std::string description;
    };
    // A reply without a token counts as a refusal, with the same 401 and text as if the server had
    // sent them. A transport error keeps its own code and text, here -1009 and "offline".
    const std::vector<Case> cases = {
        {"refused",
         [](const chattest::SentRequest& login) {
             login.promise.fulfill(chattest::replyOf(json{{"code", 401}, {"message", "Unauthenticated."}}));
         },
         401, "Unauthenticated."},
        {"no token in the reply", [](const chattest::SentRequest& login) { login.promise.fulfill(chattest::replyOf(json::object())); },
         401, "Unauthenticated."},
        {"offline", [](const chattest::SentRequest& login) { login.promise.reject(Error::make("test", -1009, "offline")); }, -1009,
         "offline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The transport keeps the requests of earlier cases, so indexes and counts are taken
        // relative to these. Each case adds two log-ins and one join: the second case starts with
        // loginsBefore 2 and joinsBefore 1.
        const auto sentBefore = api->sent.size();
        const auto loginsBefore = api->requestsTo("login/anonymous").size();
        const auto joinsBefore = api->requestsTo("chats/chat-1/join").size();
        // The case before ended with T9 and R9 stored. Both have to go, or this case would start
        // signed in and nothing would be held.
        db->setToken(std::nullopt);
        db->setRefreshToken(std::nullopt);
        auth->anonymouseLoginWithUserId("u-1");
        ASSERT_TRUE(executor->isHeld());
        auto page = std::make_shared<KLVChatAPIGetMessagesQuery>("chat-1", KLVChatAPICursor::zeroCursor());
        auto info = std::make_shared<KLVChatAPIChatInfoQuery>("chat-1");
        auto pageOutcome = run(page);
        auto infoOutcome = run(info);
        pump();
        ASSERT_EQ(api->sent.size(), sentBefore + 1) << "only the sign-in";

        c.answer(api->requestsTo("login/anonymous").at(loginsBefore));
        settle(page);
        settle(info);
        for (const auto& outcome : {pageOutcome, infoOutcome}) {
            ASSERT_TRUE(outcome->error);
            EXPECT_EQ(outcome->error->code, c.code);
            EXPECT_EQ(outcome->error->description, c.description);
        }
        // Run after the failure, with no sign-in under way: it must fail with the stored error and
        // not wait for a token that nobody asked for. The unchanged request count shows that it
        // was not sent either.
        auto later = std::make_shared<KLVChatAPIJoinQuery>("chat-1");
        auto laterOutcome = run(later);
        settle(later);
        ASSERT_TRUE(laterOutcome->error) << "no sign-in on its way";
        EXPECT_EQ(laterOutcome->error->code, c.code);
        EXPECT_EQ(api->sent.size(), sentBefore + 1);

        auth->anonymouseLoginWithUserId("u-1");
        auto held = std::make_shared<KLVChatAPIJoinQuery>("chat-1");
        auto heldOutcome = run(held);
        pump();
        EXPECT_FALSE(held->finished()) << "waits for the new sign-in";
        // The second log-in of this case. Its token releases the held join, which goes out with T9
        // although it was queued before that token existed.
        api->requestsTo("login/anonymous").at(loginsBefore + 1).promise.fulfill(
            chattest::replyOf(json{{"token", "T9"}, {"refresh_token", "R9"}}));
        ASSERT_TRUE(RunLoop::runUntil([&] { return api->requestsTo("chats/chat-1/join").size() == joinsBefore + 1; }));
        EXPECT_EQ(api->requestsTo("chats/chat-1/join").back().bearer(), "Bearer T9");
        api->requestsTo("chats/chat-1/join").back().promise.fulfill(chattest::replyOf(json::object()));
        settle(held);
        EXPECT_TRUE(heldOutcome->response);
    }
}

// A hostile page (a huge list of empty objects) read by the chat's reader and the room's loader:
// the list is cut while it is read, the elements that are no messages are counted on one line,
// and the room gets an error to show in place of a blank list.
TEST_F(ChatExecutorTest, AHostilePageReachesTheRoomAsAnErrorWithOneLineForEachCut) {
    chattest::ScopedMemoryLog log;
    std::string body = R"({"data":{"messages":[)";
    // The list is 100 elements over the limit, and each element is an empty object. So 100 are
    // cut, and the remaining kKLVChatMaxListItems are read and found to be no messages. The comma
    // goes before each element but the first, which keeps the text valid JSON.
    for (std::size_t i = 0; i < kKLVChatMaxListItems + 100; ++i) body += i ? ",{}" : "{}";
    body += "]}}";
    // The text goes through replyFromBody because that is where the list is cut; a ready-made JSON
    // reply would skip that step.
    api->responder = [&body](const net::URLRequest&) -> std::optional<KLVAPIReply> {
        auto reply = KLVChatAPIOverKLVAPI::replyFromBody(body, "GET chats/chat-1/messages");
        return reply.ok() ? std::optional(*reply) : std::nullopt;
    };
    auto list = std::make_shared<KLVChatMessagesCollection>(std::make_shared<KLVChatMessagesCache>(),
                                                            std::make_shared<KLVChatUsersCache>());
    auto loader = std::make_shared<KLVChatRoomLoader>("chat-1", executor, list);
    auto page = loader->loadPrevPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !page->isPending(); }));
    ASSERT_TRUE(page->isRejected());
    EXPECT_EQ(page->error()->userInfo["descriptionForUser"], "cant_parse_server_response");
    EXPECT_TRUE(list->isEmpty());
    // The two counts add up to all the elements sent. Each is logged once as a total, so the size
    // of a page does not decide the number of log lines.
    EXPECT_EQ(log.containing("100 items dropped").size(), 1u);
    EXPECT_EQ(log.containing(std::to_string(kKLVChatMaxListItems) + " elements are no messages").size(), 1u);
}

TEST_F(ChatExecutorTest, ReplyCodesAreFailuresWhateverElseTheReplyHolds) {
    struct Case {
        const char* name;
        json reply;
        long code;
        std::string message;
    };
    // The presence of a code makes a reply a failure: 0 fails even beside valid data. Text is read
    // as a number where it can be, so "422" gives 422 and "abc" gives 0. A message that is a
    // number becomes text, 5 giving "5", and a missing one is empty. No case uses 401, which would
    // start a renewal.
    const Case cases[] = {
        {"zero", {{"code", 0}, {"data", {{"messages", json::array()}}}}, 0, ""},
        {"text that is no number", {{"code", "abc"}, {"message", "Bad"}}, 0, "Bad"},
        {"numeric text", {{"code", "422"}, {"message", 5}}, 422, "5"},
        {"server error", {{"code", 500}, {"message", "Down"}}, 500, "Down"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api->responder = [&c](const net::URLRequest&) { return std::optional(chattest::replyOf(c.reply)); };
        auto query = std::make_shared<KLVChatAPIJoinQuery>("chat-1");
        auto outcome = run(query);
        settle(query);
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->domain, kKLVChatErrorDomain);
        EXPECT_EQ(outcome->error->code, c.code);
        EXPECT_EQ(outcome->error->description, c.message);
    }
}

TEST_F(ChatExecutorTest, AnEmptyBodyReadsAsAnEmptyObject) {
    // A reply without a body must not fail the query: the page reads as having no messages and no
    // next page.
    api->responder = [](const net::URLRequest&) { return std::optional(chattest::replyOf(std::nullopt)); };
    auto page = std::make_shared<KLVChatAPIGetMessagesQuery>("chat-1", KLVChatAPICursor::zeroCursor());
    auto join = std::make_shared<KLVChatAPIJoinQuery>("chat-1");
    auto pageOutcome = run(page);
    auto joinOutcome = run(join);
    settle(page);
    settle(join);
    ASSERT_TRUE(pageOutcome->response);
    auto response = KLVChatAPIBaseQuery::responseAs<KLVChatAPIGetMessagesResponse>(*pageOutcome->response);
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->messagesBatch.messages);
    EXPECT_FALSE(response->existsNextPage);
    ASSERT_TRUE(joinOutcome->response);
    // The outer optional is set while the pointer in it is null: the join was fulfilled, with
    // nothing to hand over. Testing the pointer alone could not tell this from a query that never
    // settled.
    EXPECT_EQ(*joinOutcome->response, nullptr);
}

TEST_F(ChatExecutorTest, UnsafeIdsFailTheQueryAndSendNothing) {
    // As a path segment each of these changes the address: with ".." the path chats/../messages
    // resolves to /messages, and an empty id leaves a double slash. Percent-encoding does not help
    // with dots, since %2E means the same as a dot, so the query has to fail instead.
    for (const std::string id : {"", ".", ".."}) {
        SCOPED_TRACE(id);
        auto query = std::make_shared<KLVChatAPIGetMessagesQuery>(id, KLVChatAPICursor::zeroCursor());
        auto outcome = run(query);
        settle(query);
        EXPECT_TRUE(outcome->error);
    }
    // The message id goes through the same check as the chat id.
    auto abuse = std::make_shared<KLVChatAPIAbuseMessageQuery>("chat-1", "..");
    auto outcome = run(abuse);
    settle(abuse);
    EXPECT_TRUE(outcome->error);
    EXPECT_EQ(api->sent.size(), 0u);

    // An id with slashes is still sent, because encoding them as %2F keeps the whole id one
    // segment: ..%2Fusers%2Fme is a name, not a way up.
    auto traversal = std::make_shared<KLVChatAPIGetMessagesQuery>("../users/me", KLVChatAPICursor::zeroCursor());
    run(traversal);
    ASSERT_TRUE(api->sent.waitForCount(1));
    EXPECT_EQ(api->sent.values()[0].request.url, std::string(chattest::kBaseURL) + "/chats/..%2Fusers%2Fme/messages?limit=50");
}

// Overrides nothing but description(), so it gives the executor no request to send.
class PlainQuery final : public KLVChatAPIBaseQuery {
public:
    std::string description() const override { return "PlainQuery"; }
};

TEST_F(ChatExecutorTest, AQueryNoExecutorCanRunSettlesSilentlyAndReleasesItsBlocks) {
    auto query = std::make_shared<PlainQuery>();
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> weak = captured;
    bool ran = false;
    query->addThenBlock([captured, &ran](const KLVChatResponseRef&) { ran = true; });
    query->addCatchBlock([captured, &ran](const Error&) { ran = true; });
    // From here the two blocks hold the only strong references. The query itself lives to the end
    // of the test, so the weak pointer can expire only if settling drops the blocks, including
    // those that never ran.
    captured.reset();
    executor->executeQuery(query);
    pump();
    EXPECT_TRUE(query->finished());
    // Cancelling is the silent way to settle: the query counts as finished, yet neither the then
    // block nor the catch block is called.
    EXPECT_TRUE(query->promise().isCancelled());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(api->sent.size(), 0u);
}

TEST_F(ChatExecutorTest, OnlyTheFirstSettlementCounts) {
    auto query = std::make_shared<KLVChatAPIJoinQuery>("chat-1");
    auto outcome = std::make_shared<Outcome>();
    query->addCatchBlock([outcome](const Error& e) { outcome->error = e; });
    // The query is settled by hand, without the executor. The null response comes first and must
    // stand: the later rejection must not reach the catch block, nor the count of 3 replace the
    // value.
    query->fulfill(nullptr);
    query->reject(klvChat_errorWithCode(1, "late"));
    query->fulfill(std::make_shared<KLVChatUnreadCountResponse>(3));
    pump();
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(query->promise().value(), KLVChatResponseRef());
}

TEST_F(ChatExecutorTest, ReleasingTheExecutorLeavesTheAuthServicesTargets) {
    auto notices = std::make_shared<chattest::NoticeRecorder>();
    auth->addTarget(notices);
    // The service must not own its targets. Once the fixture lets go, the weak pointer has to
    // expire although the executor was registered there.
    std::weak_ptr<KLVChatWebQueryExecutor> weak = executor;
    executor.reset();
    EXPECT_TRUE(weak.expired());
    db->setRefreshToken(std::nullopt);
    auth->updateTokenWithRefreshToken();  // a notice to every target: must not reach the released one
    // The recorder is a second target: its one notice proves that the round of notices took place
    // after the executor was gone.
    EXPECT_EQ(notices->count("needRelogin"), 1);
}

TEST_F(ChatExecutorTest, LogsAtEveryLevelHoldNoTokenTextOrUserId) {
    chattest::ScopedMemoryLog log;
    int issued = 0;
    // Every token in this test starts with SECRET-, so one search covers the stored pair and all
    // those issued later. Refusing the message forces renewals, which brings the token handling
    // into the log as well.
    api->responder = [&issued](const net::URLRequest& request) -> std::optional<KLVAPIReply> {
        if (request.url.ends_with("/refresh") || request.url.ends_with("/login/anonymous")) {
            ++issued;
            return chattest::replyOf(json{{"token", "SECRET-ACCESS-" + std::to_string(issued)},
                                          {"refresh_token", "SECRET-REFRESH-" + std::to_string(issued)}});
        }
        return chattest::replyOf(json{{"code", 401}, {"message", "Unauthenticated."}});
    };
    db->setToken("SECRET-ACCESS-0");
    db->setRefreshToken("SECRET-REFRESH-0");
    auto query = std::make_shared<KLVChatAPISendMessageQuery>("chat-1", KLVChatMessage::messageWithText("PRIVATE TEXT"));
    auto outcome = run(query);
    settle(query);
    ASSERT_TRUE(outcome->error);
    auth->anonymouseLoginWithUserId("u-4711");
    pump();
    // Two renewals for the refused message and one anonymous log-in make three.
    EXPECT_GE(issued, 3);
    // An empty log would pass the search for secrets without proving anything; the last check also
    // asks for the line that names the query and its chat.
    EXPECT_FALSE(log.log->records().empty());
    for (const char* secret : {"SECRET-", "PRIVATE TEXT", "u-4711"}) EXPECT_TRUE(log.containing(secret).empty()) << secret;
    EXPECT_FALSE(log.containing("KLVChatAPISendMessageQuery chatId=chat-1").empty());
}

}  // namespace
}  // namespace kelvra
