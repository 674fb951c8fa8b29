#pragma once
// The application's full-screen photo viewer: photos given as image references that load one at a
// time as the user pages (paging away cancels the previous load; loaded images stay for the
// viewer's life), a dark band under the status bar and no share button. Main thread only.

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui_foundation/screens/klv_image_ref.h"
#include "platform/ui/photo_browser.h"

namespace kelvra {

class KLVPhotoLink : public Photo {
public:
    explicit KLVPhotoLink(std::shared_ptr<KLVImageRefI> imageRef_) : imageRef(std::move(imageRef_)) {}
    std::shared_ptr<KLVImageRefI> imageRef;
    std::optional<std::string> imageURL;
    std::optional<Image> loadedImage;

    std::optional<Image> image() const override { return loadedImage; }
};

class KLVPhotosViewerViewController : public PhotosViewController, public PhotosViewControllerDelegate {
public:
    // The platform's not-found index.
    static constexpr long kNotFound = std::numeric_limits<long>::max();

    using ImageRefs = std::vector<std::shared_ptr<KLVImageRefI>>;

    void setImages(const ImageRefs& images, long selectedIndex);
    void setImages(const ImageRefs& images) { setImages(images, 0); }
    void setImageURLs(const std::vector<std::string>& urls) { setImages(refsForURLs(urls)); }
    void setImageURLs(const std::vector<std::string>& urls, long selectedIndex) { setImages(refsForURLs(urls), selectedIndex); }

    const ImageRefs& images() const { return images_; }
    long initialPhotoIndex() const { return initialPhotoIndex_; }
    std::weak_ptr<View> referenceView;
    const std::shared_ptr<ArrayPhotosDataSource>& strongDataSource() const { return strongDataSource_; }
    const std::shared_ptr<KLVPhotoLink>& visiblePhotoLink() const { return visiblePhotoLink_; }
    const std::shared_ptr<View>& statusBarOverlayView() const { return statusBarOverlayView_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    View* referenceViewForPhoto(PhotosViewController& viewer, const Photo& photo) override;
    void didNavigateToPhoto(PhotosViewController& viewer, const std::shared_ptr<Photo>& photo, std::size_t index) override;
    std::string debugName() const override { return "KLVPhotosViewerViewController"; }

private:
    static ImageRefs refsForURLs(const std::vector<std::string>& urls);
    void p_scrollToPhotoWithIndex(long index);

    ImageRefs images_;
    bool hasImages_ = false;
    long initialPhotoIndex_ = 0;
    std::shared_ptr<ArrayPhotosDataSource> strongDataSource_;
    std::shared_ptr<KLVPhotoLink> visiblePhotoLink_;
    std::shared_ptr<View> statusBarOverlayView_;
};

}  // namespace kelvra
