#include "app/ui_foundation/screens/klv_image_ref.h"

namespace kelvra {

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

KLVImageRefUrl::~KLVImageRefUrl() { cancelLoading(); }

void KLVImageRefUrl::imageWithSuccessBlock(SuccessBlock success, ErrorBlock error) {
    cancelLoading();
    if (!imageURL_ || imageURL_->empty()) {
        if (error) error(Error::make(Error::kURLDomain, -1000, "bad URL"));
        return;
    }
    manager_ = KLVWebImageManager::shared();
    std::weak_ptr<KLVImageRefUrl> weak = weak_from_this();
    auto pending = std::make_shared<bool>(true);
    manager_->loadImage(this, *imageURL_, [weak, pending, success, error](Result<Image> result) {
        *pending = false;
        if (auto self = weak.lock()) self->loading_ = false;
        if (result) {
            if (success) success(*result);
        } else if (error) {
            error(result.error());
        }
    });
    if (*pending) loading_ = true;
}

void KLVImageRefUrl::cancelLoading() {
    if (!loading_ || !manager_) return;
    manager_->cancelLoading(this);
    loading_ = false;
}

}  // namespace kelvra
