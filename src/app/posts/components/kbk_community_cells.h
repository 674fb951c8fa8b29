#pragma once
// The community rows of the form kit.
//
// KlvKbkReporterCell shows a KlvKbkReporterViewModel: the avatar (downloaded from `imageURL` over
// the placeholder, else `image`), the name with its badges, the time at the right end of the name
// line and, when `onBottomDetails` is not empty, the spot line under the name (pin and name, two
// lines at most). A tap on the spot line sends "pressOnBottomDetails"; a tap elsewhere selects the
// row. The texts and sizes come from `style()` (the view model's style, else the cell's own); the
// content insets, the avatar size, the gap after it and the pin's tint only from the view model's
// style, zero and untinted without one. The row is `forcedHeight` high, one line more when the
// spot name wraps.
//
// KlvKbkLikeCommentCell shows a KlvKbkLikeCommentViewModel: the like button (its count, the filled
// icon in red when liked) and the comment button (its count), never left of x 85. A press on like
// toggles the like in the view model, at most four times per view model, then sends "pressOnLike";
// a press on comment sends "pressOnComment". Without an actions delegate nothing is sent.
//
// Both register for their view models with `registerRow` (the default registry gets them through
// `registerDefaultRows` at start-up). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_cell.h"
#include "app/posts/components/kbk_community_styles.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVFormSectionControllerBuilder;

namespace KlvKbkReporterActionsEnum {
inline std::string pressOnBottomDetails() { return "pressOnBottomDetails"; }
}  // namespace KlvKbkReporterActionsEnum

namespace KlvKbkLikeCommentActionsEnum {
inline std::string pressOnLike() { return "pressOnLike"; }
inline std::string pressOnComment() { return "pressOnComment"; }
}  // namespace KlvKbkLikeCommentActionsEnum

struct KlvKbkReporterViewModel : KLVBaseViewModel {
    // Shown when there is no `imageURL`.
    std::optional<Image> image;
    std::optional<std::string> imageURL;
    // Shown while `imageURL` loads.
    std::optional<Image> placeholderImage;
    // The pin before the spot name.
    std::optional<Image> onBottomImage;
    std::optional<AttributedString> attributedTitle;
    std::optional<std::string> onRightDetails;
    // Empty or none hides the spot line.
    std::optional<std::string> onBottomDetails;
    KlvKbkReporterCellStyle::Ref style;

    CellClass defaultCellClass() const override;
};
using KlvKbkReporterViewModelPtr = std::shared_ptr<KlvKbkReporterViewModel>;

struct KlvKbkLikeCommentViewModel : KLVBaseViewModel {
    // None counts as not liked.
    std::optional<bool> liked;
    // None shows 0.
    std::optional<std::int64_t> likesCount;
    std::optional<std::int64_t> commentsCount;
    KlvKbkLikeCommentStyle::Ref style;
    // How many times the like was toggled in this view model.
    std::int64_t changesCount = 0;

    CellClass defaultCellClass() const override;
};
using KlvKbkLikeCommentViewModelPtr = std::shared_ptr<KlvKbkLikeCommentViewModel>;

class KlvKbkReporterCell : public KLVFormCell<KlvKbkReporterViewModel, KlvKbkReporterCellStyle> {
public:
    KlvKbkReporterCell();

    const std::shared_ptr<View>& containerView() const { return containerView_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ImageView>& bottomImageView() const { return bottomImageView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<View>& bottomContainerView() const { return bottomContainerView_; }
    const std::shared_ptr<Label>& onRightDetailsLabel() const { return onRightDetailsLabel_; }
    const std::shared_ptr<Label>& onBottomDetailsLabel() const { return onBottomDetailsLabel_; }

    // What a tap on the spot line does (the recogniser's action).
    void didTapOnBottomDetails();

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KlvKbkReporterCell"; }

    static void registerRow(KLVFormSectionControllerBuilder& builder);
    // Both community cells, in the registry's order (like and comment first).
    static void registerDefaultRows();

protected:
    void reload() override;

private:
    std::shared_ptr<View> containerView_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> onRightDetailsLabel_;
    std::shared_ptr<View> bottomContainerView_;
    std::shared_ptr<ImageView> bottomImageView_;
    std::shared_ptr<Label> onBottomDetailsLabel_;
};

class KlvKbkLikeCommentCell : public KLVFormCell<KlvKbkLikeCommentViewModel, KlvKbkLikeCommentStyle> {
public:
    KlvKbkLikeCommentCell();

    const std::shared_ptr<Button>& likeButton() const { return likeButton_; }
    const std::shared_ptr<Button>& commentButton() const { return commentButton_; }

    void didPressedOnLike();
    void didPressedOnComment();

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KlvKbkLikeCommentCell"; }

    static void registerRow(KLVFormSectionControllerBuilder& builder);

    // The comment button never starts left of this.
    static constexpr double kCommentButtonMinX = 85;
    // Toggles allowed per view model.
    static constexpr std::int64_t kMaxLikeChanges = 4;

protected:
    void reload() override;

private:
    std::shared_ptr<Button> likeButton_;
    std::shared_ptr<Button> commentButton_;
};

}  // namespace kelvra
