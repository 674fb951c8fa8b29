/*
 * Lets the flexbox engine arrange an image and a label inside a container. A change of a property
 * rewrites the engine's settings in one setup method and requests a layout; the layout pass then
 * gives the container the view's bounds and has the engine place both items. Callers can set the
 * image directly on the image view without this class being told, so layout and measuring both
 * check first whether an image is present and repeat the setup if that has changed.
 */
#include "app/ui_foundation/image_and_label_view.h"

#include "platform/ui/yoga_layout.h"

namespace kelvra {

KLVImageAndLabelView::KLVImageAndLabelView(const Rect& frame) : View(frame) {
    containerView_ = View::create<View>();
    addSubview(containerView_);
    label_ = View::create<Label>();
    containerView_->addSubview(label_);
    imageView_ = View::create<ImageView>();
    containerView_->addSubview(imageView_);
    // Comes last because the setup touches all three views.
    setupLayout();
}

void KLVImageAndLabelView::setImageAlignment(std::int64_t alignment) {
    if (alignment == imageAlignment_) return;
    imageAlignment_ = alignment;
    setupLayout();
}

void KLVImageAndLabelView::setImageSize(Size size) {
    imageSize_ = size;
    setupLayout();
}

void KLVImageAndLabelView::setHorizontalGap(double gap) {
    if (gap == horizontalGap_) return;
    horizontalGap_ = gap;
    setupLayout();
}

void KLVImageAndLabelView::setVerticalAlignment(std::int64_t alignment) {
    if (alignment == verticalAlignment_) return;
    verticalAlignment_ = alignment;
    setupLayout();
}

// The engine caches measured sizes, so changed text or a changed image could keep its old size
// until its node is marked.
void KLVImageAndLabelView::markContentDirty() {
    label_->yoga().markDirty();
    imageView_->yoga().markDirty();
}

void KLVImageAndLabelView::setupLayout() {
    YogaLayout& container = containerView_->yoga();
    container.setIsEnabled(true);
    container.setFlexDirection(FlexDirection::Row);
    switch (verticalAlignment_) {
        case kVerticalCenter: container.setAlignItems(FlexAlign::Center); break;
        case kVerticalTop: container.setAlignItems(FlexAlign::FlexStart); break;
        case kVerticalBottom: container.setAlignItems(FlexAlign::FlexEnd); break;
        default: break;
    }
    label_->yoga().setIsEnabled(true);

    YogaLayout& image = imageView_->yoga();
    if (imageView_->image()) {
        // The order of the subviews is the order of the row, so changing sides means moving the
        // image view: to index 0 ahead of the label, or to the end behind it.
        if (imageAlignment_ == kImageLeft) {
            containerView_->insertSubview(imageView_, 0);
        } else if (imageAlignment_ == kImageRight) {
            containerView_->addSubview(imageView_);
        }
        imageView_->setHidden(false);
        image.setIsEnabled(true);
        image.setIsIncludedInLayout(true);
        // Each dimension is decided separately: a size of (24, 0) fixes the width at 24 points and
        // leaves the height to the engine.
        image.setWidth(imageSize_.width > 0 ? FlexValue::points(static_cast<float>(imageSize_.width))
                                            : FlexValue::automatic());
        image.setHeight(imageSize_.height > 0 ? FlexValue::points(static_cast<float>(imageSize_.height))
                                              : FlexValue::automatic());
        if (imageAlignment_ == kImageRight) {
            image.setMarginLeft(static_cast<float>(horizontalGap_));
        } else {
            image.setMarginRight(static_cast<float>(horizontalGap_));
        }
    } else {
        // Hiding alone would keep the image's place in the row, so its node is also left out of
        // the layout.
        imageView_->setHidden(true);
        image.setIsEnabled(true);
        image.setIsIncludedInLayout(false);
    }
    setNeedsLayout();
}

// Compares presence only: swapping one image for another does not repeat the setup. The flag is
// stored before the setup requests a layout, so a following pass returns at the comparison.
void KLVImageAndLabelView::refreshImageState() {
    const bool hasImage = imageView_->image().has_value();
    if (hasImage == hasImageInLastLayout_) return;
    hasImageInLastLayout_ = hasImage;
    setupLayout();
}

void KLVImageAndLabelView::layoutSubviews() {
    View::layoutSubviews();
    // Must run before the engine lays out the row, or an image set since the last pass would still
    // be hidden and left out.
    refreshImageState();
    containerView_->setFrame(bounds());
    containerView_->yoga().applyLayoutPreservingOrigin(true);
}

// Measuring can come before any layout pass, so it refreshes the image state too; otherwise a
// newly set image would be missing from the size. The refresh changes members, hence the cast in a
// const method.
Size KLVImageAndLabelView::sizeThatFits(Size size) const {
    auto* self = const_cast<KLVImageAndLabelView*>(this);
    self->refreshImageState();
    return containerView_->yoga().calculateLayoutWithSize(size);
}

}  // namespace kelvra
