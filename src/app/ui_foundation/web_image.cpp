#include "app/ui_foundation/web_image.h"

#include <mutex>

#include "platform/net/image_data_loader.h"
#include "platform/net/image_loader.h"
#include "platform/ui/image_view.h"

namespace kelvra {
namespace {

class DefaultWebImageManager : public KLVWebImageManager {
public:
    DefaultWebImageManager()
        : loader_(net::ImageDataLoader::shared(),
                  [](const net::Data& bytes) { return Image::decode(std::span<const std::uint8_t>(bytes)); },
                  [](const Image& image) {
                      const Size size = image.size();
                      const double scale = image.scale();
                      return static_cast<std::size_t>(size.width * scale * size.height * scale * 4);
                  }) {}

    void loadImage(const void* target, const std::string& url, Completion completion) override {
        loader_.loadImage(target, url, std::move(completion));
    }
    void cancelLoading(const void* target) override { loader_.cancelLoading(target); }
    void storeImage(const std::string& url, const Image& image) override { loader_.storeImage(url, image); }

private:
    net::ImageLoader<Image> loader_;
};

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<KLVWebImageManager>& sharedSlot() {
    static std::shared_ptr<KLVWebImageManager> manager;
    return manager;
}

}  // namespace

std::shared_ptr<KLVWebImageManager> KLVWebImageManager::shared() {
    std::lock_guard lock(sharedMutex());
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_shared<DefaultWebImageManager>();
    return slot;
}

void KLVWebImageManager::setShared(std::shared_ptr<KLVWebImageManager> manager) {
    std::lock_guard lock(sharedMutex());
    sharedSlot() = std::move(manager);
}

void klv_setImageWithURL(ImageView& view, const std::string& url, std::optional<Image> placeholder,
                         KLVWebImageCompletion completion) {
    auto manager = KLVWebImageManager::shared();
    manager->cancelLoading(&view);
    view.setImage(std::move(placeholder));
    if (url.empty()) return;
    std::weak_ptr<ImageView> weakView = std::static_pointer_cast<ImageView>(view.sharedFromThis());
    manager->loadImage(&view, url, [weakView, completion = std::move(completion)](Result<Image> image) {
        auto strongView = weakView.lock();
        if (!strongView) return;
        if (image) strongView->setImage(*image);
        if (completion) completion(image ? std::optional<Image>(*image) : std::nullopt);
    });
}

void klv_cancelImageLoad(ImageView& view) { KLVWebImageManager::shared()->cancelLoading(&view); }

}  // namespace kelvra
