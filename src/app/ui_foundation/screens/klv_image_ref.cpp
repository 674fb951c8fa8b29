/*
 * Supplies images from a ready image or name, a URL, or a list tried in order. A URL reference
 * passes its download to the shared web image manager under a fresh identifier; a list starts one
 * reference at a time and moves on when that one fails or gives no image. The identifier and the
 * list's generation number tell a late answer from the current request. The progress bar and the
 * removal of an old cache directory stand apart from this.
 */
#include "app/ui_foundation/screens/klv_image_ref.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/analytics/klv_log.h"
#include "app/categories/foundation_helpers.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/paths.h"

namespace kelvra {

// --- KLVImageRefImage

std::shared_ptr<KLVImageRefImage> KLVImageRefImage::withName(std::string name) {
    auto ref = std::make_shared<KLVImageRefImage>(std::nullopt);
    ref->name_ = std::move(name);
    return ref;
}

void KLVImageRefImage::imageWithSuccessBlock(SuccessBlock success, ErrorBlock /*error*/) {
    if (!success) return;
    if (image_) {
        success(image_);
    } else if (!name_.empty()) {
        success(Image::named(name_));
    } else {
        success(std::nullopt);
    }
}

// --- KLVImageRefUrl

std::shared_ptr<KLVImageRefUrl> KLVImageRefUrl::refWithURL(std::string url) {
    return std::make_shared<KLVImageRefUrl>(std::move(url));
}

std::shared_ptr<KLVImageRefUrl> KLVImageRefUrl::refWithLink(const std::string& link) {
    auto url = klv_URLWithString(link);
    if (!url) return nullptr;
    return refWithURL(std::move(*url));
}

// The manager knows the download by this object's address, so it must be given up before that
// address can belong to another object.
KLVImageRefUrl::~KLVImageRefUrl() { cancelLoading(); }

std::optional<std::string> KLVImageRefUrl::currentLoadingUUID() const {
    std::lock_guard lock(mutex_);
    return currentLoadingUUID_;
}

void KLVImageRefUrl::imageWithSuccessBlock(SuccessBlock success, ErrorBlock error) {
    if (!success) return;
    // A new request replaces the running one, even if it then fails for want of a URL.
    cancelLoading();
    if (!imageURL_ || imageURL_->empty()) {
        if (error) error(Error::make(Error::kURLDomain, -1000, "bad URL"));
        return;
    }
    // Held through loadImage; the mutex is recursive, so a completion run inside that call on this
    // thread can lock it again.
    std::lock_guard lock(mutex_);
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Start loading image %@", *imageURL_);
    manager_ = KLVWebImageManager::shared();
    const std::string task = uuidString();
    currentLoadingUUID_ = task;
    std::weak_ptr<KLVImageRefUrl> weak = weak_from_this();
    manager_->loadImage(this, *imageURL_, [weak, task, success, error](Result<Image> result) {
        if (auto self = weak.lock()) {
            std::lock_guard selfLock(self->mutex_);
            // Clears only its own identifier: when request B has replaced A, a late result of A
            // leaves B marked as loading.
            if (self->currentLoadingUUID_ == task) self->currentLoadingUUID_.reset();
        }
        if (result) {
            success(*result);
        } else if (error) {
            error(result.error());
        }
    });
}

void KLVImageRefUrl::cancelLoading() {
    std::lock_guard lock(mutex_);
    if (!currentLoadingUUID_ || !manager_) return;
    manager_->cancelLoading(this);
    currentLoadingUUID_.reset();
}

// --- KLVImageRefMulticast

std::uint64_t KLVImageRefMulticast::currentIndex() const {
    std::lock_guard lock(mutex_);
    return currentIndex_;
}

// Null past the end, which covers both a list that ran out (index 3 of 3) and kCancelledIndex.
std::shared_ptr<KLVImageRefI> KLVImageRefMulticast::p_currentRef() const {
    return currentIndex_ < imageRefs_.size() ? imageRefs_[currentIndex_] : nullptr;
}

void KLVImageRefMulticast::imageWithSuccessBlock(SuccessBlock success, ErrorBlock error) {
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        generation = ++generation_;
    }
    p_setIndexAndStartLoading(0, generation, success, error);
}

// Walks the list by calling itself through `next`. Given an empty image, a failing URL and a good
// URL, index 0 answers without an image, 1 with an error, and 2 with the image that reaches
// `success`. Had 2 failed too, index 3 would find no reference and end the walk.
void KLVImageRefMulticast::p_setIndexAndStartLoading(std::uint64_t index, std::uint64_t generation,
                                                     const SuccessBlock& success, const ErrorBlock& error) {
    std::shared_ptr<KLVImageRefI> ref;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) return;  // cancelled or replaced
        currentIndex_ = index;
        ref = p_currentRef();
    }
    if (!ref) {
        if (success) success(std::nullopt);
        return;
    }
    std::weak_ptr<KLVImageRefMulticast> weak = weak_from_this();
    // Copies the blocks, because the references passed in may end with this call while a download
    // answers later.
    auto next = [weak, generation, success, error] {
        auto self = weak.lock();
        if (!self) return;
        std::uint64_t nextIndex;
        {
            std::lock_guard lock(self->mutex_);
            if (generation != self->generation_) return;
            nextIndex = self->currentIndex_ + 1;
        }
        self->p_setIndexAndStartLoading(nextIndex, generation, success, error);
    };
    // Called with the mutex released, since a reference may answer at once and run the caller's
    // blocks or the next step inside this call.
    ref->imageWithSuccessBlock(
        [weak, generation, success, next](const std::optional<Image>& image) {
            auto self = weak.lock();
            if (!self) return;
            {
                std::lock_guard lock(self->mutex_);
                if (generation != self->generation_) return;
            }
            if (!image) {
                next();
            } else if (success) {
                success(image);
            }
        },
        [next](const Error&) { next(); });
}

void KLVImageRefMulticast::cancelLoading() {
    std::shared_ptr<KLVImageRefI> ref;
    {
        std::lock_guard lock(mutex_);
        // Read before the index is overwritten, since afterwards no current reference is left to
        // cancel.
        ref = p_currentRef();
        currentIndex_ = kCancelledIndex;
        ++generation_;
    }
    if (ref) ref->cancelLoading();
}

// --- YQImageLoaderProgressView

YQImageLoaderProgressView::YQImageLoaderProgressView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clearColor());
    progressView_ = View::create<View>(Rect(0, 0, 0, frame.size.height));
    progressView_->setBackgroundColor(Color::blueColor());
    addSubview(progressView_);
}

void YQImageLoaderProgressView::setProgress(double progress) {
    // std::clamp would let NaN through, because its comparisons are false for it.
    if (std::isnan(progress)) progress = 0;
    progress_ = std::clamp(progress, 0.0, 1.0);
    setNeedsLayout();
}

void YQImageLoaderProgressView::layoutSubviews() {
    View::layoutSubviews();
    // The bar keeps its origin; its height follows the view's (a flexible height).
    Rect bar = progressView_->frame();
    // A view 200 wide at progress 0.25 gets a bar 50 wide.
    bar.size.width = bounds().size.width * progress_;
    bar.size.height = bounds().size.height;
    progressView_->setFrame(bar);
}

// --- YQImageRemover

void YQImageRemover::removeAllCachedImages() {
    const std::filesystem::path dir = Paths::cachesDirectory() / "YQImageLoader";
    std::error_code ec;
    // If the check itself fails, exists returns false, so nothing is deleted or logged.
    if (!std::filesystem::exists(dir, ec)) return;
    std::filesystem::remove_all(dir, ec);
    if (ec) KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "%@", ec.message());
}

}  // namespace kelvra
