#pragma once
// Remote images for image views: a URL loaded through the network layer's image loader (memory
// cache of decoded images over the disk cache and transfers of ImageDataLoader) and shown in the
// view when it arrives.
//
// One load per view: a new load, or klv_cancelImageLoad, drops the view's earlier load, whose
// completion then never runs. Completions run on the main thread and hold the view weakly: a view
// that is gone gets nothing.
//
// The manager is replaceable (tests install one that answers on demand). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/graphics/image.h"

namespace kelvra {

class ImageView;

class KLVWebImageManager {
public:
    using Completion = std::function<void(Result<Image> image)>;

    virtual ~KLVWebImageManager() = default;

    // The process-wide manager (over the shared image data loader), made on first use.
    static std::shared_ptr<KLVWebImageManager> shared();
    // Replaces the shared manager; null restores the default one at the next request.
    static void setShared(std::shared_ptr<KLVWebImageManager> manager);

    // Loads `url` for `target`, replacing the target's earlier load.
    virtual void loadImage(const void* target, const std::string& url, Completion completion) = 0;
    // Drops the target's load, if any.
    virtual void cancelLoading(const void* target) = 0;
    // Keeps an image the program already has as the image of `url` (memory only); the default
    // keeps nothing.
    virtual void storeImage(const std::string& url, const Image& image) {
        (void)url;
        (void)image;
    }
};

// What a finished load hands back: the image when one arrived (already shown in the view).
using KLVWebImageCompletion = std::function<void(const std::optional<Image>& image)>;

// Cancels the view's earlier load, shows `placeholder` (or nothing), then loads `url`; a loaded
// image replaces what the view shows, then `completion` runs with it. A failed load keeps the
// placeholder and runs `completion` with nothing. An empty URL only cancels and shows the
// placeholder.
void klv_setImageWithURL(ImageView& view, const std::string& url, std::optional<Image> placeholder = std::nullopt,
                         KLVWebImageCompletion completion = {});
void klv_cancelImageLoad(ImageView& view);

}  // namespace kelvra
