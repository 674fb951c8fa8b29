/*
 * Turns a list of tag texts into label subviews and arranges them in lines. A change of texts or
 * style throws the labels away and builds new ones, and that is when the two emphasis flags are
 * read. Measuring and layout share one placement routine, so for the same size both wrap the tags
 * at the same places. The line limit is applied to the tags after placement: it decides which
 * labels show, not where they stand.
 */
#include "app/offers/klv_special_offer_tags_view.h"

#include <algorithm>
#include <cmath>

#include "app/ui_foundation/attributed_strings.h"

namespace kelvra {

KLVSpecialOfferTagsView::KLVSpecialOfferTagsView() = default;

void KLVSpecialOfferTagsView::setStyle(const KLVSpecialOfferTagsViewStyle::Ref& style) {
    if (style == style_) return;
    style_ = style;
    rebuildLabels();
}

void KLVSpecialOfferTagsView::setTags(const std::vector<std::string>& tags) {
    if (tags == tags_ && builtHighlight_ == highlightFirstTag_ && builtVerified_ == verifiedFirstTag_) return;
    tags_ = tags;
    rebuildLabels();
}

void KLVSpecialOfferTagsView::setNumberOfLines(double lines) {
    numberOfLines_ = lines;
    setNeedsLayout();
}

void KLVSpecialOfferTagsView::rebuildLabels() {
    for (auto& label : labels_) label->removeFromSuperview();
    labels_.clear();
    builtHighlight_ = highlightFirstTag_;
    builtVerified_ = verifiedFirstTag_;
    const KLVSpecialOfferTagsViewStyle* s = style_.get();
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        TextAttributesRef attributes = s ? (i == 0 ? s->priorityAttributes : s->normalAttributes) : nullptr;
        ColorRef background = s ? s->tagBackgroundColor : nullptr;
        // With both flags set the highlight wins. It changes the background only and keeps the
        // priority text attributes, while the verified tag replaces both.
        if (i == 0 && s && highlightFirstTag_) {
            background = s->priorityTagBackgroundColor;
        } else if (i == 0 && s && verifiedFirstTag_) {
            background = s->verifiedTagBackgroundColor;
            attributes = s->verifiedAttributes;
        }
        auto label = View::create<Label>();
        label->setTextAlignment(TextAlignment::Center);
        label->setAttributedText(KLVAttributedString(tags_[i], attributes));
        if (background) label->setBackgroundColor(*background);
        addSubview(label);
        labels_.push_back(std::move(label));
    }
    setNeedsLayout();
}

std::vector<KLVSpecialOfferTagsView::TagPlace> KLVSpecialOfferTagsView::placeTags(Size size) const {
    const EdgeInsets in = style_ ? style_->tagInnerInsets : EdgeInsets{};
    const double gap = style_ ? style_->horizontalGap : 0;
    std::vector<TagPlace> places;
    double x = 0;
    double y = 0;
    int line = 1;
    for (const auto& label : labels_) {
        const Size natural = label->sizeThatFits(size);
        const double w = natural.width + in.left + in.right;
        const double h = natural.height + in.top + in.bottom;
        // Tested for every tag, the first of a line too: a tag wider than the view gets a line of
        // its own below an empty one.
        if (x + w > size.width) {
            ++line;
            // The step down is the height of the tag that wraps, and the horizontal gap also
            // separates lines. In a width of 100 with gap 4, take tags 60, 50 and 30 wide, all 20
            // high: the first stands at x 0; 64 + 50 is over 100, so the second goes to x 0, y 24;
            // the third fits beside it at x 54.
            y += h + gap;
            x = 0;
        }
        places.push_back({Rect(x, y, w, h), line});
        x += w + gap;
    }
    return places;
}

Size KLVSpecialOfferTagsView::sizeThatFits(Size size) const {
    double right = 0;
    double bottom = 0;
    for (const TagPlace& place : placeTags(size)) {
        // Line numbers never fall along the list, so the first tag past the limit ends the
        // measuring.
        if (!lineShown(place.line)) break;
        right = std::max(right, place.frame.maxX());
        bottom = place.frame.maxY();
    }
    return {right, bottom};
}

void KLVSpecialOfferTagsView::layoutSubviews() {
    View::layoutSubviews();
    const std::vector<TagPlace> places = placeTags(bounds().size);
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        Label& label = *labels_[i];
        label.setHidden(!lineShown(places[i].line));
        // Half the height, rounded down, gives the label round ends: 25 high gives a radius of 12.
        label.layer().setCornerRadius(std::floor(places[i].frame.size.height / 2));
        label.setClipsToBounds(true);
        label.setFrame(places[i].frame);
    }
}

}  // namespace kelvra
