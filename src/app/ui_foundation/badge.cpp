/*
 * Draws a rounded text badge and keeps a badge view centred on the top right corner of another
 * view. The coordinator's setters end in layout() when their value changes, and it moves the badge
 * into the attached view's superview or takes it out. Nothing here watches the attached view, so
 * moving or hiding it shows only once layout() runs again.
 */
#include "app/ui_foundation/badge.h"

#include <algorithm>

#include "app/styles/fonts.h"

namespace kelvra {

YQBadge::YQBadge() {
    label_ = View::create<Label>();
    label_->setTextAlignment(TextAlignment::Center);
    addSubview(label_);
    setClipsToBounds(true);
    label_->setTextColor(Color::whiteColor());
    if (auto font = ztmFontOfSize(10)) label_->setFont(*font);
    setAlpha(0.8);
    setBackgroundColor(Color::redColor());
}

void YQBadge::setPadding(double padding) {
    padding_ = padding;
    setNeedsLayout();
}

void YQBadge::setTitle(std::string_view title) { label_->setText(title); }

void YQBadge::setTitleColor(const Color& color) { label_->setTextColor(color); }

void YQBadge::setFont(const Font& font) {
    label_->setFont(font);
    setNeedsLayout();
}

void YQBadge::layoutSubviews() {
    View::layoutSubviews();
    layer().setCornerRadius(bounds().size.height / 2);
    label_->setFrame(bounds());
}

Size YQBadge::sizeThatFits(Size size) const {
    const Size fit = label_->sizeThatFits(Size(size.width - 2 * padding_, size.height - 2 * padding_));
    const double height = fit.height + 2 * padding_;
    // The width never drops below the height, so short text gives a circle: with padding 2, text
    // of 6 x 12 gives 16 x 16, and text of 30 x 12 gives 34 x 16.
    return Size(std::max(fit.width + 2 * padding_, height), height);
}

void KLVBadgeCoordinator::setBadgeView(const std::shared_ptr<View>& view) {
    auto current = badgeView_.lock();
    if (current == view) return;
    if (current) current->removeFromSuperview();
    // Held weakly, so something else must own the badge while it is out of the view tree.
    badgeView_ = view;
    layout();
}

void KLVBadgeCoordinator::setAttachedView(const std::shared_ptr<View>& view) {
    if (attachedView_.lock() == view) return;
    attachedView_ = view;
    layout();
}

void KLVBadgeCoordinator::setOffset(Point offset) {
    if (offset == offset_) return;
    offset_ = offset;
    layout();
}

void KLVBadgeCoordinator::layout() {
    auto badge = badgeView_.lock();
    if (!badge) return;
    auto attached = attachedView_.lock();
    if (attached && !attached->isHidden()) {
        Rect r = attached->bounds();
        if (auto sizing = dynamic_cast<const KLVBadgeContentSizing*>(attached.get())) r = sizing->contentBoundForBadge();
        const Size size = badge->sizeThatFits(attached->bounds().size);
        View* host = attached->superview();
        if (badge->superview() != host) {
            badge->removeFromSuperview();
            if (host) host->addSubview(badge);
        }
        // The badge is the host's subview, so the corner has to be in the host's coordinates. With
        // a right edge of 100, a top of 20, a 16 x 16 badge and no offset, the badge's origin is
        // (92, 12).
        r = attached->convertRectToView(r, host);
        badge->setFrame(Rect(r.maxX() - size.width / 2 + offset_.x, r.minY() - size.height / 2 + offset_.y,
                             size.width, size.height));
    } else if (badge->superview()) {
        badge->removeFromSuperview();
    }
}

}  // namespace kelvra
