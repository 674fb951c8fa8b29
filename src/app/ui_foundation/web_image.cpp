#include "app/ui_foundation/web_image.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "platform/foundation/numeric.h"
#include "platform/net/image_data_loader.h"
#include "platform/net/image_loader.h"
#include "platform/ui/image_view.h"
#include "platform/ui/screen.h"

namespace kelvra {
namespace {

// Pictures from the web are shown no larger than the screen (an avatar, a photo in a cell, a
// photo filling the viewer): each is decoded at most to the screen's size in pixels, read when a
// load starts, so that a small file declaring a huge picture costs a screenful, not its declared
// size. The memory cache counts the decoded bytes of what it keeps.
class DefaultWebImageManager : public KLVWebImageManager {
public:
    DefaultWebImageManager()
        : screen_(std::make_shared<ScreenBox>()),
          loader_(net::ImageDataLoader::shared(),
                  [screen = screen_](const net::Data& bytes) {
                      const PixelBox box{screen->width.load(), screen->height.load()};
                      return Image::decode(std::span<const std::uint8_t>(bytes), box);
                  },
                  [](const Image& image) {
                      return static_cast<std::size_t>(image.pixelWidth()) * static_cast<std::size_t>(image.pixelHeight()) * 4;
                  }) {}

    void loadImage(const void* target, const std::string& url, Completion completion) override {
        const Rect pixels = Screen::mainScreen().nativeBounds();
        screen_->width.store(std::max(1, saturatingInt32(std::ceil(pixels.size.width))));
        screen_->height.store(std::max(1, saturatingInt32(std::ceil(pixels.size.height))));
        loader_.loadImage(target, url, std::move(completion));
    }
    void cancelLoading(const void* target) override { loader_.cancelLoading(target); }
    void storeImage(const std::string& url, const Image& image) override { loader_.storeImage(url, image); }

private:
    struct ScreenBox {
        std::atomic<int> width{kDefaultSide};
        std::atomic<int> height{kDefaultSide};
    };
    static constexpr int kDefaultSide = 2048;

    std::shared_ptr<ScreenBox> screen_;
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
