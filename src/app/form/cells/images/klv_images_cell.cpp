/*
 * Shows a set of images as a strip inside one form row, either stacked vertically or scrolled
 * horizontally with optional paging. The row owns a collection view, and its Strip object answers
 * the data source and delegate calls by reading the row's view model and style; each item cell
 * loads and fades in its own image. A repeating timer may advance the strip, and items leaving the
 * screen update the current page that the next tick starts from. A display link follows the row's
 * place on screen and adjusts the shadow's opacity. Timer, link and image callbacks all outlast a
 * single call, so teardown and weak references matter throughout.
 */
#include "app/form/cells/images/klv_images_cell.h"

#include <algorithm>
#include <limits>

#include "app/analytics/klv_log.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/styles/images.h"
#include "app/ui_foundation/web_image.h"
#include "platform/foundation/dispatch.h"
#include "platform/graphics/path.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/screen.h"

namespace kelvra {
namespace {

const char* const kItemReuseIdentifier = "images_item_cell";
constexpr double kFadeDuration = 0.3;

// Any number other than 1, 2 or 4, such as 0 or 3, stretches the image to fill.
View::ContentMode contentModeOf(std::int64_t mode) {
    switch (mode) {
        case 1: return View::ContentMode::ScaleAspectFit;
        case 2: return View::ContentMode::ScaleAspectFill;
        case 4: return View::ContentMode::Center;
        default: return View::ContentMode::ScaleToFill;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// KLVImageItemCell

KLVImageItemCell::KLVImageItemCell() {
    imageView_ = View::create<ImageView>();
    imageView_->setClipsToBounds(true);
    contentView().addSubview(imageView_);
    throbber_ = View::create<ActivityIndicator>();
    throbber_->setHidesWhenStopped(true);
    contentView().addSubview(throbber_);
}

void KLVImageItemCell::setImage(const std::shared_ptr<KLVImageRef_Deprecated>& image, bool animated) {
    // The comparison is by pointer: passing the same object again does nothing, even if its
    // contents have changed since.
    if (image == image_) return;
    image_ = image;
    reload(animated);
}

void KLVImageItemCell::setImageContentMode(std::int64_t mode) {
    // A changed mode runs the full reload, which clears the shown image and starts its load again.
    if (mode == imageContentMode_) return;
    imageContentMode_ = mode;
    reload(true);
}

void KLVImageItemCell::reload(bool animated) {
    imageView_->setContentMode(contentModeOf(imageContentMode_));
    throbber_->setColor(colorOf(throbberColor));
    // Cancelling and clearing come first because the cell is reused: a late result for the former
    // image must not land on the new one.
    KLVWebImageManager::shared()->cancelLoading(imageView_.get());
    imageView_->setImage(std::nullopt);

    if (image_ && image_->imageUrl()) {
        std::optional<Image> shown = placeholder;
        if (!shown) shown = kelvra::imageNamed("image_placeholder", std::nullopt);
        if (showThrobber) {
            throbber_->startAnimating();
            // While the indicator runs, the placeholder is not displayed; the tinted copy is kept
            // for the case where the load fails.
            if (shown && throbberColor) shown = imageWithColor(*shown, *throbberColor);
        } else {
            throbber_->stopAnimating();
            imageView_->setImage(shown);
        }
        const std::string url = *image_->imageUrl();
        // The load can outlast the cell, so the callback holds a weak reference and does nothing
        // once the cell is gone.
        std::weak_ptr<View> weakSelf = sharedFromThis();
        KLVWebImageManager::shared()->loadImage(
            imageView_.get(), url, [weakSelf, url, shown, animated](Result<Image> result) {
                auto self = std::static_pointer_cast<KLVImageItemCell>(weakSelf.lock());
                if (!self) return;
                self->throbber_->stopAnimating();
                if (!result) {
                    KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't donwload image from URL:%@ with error %@", url,
                                  result.error().description);
                    self->imageView_->setImage(shown);
                    return;
                }
                self->imageView_->setImage(*result);
                // Runs only after a successful load, with the image already in place, so the
                // callback can read it from the cell.
                if (self->didFinishImageDownloadBlock) self->didFinishImageDownloadBlock(*self);
                if (animated) {
                    auto view = self->imageView_;
                    view->setAlpha(0);
                    ViewAnimation::animate(kFadeDuration, [view] { view->setAlpha(1); });
                }
            });
    } else {
        // Without an address there is nothing to wait for: a local image is set at once and
        // unanimated, and a missing one leaves the view empty.
        throbber_->stopAnimating();
        if (image_ && image_->image()) imageView_->setImage(*image_->image());
    }
    setNeedsLayout();
}

void KLVImageItemCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    imageView_->setFrame(bounds().inset(imageContentInsets));
    // The indicator is centred on the whole cell; the image insets do not shift it.
    const Size size = throbber_->sizeThatFits(Size(0, 0));
    throbber_->setFrame(Rect(bounds().midX() - size.width / 2, bounds().midY() - size.height / 2, size.width, size.height));
    contentView().bringSubviewToFront(throbber_.get());
}

// ---------------------------------------------------------------------------------------------
// The strip's data source and delegate, speaking for the cell.

class KLVImagesCell::Strip : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    // A plain reference avoids an ownership cycle, since the cell owns this object. It therefore
    // must not be used after the cell is destroyed.
    explicit Strip(KLVImagesCell& cell) : cell_(cell) {}

    long numberOfItemsInSection(CollectionView&, long) override { return static_cast<long>(cell_.imageCount()); }

    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& collectionView,
                                                               const IndexPath& indexPath) override {
        auto cell = collectionView.dequeueReusableCell(kItemReuseIdentifier, indexPath);
        if (auto item = std::dynamic_pointer_cast<KLVImageItemCell>(cell)) cell_.configureItem(*item, indexPath.item);
        return cell;
    }

    std::optional<Size> sizeForItemAtIndexPath(CollectionView&, CollectionViewLayout&, const IndexPath& indexPath) override {
        return cell_.itemSize(indexPath.item);
    }

    void didSelectItemAtIndexPath(CollectionView&, const IndexPath&) override {
        // The action goes out for the row as a whole, without the index of the chosen item.
        cell_.sendAction(KLVFormActionEnum::select());
        cell_.disableAutoScrolling();
    }

    void willDisplayCell(CollectionView&, CollectionViewCell& cell, const IndexPath&) override {
        auto style = cell_.style();
        if (!style || !style->animationEnabled) return;
        // The item starts transparent and 1.75 times its size, then settles to normal. The fade
        // after a download changes the inner image view's alpha, so the two animations do not
        // overwrite each other.
        cell.setAlpha(0);
        cell.setTransform(AffineTransform::scale(1.75, 1.75));
        std::weak_ptr<View> weak = cell.sharedFromThis();
        ViewAnimation::animate(kFadeDuration, [weak] {
            if (auto view = weak.lock()) {
                view->setAlpha(1);
                view->setTransform(AffineTransform());
            }
        });
    }

    void didEndDisplayingCell(CollectionView&, CollectionViewCell&, const IndexPath& indexPath) override {
        cell_.didEndDisplaying(indexPath.item);
    }

private:
    KLVImagesCell& cell_;
};

// ---------------------------------------------------------------------------------------------
// KLVImagesCell

KLVImagesCell::KLVImagesCell() {
    shadowView_ = View::create<View>();
    shadowView_->setBackgroundColor(Color::clearColor());
    contentView().addSubview(shadowView_);

    strip_ = std::make_shared<Strip>(*this);
    flowLayout_ = std::make_shared<CollectionViewFlowLayout>();
    collectionView_ = View::create<CollectionView>(contentView().frame(), flowLayout_);
    collectionView_->setDataSource(strip_);
    collectionView_->setDelegate(strip_);
    // Scrolling stays off until reload meets a horizontal style; a vertical strip relies on the
    // row being tall enough for its items.
    collectionView_->setScrollEnabled(false);
    collectionView_->setBackgroundColor(Color::clearColor());
    collectionView_->registerClass(CellClass::of<KLVImageItemCell>("KLVImageItemCell"), kItemReuseIdentifier);
    contentView().addSubview(collectionView_);

    // The callback captures the cell directly, so the destructor has to invalidate the link before
    // the cell's memory goes away.
    displayLink_ = DisplayLink::create([this](DisplayLink&) { updateOffset(); });

    bottomGradientView_ = View::create<KLVGradientView>();
    auto& gradient = *bottomGradientView_->gradient();
    gradient.setStartPoint(Point(0.5, 0));
    gradient.setEndPoint(Point(0.5, 1));
    gradient.setLocations({0, 1});
    gradient.setColors({Color::blackColor().withAlpha(0), Color::blackColor().withAlpha(0.25)});
    bottomGradientView_->setBackgroundColor(Color::clearColor());
    bottomGradientView_->setHidden(true);
    // The gradient and the dots are added to the cell itself and not to contentView, so they stay
    // in place while the strip scrolls.
    addSubview(bottomGradientView_);

    pageControl_ = View::create<PageControl>();
    pageControl_->setCurrentPage(0);
    pageControl_->setHidesForSinglePage(true);
    pageControl_->setHidden(true);
    addSubview(pageControl_);
}

KLVImagesCell::~KLVImagesCell() {
    stopTimer();
    displayLink_->invalidate();
}

std::size_t KLVImagesCell::imageCount() const {
    auto vm = viewModel();
    return vm ? vm->images.size() : 0;
}

Size KLVImagesCell::itemSize(long /*index*/) const {
    auto style = this->style();
    const Size strip = collectionView_->bounds().size;
    // A single image fills the strip whatever itemHeight says; with two or more, each takes the
    // strip's width and the style's height.
    if (imageCount() == 1) return strip;
    return Size(strip.width, style ? style->itemHeight : 0);
}

void KLVImagesCell::reload() {
    auto style = this->style();
    // A default-built style stands in when none is set, so the code below needs no null checks.
    // The reference is valid only within this call, where both locals are alive.
    KLVImagesCellStyle none;
    const KLVImagesCellStyle& s = style ? *style : none;

    contentView().setBackgroundColor(colorOf(s.bgColor).value_or(Color::clearColor()));
    const bool paged = s.scrollDirection == 1 && s.needPagingForHorizontalScrollDirection;
    if (s.scrollDirection == 1) {
        flowLayout_->setScrollDirection(ScrollDirection::Horizontal);
        flowLayout_->setMinimumLineSpacing(s.itemsGap);
        collectionView_->setScrollEnabled(true);
        if (paged) {
            collectionView_->setPagingEnabled(true);
            collectionView_->setShowsHorizontalScrollIndicator(false);
            // The number of dots is capped at kMaxPageDots, however many images there are.
            pageControl_->setNumberOfPages(static_cast<int>(std::min<std::size_t>(imageCount(), kMaxPageDots)));
        }
    } else {
        flowLayout_->setScrollDirection(ScrollDirection::Vertical);
        flowLayout_->setMinimumLineSpacing(s.itemsGap);
    }
    // A gallery needs paging and at least two images; otherwise the gradient and the dots stay
    // hidden.
    const bool gallery = paged && imageCount() >= 2;
    bottomGradientView_->setHidden(!gallery);
    pageControl_->setHidden(!gallery);

    // Prototype cells only measure, so they get neither a timer nor recognizers.
    if (s.needAutoScrolling && !isPrototypeCell()) {
        autoScrollingEnabled_ = true;
        // reload can run many times on one cell; without this removal each run would add two more
        // recognizers.
        for (auto& swipe : swipes_) collectionView_->removeGestureRecognizer(swipe.get());
        swipes_.clear();
        for (unsigned direction : {SwipeGestureRecognizer::Left, SwipeGestureRecognizer::Right}) {
            // A swipe in either direction means that the user has taken over, so automatic
            // scrolling stops.
            auto swipe = std::make_shared<SwipeGestureRecognizer>([this](GestureRecognizer&) { disableAutoScrolling(); });
            swipe->setDirection(direction);
            // Lets the touches through to the collection view, so a swipe still scrolls the strip.
            swipe->setCancelsTouchesInView(false);
            collectionView_->addGestureRecognizer(swipe);
            swipes_.push_back(swipe);
        }
        setUserInteractionEnabled(true);
        // Each reload restarts the interval, and it also resumes scrolling that a swipe or a
        // selection had stopped.
        createTimer();
    }

    collectionView_->reloadData();
    setNeedsLayout();
}

Size KLVImagesCell::sizeThatFits(Size size) const {
    auto style = this->style();
    double height = 0;
    if (style) {
        if (style->scrollDirection == 1) {
            height = style->itemHeight;
        } else {
            // Each image counts with the top inset and half the bottom one: with a height of 100,
            // insets of 10 and 20 and three images, the row is (100 + 10 + 10) * 3 = 360. A
            // horizontal strip uses the item height alone.
            height = (style->itemHeight + style->contentInsets.top + 0.5 * style->contentInsets.bottom) *
                     static_cast<double>(imageCount());
        }
    }
    // An empty or unstyled row reports a tiny positive height in place of an exact zero.
    if (height == 0) height = std::numeric_limits<float>::epsilon();
    return Size(size.width, height);
}

void KLVImagesCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    auto style = this->style();
    KLVImagesCellStyle none;
    const KLVImagesCellStyle& s = style ? *style : none;

    collectionView_->setFrame(contentView().bounds().inset(s.contentInsets));
    // Item sizes derive from the strip's bounds, so the layout must be computed again after the
    // frame is set.
    flowLayout_->invalidateLayout();

    shadowView_->setFrame(contentView().bounds());
    const Rect strip = collectionView_->bounds();
    shadowView_->layer().setShadowPath(Path::rect(Rect(strip.origin.x + 10, strip.origin.y + 30, strip.size.width, strip.size.height)));
    shadowView_->layer().setShadowColor(Color::blackColor());
    shadowView_->layer().setShadowRadius(s.shadowRadius);
    // Has to follow the strip's new frame, because the opacity depends on the strip's height.
    updateShadow();

    if (s.needPagingForHorizontalScrollDirection && imageCount() >= 2) {
        const double h = strip.size.height;
        bottomGradientView_->setFrame(Rect(0, h - 45, strip.size.width, 45));
        // The dots are centred on (half the cell's width, strip height - 20), drawn a quarter larger.
        const Size dots = pageControl_->sizeThatFits(Size(0, 0));
        // Dots measuring 40 x 20 become 50 x 25; in a row 320 wide with a strip 200 tall, their
        // frame starts at (135, 167.5).
        const double w = dots.width * 1.25, dh = dots.height * 1.25;
        pageControl_->setFrame(Rect(bounds().size.width / 2 - w / 2, h - 20 - dh / 2, w, dh));
    }

    // Returns to the remembered page without animation after a layout pass. The range check
    // matters because a new view model may hold fewer images than the old index assumes.
    if (cachedCellIndex_ >= 0 && cachedCellIndex_ < collectionView_->numberOfItemsInSection(0)) {
        collectionView_->scrollToItemAtIndexPath({0, cachedCellIndex_}, ScrollPosition::None, false);
    }
}

// Needs a view model and an index within its images; the strip reports zero items without a view
// model, which keeps that true.
void KLVImagesCell::configureItem(KLVImageItemCell& item, long index) {
    auto vm = viewModel();
    auto style = this->style();
    KLVImagesCellStyle none;
    const KLVImagesCellStyle& s = style ? *style : none;
    const auto& ref = vm->images[static_cast<std::size_t>(index)];

    item.placeholder = vm->placeholder;
    item.setImageContentMode(s.imageContentMode);
    // The item's reload reads these fields, so they and the download callback must be set before
    // setImage starts a load.
    item.showThrobber = s.showThrobber;
    item.throbberColor = s.throbberColor;
    if (ref && ref->imageUrl()) {
        // The row may be gone by the time a download ends, so the item holds it weakly.
        std::weak_ptr<View> weakSelf = sharedFromThis();
        item.didFinishImageDownloadBlock = [weakSelf](KLVImageItemCell&) {
            if (auto self = std::static_pointer_cast<KLVImagesCell>(weakSelf.lock())) {
                self->sendAction(KLVFormActionEnum::linkedImageDownloaded());
            }
        };
    } else {
        // A reused item could otherwise keep the callback of the linked image it showed before.
        item.didFinishImageDownloadBlock = nullptr;
    }
    item.setImage(ref, s.animationEnabled);
    item.layer().setCornerRadius(s.itemCornerRadius);
    item.setClipsToBounds(true);
    item.imageContentInsets = s.imageContentInsets;
    if (s.imagesBgColor) {
        item.setBackgroundColor(*s.imagesBgColor);
        item.contentView().setBackgroundColor(*s.imagesBgColor);
    }
    item.setNeedsLayout();
}

// Derives the current page from the items still visible. Going from page 0 to 1, item 0 leaves,
// the lowest visible index is 1, and both the dots and the remembered page become 1. When the item
// that left is still the lowest visible one, the page stays.
void KLVImagesCell::didEndDisplaying(long index) {
    cachedPreviousCellIndex_ = index;
    auto visible = collectionView_->indexPathsForVisibleItems();
    if (visible.empty()) return;
    const IndexPath first = *std::min_element(visible.begin(), visible.end());
    auto style = this->style();
    if (style && style->scrollDirection == 1 && first.item != cachedPreviousCellIndex_) {
        cachedCellIndex_ = first.item;
        pageControl_->setCurrentPage(static_cast<int>(first.item));
    }
}

void KLVImagesCell::prepareForReuse() {
    KLVFormCell::prepareForReuse();
    // A cell waiting for reuse must not keep scrolling; the next reload creates a new timer if its
    // style wants one.
    stopTimer();
    setViewModel(nullptr);
}

void KLVImagesCell::willMoveToSuperview(View* newSuperview) {
    KLVFormCell::willMoveToSuperview(newSuperview);
    // A null superview means removal from the hierarchy. Being added again does not restart the
    // timer here; that is left to reload.
    if (!newSuperview) stopTimer();
}

void KLVImagesCell::didMoveToSuperview() {
    KLVFormCell::didMoveToSuperview();
    if (superview()) {
        // The link runs only while the cell has a superview, so detached cells do no work per
        // frame.
        displayLink_->setPaused(false);
        displayLink_->addToMainRunLoop();
    } else {
        displayLink_->setPaused(true);
    }
}

void KLVImagesCell::updateOffset() {
    if (!superview()) return;
    // Converting to a null view gives window coordinates, so the value changes as the surrounding
    // list scrolls.
    const double y = superview()->convertRectToView(frame(), nullptr).origin.y;
    // This runs on every display frame; returning early when the row has not moved avoids needless
    // shadow updates.
    if (y == offset_) return;
    offset_ = y;
    updateShadow();
}

void KLVImagesCell::updateShadow() {
    auto style = this->style();
    if (!style) {
        shadowView_->layer().setShadowOpacity(0);
        return;
    }
    const double screenHeight = Screen::mainScreen().bounds().size.height;
    // With an offset of 100, a fade speed of 1, a strip 300 tall and a screen of 800, the value is
    // 0.5. It is then held between 0 and shadowMaxOpacity, so a maximum of 0.4 gives 0.4.
    const double o = (offset_ * style->shadowFadeSpeed + collectionView_->bounds().size.height) / screenHeight;
    shadowView_->layer().setShadowOpacity(o > style->shadowMaxOpacity ? style->shadowMaxOpacity : std::max(o, 0.0));
}

void KLVImagesCell::createTimer() {
    // Invalidating the earlier timer first leaves at most one running, so the strip never advances
    // twice per interval.
    stopTimer();
    std::weak_ptr<View> weakSelf = weak_from_this();
    timer_ = Timer::scheduled(kAutoScrollInterval, true, MainQueue::shared(), [weakSelf] {
        if (auto self = std::static_pointer_cast<KLVImagesCell>(weakSelf.lock())) self->timerTick();
    });
}

void KLVImagesCell::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

// Moves one page on and wraps from the last to the first: with three images, page 2 is followed by
// 0. The page control is not changed here; didEndDisplaying updates it once the old item has left,
// and the next tick reads it from there.
void KLVImagesCell::timerTick() {
    if (!autoScrollingEnabled_) {
        stopTimer();
        return;
    }
    const long count = static_cast<long>(imageCount());
    // With no images the tick is skipped but the timer keeps running.
    if (count == 0) return;
    const long current = pageControl_->currentPage();
    const long next = current >= count - 1 ? 0 : current + 1;
    collectionView_->scrollToItemAtIndexPath({0, next}, ScrollPosition::Right, true);
}

void KLVImagesCell::disableAutoScrolling() {
    // The flag backs up the timer's invalidation: a tick that still arrives finds it cleared and
    // does not scroll.
    autoScrollingEnabled_ = false;
    stopTimer();
}

}  // namespace kelvra
