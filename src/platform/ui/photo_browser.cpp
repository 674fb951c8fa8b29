/*
 * Lays out one image view per photo side by side in a paging scroll view and keeps currentIndex_
 * as the record of the page in view. Loading the view builds the pager, the bar and then the
 * pages. Layout turns currentIndex_ into a scroll offset, and the end of a swipe turns the offset
 * back into an index and tells the delegate. The pages are a snapshot of the data source, so once
 * the view is loaded a changed number of photos needs reloadPhotosAnimated.
 */
#include "platform/ui/photo_browser.h"

#include <cmath>

#include "platform/foundation/numeric.h"

namespace kelvra {

std::shared_ptr<Photo> ArrayPhotosDataSource::photoAtIndex(std::size_t index) const {
    return index < photos_.size() ? photos_[index] : nullptr;
}

// Matches by address, not by content: an equal copy of a photo is not found, and a photo listed
// twice gives its first index.
std::optional<std::size_t> ArrayPhotosDataSource::indexOfPhoto(const Photo& photo) const {
    for (std::size_t i = 0; i < photos_.size(); ++i) {
        if (photos_[i].get() == &photo) return i;
    }
    return std::nullopt;
}

PhotosViewController::PhotosViewController() = default;
PhotosViewController::~PhotosViewController() = default;

void PhotosViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(Color::blackColor());
    pager_ = View::create<ScrollView>();
    pager_->setPagingEnabled(true);
    pager_->setShowsHorizontalScrollIndicator(false);
    pager_->setShowsVerticalScrollIndicator(false);
    pager_->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::Never);
    pager_->setDelegate(std::static_pointer_cast<PhotosViewController>(shared_from_this()));
    root->addSubview(pager_);

    overlayBar_ = View::create<NavigationBar>();
    overlayItem_ = std::make_shared<NavigationItem>();
    // The bar item is owned by this controller through overlayItem_, so a strong capture in its
    // action would make a cycle.
    std::weak_ptr<ViewController> weak = shared_from_this();
    overlayItem_->setLeftBarButtonItem(BarButtonItem::withTitle("Close", BarButtonItem::Style::Plain, [weak](BarButtonItem&) {
        if (auto self = weak.lock()) self->dismissViewControllerAnimated(true);
    }));
    shareItem_ = BarButtonItem::withTitle("Share", BarButtonItem::Style::Plain);
    overlayItem_->setRightBarButtonItem(shareItem_);
    overlayBar_->setItems({overlayItem_});
    // Added after the pager so that the bar lies above it; pages go inside the pager and cannot
    // cover the bar.
    root->addSubview(overlayBar_);
    rebuildPages();
}

std::shared_ptr<BarButtonItem> PhotosViewController::rightBarButtonItem() const {
    return overlayItem_ ? overlayItem_->rightBarButtonItem() : nullptr;
}

void PhotosViewController::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    // overlayItem_ is created in viewDidLoad and would still be null here without this.
    loadViewIfNeeded();
    overlayItem_->setRightBarButtonItem(std::move(item));
}

void PhotosViewController::reloadPhotosAnimated(bool /*animated*/) {
    // Nothing is lost by returning: viewDidLoad builds the pages from the source of that time.
    if (!isViewLoaded()) return;
    rebuildPages();
}

void PhotosViewController::rebuildPages() {
    for (auto& page : pages_) page->removeFromSuperview();
    pages_.clear();
    auto source = dataSource();
    const std::size_t count = source ? source->numberOfPhotos() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        auto page = View::create<ImageView>();
        page->setContentMode(View::ContentMode::ScaleAspectFit);
        pager_->addSubview(page);
        pages_.push_back(page);
        // The page must already be in pages_, because showImageOfPage ignores an index past its
        // end.
        showImageOfPage(i);
    }
    // An index that still fits is kept, even one set by displayPhoto before loading. At index 4, a
    // reload down to 3 photos goes back to page 0.
    if (currentIndex_ >= count) currentIndex_ = 0;
    view()->setNeedsLayout();
}

void PhotosViewController::showImageOfPage(std::size_t index) {
    auto source = dataSource();
    if (!source || index >= pages_.size()) return;
    auto photo = source->photoAtIndex(index);
    if (!photo) return;
    auto image = photo->image();
    pages_[index]->setImage(image ? image : photo->placeholderImage());
}

ImageView* PhotosViewController::imageViewAtIndex(std::size_t index) const {
    return index < pages_.size() ? pages_[index].get() : nullptr;
}

void PhotosViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    const Rect b = view()->bounds();
    pager_->setFrame(b);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setFrame(Rect(b.size.width * static_cast<double>(i), 0, b.size.width, b.size.height));
    }
    pager_->setContentSize(Size(b.size.width * static_cast<double>(pages_.size()), b.size.height));
    // Keeps the same page when the width changes: page 2 sits at 800 with a width of 400 and at
    // 1600 with 800.
    pager_->setContentOffset(Point(b.size.width * static_cast<double>(currentIndex_), 0));
    const double top = view()->safeAreaInsets().top;
    overlayBar_->setFrame(Rect(0, top, b.size.width, 44));
}

void PhotosViewController::displayPhoto(const std::shared_ptr<Photo>& photo, bool animated) {
    auto source = dataSource();
    if (!photo || !source) return;
    auto index = source->indexOfPhoto(*photo);
    if (!index) return;
    // Recorded even before the view is loaded; the first layout then scrolls to it.
    currentIndex_ = *index;
    if (isViewLoaded()) {
        pager_->setContentOffset(Point(pager_->bounds().size.width * static_cast<double>(currentIndex_), 0), animated);
    }
}

void PhotosViewController::updatePhoto(const std::shared_ptr<Photo>& photo) {
    auto source = dataSource();
    if (!photo || !source) return;
    if (auto index = source->indexOfPhoto(*photo)) showImageOfPage(*index);
}

std::shared_ptr<Photo> PhotosViewController::currentlyDisplayedPhoto() const {
    auto source = dataSource();
    return source ? source->photoAtIndex(currentIndex_) : nullptr;
}

void PhotosViewController::scrollViewDidEndDecelerating(ScrollView& scrollView) {
    const double width = scrollView.bounds().size.width;
    // With no pages the upper bound below would be -1, under the lower one, which std::clamp does
    // not allow.
    if (width <= 0 || pages_.empty()) return;
    // Rounds to the nearest page: offset 790 at width 400 gives 1.975, so page 2. An overscroll
    // past either end is clamped to the first or last page.
    const long page = saturatingCast<long>(std::lround(scrollView.contentOffset().x / width));
    const std::size_t index = static_cast<std::size_t>(std::clamp<long>(page, 0, static_cast<long>(pages_.size()) - 1));
    if (index == currentIndex_) return;
    pageDidChange(index);
}

void PhotosViewController::pageDidChange(std::size_t index) {
    // Set before the delegate is called, so currentlyDisplayedPhoto already answers with the new
    // page. The photo passed on is null if the source has gone.
    currentIndex_ = index;
    auto source = dataSource();
    auto photo = source ? source->photoAtIndex(index) : nullptr;
    if (auto d = delegate()) d->didNavigateToPhoto(*this, photo, index);
}

}  // namespace kelvra
