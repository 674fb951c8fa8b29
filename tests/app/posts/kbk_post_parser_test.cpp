/*
 * Pins down how posts and comments are read from JSON and how a post survives a trip through its
 * mutable form. Each key is judged by its JSON type, and a value of the wrong type leaves its
 * field unset without spoiling the rest. The one exception is a post's id, without which there is
 * no post at all. Expected results are built as complete field sets, so a field filled by mistake
 * fails a test just as a missing one does.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/posts/model/kbk_post_parser.h"

namespace kelvra {
namespace {

using Json = nlohmann::json;

KbkPostPtr parsePost(const char* text) { return KbkPostParser().postFromJson(Json::parse(text)); }

// What one post object reads as, by key: each row names the fields that must come out.
struct PostCase {
    const char* json;
    KbkPostFields expected;
};

// Starts from default fields with just the id set, then lets the callback fill in what the JSON
// should add. With no callback the expectation is "the id and nothing else", which is how rows
// state that a value must be ignored.
KbkPostFields withId(std::int64_t id, const std::function<void(KbkPostFields&)>& change = {}) {
    KbkPostFields f;
    f.id = id;
    if (change) change(f);
    return f;
}

// Whole numbers may be written as 7.0, but text such as "12" is not converted, and a spot_id of 0
// means no spot. Likes take a boolean or the number 1, while 2 and "true" leave the field unset.
// The likes_count of 18446744073709551615 doesn't fit a signed 64-bit integer, so it is dropped
// and not wrapped to -1.
TEST(KbkPostParserTest, ReadsEachKeyByItsJsonType) {
    // Image sizes depend on image_url in an uneven way: with the key missing or empty, both sizes
    // are dropped, but text that isn't a URL loses only the URL and keeps 10 and 20. A fractional
    // width of 10.5 is dropped by itself, leaving the URL and the height.
    const PostCase cases[] = {
        {R"({"id": 7})", withId(7)},
        {R"({"id": 7.0, "spot_id": 0})", withId(7)},
        {R"({"id": 7, "spot_id": 12})", withId(7, [](auto& f) { f.spotId = 12; })},
        {R"({"id": 7, "spot_id": "12", "user_id": 5, "description": null})", withId(7)},
        {R"({"id": 7, "user_id": "u1", "description": "Nice"})",
         withId(7, [](auto& f) { f.userId = "u1"; f.comment = "Nice"; })},
        {R"({"id": 7, "image_url": "", "image_width": 10, "image_height": 20})", withId(7)},
        {R"({"id": 7, "image_width": 10, "image_height": 20})", withId(7)},
        {R"({"id": 7, "image_url": "not a url", "image_width": 10, "image_height": 20})",
         withId(7, [](auto& f) { f.imageWidth = 10; f.imageHeight = 20; })},
        {R"({"id": 7, "image_url": "http://h/p.jpg", "image_width": 10.5, "image_height": 20})",
         withId(7, [](auto& f) { f.imageUrl = "http://h/p.jpg"; f.imageHeight = 20; })},
        {R"({"id": 7, "created_at": 60})", withId(7, [](auto& f) { f.creationTs = 60.0; })},
        {R"({"id": 7, "created_at": 60.25})", withId(7, [](auto& f) { f.creationTs = 60.25; })},
        {R"({"id": 7, "created_at": "60"})", withId(7)},
        {R"({"id": 7, "user_like": false})", withId(7, [](auto& f) { f.liked = false; })},
        {R"({"id": 7, "user_like": 1})", withId(7, [](auto& f) { f.liked = true; })},
        {R"({"id": 7, "user_like": 2})", withId(7)},
        {R"({"id": 7, "user_like": "true"})", withId(7)},
        {R"({"id": 7, "likes_count": 3, "comments_count": 0})",
         withId(7, [](auto& f) { f.likesCount = 3; f.commentsCount = 0; })},
        {R"({"id": 7, "likes_count": 18446744073709551615})", withId(7)},
        {R"({"id": 7, "reporter": "42"})", withId(7)},
    };
    for (const auto& c : cases) {
        auto post = parsePost(c.json);
        ASSERT_TRUE(post) << c.json;
        EXPECT_TRUE(post->fields() == c.expected) << c.json;
    }
}

// Text, a fraction, a missing key and null all fail to give an id, and an array has no keys to
// read. In each case the parser returns a null post, so callers must check before using it.
TEST(KbkPostParserTest, APostNeedsAnIntegralId) {
    for (const char* json : {R"({"id": "7"})", R"({"id": 7.5})", R"({"description": "x"})", R"({"id": null})", "[]"}) {
        EXPECT_FALSE(parsePost(json)) << json;
    }
}

// An author needs no more than the object itself. A missing name reads as an empty string, a
// missing avatar as no URL, and missing flags as false. The flags accept 1 as well as true.
TEST(KbkPostParserTest, ReadsTheAuthorFromAReporterObject) {
    auto bare = parsePost(R"({"id": 1, "reporter": {"user_id": "42"}})");
    ASSERT_TRUE(bare && bare->reporter());
    EXPECT_EQ(bare->reporter()->userID, "42");
    EXPECT_EQ(bare->reporter()->chatName(), "");
    EXPECT_FALSE(bare->reporter()->avatarURL);
    EXPECT_FALSE(bare->reporter()->isPro);
    EXPECT_FALSE(bare->reporter()->isBusiness);

    auto full = parsePost(R"({"id": 1, "reporter": {"user_id": "42", "chat_display_name": "Ann",
        "avatar_url": "https://a/b.png", "is_pro": true, "is_business": 1}})");
    ASSERT_TRUE(full && full->reporter());
    EXPECT_EQ(full->reporter()->chatName(), "Ann");
    EXPECT_EQ(full->reporter()->avatarURL, "https://a/b.png");
    EXPECT_TRUE(full->reporter()->isPro);
    EXPECT_TRUE(full->reporter()->isBusiness);

    // The avatar value is spliced in as raw JSON, so the quotes are part of two of the entries and
    // the 5 stays a number. A bad avatar costs only the URL, and the author is still created.
    for (const char* avatar : {R"("")", R"("no url")", "5"}) {
        auto post = parsePost((std::string(R"({"id": 1, "reporter": {"avatar_url": )") + avatar + "}}").c_str());
        ASSERT_TRUE(post && post->reporter());
        EXPECT_FALSE(post->reporter()->avatarURL) << avatar;
    }
}

TEST(KbkPostCommentParserTest, EveryObjectGivesAComment) {
    auto empty = KbkPostCommentParser().commentFromJson(Json::object());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(*empty == KbkPostComment{});

    auto comment = KbkPostCommentParser().commentFromJson(Json::parse(
        R"({"post_id": 3, "user_id": "9", "comment": "hi", "created_at": 100, "reporter": {"user_id": "9"}})"));
    EXPECT_EQ(comment->postId, 3);
    EXPECT_EQ(comment->userId, "9");
    EXPECT_EQ(comment->comment, "hi");
    EXPECT_EQ(comment->creationTs, 100.0);
    ASSERT_TRUE(comment->author);
    EXPECT_EQ(comment->author->userID, "9");

    // Three values of the wrong type leave their fields unset, and the comment itself still comes
    // back, equal to a default one.
    auto wrong = KbkPostCommentParser().commentFromJson(Json::parse(R"({"post_id": "3", "comment": 5, "reporter": 1})"));
    EXPECT_TRUE(*wrong == KbkPostComment{});
}

// The JSON fills each field the parser tests use, so one forgotten in either copy direction would
// break the equality. The like is false on purpose: a copy that treated false as unset would be
// caught.
TEST(KbkPostTest, MutableRoundTripKeepsEveryField) {
    auto post = parsePost(R"({"id": 5, "user_id": "u", "spot_id": 3, "image_url": "http://h/i.jpg", "image_width": 4,
        "image_height": 2, "description": "d", "created_at": 9, "reporter": {"user_id": "u"}, "likes_count": 1,
        "user_like": false, "comments_count": 2})");
    ASSERT_TRUE(post);
    KbkMutablePost mutablePost(*post);
    EXPECT_EQ(mutablePost.liked, false);
    auto again = KbkPost::initWithMutablePost(mutablePost);
    EXPECT_TRUE(*again == *post);
    EXPECT_EQ(again->reporter(), post->reporter());

    // "Not liked" and "unknown" are different states, so clearing the optional must make the posts
    // unequal.
    mutablePost.liked.reset();
    EXPECT_FALSE(*KbkPost::initWithMutablePost(mutablePost) == *post);
}

}  // namespace
}  // namespace kelvra
