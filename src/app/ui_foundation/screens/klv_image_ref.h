#pragma once
// Image references: where an image comes from (a ready image, a built-in name, or a URL), loaded
// on request. `KLVRemoteImageSource` is the download-and-cache service behind URL references and
// behind screens that set an image from a URL; tests install their own.
//
// Threads: main thread; completions run on the main queue. After `cancelLoading` the pending
// completion never runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KLVRemoteImageSource {
public:
    using Token = std::uint64_t;
    using Completion = std::function<void(Result<Image>)>;
    virtual ~KLVRemoteImageSource() = default;
    // 0 when answered before returning (nothing to cancel).
    virtual Token loadImage(const std::string& url, Completion completion) = 0;
    virtual void cancel(Token token) = 0;

    // Over the shared image data loader (disk cache and transfers) with a memory cache.
    static std::shared_ptr<KLVRemoteImageSource> shared();
    // nullptr puts the default back.
    static void setShared(std::shared_ptr<KLVRemoteImageSource> source);
};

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
    // Downloads through the remote image source; without a URL the error block gets a bad-URL error.
    void imageWithSuccessBlock(SuccessBlock success, ErrorBlock error) override;
    void cancelLoading() override;
    bool isLoading() const { return token_ != 0; }

private:
    std::optional<std::string> imageURL_;
    KLVRemoteImageSource::Token token_ = 0;
    std::shared_ptr<KLVRemoteImageSource> source_;
};

}  // namespace kelvra
