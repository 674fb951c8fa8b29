#pragma once
// An optional image beside a label in one row, with a gap between them, the image on the left or
// on the right and the row's items aligned to the top, centre or bottom; laid out by the flexbox
// engine through an inner container whose node is the row.

#include <cstdint>
#include <memory>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVImageAndLabelView : public View {
public:
    // Image position: before or after the label (other values keep the current order).
    static constexpr std::int64_t kImageLeft = 0;
    static constexpr std::int64_t kImageRight = 2;
    // Cross-axis alignment of the row's items (other values leave it as it was).
    static constexpr std::int64_t kVerticalCenter = 0;
    static constexpr std::int64_t kVerticalTop = 1;
    static constexpr std::int64_t kVerticalBottom = 2;

    explicit KLVImageAndLabelView(const Rect& frame = Rect());

    Label& label() { return *label_; }
    const std::shared_ptr<Label>& labelView() const { return label_; }
    ImageView& imageView() { return *imageView_; }
    const std::shared_ptr<ImageView>& imageViewPtr() const { return imageView_; }
    const std::shared_ptr<View>& containerView() const { return containerView_; }

    std::int64_t imageAlignment() const { return imageAlignment_; }
    void setImageAlignment(std::int64_t alignment);
    // A component <= 0 lets the engine size that dimension from the image.
    Size imageSize() const { return imageSize_; }
    void setImageSize(Size size);
    double horizontalGap() const { return horizontalGap_; }
    void setHorizontalGap(double gap);
    std::int64_t verticalAlignment() const { return verticalAlignment_; }
    void setVerticalAlignment(std::int64_t alignment);
    bool hasImageInLastLayout() const { return hasImageInLastLayout_; }

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    std::string debugName() const override { return "KLVImageAndLabelView"; }

    // Marks the label's and the image's layout nodes dirty (their content changed).
    void markContentDirty();

private:
    void setupLayout();
    void refreshImageState();

    std::shared_ptr<View> containerView_;
    std::shared_ptr<Label> label_;
    std::shared_ptr<ImageView> imageView_;
    std::int64_t imageAlignment_ = 0;
    Size imageSize_;
    double horizontalGap_ = 0;
    std::int64_t verticalAlignment_ = 2;
    bool hasImageInLastLayout_ = false;
};

}  // namespace kelvra
