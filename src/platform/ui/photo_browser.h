#pragma once
// A full-screen photo viewer that pages through photos: one page per photo, each showing the
// photo's image (or its placeholder while it has none), an overlay navigation bar with a close
// button on the left and an optional right item, and reports to its delegate when the user pages
// to a photo. The photos come from a data source that the viewer holds weakly. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class PhotosViewController;

// One photo of the viewer.
class Photo {
public:
    virtual ~Photo() = default;
    virtual std::optional<Image> image() const = 0;
    virtual std::optional<Image> placeholderImage() const { return std::nullopt; }
    virtual std::optional<AttributedString> attributedCaptionTitle() const { return std::nullopt; }
    virtual std::optional<AttributedString> attributedCaptionSummary() const { return std::nullopt; }
    virtual std::optional<AttributedString> attributedCaptionCredit() const { return std::nullopt; }
};

class PhotosDataSource {
public:
    virtual ~PhotosDataSource() = default;
    virtual std::size_t numberOfPhotos() const = 0;
    // Null past the end.
    virtual std::shared_ptr<Photo> photoAtIndex(std::size_t index) const = 0;
    // The index of the photo, or nothing.
    virtual std::optional<std::size_t> indexOfPhoto(const Photo& photo) const = 0;
};

class ArrayPhotosDataSource : public PhotosDataSource {
public:
    explicit ArrayPhotosDataSource(std::vector<std::shared_ptr<Photo>> photos) : photos_(std::move(photos)) {}
    const std::vector<std::shared_ptr<Photo>>& photos() const { return photos_; }
    std::size_t numberOfPhotos() const override { return photos_.size(); }
    std::shared_ptr<Photo> photoAtIndex(std::size_t index) const override;
    std::optional<std::size_t> indexOfPhoto(const Photo& photo) const override;

private:
    std::vector<std::shared_ptr<Photo>> photos_;
};

class PhotosViewControllerDelegate {
public:
    virtual ~PhotosViewControllerDelegate() = default;
    // The view the viewer zooms out of and back into.
    virtual View* referenceViewForPhoto(PhotosViewController& /*viewer*/, const Photo& /*photo*/) { return nullptr; }
    // The user paged to a photo (not reported for displayPhoto).
    virtual void didNavigateToPhoto(PhotosViewController& /*viewer*/, const std::shared_ptr<Photo>& /*photo*/,
                                    std::size_t /*index*/) {}
};

class PhotosViewController : public ViewController, public ScrollViewDelegate {
public:
    PhotosViewController();
    ~PhotosViewController() override;

    std::shared_ptr<PhotosDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<PhotosDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    std::shared_ptr<PhotosViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PhotosViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Rebuilds the pages from the data source.
    void reloadPhotosAnimated(bool animated);
    // Shows the photo's page (no delegate report).
    void displayPhoto(const std::shared_ptr<Photo>& photo, bool animated);
    // Shows the photo's image again (after it arrived).
    void updatePhoto(const std::shared_ptr<Photo>& photo);
    std::shared_ptr<Photo> currentlyDisplayedPhoto() const;
    std::size_t currentIndex() const { return currentIndex_; }

    // The overlay's navigation bar (a close button on the left, the right item on the right).
    const std::shared_ptr<NavigationBar>& overlayNavigationBar() const { return overlayBar_; }
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);

    const std::shared_ptr<ScrollView>& pagingScrollView() const { return pager_; }
    // The image view of a page (null past the end).
    ImageView* imageViewAtIndex(std::size_t index) const;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void scrollViewDidEndDecelerating(ScrollView& scrollView) override;
    std::string debugName() const override { return "PhotosViewController"; }

protected:
    // The user landed on a page.
    void pageDidChange(std::size_t index);

private:
    void rebuildPages();
    void showImageOfPage(std::size_t index);

    std::weak_ptr<PhotosDataSource> dataSource_;
    std::weak_ptr<PhotosViewControllerDelegate> delegate_;
    std::shared_ptr<ScrollView> pager_;
    std::vector<std::shared_ptr<ImageView>> pages_;
    std::shared_ptr<NavigationBar> overlayBar_;
    std::shared_ptr<NavigationItem> overlayItem_;
    std::shared_ptr<BarButtonItem> shareItem_;
    std::size_t currentIndex_ = 0;
};

}  // namespace kelvra
