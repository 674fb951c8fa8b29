#pragma once
// The photos row: one photo (the first URL) filling the cell, moving with a parallax as the list
// scrolls, reporting taps through its view model. Its section is as wide as the list and half as
// tall. Rows keep their cell while their identifier stays: view models always compare equal.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_form_section_controller_builder.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/display_link.h"
#include "platform/ui/image_view.h"
#include "platform/ui/list_diff.h"

namespace kelvra {

class KLVPhotosCell;

struct KLVPhotosViewModel : ListDiffable, std::enable_shared_from_this<KLVPhotosViewModel> {
    using PressBlock = std::function<void(const std::shared_ptr<KLVPhotosViewModel>&, KLVPhotosCell&, long index)>;

    // Kept for the screen; the cell loads without a placeholder.
    std::optional<Image> placeholderImage;
    std::string identifier;
    // Only the first is shown.
    std::vector<std::string> imageURLs;
    PressBlock didPressOnImage;

    std::string diffIdentifier() const override { return identifier; }
    bool isEqualToDiffableObject(const ListDiffable&) const override { return true; }
};

class KLVPhotosCell : public CollectionViewCell {
public:
    KLVPhotosCell();
    ~KLVPhotosCell() override;

    const std::shared_ptr<KLVPhotosViewModel>& viewModel() const { return viewModel_; }
    // Reloads only for a different object.
    void setViewModel(const std::shared_ptr<KLVPhotosViewModel>& viewModel);
    ImageView& imageView() { return *imageView_; }

    void layoutSubviews() override;
    void didMoveToSuperview() override;
    std::string debugName() const override { return "KLVPhotosCell"; }
    void updateOffset();
    void handleTap();

private:
    void layoutImage();

    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<GestureRecognizer> tapRecognizer_;
    double offset_ = 0;
    std::shared_ptr<DisplayLink> displayLink_;
    std::shared_ptr<KLVPhotosViewModel> viewModel_;
};

class KLVPhotosSectionController : public ListSectionController {
public:
    long numberOfItems() override { return 1; }
    Size sizeForItemAtIndex(long index) override;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index) override;
    void didUpdateToObject(const ListObject& object) override;

private:
    std::shared_ptr<KLVPhotosViewModel> viewModel_;
};

}  // namespace kelvra
