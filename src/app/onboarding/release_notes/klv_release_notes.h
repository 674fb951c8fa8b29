#pragma once
// The pieces of the release notes: the home screen's entry point, the view of a picture with the
// formatted notes, and the actions block with its like or rate button. The entry point shows
// nothing; the views are ready for a release-notes screen to use. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class KLVImagesCell;

class ReleaseNotesViewController : public ViewController {
public:
    // Called by the home screen once its view has loaded. Shows nothing, changes nothing.
    static void showFromViewControllerIfNeeded(ViewController* from);
};

// The notes' picture above their text, 20 points in from both sides.
class ReleaseNotesView : public View {
public:
    ReleaseNotesView();
    explicit ReleaseNotesView(const Rect& frame);

    const std::shared_ptr<KLVImagesCell>& imagesCell() const { return imagesCell_; }
    const std::shared_ptr<Label>& textLabel() const { return textLabel_; }

    // The first picture's height at `width`, rounded up; 0 without a picture.
    double imageHeightForWidth(double width) const;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "ReleaseNotesView"; }

private:
    void baseInit();

    std::shared_ptr<KLVImagesCell> imagesCell_;
    std::shared_ptr<Label> textLabel_;
};

// A title over a button (logo and title) with an optional hint beside it.
class ReleaseNotesActionsView : public View {
public:
    enum State : std::uint32_t { kLike = 1, kThanksAndRate = 2, kThanks = 3 };
    using TapBlock = std::function<void()>;

    ReleaseNotesActionsView();

    void configureForState(std::uint32_t state, TapBlock tapBlock);
    void configureWithTitle(std::optional<std::string> title, std::optional<std::string> buttonTitle,
                            std::optional<Image> buttonLogo, std::optional<std::string> hintText, TapBlock tapBlock);

    std::uint32_t state() const { return state_; }
    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& buttonTitle() const { return buttonTitle_; }
    const std::optional<Image>& buttonLogo() const { return buttonLogo_; }
    const std::optional<std::string>& hintText() const { return hintText_; }
    const TapBlock& tapBlock() const { return tapBlock_; }

    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<View>& buttonAndHintContainerView() const { return buttonAndHintContainerView_; }
    const std::shared_ptr<View>& buttonView() const { return buttonView_; }
    const std::shared_ptr<ImageView>& buttonLogoImageView() const { return buttonLogoImageView_; }
    const std::shared_ptr<Label>& buttonTitleLabel() const { return buttonTitleLabel_; }
    const std::shared_ptr<Button>& button() const { return button_; }
    const std::shared_ptr<ImageView>& hintArrowImageView() const { return hintArrowImageView_; }
    const std::shared_ptr<Label>& hintLabel() const { return hintLabel_; }

    // Pulses the view, then runs the tap block.
    void didButtonPressed();

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "ReleaseNotesActionsView"; }

private:
    void setHintText(std::optional<std::string> hintText);
    void reload();

    std::uint32_t state_ = 0;
    std::optional<std::string> title_;
    std::optional<std::string> buttonTitle_;
    std::optional<Image> buttonLogo_;
    std::optional<std::string> hintText_;
    TapBlock tapBlock_;

    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<View> buttonAndHintContainerView_;
    std::shared_ptr<View> buttonView_;
    std::shared_ptr<ImageView> buttonLogoImageView_;
    std::shared_ptr<Label> buttonTitleLabel_;
    std::shared_ptr<Button> button_;
    std::shared_ptr<ImageView> hintArrowImageView_;
    std::shared_ptr<Label> hintLabel_;
};

}  // namespace kelvra
