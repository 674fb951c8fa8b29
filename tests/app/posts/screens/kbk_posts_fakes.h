/*
 * Records calls as plain values and keeps reply blocks without running them, so a test decides
 * when, in which order and with what result a request ends. `fire` covers the opposite direction
 * by running a row's handlers as if the user had touched its cell. The makers derive texts and
 * user ids from the post id, which lets tests predict what a row or a router call will contain.
 */
#pragma once
// Test doubles shared by the community screens' tests: a posts service that keeps every request's
// blocks for the test to answer, and post and comment makers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_form_action.h"
#include "app/posts/service/kbk_posts_service.h"

namespace kelvra::kbk_test {

class FakePostsService : public KbkPostsServiceI {
public:
    struct PageRequest {
        std::optional<std::string> spotId;
        std::optional<std::int64_t> offset;
        PostsBlock done;
        ErrorBlock failed;
    };
    struct CommentRequest {
        std::string text;
        CommentBlock done;
        ErrorBlock failed;
    };
    std::vector<PageRequest> pages;
    std::vector<std::pair<bool, std::int64_t>> likes;
    std::vector<CommentsBlock> commentLoads;
    // Entry i belongs to the same call as entry i of commentLoads; both lists grow together and
    // are cleared together.
    std::vector<ErrorBlock> commentLoadErrors;
    std::vector<CommentRequest> sent;
    std::vector<CompletionBlock> complaints;
    std::vector<std::optional<std::string>> publishedComments;
    std::vector<std::optional<std::string>> publishedSpots;
    std::vector<bool> publishedWithImage;
    // One slot each, not a list: a second publish overwrites the blocks of the first, so a test
    // answers the latest one.
    CompletionBlock publishDone;
    ErrorBlock publishFailed;

    // The blocks hold the interactor that holds this service: fixtures drop the unanswered ones.
    void dropRequests() {
        // Only members that hold blocks are cleared. Likes and the published values are plain data
        // and stay readable.
        pages.clear();
        commentLoads.clear();
        commentLoadErrors.clear();
        sent.clear();
        complaints.clear();
        publishDone = nullptr;
        publishFailed = nullptr;
    }

    void loadPostsWithSpotId(const std::optional<std::string>& spotId, std::optional<std::int64_t>,
                             std::optional<std::int64_t> offset, PostsBlock done, ErrorBlock failed) override {
        pages.push_back({spotId, offset, std::move(done), std::move(failed)});
    }
    // Both blocks are dropped, so a like gets no answer here and its effects have to show without
    // one.
    void setLike(bool like, std::int64_t postId, CompletionBlock, ErrorBlock) override { likes.emplace_back(like, postId); }
    // Only the success block is kept, so a test can confirm a complaint but not fail it.
    void sendComplaintForPostId(std::int64_t, CompletionBlock done, ErrorBlock) override { complaints.push_back(std::move(done)); }
    void loadCommentsWithPostId(std::int64_t, CommentsBlock done, ErrorBlock failed) override {
        commentLoads.push_back(std::move(done));
        commentLoadErrors.push_back(std::move(failed));
    }
    void sendComment(const std::string& comment, std::int64_t, CommentBlock done, ErrorBlock failed) override {
        sent.push_back({comment, std::move(done), std::move(failed)});
    }
    void sendPostWithComment(const std::optional<std::string>& comment, const std::optional<Image>& image,
                             const std::optional<std::string>& spotId, CompletionBlock done, ErrorBlock failed) override {
        publishedComments.push_back(comment);
        publishedSpots.push_back(spotId);
        // Keeps just whether an image came along, not the image itself.
        publishedWithImage.push_back(image.has_value());
        publishDone = std::move(done);
        publishFailed = std::move(failed);
    }
};

inline Error fakeError() { return Error::make("test", 1, "offline"); }

// Id 4 gives the text "post 4" and the user "u4"; no id gives "post ?" and "u". The 5 likes, the
// unset like and spot 9 are the same for each post, and tests compare against them.
inline KbkPostPtr makePost(std::optional<std::int64_t> id, std::int64_t commentsCount = 0) {
    KbkMutablePost post;
    post.id = id;
    post.comment = "post " + (id ? std::to_string(*id) : std::string("?"));
    post.commentsCount = commentsCount;
    post.likesCount = 5;
    post.liked = false;
    auto reporter = std::make_shared<KbkReporter>();
    reporter->userID = "u" + (id ? std::to_string(*id) : std::string());
    post.reporter = reporter;
    post.spotId = 9;
    return KbkPost::initWithMutablePost(post);
}

// Posts with ids first, first + 1, ...
inline std::vector<KbkPostPtr> makePosts(std::int64_t first, std::size_t count) {
    std::vector<KbkPostPtr> posts;
    // makePosts(51, 50) yields ids 51 to 100, the page that follows makePosts(1, 50) without
    // overlap.
    for (std::size_t i = 0; i < count; ++i) posts.push_back(makePost(first + static_cast<std::int64_t>(i)));
    return posts;
}

inline KbkPostCommentPtr makeComment(const std::string& text, std::optional<std::string> userId = std::nullopt) {
    auto comment = std::make_shared<KbkPostComment>();
    comment->comment = text;
    comment->userId = std::move(userId);
    return comment;
}

// Runs every handler the row has for `action`.
inline void fire(const KLVBaseViewModelPtr& row, const std::string& action) {
    // A null row is accepted, so a failed lookup shows up only in a later check of what the action
    // should have caused.
    if (!row || !row->actions()) return;
    for (const auto& bound : *row->actions()) {
        if (bound->actionType() == action && bound->handler())
            bound->handler()->invokeWithOptions(std::make_shared<KLVFormActionOptions>(row, nullptr, std::any()));
    }
}

}  // namespace kelvra::kbk_test
