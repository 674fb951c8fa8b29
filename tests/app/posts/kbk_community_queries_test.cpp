/*
 * Feeds literal server replies to the community queries and checks what they parse into, then
 * checks what a new post would send. Replies pass through a status check first, and the payload is
 * then read leniently: wrong or missing parts shrink the result without failing it. On the way
 * out, values that carry nothing useful are left out of the body. The user id comes from a shared
 * getter that the test sets and must clear again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/data/kws_request.h"
#include "app/posts/service/kbk_community_queries.h"
#include "app/posts/service/kbk_posts_service.h"

namespace kelvra {
namespace {

net::Data replyData(const std::string& text) { return net::Data(text.begin(), text.end()); }

// An entry without an id, or one that isn't an object, is skipped and its neighbours survive: {1,
// 5, 2} gives two posts. A "posts" value that is an object, or is absent, gives an empty page and
// not a failure. Only the error status makes the parse fail, with the server's description passed
// on.
TEST(KbkCommunityQueriesTest, PagesKeepOnlyPostsWithAnId) {
    const struct {
        const char* reply;
        std::size_t posts;
    } cases[] = {
        {R"({"status": "success", "response": {"posts": [{"id": 1}, {"description": "x"}]}})", 1},
        {R"({"status": "success", "response": {"posts": [{"id": 1}, 5, {"id": 2}]}})", 2},
        {R"({"status": "success", "response": {"posts": {"id": 1}}})", 0},
        {R"({"status": "success", "response": {}})", 0},
    };
    for (const auto& c : cases) {
        auto parsed = KbkGetPostsQuery().parseResponse(replyData(c.reply));
        ASSERT_TRUE(parsed) << c.reply;
        auto reply = std::dynamic_pointer_cast<const KbkGetPostsQueryResponse>(*parsed);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->posts.size(), c.posts) << c.reply;
    }
    auto failed = KbkGetPostsQuery().parseResponse(replyData(R"({"status": "error", "description": "Nope"})"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().description, "Nope");
}

// Unlike a post, a comment has no required key, so an empty object still counts and equals a
// default comment.
TEST(KbkCommunityQueriesTest, EveryCommentObjectIsAComment) {
    auto parsed = KbkGetPostCommentsQuery(3).parseResponse(
        replyData(R"({"status": "success", "response": {"comments": [{}]}})"));
    ASSERT_TRUE(parsed);
    auto reply = std::dynamic_pointer_cast<const KbkGetPostCommentsQueryResponse>(*parsed);
    ASSERT_TRUE(reply && reply->comments.size() == 1u);
    EXPECT_TRUE(*reply->comments[0] == KbkPostComment{});
}

// A numeric id leaves postId unset, yet the reply as a whole still parses as a success.
TEST(KbkCommunityQueriesTest, ANewPostsIdIsReadOnlyAsText) {
    for (const auto& [reply, id] : std::initializer_list<std::pair<const char*, std::optional<std::string>>>{
             {R"({"status": "success", "response": {"id": "41"}})", "41"},
             {R"({"status": "success", "response": {"id": 41}})", std::nullopt},
         }) {
        auto parsed = KbkSendPostQuery().parseResponse(replyData(reply));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(std::dynamic_pointer_cast<const KbkSendPostQueryResponse>(*parsed)->postId, id) << reply;
    }
}

// Empty strings and a width of 0 stay out of the body. The sides are judged separately, so
// image_height 750 goes out without an image_width.
TEST(KbkCommunityQueriesTest, ANewPostSendsOnlyUsableValues) {
    KwsRequestInjectKelvraParams::setSharedGetUserId([] { return std::string("9"); });
    KbkSendPostQuery query;
    query.comment = "";
    query.spotId = "";
    query.imageUrl = "http://h/i.jpg";
    query.imageWidth = 0;
    query.imageHeight = 750;
    EXPECT_EQ(nlohmann::json(query.bodyParameters()),
              (nlohmann::json{{"user_id", "9"}, {"image_url", "http://h/i.jpg"}, {"image_height", 750}}));
    // The getter is shared by the process, so leaving the lambda installed would give later tests
    // user "9".
    KwsRequestInjectKelvraParams::setSharedGetUserId(nullptr);
}

// Fractions are cut, not rounded, so 1000.7 becomes 1000, and 0.9 becomes 0, which counts as no
// side. NaN gives none as well. 1e300 is capped at the largest int64, because converting an
// out-of-range double to an integer is undefined in C++.
TEST(KbkCommunityQueriesTest, PhotoSidesAreCutToWholePoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, std::optional<std::int64_t>> cases[] = {
        {1000.7, 1000}, {750.2, 750}, {1.0, 1}, {0.9, std::nullopt}, {0, std::nullopt}, {-3, std::nullopt},
        {nan, std::nullopt}, {1e300, std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& [points, side] : cases) EXPECT_EQ(KbkPhotoSide(points), side) << points;
}

}  // namespace
}  // namespace kelvra
