#pragma once
// The community feature's one network service: pages of posts, likes, complaints, comments and
// new posts, each through its query (kbk_community_queries.h) on a chain of the web executor over
// the failing end, with no cache.
//
// Every operation returns at once; later exactly one of its two blocks runs, on the main queue
// (either block may be empty). Errors reach the error block unchanged: the transport's, the
// envelope's (with the backend's "description") or the photo upload's.
//
// Publishing with a photo uploads the photo first (the weather reports' image upload) and then
// sends the post with the photo's address and its size in points, each side cut to a whole
// number (a side that comes to 0 is not sent). A failed upload sends no post.
//
// No state after construction; may be called from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/posts/model/kbk_post.h"
#include "platform/foundation/error.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KqsQueryExecutorI;
class KwsWebService;
class KLVWeatherReportAPIServiceInterface;

class KbkPostsServiceI {
public:
    using PostsBlock = std::function<void(const std::vector<KbkPostPtr>& posts)>;
    using CommentsBlock = std::function<void(const std::vector<KbkPostCommentPtr>& comments)>;
    using CommentBlock = std::function<void(const KbkPostCommentPtr& comment)>;
    using CompletionBlock = std::function<void()>;
    using ErrorBlock = std::function<void(const Error& error)>;

    virtual ~KbkPostsServiceI() = default;

    // No spot: the feed of all spots.
    virtual void loadPostsWithSpotId(const std::optional<std::string>& spotId, std::optional<std::int64_t> limit,
                                     std::optional<std::int64_t> offset, PostsBlock completionBlock,
                                     ErrorBlock errorBlock) = 0;
    virtual void setLike(bool like, std::int64_t postId, CompletionBlock completionBlock, ErrorBlock errorBlock) = 0;
    virtual void sendComplaintForPostId(std::int64_t postId, CompletionBlock completionBlock, ErrorBlock errorBlock) = 0;
    virtual void loadCommentsWithPostId(std::int64_t postId, CommentsBlock completionBlock, ErrorBlock errorBlock) = 0;
    // The completion gets the comment made locally (current user, current time).
    virtual void sendComment(const std::string& comment, std::int64_t postId, CommentBlock completionBlock,
                             ErrorBlock errorBlock) = 0;
    virtual void sendPostWithComment(const std::optional<std::string>& comment, const std::optional<Image>& image,
                                     const std::optional<std::string>& spotId, CompletionBlock completionBlock,
                                     ErrorBlock errorBlock) = 0;
};

class KbkPostsService final : public KbkPostsServiceI {
public:
    // Makes the photo uploader for one publication.
    using UploaderFactory = std::function<std::shared_ptr<KLVWeatherReportAPIServiceInterface>()>;

    // Made once on first use (thread-safe), never released.
    static std::shared_ptr<KbkPostsService> shared();
    // Null arguments: the shared transport, and a report service over the shared request builder
    // and backend client.
    explicit KbkPostsService(std::shared_ptr<KwsWebService> webService = nullptr, UploaderFactory uploader = nullptr);

    const std::shared_ptr<KqsQueryExecutorI>& executor() const { return executor_; }

    void loadPostsWithSpotId(const std::optional<std::string>& spotId, std::optional<std::int64_t> limit,
                             std::optional<std::int64_t> offset, PostsBlock completionBlock,
                             ErrorBlock errorBlock) override;
    void setLike(bool like, std::int64_t postId, CompletionBlock completionBlock, ErrorBlock errorBlock) override;
    void sendComplaintForPostId(std::int64_t postId, CompletionBlock completionBlock, ErrorBlock errorBlock) override;
    void loadCommentsWithPostId(std::int64_t postId, CommentsBlock completionBlock, ErrorBlock errorBlock) override;
    void sendComment(const std::string& comment, std::int64_t postId, CommentBlock completionBlock,
                     ErrorBlock errorBlock) override;
    void sendPostWithComment(const std::optional<std::string>& comment, const std::optional<Image>& image,
                             const std::optional<std::string>& spotId, CompletionBlock completionBlock,
                             ErrorBlock errorBlock) override;

private:
    // Holds the executor, not the service: an upload may end after the service is gone.
    static void p_sendPost(KqsQueryExecutorI& executor, const std::optional<std::string>& comment, const std::optional<std::string>& imageUrl,
                    std::optional<std::int64_t> imageWidth, std::optional<std::int64_t> imageHeight,
                    const std::optional<std::string>& spotId, CompletionBlock completionBlock, ErrorBlock errorBlock);

    const std::shared_ptr<KqsQueryExecutorI> executor_;
    const UploaderFactory uploader_;
};

// A side of a photo in points as sent with a post: cut to a whole number; none when that is not
// above 0 or the value is not finite. Saturates at the 64-bit limit.
std::optional<std::int64_t> KbkPhotoSide(double points);

}  // namespace kelvra
