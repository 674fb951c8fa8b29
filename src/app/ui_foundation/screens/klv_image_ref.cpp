#include "app/ui_foundation/screens/klv_image_ref.h"

#include <mutex>

#include "platform/net/image_data_loader.h"
#include "platform/net/image_loader.h"

namespace kelvra {

namespace {

class DefaultRemoteImageSource final : public KLVRemoteImageSource {
public:
    DefaultRemoteImageSource()
        : loader_(net::ImageDataLoader::shared(),
                  [](const auto& bytes) { return Image::decode(std::span<const std::uint8_t>(bytes.data(), bytes.size())); },
                  [](const Image& image) {
                      return static_cast<std::size_t>(image.pixelWidth()) * static_cast<std::size_t>(image.pixelHeight()) * 4;
                  }) {}
    Token loadImage(const std::string& url, Completion completion) override {
        return loader_.loadImage(url, std::move(completion));
    }
    void cancel(Token token) override { loader_.cancel(token); }

private:
    net::ImageLoader<Image> loader_;
};

std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<KLVRemoteImageSource>& sourceSlot() {
    static std::shared_ptr<KLVRemoteImageSource> source;
    return source;
}

}  // namespace

std::shared_ptr<KLVRemoteImageSource> KLVRemoteImageSource::shared() {
    std::lock_guard lock(sourceMutex());
    if (!sourceSlot()) sourceSlot() = std::make_shared<DefaultRemoteImageSource>();
    return sourceSlot();
}

void KLVRemoteImageSource::setShared(std::shared_ptr<KLVRemoteImageSource> source) {
    std::lock_guard lock(sourceMutex());
    sourceSlot() = std::move(source);
}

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
    source_ = KLVRemoteImageSource::shared();
    std::weak_ptr<KLVImageRefUrl> weak = weak_from_this();
    auto pending = std::make_shared<bool>(true);
    const auto token = source_->loadImage(*imageURL_, [weak, pending, success, error](Result<Image> result) {
        *pending = false;
        if (auto self = weak.lock()) self->token_ = 0;
        if (result) {
            if (success) success(*result);
        } else if (error) {
            error(result.error());
        }
    });
    if (*pending) token_ = token;
}

void KLVImageRefUrl::cancelLoading() {
    if (token_ == 0 || !source_) return;
    source_->cancel(token_);
    token_ = 0;
}

}  // namespace kelvra
