#pragma once
// The short tags of an offer (discount, business types, sports, a verified mark) as rounded
// coloured labels laid out left to right, wrapping onto further lines, optionally limited to a
// number of lines. The first tag can be highlighted (a discount) or drawn as the verified tag.
// Main thread only.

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
    // Stores the style and rebuilds the labels, unless it is the very record already held.
    void setStyle(const KLVSpecialOfferTagsViewStyle::Ref& style);
    const std::vector<std::string>& tags() const { return tags_; }
    // Stores the texts (shown in order) and rebuilds the labels; the same texts again rebuild only
    // when the emphasis flags changed since the labels were built.
    void setTags(const std::vector<std::string>& tags);
    // 0 or less: as many lines as needed.
    double numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(double lines);
    // The two flags take effect at the next rebuild (set them before the tags or the style).
    bool highlightFirstTag() const { return highlightFirstTag_; }
    void setHighlightFirstTag(bool highlight) { highlightFirstTag_ = highlight; }
    bool verifiedFirstTag() const { return verifiedFirstTag_; }
    void setVerifiedFirstTag(bool verified) { verifiedFirstTag_ = verified; }

    // The labels of the current tags, in tag order; the view's only subviews.
    const std::vector<std::shared_ptr<Label>>& labels() const { return labels_; }

    // The largest right edge and the last placed tag's bottom, stopping before the line past the
    // limit; (0, 0) without tags.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVSpecialOfferTagsView"; }

private:
    struct TagPlace {
        Rect frame;
        int line = 1;
    };
    // Every label's frame and line for the measuring size, wrapping against its width.
    std::vector<TagPlace> placeTags(Size size) const;
    bool lineShown(int line) const { return numberOfLines_ <= 0 || line <= numberOfLines_; }
    void rebuildLabels();

    KLVSpecialOfferTagsViewStyle::Ref style_;
    std::vector<std::string> tags_;
    double numberOfLines_ = 0;
    bool highlightFirstTag_ = false;
    bool verifiedFirstTag_ = false;
    bool builtHighlight_ = false;
    bool builtVerified_ = false;
    std::vector<std::shared_ptr<Label>> labels_;
};

}  // namespace kelvra
