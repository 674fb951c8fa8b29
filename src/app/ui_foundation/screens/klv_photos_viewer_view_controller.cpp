/*
 * Shows a list of image references as full-screen photos and loads the one navigated to. Setting
 * the images wraps each reference in a photo link and builds a data source from the links; the
 * starting index is kept, so it also works before the view is loaded. Navigation cancels the
 * previous link's load and starts the new one, whose image is stored in the link before the photo
 * is refreshed.
 */
#include "app/ui_foundation/screens/klv_photos_viewer_view_controller.h"

#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

namespace {
const Color kBandColor(0, 0, 0, 0.4);
}

KLVPhotosViewerViewController::ImageRefs KLVPhotosViewerViewController::refsForURLs(const std::vector<std::string>& urls) {
    ImageRefs refs;
    refs.reserve(urls.size());
    // An empty URL still gets a reference, so positions match the input; it fails only when
    // loaded.
    for (const auto& url : urls) refs.push_back(std::make_shared<KLVImageRefUrl>(url));
    return refs;
}

void KLVPhotosViewerViewController::setImages(const ImageRefs& images, long selectedIndex) {
    // References compare by pointer, so new ones for the same URLs count as a new list. The flag
    // lets a first, empty list through, which would otherwise equal the still empty `images_`.
    if (!hasImages_ || images != images_) {
        images_ = images;
        hasImages_ = true;
        std::vector<std::shared_ptr<Photo>> links;
        links.reserve(images.size());
        for (const auto& ref : images) links.push_back(std::make_shared<KLVPhotoLink>(ref));
        strongDataSource_ = std::make_shared<ArrayPhotosDataSource>(std::move(links));
        setDataSource(strongDataSource_);
        reloadPhotosAnimated(false);
    } else {
        return;
    }
    if (selectedIndex == kNotFound) selectedIndex = 0;
    initialPhotoIndex_ = selectedIndex;
    // Before the view is loaded the index just waits; viewDidLoad scrolls to it.
    if (isViewLoaded()) p_scrollToPhotoWithIndex(initialPhotoIndex_);
}

void KLVPhotosViewerViewController::viewDidLoad() {
    PhotosViewController::viewDidLoad();
    setDelegate(std::static_pointer_cast<KLVPhotosViewerViewController>(shared_from_this()));
    statusBarOverlayView_ = View::create();
    statusBarOverlayView_->setBackgroundColor(kBandColor);
    view()->addSubview(statusBarOverlayView_);
    setRightBarButtonItem(nullptr);
    if (auto* navigation = navigationController()) {
        navigation->navigationBar().setBackgroundColor(kBandColor);
        navigation->navigationBar().setBarTintColor(kBandColor);
    }
    overlayNavigationBar()->setBackgroundColor(kBandColor);
    overlayNavigationBar()->setBarTintColor(kBandColor);
    overlayNavigationBar()->setTintColor(Color::whiteColor());
    p_scrollToPhotoWithIndex(initialPhotoIndex_);
}

void KLVPhotosViewerViewController::viewDidLayoutSubviews() {
    PhotosViewController::viewDidLayoutSubviews();
    statusBarOverlayView_->setFrame(Application::shared().statusBarFrame());
}

void KLVPhotosViewerViewController::p_scrollToPhotoWithIndex(long index) {
    auto source = dataSource();
    if (!source || index < 0 || static_cast<std::size_t>(index) >= images_.size()) return;
    auto photo = source->photoAtIndex(static_cast<std::size_t>(index));
    displayPhoto(photo, false);
    didNavigateToPhoto(*this, photo, static_cast<std::size_t>(index));
}

View* KLVPhotosViewerViewController::referenceViewForPhoto(PhotosViewController&, const Photo&) {
    return referenceView.lock().get();
}

void KLVPhotosViewerViewController::didNavigateToPhoto(PhotosViewController&, const std::shared_ptr<Photo>& photo,
                                                       std::size_t index) {
    // Going from photo 2 to photo 3 cancels the load of 2 before that of 3 starts.
    if (visiblePhotoLink_ && visiblePhotoLink_->imageRef) visiblePhotoLink_->imageRef->cancelLoading();
    auto link = std::dynamic_pointer_cast<KLVPhotoLink>(photo);
    if (!link) return;
    visiblePhotoLink_ = link;
    if (!link->imageRef) return;
    std::weak_ptr<KLVPhotosViewerViewController> weak =
        std::static_pointer_cast<KLVPhotosViewerViewController>(shared_from_this());
    // Held weakly, like the viewer, so that a pending load keeps neither alive.
    std::weak_ptr<KLVPhotoLink> asked = link;
    link->imageRef->imageWithSuccessBlock([weak, asked, index](const std::optional<Image>& image) {
        auto self = weak.lock();
        auto askedLink = asked.lock();
        if (!self || !askedLink || !image) return;
        auto source = self->dataSource();
        auto current = source ? std::dynamic_pointer_cast<KLVPhotoLink>(source->photoAtIndex(index)) : nullptr;
        // The images may have been replaced during the load, so index 2 can now hold another link;
        // the result is dropped then, and also when the link already has its image.
        if (!current || current != askedLink || current->loadedImage) return;
        current->loadedImage = image;
        self->updatePhoto(current);
    }, nullptr);
}

}  // namespace kelvra
