#pragma once
// A row of text segments spread over the full width (16 points from either side, equal gaps
// between them) with a white rounded highlight behind the selected one; a tap slides the highlight
// to the segment and reports its index. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/button.h"

namespace kelvra {

class YQSegmentSelector : public View {
public:
    YQSegmentSelector();
    explicit YQSegmentSelector(std::vector<std::string> segments);

    const std::vector<std::string>& segments() const { return segments_; }
    // Rebuilds the row and selects the first segment without animation.
    void setSegments(std::vector<std::string> segments);
    long selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(long index) { setSelectedIndex(index, false); }
    // Stores the index; an index past the last segment changes nothing on screen.
    void setSelectedIndex(long index, bool animated);
    double sizeCoef() const { return sizeCoef_; }
    void setSizeCoef(double coef);
    void setTapBlock(std::function<void(long index)> block) { tapBlock_ = std::move(block); }
    const Color& normalColor() const { return normalColor_; }
    void setNormalColor(const Color& color) { normalColor_ = color; }
    const Color& selectedColor() const { return selectedColor_; }
    void setSelectedColor(const Color& color) { selectedColor_ = color; }
    const std::vector<std::shared_ptr<Button>>& segmentItemViews() const { return segmentItemViews_; }
    const std::shared_ptr<View>& selectorView() const { return selectorView_; }

    std::shared_ptr<Button> segmentItemViewByString(const std::string& title, long index);
    // A tap on a segment: selects it with animation, then reports it.
    void didTapButton(const Button& button);
    // Deselects the other segments and puts the highlight behind the selected one.
    void updateSelection();

    void layoutSubviews() override;
    std::string debugName() const override { return "YQSegmentSelector"; }

    static constexpr double kAnimationDuration = 0.3;

private:
    std::vector<std::string> segments_;
    long selectedIndex_ = 0;
    double sizeCoef_ = 1;
    std::function<void(long)> tapBlock_;
    Color normalColor_;
    Color selectedColor_;
    std::vector<std::shared_ptr<Button>> segmentItemViews_;
    std::shared_ptr<View> selectorView_;
};

}  // namespace kelvra
