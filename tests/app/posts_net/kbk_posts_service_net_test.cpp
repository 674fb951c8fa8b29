/*
 * Drives the posts service against the dev backend and checks both what the caller gets back and
 * what went over the wire. A test calls the service with blocks from the fixture, runs the main
 * queue until one of them has counted itself, then reads the backend's journal for the parameters,
 * headers or body that were sent. The blocks share the counters, the last error and the main-queue
 * flag, so a test that waits a second time has to reset a counter or wait for a higher total. One
 * test swaps in an uploader that fails, to check that a post stops there.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/data/kws_request.h"
#include "app/posts/service/kbk_posts_service.h"
#include "app/reports/model/klv_weather_report_api_service.h"
#include "devbackend_fixture.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/json_value.h"
#include "pump.h"

namespace kelvra {
namespace {

using testing::DevBackendEnvironment;

// The call is made for its effect while namespace-scope variables are initialised; nothing reads
// the pointer, hence the attribute.
[[maybe_unused]] auto* const kKbkPostsServiceNetBackend = testing::programDevBackend();

// The journal entries (params, headers, body) of one RPC method, oldest first.
std::vector<Json> requestsOf(const std::string& method) {
    // SetUp clears the journal, which is what lets tests check exact sizes of this list.
    return DevBackendEnvironment::backend().receivedRequests({}, method);
}

// An uploader that fails at once, from a background thread as the real one reports.
class FailingUploader final : public KLVWeatherReportAPIServiceInterface {
public:
    void uploadImage(const Image&, ImageBlock, ErrorBlock failure) override {
        // The block is captured by value because it runs on another queue, after this call may
        // have returned. Code 7 is what the test later looks for in lastError.
        globalQueue(QualityOfService::Background).async([failure] { failure(Error::make("test.upload", 7, "no upload")); });
    }
    // These overrides call no block, so a test that reached one would wait until its time limit.
    void uploadReport(const KLVWeatherReportPtr&, ReportBlock, ErrorBlock) override {}
    void loadReportsForSpotID(const std::string&, const KLVPagination&, ReportsBlock, ErrorBlock) override {}
    void loadReportsForSpotIDs(const nlohmann::json&, const KLVPagination&, ReportsBlock, ErrorBlock) override {}
    void loadReportsForReportID(const std::string&, ReportsBlock, ErrorBlock) override {}
    void loadReportsForUserID(const std::string&, ReportsBlock, ErrorBlock) override {}
};

// Each test: a clean journal, user "77" as the current user, and a recorder of which block ran
// and whether it ran on the main queue.
class KbkPostsServiceNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        DevBackendEnvironment::backend().clearReceivedRequests();
        // The getter is a static setting shared by the whole program, so TearDown has to take it
        // back or later tests would also run as user 77.
        KwsRequestInjectKelvraParams::setSharedGetUserId([] { return std::string("77"); });
    }
    void TearDown() override { KwsRequestInjectKelvraParams::setSharedGetUserId(nullptr); }

    // Runs the main queue until one block was called, then a little more to catch a second one.
    void awaitBlock() {
        // The condition looks at totals, so with a count left from an earlier call this returns at
        // once; set completions to 0 before reusing it. A failed ASSERT here leaves this helper,
        // not the calling test.
        ASSERT_TRUE(RunLoop::runUntil([&] { return completions + errors > 0; }, 30));
        pump();
        EXPECT_TRUE(allOnMain);
    }
    auto done() {
        // The flag is and-ed with its old value, so one block off the main queue keeps it false
        // for the rest of the test.
        return [this] { completions++, allOnMain = allOnMain && MainQueue::shared().isCurrent(); };
    }
    auto failed() {
        return [this](const Error& e) {
            errors++, lastError = e, allOnMain = allOnMain && MainQueue::shared().isCurrent();
        };
    }
    template <typename T>
    auto receive(T& into) {
        // The target is held by reference and filled before the count goes up, so it must outlive
        // the call, and its value is ready once awaitBlock returns.
        return [this, &into](const T& value) { into = value, done()(); };
    }

    KbkPostsService service;
    int completions = 0, errors = 0;
    bool allOnMain = true;
    Error lastError;
};

TEST_F(KbkPostsServiceNetTest, PagesOfPostsWithAndWithoutSpot) {
    std::vector<KbkPostPtr> page;
    service.loadPostsWithSpotId(std::nullopt, 10, 0, receive(page), failed());
    awaitBlock();
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(page.size(), 10u);
    EXPECT_TRUE(page[0]->id() && page[0]->reporter());

    const auto all = requestsOf("kbGetPosts");
    ASSERT_EQ(all.size(), 1u);
    // With no spot given the key is left out altogether instead of being sent empty. The user
    // travels as userID here, not as the user_id used in the bodies of posts and comments.
    EXPECT_FALSE(all[0]["params"].contains("spot_id"));
    EXPECT_FALSE(all[0]["params"].contains("user_id"));
    EXPECT_EQ(all[0]["params"].value("userID", ""), "77");
    EXPECT_EQ(all[0]["params"].value("limit", ""), "10");

    // The busy fixture spot has 120 posts: the second page of 100 holds the last 20.
    const long long spot = page.back()->spotId().value_or(0);
    // Zero stands for a post without a spot; the test stops here, as the second request would
    // otherwise ask for spot 0.
    ASSERT_NE(spot, 0);
    // Without this reset awaitBlock would see the first page's count and return before the second
    // page has arrived.
    completions = 0;
    service.loadPostsWithSpotId(std::to_string(spot), 100, 100, receive(page), failed());
    awaitBlock();
    EXPECT_EQ(page.size(), 20u);
    EXPECT_EQ(requestsOf("kbGetPosts").back()["params"].value("spot_id", ""), std::to_string(spot));
}

TEST_F(KbkPostsServiceNetTest, LikeAndComplaintSendTheirParameters) {
    service.setLike(false, 5, done(), failed());
    // The first like is finished before the second is sent, so likes[0] is surely the "false" one
    // and likes[1] the "true" one.
    awaitBlock();
    service.setLike(true, 5, done(), failed());
    service.sendComplaintForPostId(5, done(), failed());
    // The total to reach is 3: one from the like already awaited, plus the second like and the
    // complaint, which may finish in either order.
    ASSERT_TRUE(RunLoop::runUntil([&] { return completions + errors >= 3; }, 30));
    EXPECT_EQ(errors, 0);
    const auto likes = requestsOf("kbPostLike");
    ASSERT_EQ(likes.size(), 2u);
    EXPECT_EQ(likes[0]["params"].value("like", ""), "false");
    EXPECT_EQ(likes[1]["params"].value("like", ""), "true");
    EXPECT_EQ(likes[1]["params"].value("post_id", ""), "5");
    EXPECT_EQ(requestsOf("kbToComplain").at(0)["params"].value("post_id", ""), "5");

    // An unknown post: the backend's description reaches the error block.
    service.setLike(true, 999999, done(), failed());
    // Three completions are already counted, so this waits for an error alone.
    ASSERT_TRUE(RunLoop::runUntil([&] { return errors > 0; }, 30));
    EXPECT_EQ(lastError.description, "Post not found");
    EXPECT_TRUE(allOnMain);
}

TEST_F(KbkPostsServiceNetTest, APostWithoutPhotoOrSpotSendsTheUserAlone) {
    service.sendPostWithComment(std::string(), std::nullopt, std::nullopt, done(), failed());
    awaitBlock();
    EXPECT_EQ(completions, 1);
    const auto sent = requestsOf("kbAddPost");
    ASSERT_EQ(sent.size(), 1u);
    // The whole object is compared, so an empty comment, a missing photo and a missing spot must
    // add no keys of their own.
    EXPECT_EQ(Json::parse(sent[0]["body"].get<std::string>()), (Json{{"user_id", "77"}}));
    EXPECT_FALSE(sent[0]["params"].contains("userID"));
    EXPECT_FALSE(sent[0]["headers"].contains("App-Platform"));
}

TEST_F(KbkPostsServiceNetTest, APhotoIsUploadedFirstThenSentWithItsWholeSize) {
    // 2001 x 1501 pixels at scale 2: 1000.5 x 750.5 points.
    std::vector<std::uint8_t> rgba(2001u * 1501u * 4u, 200);
    const Image photo = Image::fromRGBA(2001, 1501, rgba, 2.0);
    service.sendPostWithComment(std::string("Windy"), photo, std::string("12"), done(), failed());
    // Two requests run one after the other here, the upload and then the post, and the wait has
    // its own limit of 60 instead of awaitBlock's 30.
    ASSERT_TRUE(RunLoop::runUntil([&] { return completions + errors > 0; }, 60));
    pump();
    ASSERT_EQ(errors, 0) << lastError.description;
    ASSERT_EQ(requestsOf("uploadImage").size(), 1u);
    const auto sent = requestsOf("kbAddPost");
    ASSERT_EQ(sent.size(), 1u);
    const auto body = Json::parse(sent[0]["body"].get<std::string>());
    // The size is sent in whole points with the fraction dropped: 2001 / 2 = 1000.5 gives 1000 and
    // 1501 / 2 = 750.5 gives 750, where rounding up would give 1001 and 751.
    EXPECT_EQ(body["image_width"], 1000);
    EXPECT_EQ(body["image_height"], 750);
    EXPECT_EQ(body["spot_id"], "12");
    EXPECT_EQ(body["description"], "Windy");
    EXPECT_TRUE(body["image_url"].is_string() && !body["image_url"].get<std::string>().empty());
    EXPECT_TRUE(allOnMain);
}

TEST_F(KbkPostsServiceNetTest, AFailedUploadCallsOnlyTheErrorBlock) {
    // The factory supplies the uploader in place of the usual one. It reports from a background
    // queue, so awaitBlock's flag check also shows that the service moves the error to the main
    // queue.
    KbkPostsService failing(nullptr, [] { return std::make_shared<FailingUploader>(); });
    failing.sendPostWithComment(std::string("x"), Image::withColor(Color::blackColor(), Size(10, 10), 1), std::nullopt,
                                done(), failed());
    awaitBlock();
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(lastError.code, 7);
    // The post itself depends on the upload, so nothing may reach kbAddPost after the failure.
    EXPECT_TRUE(requestsOf("kbAddPost").empty());
}

TEST_F(KbkPostsServiceNetTest, CommentsAreLoadedAndAnEmptyCommentIsStillSent) {
    std::vector<KbkPostCommentPtr> comments;
    KbkPostCommentPtr made;
    service.sendComment("", 3, receive(made), failed());
    awaitBlock();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->comment, "");
    EXPECT_EQ(made->userId, "77");
    EXPECT_EQ(made->postId, 3);
    EXPECT_TRUE(made->creationTs && *made->creationTs > 1.6e9);
    const auto sent = requestsOf("kbAddComment");
    ASSERT_EQ(sent.size(), 1u);
    // In the JSON body the post id is the number 3, while the query of kbGetComments below carries
    // it as the text "3".
    EXPECT_EQ(Json::parse(sent[0]["body"].get<std::string>()), (Json{{"user_id", "77"}, {"post_id", 3}, {"comment", ""}}));

    completions = 0;
    service.loadCommentsWithPostId(3, receive(comments), failed());
    awaitBlock();
    ASSERT_FALSE(comments.empty());
    // The comment made above comes last in the list, so this part depends on the first one having
    // succeeded.
    EXPECT_EQ(comments.back()->comment, "");
    EXPECT_EQ(requestsOf("kbGetComments").at(0)["params"].value("post_id", ""), "3");
}

}  // namespace
}  // namespace kelvra
