#pragma once
// The older image reference that view models carry for their cells to load: an image in hand or
// the address of one. Exactly one of the two is set, by the initialiser used; neither checks its
// argument, and both stay as made.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/image.h"

namespace kelvra {

class KLVImageRef_Deprecated {
public:
    explicit KLVImageRef_Deprecated(Image image) : image_(std::move(image)) {}
    // The address of a remote image.
    explicit KLVImageRef_Deprecated(std::string imageUrl) : imageUrl_(std::move(imageUrl)) {}

    static std::shared_ptr<KLVImageRef_Deprecated> initWithImage(Image image) {
        return std::make_shared<KLVImageRef_Deprecated>(std::move(image));
    }
    static std::shared_ptr<KLVImageRef_Deprecated> initWithURL(std::string url) {
        return std::make_shared<KLVImageRef_Deprecated>(std::move(url));
    }
    static std::shared_ptr<KLVImageRef_Deprecated> refWithURL(std::string url) { return initWithURL(std::move(url)); }

    const std::optional<Image>& image() const { return image_; }
    const std::optional<std::string>& imageUrl() const { return imageUrl_; }

private:
    std::optional<Image> image_;
    std::optional<std::string> imageUrl_;
};

}  // namespace kelvra
