/*
 * Runs the community queries on one executor chain and brings their outcome to the caller's blocks
 * on the main queue. Apart from publishing with a photo, an operation builds its query and gives
 * it to kbkRun, which picks the block to call. Publishing with a photo adds a stage before that:
 * the uploader answers first, the work hops to the main queue, and p_sendPost then sends the post
 * with the returned address. The executor and the uploader factory are set in the constructor and
 * not changed later, so operations share no changing state.
 */
#include "app/posts/service/kbk_posts_service.h"

#include <cmath>

#include "app/analytics/klv_log.h"
#include "app/data/kqs_executors.h"
#include "app/data/kws_web_service.h"
#include "app/posts/service/kbk_community_queries.h"
#include "app/reports/model/klv_weather_report_api_service.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {
namespace {

// Runs `query` and hands the reply to `deliver` or the error to `errorBlock`, both on the main
// queue.
template <typename Q, typename Deliver>
void kbkRun(KqsQueryExecutorI& executor, std::shared_ptr<const Q> query, Deliver deliver,
            KbkPostsServiceI::ErrorBlock errorBlock) {
    // A reply of another type counts as invalid data, so that one of the two blocks always runs.
    KqsExecute(executor, query, MainQueue::shared())
        .then(MainQueue::shared(),
              [deliver = std::move(deliver), errorBlock](const std::shared_ptr<const typename Q::Response>& reply) {
                  // The then block holds its own copy of errorBlock, because this branch needs it
                  // too. Either block may be an empty std::function, and calling one of those
                  // would throw, hence the tests.
                  if (reply) deliver(*reply);
                  else if (errorBlock) errorBlock(KqsMakeError(KqsError::invalidData));
              })
        .catchError(MainQueue::shared(), [errorBlock = std::move(errorBlock)](const Error& error) {
            // This capture can move errorBlock: since C++17 the then call, with its copy, is
            // evaluated before the arguments of catchError.
            if (errorBlock) errorBlock(error);
        });
}

// Adapts a block without arguments to the deliver shape of kbkRun by dropping the reply. Response
// appears only in the returned lambda, so callers must name it.
template <typename Response>
auto kbkCompletion(KbkPostsServiceI::CompletionBlock completionBlock) {
    return [completionBlock = std::move(completionBlock)](const Response&) {
        if (completionBlock) completionBlock();
    };
}

}  // namespace

std::optional<std::int64_t> KbkPhotoSide(double points) {
    // NaN and the infinities go first, since the conversion to an integer below is undefined for
    // them.
    if (!std::isfinite(points)) return std::nullopt;
    const double whole = std::trunc(points);
    // The test follows the cut: 639.7 gives 639, while 0.9 becomes 0 and -3.5 becomes -3, and both
    // of these give none.
    if (whole < 1) return std::nullopt;
    // As a double this literal rounds up to 2^63, one above INT64_MAX. The comparison must
    // therefore be >=, because converting 2^63 itself would overflow; the next double below it
    // still fits.
    if (whole >= 9223372036854775807.0) return INT64_MAX;
    return static_cast<std::int64_t>(whole);
}

std::shared_ptr<KbkPostsService> KbkPostsService::shared() {
    static const auto service = std::make_shared<KbkPostsService>();
    return service;
}

KbkPostsService::KbkPostsService(std::shared_ptr<KwsWebService> webService, UploaderFactory uploader)
    : executor_([&webService]() -> std::shared_ptr<KqsQueryExecutorI> {
          if (!webService) webService = KwsWebServiceOnUrlSession::shared();
          return std::make_shared<KqsWebQueryExecutor>(std::make_shared<KqsQueryFailExecutor>(), std::move(webService),
                                                       globalQueue(QualityOfService::Background), KlvLog::network());
      }()),
      uploader_(uploader ? std::move(uploader) : UploaderFactory([] {
          // The factory is called once per photo, so publications do not share an uploader object
          // made here.
          return std::make_shared<KLVWeatherReportAPIService>();
      })) {}

void KbkPostsService::loadPostsWithSpotId(const std::optional<std::string>& spotId, std::optional<std::int64_t> limit,
                                          std::optional<std::int64_t> offset, PostsBlock completionBlock,
                                          ErrorBlock errorBlock) {
    // userId stays unset, so the page is not narrowed to one user.
    auto query = std::make_shared<KbkGetPostsQuery>();
    query->spotId = spotId;
    query->limit = limit;
    query->offset = offset;
    // Q is named because it cannot be deduced from a pointer to a non-const query. Naming it lets
    // the pointer convert to the const one; the calls that build a const query directly need no
    // such help.
    kbkRun<KbkGetPostsQuery>(
        *executor_, std::move(query),
        [completionBlock = std::move(completionBlock)](const KbkGetPostsQueryResponse& reply) {
            if (completionBlock) completionBlock(reply.posts);
        },
        std::move(errorBlock));
}

void KbkPostsService::setLike(bool like, std::int64_t postId, CompletionBlock completionBlock, ErrorBlock errorBlock) {
    kbkRun(*executor_, std::make_shared<const KbkLikePostQuery>(like, postId),
           kbkCompletion<KbkLikePostQueryResponse>(std::move(completionBlock)), std::move(errorBlock));
}

void KbkPostsService::sendComplaintForPostId(std::int64_t postId, CompletionBlock completionBlock, ErrorBlock errorBlock) {
    kbkRun(*executor_, std::make_shared<const KbkSendComplaintQuery>(postId),
           kbkCompletion<KbkSendComplaintQueryResponse>(std::move(completionBlock)), std::move(errorBlock));
}

void KbkPostsService::loadCommentsWithPostId(std::int64_t postId, CommentsBlock completionBlock, ErrorBlock errorBlock) {
    kbkRun(
        *executor_, std::make_shared<const KbkGetPostCommentsQuery>(postId),
        [completionBlock = std::move(completionBlock)](const KbkGetPostCommentsQueryResponse& reply) {
            if (completionBlock) completionBlock(reply.comments);
        },
        std::move(errorBlock));
}

void KbkPostsService::sendComment(const std::string& comment, std::int64_t postId, CommentBlock completionBlock,
                                  ErrorBlock errorBlock) {
    // The query takes its own copy of the text, so the caller's string need not outlive this call.
    kbkRun(
        *executor_, std::make_shared<const KbkViewPostSendCommentQuery>(comment, postId),
        [completionBlock = std::move(completionBlock)](const KbkViewPostSendCommentQueryResponse& reply) {
            if (completionBlock) completionBlock(reply.comment);
        },
        std::move(errorBlock));
}

void KbkPostsService::sendPostWithComment(const std::optional<std::string>& comment, const std::optional<Image>& image,
                                          const std::optional<std::string>& spotId, CompletionBlock completionBlock,
                                          ErrorBlock errorBlock) {
    // Without a photo there is nothing to wait for: the post goes out directly, with no address
    // and no sides.
    if (!image) {
        p_sendPost(*executor_, comment, std::nullopt, std::nullopt, std::nullopt, spotId, std::move(completionBlock),
                   std::move(errorBlock));
        return;
    }
    // The sides are measured before the upload and travel as plain numbers, so the later steps do
    // not need the image.
    const Size size = image->size();
    const auto width = KbkPhotoSide(size.width);
    const auto height = KbkPhotoSide(size.height);
    // The uploader reports on the backend client's thread: both paths move to the main queue.
    auto sharedError = std::make_shared<ErrorBlock>(std::move(errorBlock));
    // The callbacks capture the executor and values, not this, so the service may be gone when
    // they run. Both may need the error block, one for a failed upload and the other for a failed
    // post, so they share it through sharedError.
    uploader_()->uploadImage(
        *image,
        [executor = executor_, comment, spotId, width, height, completionBlock = std::move(completionBlock),
         sharedError](const std::optional<std::string>& imageURL, const std::optional<std::string>&) mutable {
            // imageURL is a reference parameter of the callback, so it is captured by copy to last
            // until the main queue runs this.
            MainQueue::shared().async([executor, comment, spotId, width, height, imageURL,
                                       completionBlock = std::move(completionBlock), sharedError]() mutable {
                p_sendPost(*executor, comment, imageURL, width, height, spotId, std::move(completionBlock), *sharedError);
            });
        },
        [sharedError](const Error& error) {
            MainQueue::shared().async([sharedError, error] {
                if (*sharedError) (*sharedError)(error);
            });
        });
}

// The last stage of publishing with or without a photo. It is static and takes the executor as an
// argument, so an upload callback can call it without a service object.
void KbkPostsService::p_sendPost(KqsQueryExecutorI& executor, const std::optional<std::string>& comment, const std::optional<std::string>& imageUrl,
                                 std::optional<std::int64_t> imageWidth, std::optional<std::int64_t> imageHeight,
                                 const std::optional<std::string>& spotId, CompletionBlock completionBlock,
                                 ErrorBlock errorBlock) {
    auto query = std::make_shared<KbkSendPostQuery>();
    query->comment = comment;
    query->imageUrl = imageUrl;
    query->imageWidth = imageWidth;
    query->imageHeight = imageHeight;
    query->spotId = spotId;
    kbkRun<KbkSendPostQuery>(executor, std::move(query),
                             kbkCompletion<KbkSendPostQueryResponse>(std::move(completionBlock)), std::move(errorBlock));
}

}  // namespace kelvra
