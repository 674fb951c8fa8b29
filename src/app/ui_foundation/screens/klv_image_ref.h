#pragma once
// Image references: where an image comes from (a ready image, a built-in name, a URL, or the first
// of several references that gives one), loaded on request. URL references download through the
// shared web image manager (keyed by the reference; memory and disk caches below it), which tests
// replace with their own.
//
// Threads: main thread. Image references answer at once on the caller's thread; URL and multicast
// references answer on the main queue. After `cancelLoading` no block of the cancelled request
// runs, neither success nor error.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/ui_foundation/web_image.h"
#include "platform/foundation/error.h"
#include "platform/graphics/image.h"
#include "platform/ui/view.h"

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
    const std::optional<Image>& image() const { return image_; }
    const std::string& imageName() const { return name_; }
    // At once: the image, else the built-in image of the name, else nothing. Never an error.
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
    static std::shared_ptr<KLVImageRefUrl> refWithURL(std::string url);
    // None when the text is not a URL.
    static std::shared_ptr<KLVImageRefUrl> refWithLink(const std::string& link);

    const std::optional<std::string>& imageURL() const { return imageURL_; }
    // Nothing without a success block. Downloads through the web image manager, logging "Start
    // loading image %@" at debug level; without a URL the error block gets a bad-URL error. The
    // result arrives on the main queue: the image to the success block, else the error to the
    // error block.
    void imageWithSuccessBlock(SuccessBlock success, ErrorBlock error) override;
    // Cancels the running download and clears its identifier; again: nothing.
    void cancelLoading() override;
    bool isLoading() const { return currentLoadingUUID_.has_value(); }
    // The identifier of the running download.
    std::optional<std::string> currentLoadingUUID() const;

private:
    std::optional<std::string> imageURL_;
    std::optional<std::string> currentLoadingUUID_;
    std::shared_ptr<KLVWebImageManager> manager_;
    mutable std::recursive_mutex mutex_;
};

// Tries its references in turn until one gives an image; a list that gives none ends with success
// and no image (the error block is never called).
class KLVImageRefMulticast : public KLVImageRefI, public std::enable_shared_from_this<KLVImageRefMulticast> {
public:
    static constexpr std::uint64_t kCancelledIndex = 9223372036854775807ull;

    explicit KLVImageRefMulticast(std::vector<std::shared_ptr<KLVImageRefI>> imageRefs)
        : imageRefs_(std::move(imageRefs)) {}

    const std::vector<std::shared_ptr<KLVImageRefI>>& imageRefs() const { return imageRefs_; }
    std::uint64_t currentIndex() const;

    void imageWithSuccessBlock(SuccessBlock success, ErrorBlock error) override;
    // Cancels the current reference and ends the request: no block of it runs afterwards.
    void cancelLoading() override;

private:
    void p_setIndexAndStartLoading(std::uint64_t index, std::uint64_t generation, const SuccessBlock& success,
                                   const ErrorBlock& error);
    std::shared_ptr<KLVImageRefI> p_currentRef() const;  // caller holds mutex_

    std::vector<std::shared_ptr<KLVImageRefI>> imageRefs_;
    std::uint64_t currentIndex_ = 0;
    // Bumped by every request and every cancel; continuations of an older request do nothing.
    std::uint64_t generation_ = 0;
    mutable std::recursive_mutex mutex_;
};

// A thin bar showing how far an image has loaded: the bar's width is the view's width times
// `progress`, which is kept between 0 and 1.
class YQImageLoaderProgressView : public View {
public:
    explicit YQImageLoaderProgressView(const Rect& frame = Rect());

    const std::shared_ptr<View>& progressView() const { return progressView_; }
    double progress() const { return progress_; }
    void setProgress(double progress);
    std::optional<double> fileSize() const { return fileSize_; }
    void setFileSize(std::optional<double> size) { fileSize_ = size; }
    std::optional<Color> progressBarColor() const { return progressView_->backgroundColor(); }
    void setProgressBarColor(std::optional<Color> color) { progressView_->setBackgroundColor(color); }

    void layoutSubviews() override;
    std::string debugName() const override { return "YQImageLoaderProgressView"; }

private:
    std::shared_ptr<View> progressView_;
    double progress_ = 0;
    std::optional<double> fileSize_;
};

class YQImageRemover {
public:
    // Deletes the old image cache directory "YQImageLoader" in the caches directory, when there is
    // one; a failure is logged.
    static void removeAllCachedImages();
};

}  // namespace kelvra
