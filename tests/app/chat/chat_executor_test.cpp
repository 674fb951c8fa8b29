// The chat REST executor: width, holding, error replies, 401 renewal and retry, settling.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/chat/klv_chat_executor.h"
#include "app/chat/klv_chat_queries.h"
#include "chat_test_support.h"

namespace kelvra {
namespace {

using nlohmann::json;

struct Outcome {
    std::optional<KLVChatResponseRef> response;
    std::optional<Error> error;
    bool onMainThread = false;
};

class ChatExecutorTest : public ::testing::Test, protected chattest::ChatAuthParts {
protected:
    void SetUp() override {
        db->setToken("T1");
        db->setRefreshToken("R1");
        executor = KLVChatWebQueryExecutor::create(nullptr, chattest::kBaseURL, api, auth);
    }

    // Executes the query and records its settlement.
    std::shared_ptr<Outcome> run(const KLVChatQueryRef& query) {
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

    void settle(const KLVChatQueryRef& query) {
        EXPECT_TRUE(RunLoop::runUntil([&] { return query->finished(); }));
        pump();
    }

    std::shared_ptr<KLVChatWebQueryExecutor> executor;
};

TEST_F(ChatExecutorTest, RunsAtMostFiveRequestsAtOnce) {
    std::vector<KLVChatQueryRef> queries;
    for (int i = 0; i < 6; ++i) {
        queries.push_back(std::make_shared<KLVChatAPIJoinQuery>("chat-" + std::to_string(i)));
        run(queries.back());
    }
    ASSERT_TRUE(api->sent.waitForCount(5));
    pump();
    EXPECT_EQ(api->sent.size(), 5u);
    for (const auto& s : api->sent.values()) EXPECT_EQ(s.priority, 0.7f);

    api->answer(0, json::object());
    ASSERT_TRUE(RunLoop::runUntil([&] { return api->sent.size() >= 6; }));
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
    api->sent.values()[0].promise.cancel();
    ASSERT_TRUE(RunLoop::runUntil([&] { return api->sent.size() >= 6; }));
    EXPECT_EQ(std::count_if(queries.begin(), queries.end(), [](const auto& q) { return q->promise().isCancelled(); }), 1);
}

TEST_F(ChatExecutorTest, ThreeRefusalsRenewTwiceThenRejectWithTheServersMessage) {
    int renewals = 0;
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

TEST_F(ChatExecutorTest, ReplyCodesAreFailuresWhateverElseTheReplyHolds) {
    struct Case {
        const char* name;
        json reply;
        long code;
        std::string message;
    };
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
    EXPECT_EQ(*joinOutcome->response, nullptr);
}

TEST_F(ChatExecutorTest, UnsafeIdsFailTheQueryAndSendNothing) {
    for (const std::string id : {"", ".", ".."}) {
        SCOPED_TRACE(id);
        auto query = std::make_shared<KLVChatAPIGetMessagesQuery>(id, KLVChatAPICursor::zeroCursor());
        auto outcome = run(query);
        settle(query);
        EXPECT_TRUE(outcome->error);
    }
    auto abuse = std::make_shared<KLVChatAPIAbuseMessageQuery>("chat-1", "..");
    auto outcome = run(abuse);
    settle(abuse);
    EXPECT_TRUE(outcome->error);
    EXPECT_EQ(api->sent.size(), 0u);

    auto traversal = std::make_shared<KLVChatAPIGetMessagesQuery>("../users/me", KLVChatAPICursor::zeroCursor());
    run(traversal);
    ASSERT_TRUE(api->sent.waitForCount(1));
    EXPECT_EQ(api->sent.values()[0].request.url, std::string(chattest::kBaseURL) + "/chats/..%2Fusers%2Fme/messages?limit=50");
}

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
    captured.reset();
    executor->executeQuery(query);
    pump();
    EXPECT_TRUE(query->finished());
    EXPECT_TRUE(query->promise().isCancelled());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(api->sent.size(), 0u);
}

TEST_F(ChatExecutorTest, OnlyTheFirstSettlementCounts) {
    auto query = std::make_shared<KLVChatAPIJoinQuery>("chat-1");
    auto outcome = std::make_shared<Outcome>();
    query->addCatchBlock([outcome](const Error& e) { outcome->error = e; });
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
    std::weak_ptr<KLVChatWebQueryExecutor> weak = executor;
    executor.reset();
    EXPECT_TRUE(weak.expired());
    db->setRefreshToken(std::nullopt);
    auth->updateTokenWithRefreshToken();  // a notice to every target: must not reach the released one
    EXPECT_EQ(notices->count("needRelogin"), 1);
}

TEST_F(ChatExecutorTest, LogsAtEveryLevelHoldNoTokenTextOrUserId) {
    chattest::ScopedMemoryLog log;
    int issued = 0;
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
    EXPECT_GE(issued, 3);
    EXPECT_FALSE(log.log->records().empty());
    for (const char* secret : {"SECRET-", "PRIVATE TEXT", "u-4711"}) EXPECT_TRUE(log.containing(secret).empty()) << secret;
    EXPECT_FALSE(log.containing("KLVChatAPISendMessageQuery chatId=chat-1").empty());
}

}  // namespace
}  // namespace kelvra
