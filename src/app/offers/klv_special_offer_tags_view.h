#pragma once
// A row of tag chips: each text in a rounded chip, laid out left to right and wrapped into a new
// row whenever the next chip would pass the width. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/styles/special_offer_tags_view_style.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {

class KLVSpecialOfferTagsView : public View {
public:
    KLVSpecialOfferTagsView();

    const KLVSpecialOfferTagsViewStyle::Ref& style() const { return style_; }
    // Stores the style and rebuilds the chips, unless it is the very record already held.
    void setStyle(const KLVSpecialOfferTagsViewStyle::Ref& style);
    const std::vector<std::string>& tags() const { return tags_; }
    // Stores the texts (shown in order) and rebuilds the chips, unless they are unchanged.
    void setTags(const std::vector<std::string>& tags);
    // 0: as many rows as needed.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);

    const std::vector<std::shared_ptr<Label>>& chips() const { return chips_; }

    // The widest row's width and the last row's bottom for chips wrapped at the width; (0, 0)
    // without tags.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVSpecialOfferTagsView"; }

private:
    // Chip frames for the width; chips past the row limit get none.
    std::vector<Rect> chipFrames(double width) const;
    void rebuildChips();

    KLVSpecialOfferTagsViewStyle::Ref style_;
    std::vector<std::string> tags_;
    int numberOfLines_ = 0;
    std::vector<std::shared_ptr<Label>> chips_;
};

}  // namespace kelvra
