#include "app/offers/klv_special_offer_tags_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/ui_foundation/attributed_strings.h"

namespace kelvra {

KLVSpecialOfferTagsView::KLVSpecialOfferTagsView() = default;

void KLVSpecialOfferTagsView::setStyle(const KLVSpecialOfferTagsViewStyle::Ref& style) {
    if (style == style_) return;
    style_ = style;
    rebuildChips();
}

void KLVSpecialOfferTagsView::setTags(const std::vector<std::string>& tags) {
    if (tags == tags_) return;
    tags_ = tags;
    rebuildChips();
}

void KLVSpecialOfferTagsView::setNumberOfLines(int lines) {
    numberOfLines_ = std::max(0, lines);
    setNeedsLayout();
}

void KLVSpecialOfferTagsView::rebuildChips() {
    for (auto& chip : chips_) chip->removeFromSuperview();
    chips_.clear();
    for (const auto& tag : tags_) {
        auto chip = View::create<Label>();
        chip->setAttributedText(KLVAttributedString(tag, style_ ? style_->textAttributes : nullptr));
        chip->setTextAlignment(TextAlignment::Center);
        if (style_ && style_->chipColor) chip->setBackgroundColor(*style_->chipColor);
        chip->layer().setCornerRadius(style_ ? style_->chipCornerRadius : 0);
        chip->setClipsToBounds(true);
        addSubview(chip);
        chips_.push_back(std::move(chip));
    }
    setNeedsLayout();
}

std::vector<Rect> KLVSpecialOfferTagsView::chipFrames(double width) const {
    const EdgeInsets insets = style_ ? style_->chipInsets : EdgeInsets{};
    const double hGap = style_ ? style_->horizontalGap : 0;
    const double vGap = style_ ? style_->verticalGap : 0;
    std::vector<Rect> frames;
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    int row = 1;
    const double unbounded = std::numeric_limits<double>::max();
    for (const auto& chip : chips_) {
        const Size text = chip->sizeThatFits(Size(unbounded, unbounded));
        const double w = std::min(std::ceil(text.width) + insets.left + insets.right, std::max(width, 0.0));
        const double h = std::ceil(text.height) + insets.top + insets.bottom;
        if (x > 0 && x + w > width) {
            if (numberOfLines_ > 0 && row == numberOfLines_) break;
            ++row;
            x = 0;
            y += rowHeight + vGap;
            rowHeight = 0;
        }
        frames.emplace_back(x, y, w, h);
        x += w + hGap;
        rowHeight = std::max(rowHeight, h);
    }
    return frames;
}

Size KLVSpecialOfferTagsView::sizeThatFits(Size size) const {
    double right = 0;
    double bottom = 0;
    for (const Rect& f : chipFrames(size.width)) {
        right = std::max(right, f.maxX());
        bottom = std::max(bottom, f.maxY());
    }
    return {right, bottom};
}

void KLVSpecialOfferTagsView::layoutSubviews() {
    View::layoutSubviews();
    const std::vector<Rect> frames = chipFrames(bounds().size.width);
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        chips_[i]->setHidden(i >= frames.size());
        if (i < frames.size()) chips_[i]->setFrame(frames[i]);
    }
}

}  // namespace kelvra
