/*
 * Extends a button with a marker (a picture, a red dot or a text badge) and with a touch area
 * larger than its bounds. Markers are added to the button's superview, and the one named current
 * is placed by a coordinator that is made when first needed. Since a sibling does not move with
 * the button, the marker is placed again after layout, after setButtonFrame and after a change of
 * superview. The touch area is kept as insets of zero or less, which the point tests rely on.
 */
#include "app/ui_foundation/new_button.h"

#include <cfloat>
#include <cmath>

#include "app/styles/images.h"
#include "platform/ui/animation.h"

namespace kelvra {

// Makes each inset zero or negative, so 10 and -10 both mean 10 points outwards and a slop can
// never shrink the touch area.
EdgeInsets klvNormalizedHitSlop(const EdgeInsets& slop) {
    return EdgeInsets(-std::fabs(slop.top), -std::fabs(slop.left), -std::fabs(slop.bottom), -std::fabs(slop.right));
}

bool klvPointInsideHitSlop(const Rect& b, const EdgeInsets& slop, Point point) {
    // Subtracting negative insets grows the rectangle: bounds of (0, 0, 40, 40) with -10 on each
    // side give (-10, -10, 60, 60).
    const Rect area(b.origin.x + slop.left, b.origin.y + slop.top, b.size.width - slop.left - slop.right,
                    b.size.height - slop.top - slop.bottom);
    return area.contains(point);
}

void KLVHitSlopView::setHitSlop(const EdgeInsets& slop) {
    if (slop == hitSlop_) return;
    hitSlop_ = klvNormalizedHitSlop(slop);
}

bool KLVHitSlopView::pointInside(Point point, const Event* event) const {
    if (hitSlop_ == EdgeInsets()) return View::pointInside(point, event);
    return klvPointInsideHitSlop(bounds(), hitSlop_, point);
}

void KLVNewButton::RedDotView::animatePulse() {
    // Grows to 1.3 times the size and then returns to the identity transform, 0.4 seconds each
    // way. The completion holds a weak pointer, so waiting for it does not keep a discarded dot
    // alive, and the way back is skipped if the dot is gone.
    ViewAnimation::animate(0.4, 0, AnimationOptions::withCurve(AnimationCurve::EaseOut),
                           [this] { setTransform(AffineTransform::scale(1.3, 1.3)); },
                           [weak = weak_from_this()](bool) {
                               auto self = weak.lock();
                               if (!self) return;
                               ViewAnimation::animate(0.4, 0, AnimationOptions::withCurve(AnimationCurve::EaseIn),
                                                      [self] { self->setTransform(AffineTransform()); });
                           });
}

KLVNewButton::KLVNewButton(Type type) : Button(type) {}

KLVNewButton::KLVNewButton(const Rect& frame) : Button(Type::Custom) { setFrame(frame); }

void KLVNewButton::setRounded(bool rounded) {
    if (rounded == rounded_) return;
    rounded_ = rounded;
    layer().setMasksToBounds(rounded);
    // Layout sets a radius only while the button is rounded, so the old one has to be cleared
    // here.
    if (!rounded) layer().setCornerRadius(0);
    setNeedsLayout();
}

void KLVNewButton::setUseContentSizeForAlignmentProBadge(bool use) {
    useContentSizeForAlignment_ = use;
    setNeedsLayout();
}

// Markers become siblings because a rounded button clips to its bounds and would cut off a subview
// reaching past its edge. Without a superview this does nothing; didMoveToSuperview adds the
// current marker later.
void KLVNewButton::addMarkerToSuperview(const std::shared_ptr<View>& marker) {
    if (View* host = superview()) host->addSubview(marker);
}

void KLVNewButton::setIsNew(bool isNew) {
    if (isNew == isNew_) return;
    isNew_ = isNew;
    // Setting false on a fresh button returns above, so the image is loaded and its view made at
    // the first true.
    if (!nwImageView_) {
        nwImageView_ = View::create<ImageView>(imageNamed("badge_new", std::nullopt));
        nwImageView_->setHidden(!isNew_);
        addMarkerToSuperview(nwImageView_);
    }
    nwImageView_->setHidden(!isNew_);
    if (isNew_) setCurrentBadgeView(nwImageView_);
    setNeedsLayout();
}

void KLVNewButton::setIsRedDot(bool isRedDot) {
    if (isRedDot == isRedDot_) return;
    isRedDot_ = isRedDot;
    if (isRedDot_) {
        if (redDotView_ && currentBadgeView_ == redDotView_) {
            redDotView_->setHidden(false);
            layoutBadge();
            redDotView_->animatePulse();
            return;
        }
        if (redDotView_) redDotView_->removeFromSuperview();
        redDotView_ = View::create<RedDotView>(Rect(0, 0, 10, 10));
        redDotView_->setBackgroundColor(Color::fromHex(kRedDotHex));
        // Half of the 10 point side, which makes the square view a circle.
        redDotView_->layer().setCornerRadius(5);
        addMarkerToSuperview(redDotView_);
        redDotView_->setHidden(false);
        // Works before or after the coordinator exists: the offset is stored, and
        // setCurrentBadgeView passes the stored value to a coordinator it creates.
        setCustomBadgeOffset(Size(-2, 3));
        setCurrentBadgeView(redDotView_);
        layoutBadge();
        setNeedsLayout();
        redDotView_->animatePulse();
    } else if (redDotView_) {
        redDotView_->removeFromSuperview();
        redDotView_->setHidden(true);
    }
}

// There is no early return for an equal value, so each call applies the state again, and even a
// first call with false makes the view.
void KLVNewButton::setIsRedDotImageView(bool isRedDotImageView) {
    isRedDotImageView_ = isRedDotImageView;
    if (!redDotImageView_) {
        redDotImageView_ = View::create<ImageView>(imageWithColor(Color::fromHex(kRedDotHex), Size(10, 10)));
        redDotImageView_->setFrame(Rect(0, 0, 10, 10));
        redDotImageView_->layer().setCornerRadius(5);
        redDotImageView_->layer().setMasksToBounds(true);
        addMarkerToSuperview(redDotImageView_);
    }
    redDotImageView_->setHidden(!isRedDotImageView_);
    if (isRedDotImageView_) {
        setCurrentBadgeView(redDotImageView_);
        // The offset is one setting shared by all markers, so this replaces a value the caller or
        // the red dot set before.
        setCustomBadgeOffset(Size(4, 0));
    }
    setNeedsLayout();
}

void KLVNewButton::setBadge(std::optional<std::string> badge) {
    if (badge == badge_) return;
    badge_ = std::move(badge);
    // A missing text and an empty one differ in the comparison above but count the same from here
    // on: an existing badge is hidden and no new one is made.
    const bool empty = !badge_ || badge_->empty();
    if (!empty) {
        if (badgeLabelView_) badgeLabelView_->removeFromSuperview();
        // Each new text gets a new badge view, so setCurrentBadgeView sees a different pointer and
        // passes it to the coordinator instead of returning early.
        badgeLabelView_ = View::create<YQBadge>();
        addMarkerToSuperview(badgeLabelView_);
    }
    if (badgeLabelView_) {
        badgeLabelView_->setTitle(badge_.value_or(""));
        badgeLabelView_->setHidden(empty);
    }
    if (!empty) setCurrentBadgeView(badgeLabelView_);
    setNeedsLayout();
}

// Type 1 shows the picture and type 3 the red dot; any other value turns both off. The text badge
// is not touched. Going from 1 to 3 hides the picture first and then makes the dot current.
void KLVNewButton::setBadgeType(long type) {
    setIsNew(type == 1);
    setIsRedDot(type == 3);
    setNeedsLayout();
}

void KLVNewButton::setCustomBadgeOffset(Size offset) {
    customBadgeOffset_ = offset;
    if (badgeCoordinator_) badgeCoordinator_->setOffset(Point(offset.width, offset.height));
}

// Names the marker to be placed; adding it to the superview and showing it is left to the callers.
// The coordinator is made here rather than in a constructor because shared_from_this needs a
// shared_ptr that already owns the button.
void KLVNewButton::setCurrentBadgeView(const std::shared_ptr<View>& view) {
    if (view == currentBadgeView_) return;
    currentBadgeView_ = view;
    if (!badgeCoordinator_) {
        badgeCoordinator_ = std::make_shared<KLVBadgeCoordinator>();
        badgeCoordinator_->setAttachedView(std::static_pointer_cast<View>(shared_from_this()));
        badgeCoordinator_->setOffset(Point(customBadgeOffset_.width, customBadgeOffset_.height));
    }
    badgeCoordinator_->setBadgeView(view);
}

void KLVNewButton::layoutBadge() {
    if (badgeCoordinator_) badgeCoordinator_->layout();
}

Rect KLVNewButton::contentBoundForBadge() const {
    const Rect b = bounds();
    const double w = b.size.width;
    const double h = b.size.height;
    // Leaves out a quarter of the height at each end, where the outline curves: 100 by 40 gives
    // (10, 0, 80, 40). This takes precedence over the content-size setting.
    if (rounded_) return Rect(h / 4, 0, w - h / 2, h);
    if (!useContentSizeForAlignment_) return b;
    const Rect content = b.inset(contentEdgeInsets());
    const Rect image = imageRectForContentRect(content);
    const Rect title = titleRectForContentRect(content);
    // The union of the two: an icon gap between them (image and title insets) belongs to it.
    double x = DBL_MAX;
    double y = DBL_MAX;
    double maxX = -DBL_MAX;
    for (const Rect& r : {image, title}) {
        // A part with no width is skipped, since its position would otherwise stretch the union
        // towards an empty place.
        if (r.size.width > 0) {
            x = std::min(x, r.minX());
            y = std::min(y, r.minY());
            maxX = std::max(maxX, r.maxX());
        }
    }
    if (maxX < x) return Rect(x, y, 0, std::max(image.size.height, title.size.height));
    // The height is that of the taller part, not the vertical extent of the union. An image at
    // (10, 12, 16, 16) and a title at (30, 10, 50, 20) give (10, 10, 70, 20).
    return Rect(x, y, maxX - x, std::max(image.size.height, title.size.height));
}

void KLVNewButton::layoutSubviews() {
    Button::layoutSubviews();
    // The radius follows the height on each pass, rounded down: a height of 41 gives 20.
    if (rounded_) layer().setCornerRadius(std::floor(bounds().size.height * 0.5));
    // Placed without animation so that the marker does not slide when the pass runs inside an
    // animation block.
    ViewAnimation::performWithoutAnimation([this] { layoutBadge(); });
}

void KLVNewButton::setButtonFrame(const Rect& frame) {
    setFrame(frame);
    // Moves the marker along at once instead of waiting for a layout pass, which a change of
    // origin alone may not cause.
    ViewAnimation::performWithoutAnimation([this] { layoutBadge(); });
}

void KLVNewButton::didMoveToSuperview() {
    Button::didMoveToSuperview();
    if (!currentBadgeView_) return;
    // The marker still sits in the former superview, so it is taken out there first. If the button
    // now has no superview, the marker stays detached until the next move.
    currentBadgeView_->removeFromSuperview();
    addMarkerToSuperview(currentBadgeView_);
    layoutBadge();
}

void KLVNewButton::setHitSlop(const EdgeInsets& slop) {
    if (slop == hitSlop_) return;
    hitSlop_ = klvNormalizedHitSlop(slop);
}

bool KLVNewButton::pointInside(Point point, const Event* event) const {
    if (hitSlop_ == EdgeInsets()) return Control::pointInside(point, event);
    return klvPointInsideHitSlop(bounds(), hitSlop_, point);
}

// With a slop set, the button itself takes every point in the widened area and its subviews are
// not searched.
View* KLVNewButton::hitTest(Point point, const Event* event) {
    if (hitSlop_ == EdgeInsets()) return Button::hitTest(point, event);
    return pointInside(point, event) ? this : nullptr;
}

}  // namespace kelvra
