#pragma once
// The rows that show one community post, and reading a post id back from a row.
//
// KbkPostViewModelsBuilder::viewModels(post), in order:
//   photo        KLVImagesViewModel          "KbkPostPhotoViewModelID"                 when the post has a photo URL
//   author       KlvKbkReporterViewModel     "KbkPostFeedReporterViewModelID"          always
//   description  KLVDetailedLabelViewModel   "KbkPostFeedCommentViewModelID"           always
//   like/comment KlvKbkLikeCommentViewModel  "KbkPostFeedLikeCommentButtonViewModelID" in the feed only
// Each identifier is the row's new UUID, the suffix, and, when the post has an id, "&postId=" and
// the id in decimal. The builder binds no actions: screens find rows by their suffix.
//
// The photo's height is fixed when the row is made, from the screen's smaller side and the
// status bar's orientation; the spot line names the stored spot of the post. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/posts/model/kbk_post.h"

namespace kelvra {

struct KLVImagesViewModel;
class KLVDetailedLabelViewModel;
struct KlvKbkReporterViewModel;
struct KlvKbkLikeCommentViewModel;

namespace KbkPostViewModelID {
inline constexpr const char* photo = "KbkPostPhotoViewModelID";
inline constexpr const char* reporter = "KbkPostFeedReporterViewModelID";
inline constexpr const char* comment = "KbkPostFeedCommentViewModelID";
inline constexpr const char* likeComment = "KbkPostFeedLikeCommentButtonViewModelID";
}  // namespace KbkPostViewModelID

class KbkPostViewModelsBuilder {
public:
    enum class Type { feed, viewPost };
    // The short name of a stored spot; none when the spot is not stored.
    using SpotNameLookup = std::function<std::optional<std::string>(std::int64_t spotId)>;

    Type type = Type::feed;
    // The spots database of the calling thread unless replaced.
    SpotNameLookup spotNameLookup;

    std::vector<KLVBaseViewModelPtr> viewModels(const KbkPost& post) const;

    // The photo row's height: with both sides at least 1, side / max(width / height, 0.66), in
    // landscape at most 0.7 x side; otherwise side, or 0.7 x side in landscape.
    static double photoHeight(std::optional<std::int64_t> imageWidth, std::optional<std::int64_t> imageHeight,
                              double screenSide, bool landscape);

private:
    std::shared_ptr<KLVImagesViewModel> photoViewModel(const std::string& imageUrl, std::optional<std::int64_t> imageWidth,
                                                       std::optional<std::int64_t> imageHeight) const;
    std::shared_ptr<KlvKbkReporterViewModel> reporterViewModel(const KbkPost& post) const;
    std::shared_ptr<KLVDetailedLabelViewModel> descriptionViewModel(const KbkPost& post) const;
    std::shared_ptr<KlvKbkLikeCommentViewModel> likeCommentViewModel(const KbkPost& post) const;
};

class KbkPostViewModelHelper {
public:
    // The decimal number after the last "&postId=" (an optional sign, then digits only, within
    // 64 bits); none otherwise.
    static std::optional<std::int64_t> postId(const KLVBaseViewModel& viewModel);
    // The text after the last "&userId=", when not empty.
    static std::optional<std::string> userId(const KLVBaseViewModel& viewModel);
};

}  // namespace kelvra
