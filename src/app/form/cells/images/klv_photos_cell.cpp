/*
 * Shows one photo that drifts against the scrolling list. While the cell has a superview, a
 * display link calls updateOffset(), which stores the cell's vertical position and has
 * layoutImage() move the picture when that position changes. Ordinary layout passes reuse the
 * stored offset, so both paths agree on the frame. The section controller hands its view model to
 * the cell it dequeues.
 */
#include "app/form/cells/images/klv_photos_cell.h"

#include <algorithm>

#include "app/ui_foundation/web_image.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {

KLVPhotosCell::KLVPhotosCell() {
    imageView_ = View::create<ImageView>();
    imageView_->setContentMode(View::ContentMode::ScaleAspectFill);
    imageView_->setUserInteractionEnabled(true);
    imageView_->setClipsToBounds(true);
    imageView_->setBackgroundColor(Color::whiteColor());
    contentView().setClipsToBounds(true);
    contentView().addSubview(imageView_);
    tapRecognizer_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& recognizer) {
        if (recognizer.state() == GestureRecognizerState::Ended) handleTap();
    });
    imageView_->addGestureRecognizer(tapRecognizer_);
    displayLink_ = DisplayLink::create([this](DisplayLink&) { updateOffset(); });
}

// The link's callback holds a plain `this`, so the link has to be stopped before the cell is gone.
KLVPhotosCell::~KLVPhotosCell() { displayLink_->invalidate(); }

void KLVPhotosCell::setViewModel(const std::shared_ptr<KLVPhotosViewModel>& viewModel) {
    if (viewModel == viewModel_) return;
    viewModel_ = viewModel;
    if (viewModel_ && !viewModel_->imageURLs.empty()) {
        klv_setImageWithURL(*imageView_, viewModel_->imageURLs.front());
    } else {
        // The pending load is cancelled before clearing; otherwise a late answer could put the
        // previous photo into an emptied cell.
        klv_cancelImageLoad(*imageView_);
        imageView_->setImage(std::nullopt);
    }
}

void KLVPhotosCell::handleTap() {
    if (viewModel_ && viewModel_->didPressOnImage) viewModel_->didPressOnImage(viewModel_, *this, 0);
}

void KLVPhotosCell::didMoveToSuperview() {
    CollectionViewCell::didMoveToSuperview();
    if (superview()) {
        displayLink_->setPaused(false);
        displayLink_->addToMainRunLoop();
    } else {
        // A detached cell has no position to follow, so its link rests until the cell is attached
        // again.
        displayLink_->setPaused(true);
    }
}

void KLVPhotosCell::updateOffset() {
    if (!superview()) return;
    const double y = superview()->convertRectToView(frame(), nullptr).origin.y;
    // An unmoved cell gives exactly the same number, so frames without scrolling cost no layout.
    if (y == offset_) return;
    offset_ = y;
    layoutImage();
}

void KLVPhotosCell::layoutImage() {
    const Rect b = bounds();
    // The picture moves down by half of what the cell has scrolled past the top: at an offset of
    // -100 it sits at 50, while at 200 the maximum holds it at 0. The content view clips what
    // sticks out below.
    imageView_->setFrame(Rect(b.origin.x, std::max(-0.5 * offset_, 0.0), b.size.width, b.size.height));
}

void KLVPhotosCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    layoutImage();
}

Size KLVPhotosSectionController::sizeForItemAtIndex(long /*index*/) {
    auto* context = collectionContext();
    if (!context) return {};
    const Size container = context->containerSize();
    return {container.width, container.height / 2};
}

std::shared_ptr<CollectionViewCell> KLVPhotosSectionController::cellForItemAtIndex(long index) {
    if (!collectionContext()) return nullptr;
    auto cell = collectionContext()->dequeueReusableCellOfClass(CellClass::of<KLVPhotosCell>("KLVPhotosCell"), *this, index);
    if (auto photos = std::dynamic_pointer_cast<KLVPhotosCell>(cell)) photos->setViewModel(viewModel_);
    return cell;
}

void KLVPhotosSectionController::didUpdateToObject(const ListObject& object) {
    ListSectionController::didUpdateToObject(object);
    // An object of another type leaves a null view model, which makes the cell clear its picture.
    viewModel_ = std::dynamic_pointer_cast<KLVPhotosViewModel>(object);
}

}  // namespace kelvra
