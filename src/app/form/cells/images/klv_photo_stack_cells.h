#pragma once
// Two flexbox rows of pictures:
// - the photo preview row: a fixed-size picture, a column with a title and a details line, and an
//   action button that sends "photoPreviewActionDidPress";
// - the image stack: a centred column of pictures; a tap on another picture emphasises it (full
//   size, opaque, with a bouncy spring) while the others shrink to 85 % and fade to 40 %.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_cell.h"
#include "app/styles/images_cell_styles.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

namespace KLVFormActionEnum {
inline std::string photoPreviewActionDidPress() { return "photoPreviewActionDidPress"; }
}  // namespace KLVFormActionEnum

struct KLVPhotoPreviewViewModel : KLVBaseViewModel {
    std::optional<Image> image;
    std::string title;
    std::string details;
    std::string actionTitle;
    std::shared_ptr<KLVPhotoPreviewCellStyle> style;
};

class KLVPhotoPreviewCell : public KLVFormCell<KLVPhotoPreviewViewModel, KLVPhotoPreviewCellStyle> {
public:
    KLVPhotoPreviewCell();
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVPhotoPreviewCell"; }

    ImageView& imageView() { return *imageView_; }
    Label& titleLabel() { return *titleLabel_; }
    Label& detailsLabel() { return *detailsLabel_; }
    Button& actionButton() { return *actionButton_; }

protected:
    void reload() override;

private:
    void setUpFlex();

    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> detailsLabel_;
    std::shared_ptr<View> labelsContainer_;
    std::shared_ptr<Button> actionButton_;
};

struct KLVImageStackViewModel : KLVBaseViewModel {
    std::vector<Image> images;
    std::shared_ptr<KLVImageStackCellStyle> style;
};

class KLVImageStackCell : public KLVFormCell<KLVImageStackViewModel, KLVImageStackCellStyle> {
public:
    static constexpr double kSpringDuration = 0.95;
    static constexpr double kDimmedScale = 0.85;
    static constexpr double kDimmedAlpha = 0.4;

    KLVImageStackCell();
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVImageStackCell"; }

    const std::vector<std::shared_ptr<ImageView>>& imageViews() const { return imageViews_; }
    long selectedIndex() const { return selectedIndex_; }
    void selectIndex(long index, bool animated);
    // A tap at a point of the content view: selects the picture under it unless already selected.
    void tapAt(Point point);

protected:
    void reload() override;

private:
    void setUpFlex();

    std::vector<std::shared_ptr<ImageView>> imageViews_;
    long selectedIndex_ = 0;
    std::shared_ptr<GestureRecognizer> tapRecognizer_;
};

}  // namespace kelvra
