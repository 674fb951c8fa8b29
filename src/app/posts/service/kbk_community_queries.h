#pragma once
// The community feature's queries, one per backend operation, all on the RPC endpoint of the
// default instance with the operation in "method":
//
//   KbkGetPostsQuery             GET  kbGetPosts     "user_id" (when not empty), "spot_id" (when
//                                                    given, even empty), "limit", "offset"  high
//   KbkLikePostQuery             GET  kbPostLike     "post_id", "like" (true / false)       low
//   KbkSendPostQuery             POST kbAddPost      JSON body, see below                   high
//   KbkSendComplaintQuery        GET  kbToComplain   "post_id"                              low
//   KbkViewPostSendCommentQuery  POST kbAddComment   JSON {"user_id", "post_id", "comment"} high
//   KbkGetPostCommentsQuery      GET  kbGetComments  "post_id"                              high
//
// The GETs carry the common decoration (the "userID" parameter and the "App-" headers). The two
// POSTs are not decorated: the backend takes the user from "user_id" in their body (the current
// user id of the query layer's shared provider, read when the request is made).
//
// Every reply is the backend envelope; what a query reads comes from its "response" object.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/data/kqs_query.h"
#include "app/posts/model/kbk_post.h"

namespace kelvra {

struct KbkGetPostsQueryResponse final : KqsObject {
    std::vector<KbkPostPtr> posts;
};

struct KbkEmptyQueryResponse final : KqsObject {};
using KbkLikePostQueryResponse = KbkEmptyQueryResponse;
using KbkSendComplaintQueryResponse = KbkEmptyQueryResponse;

struct KbkSendPostQueryResponse final : KqsObject {
    std::optional<std::string> postId;
};

struct KbkViewPostSendCommentQueryResponse final : KqsObject {
    KbkPostCommentPtr comment;
};

struct KbkGetPostCommentsQueryResponse final : KqsObject {
    std::vector<KbkPostCommentPtr> comments;
};

// A page of posts: "posts" read post by post (objects that give no post are skipped); a missing
// or differently typed "posts" is an empty page.
class KbkGetPostsQuery final : public KqsQuery<KbkGetPostsQueryResponse>, public KqsWebQuery {
public:
    std::optional<std::string> spotId;
    std::optional<std::string> userId;
    std::optional<std::int64_t> limit;
    std::optional<std::int64_t> offset;

    KwsRequestRef request() const override;
    KqsQueryPriority priority() const override { return KqsQueryPriority::high; }
    Result<KqsObjectRef> parseResponse(const net::Data& data) const override;
    std::string description() const override;
};

class KbkLikePostQuery final : public KqsQuery<KbkLikePostQueryResponse>, public KqsWebQuery {
public:
    KbkLikePostQuery(bool like_, std::int64_t postId_) : like(like_), postId(postId_) {}
    const bool like;
    const std::int64_t postId;

    KwsRequestRef request() const override;
    KqsQueryPriority priority() const override { return KqsQueryPriority::low; }
    Result<KqsObjectRef> parseResponse(const net::Data& data) const override;
    std::string description() const override;
};

// A new post. The body always has "user_id"; "image_url", "description" and "spot_id" (a text)
// only when not empty; "image_width" and "image_height" only when above 0. The reply's "id", when
// a text, is the new post's id.
class KbkSendPostQuery final : public KqsQuery<KbkSendPostQueryResponse>, public KqsWebQuery {
public:
    std::optional<std::string> comment;
    std::optional<std::string> imageUrl;
    std::optional<std::int64_t> imageWidth;
    std::optional<std::int64_t> imageHeight;
    std::optional<std::string> spotId;

    KwsRequestRef request() const override;
    KqsQueryPriority priority() const override { return KqsQueryPriority::high; }
    Result<KqsObjectRef> parseResponse(const net::Data& data) const override;
    std::string description() const override { return "KbkSendPostQuery"; }
    // The JSON body as sent (exposed for tests).
    KwsParams bodyParameters() const;
};

class KbkSendComplaintQuery final : public KqsQuery<KbkSendComplaintQueryResponse>, public KqsWebQuery {
public:
    explicit KbkSendComplaintQuery(std::int64_t postId_) : postId(postId_) {}
    const std::int64_t postId;

    KwsRequestRef request() const override;
    KqsQueryPriority priority() const override { return KqsQueryPriority::low; }
    Result<KqsObjectRef> parseResponse(const net::Data& data) const override;
    std::string description() const override;
};

// A new comment. The reply's content is not read: once the envelope is accepted the comment is
// made here, with the query's post id and text, the current user id and user record, and the
// current time.
class KbkViewPostSendCommentQuery final : public KqsQuery<KbkViewPostSendCommentQueryResponse>, public KqsWebQuery {
public:
    KbkViewPostSendCommentQuery(std::string comment_, std::int64_t postId_) : comment(std::move(comment_)), postId(postId_) {}
    const std::string comment;
    const std::int64_t postId;

    KwsRequestRef request() const override;
    KqsQueryPriority priority() const override { return KqsQueryPriority::high; }
    Result<KqsObjectRef> parseResponse(const net::Data& data) const override;
    std::string description() const override;
};

// The comments of a post: every object of "comments" is one comment; anything else, none.
class KbkGetPostCommentsQuery final : public KqsQuery<KbkGetPostCommentsQueryResponse>, public KqsWebQuery {
public:
    explicit KbkGetPostCommentsQuery(std::int64_t postId_) : postId(postId_) {}
    const std::int64_t postId;

    KwsRequestRef request() const override;
    KqsQueryPriority priority() const override { return KqsQueryPriority::high; }
    Result<KqsObjectRef> parseResponse(const net::Data& data) const override;
    std::string description() const override;
};

}  // namespace kelvra
