#pragma once
// A small frame-based stack: views placed one after another along an axis with a fixed gap, the
// free space used by an alignment rule or absorbed by flexible-gap views, and an optional block
// that sizes each view. Every sizeThatFits and layoutSubviews runs one measuring pass.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace kelvra {

// A marker view: placed among a stack's views, it takes no room of its own and receives a share
// of the free space instead.
class KLVStackViewFlexibleGapView : public View {
public:
    using View::View;
    std::string debugName() const override { return "KLVStackViewFlexibleGapView"; }
};

// The result of measuring one view.
struct KLVStackViewSubviewMeasure {
    Rect frame;
    bool isFlexibleGap = false;
};

class KLVStackView : public View {
public:
    // Axis: 0 horizontal (left to right), anything else vertical (top to bottom).
    static constexpr std::int64_t kAxisHorizontal = 0;
    static constexpr std::int64_t kAxisVertical = 1;
    // Alignment of the free space along the axis; other values behave as start.
    static constexpr std::int64_t kAlignmentFill = 0;
    static constexpr std::int64_t kAlignmentStart = 1;
    static constexpr std::int64_t kAlignmentLeading = 2;
    static constexpr std::int64_t kAlignmentCenter = 3;
    static constexpr std::int64_t kAlignmentEnd = 4;

    using SizeForSubview = std::function<Size(View& view, Size proposed)>;
    using Views = std::shared_ptr<const std::vector<std::shared_ptr<View>>>;

    using View::View;

    const Views& views() const { return views_; }
    // A different array object detaches the old views and adds the new ones as subviews.
    void setViews(Views views);
    void setViews(std::vector<std::shared_ptr<View>> views);

    std::int64_t axis() const { return axis_; }
    void setAxis(std::int64_t axis);
    std::int64_t alignment() const { return alignment_; }
    void setAlignment(std::int64_t alignment);
    double gap() const { return gap_; }
    void setGap(double gap);
    const SizeForSubview& sizeForSubview() const { return sizeForSubview_; }
    void setSizeForSubview(SizeForSubview block) { sizeForSubview_ = std::move(block); }

    // The bottom-right corner of the last measure (zero without views).
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVStackView"; }

    // One measuring pass for a proposed size (the largest double means unbounded).
    std::vector<KLVStackViewSubviewMeasure> measureWithSize(Size size) const;

private:
    Views views_ = std::make_shared<const std::vector<std::shared_ptr<View>>>();
    std::int64_t axis_ = 0;
    std::int64_t alignment_ = 0;
    double gap_ = 0;
    SizeForSubview sizeForSubview_;
};

}  // namespace kelvra
