#pragma once
// Image references: where an image comes from (a ready image, a built-in name, or a URL), loaded
// on request. URL references download through the shared web image manager (keyed by the
// reference), which tests replace with their own.
//
// Threads: main thread; completions run on the main queue. After `cancelLoading` the pending
// completion never runs.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ui_foundation/web_image.h"
#include "platform/foundation/error.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KLVImageRefI {
public:
    using SuccessBlock = std::function<void(const std::optional<Image>& image)>;
    using ErrorBlock = std::function<void(const Error& error)>;
    virtual ~KLVImageRefI() = default;
    virtual void imageWithSuccessBlock(SuccessBlock success, ErrorBlock error) = 0;
    virtual void cancelLoading() = 0;
};

class KLVImageRefImage : public KLVImageRefI {
public:
    explicit KLVImageRefImage(std::optional<Image> image) : image_(std::move(image)) {}
    static std::shared_ptr<KLVImageRefImage> withName(std::string name);
    // At once: the image, else the built-in image of the name, else nothing.
    void imageWithSuccessBlock(SuccessBlock success, ErrorBlock error) override;
    void cancelLoading() override {}

private:
    std::optional<Image> image_;
    std::string name_;
};

class KLVImageRefUrl : public KLVImageRefI, public std::enable_shared_from_this<KLVImageRefUrl> {
public:
    explicit KLVImageRefUrl(std::optional<std::string> imageURL) : imageURL_(std::move(imageURL)) {}
    ~KLVImageRefUrl() override;
    const std::optional<std::string>& imageURL() const { return imageURL_; }
    // Downloads through the web image manager; without a URL the error block gets a bad-URL error.
    void imageWithSuccessBlock(SuccessBlock success, ErrorBlock error) override;
    void cancelLoading() override;
    bool isLoading() const { return loading_; }

private:
    std::optional<std::string> imageURL_;
    bool loading_ = false;
    std::shared_ptr<KLVWebImageManager> manager_;
};

}  // namespace kelvra
